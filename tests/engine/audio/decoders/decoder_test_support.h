// A System with the codecs registered and a pull adapter per test, so the
// codecs are driven the way voices drive them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/core/decoder.h"
#include "engine/audio/decoders/decoder_registration.h"
#include "tests/engine/audio/core/audio_test_support.h"

namespace zqaudio {

class DecoderTest : public AudioTest {
  protected:
    void SetUp() override {
        AudioTest::SetUp();
        system->Lock();
        qv::audio::decoders::RegisterDecoders(system);
        system->Unlock();
    }
    void TearDown() override {
        if (adapter != nullptr) {
            system->Lock();
            adapter->Release();
            system->Unlock();
        }
        AudioTest::TearDown();
    }
    void Open(uint32_t id, int channels, int maxRequests = 4) {
        system->Lock();
        qv::audio::core::DecoderRegistry* registry = system->GetDecoderRegistry();
        adapter = registry->DecoderExtendedFactory(registry->GetDecoderHandle(id), unsigned(channels),
                                                   unsigned(maxRequests), system);
        system->Unlock();
        ASSERT_NE(adapter, nullptr);
        numChannels = channels;
    }
    void Queue(const void* src, int numSamples, bool continuous = false, int startSample = 0,
               void* seekData = nullptr, uint32_t srcBytes = 0) {
        ASSERT_NE(adapter->GetDecoder()->QueueRequest(src, numSamples, continuous, startSample, seekData, 0, srcBytes),
                  255);
    }
    // Pulls up to n samples per channel, across request boundaries, until
    // the queue runs dry; returns them channel by channel.
    std::vector<std::vector<float>> Pull(int n, int* got = nullptr) {
        std::vector<std::vector<float>> out(size_t(numChannels), std::vector<float>(size_t(n), 12345.0f));
        int count = 0;
        while (count < n) {
            std::vector<float*> ptrs;
            for (auto& c : out) ptrs.push_back(c.data() + count);
            const int step = adapter->Decode(ptrs.data(), n - count);
            if (step <= 0) break;
            count += step;
        }
        if (got != nullptr) *got = count;
        for (auto& c : out) c.resize(size_t(count));
        return out;
    }

    qv::audio::core::DecoderExtended* adapter = nullptr;
    int numChannels = 0;
};

}  // namespace zqaudio
