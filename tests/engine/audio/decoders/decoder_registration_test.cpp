// Both registration lists name the codecs they should, once each.
#include <gtest/gtest.h>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/decoder.h"
#include "engine/audio/decoders/decoder_registration.h"
#include "tests/engine/audio/core/audio_test_support.h"

namespace {

using namespace qv::audio::core;

// Checks which codecs end up in a system's decoder registry, by count and by lookup of each id.
// One test calls the registration functions directly, the reduced list first and the full one over
// it; the other goes through the system's own standard run-time registration. Both hold the system
// lock from before the first registry access until after the last check.
class DecoderRegistrationTest : public zqaudio::AudioTest {};

TEST_F(DecoderRegistrationTest, FullAndReducedLists) {
    const uint32_t all[] = {MakeId('L', '3', '2', 'P'), MakeId('L', '3', '2', 'S'), MakeId('V', 'L', '3', '1'),
                            MakeId('V', 'L', '3', '0'), MakeId('M', 'P', '3', '0'), MakeId('X', 'a', 's', '1'),
                            MakeId('X', 'a', 's', '0'), MakeId('P', '6', 'B', '0'), MakeId('P', '6', 'L', '0')};
    system->Lock();
    DecoderRegistry* registry = system->GetDecoderRegistry();
    qv::audio::decoders::RegisterReducedDecoders(system);
    EXPECT_EQ(registry->GetCount(), 4);
    EXPECT_EQ(registry->GetDecoderHandle(MakeId('M', 'P', '3', '0')), nullptr);
    EXPECT_NE(registry->GetDecoderHandle(MakeId('V', 'L', '3', '0')), nullptr);
    qv::audio::decoders::RegisterDecoders(system);
    // The repeat must add nothing: four entries from the reduced list plus five new ones stay at
    // 9.
    qv::audio::decoders::RegisterDecoders(system);
    EXPECT_EQ(registry->GetCount(), 9);
    // Nine distinct ids found among nine entries leave no room for a duplicate or an unlisted
    // codec.
    for (uint32_t id : all) {
        DecoderDesc* d = registry->GetDecoderHandle(id);
        // ASSERT ends the test on null, before the id is read through the pointer.
        ASSERT_NE(d, nullptr) << std::hex << id;
        EXPECT_EQ(d->id, id);
    }
    system->Unlock();
}

TEST_F(DecoderRegistrationTest, StandardRunTimeRegistersTheStandardList) {
    // Must precede RegisterStandardRunTime, which takes no list itself.
    qv::audio::decoders::InstallStandardDecoders();
    system->Lock();
    system->RegisterStandardRunTime();
    DecoderRegistry* registry = system->GetDecoderRegistry();
    EXPECT_EQ(registry->GetCount(), 4);
    for (uint32_t id : {MakeId('X', 'a', 's', '1'), MakeId('X', 'a', 's', '0'), MakeId('V', 'L', '3', '1'),
                        MakeId('V', 'L', '3', '0')})
        EXPECT_NE(registry->GetDecoderHandle(id), nullptr) << std::hex << id;
    EXPECT_EQ(registry->GetDecoderHandle(MakeId('M', 'P', '3', '0')), nullptr);
    system->Unlock();
}

}  // namespace
