// Every registered codec on arbitrary bytes. The first byte picks the codec
// and the channel count, the second the request's start sample; the rest is
// the request's data, copied to exactly its size so that any read past it
// is caught. The request's sample count is what the bytes hold for the
// codecs whose format fixes it, or a count from the third byte otherwise.
// A codec that runs out of bytes must still end its request.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/audio/core/decoder.h"
#include "engine/audio/core/system.h"
#include "engine/audio/decoders/decoder_registration.h"
#include "engine/core/debug/assert.h"
#include "fuzz/support/aligned_core_allocator.h"

namespace {

bool QuietHandler(const char*) { return false; }
bool QuietAssert(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }

qv::audio::core::System* GetSystem() {
    static zqfuzz::AlignedCoreAllocator allocator;
    static qv::audio::core::System* system = [] {
        qv::audio::core::System* s = qv::audio::core::System::CreateInstance(&allocator, 65536);
        s->Lock();
        s->SetAssertHandler(&QuietHandler);
        qv::audio::decoders::RegisterDecoders(s);
        s->Unlock();
        return s;
    }();
    return system;
}

struct Codec {
    uint32_t id;
    int bytesPerFrameAndChannel;  // 0: the count comes from the input
    int samplesPerUnit;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qv::audio::core;
    qv::core::debug::SetAssertHook(&QuietAssert);
    if (size < 3) return 0;
    static const Codec codecs[] = {
        {MakeId('P', '6', 'B', '0'), 2, 1},
        {MakeId('P', '6', 'L', '0'), 2, 1},
        {MakeId('X', 'a', 's', '0'), 19, 32},
        {MakeId('X', 'a', 's', '1'), 76, 128},
        {MakeId('V', 'L', '3', '0'), 0, 0},
        {MakeId('V', 'L', '3', '1'), 0, 0},
        {MakeId('L', '3', '2', 'P'), 0, 0},
        {MakeId('L', '3', '2', 'S'), 0, 0},
        {MakeId('M', 'P', '3', '0'), 0, 0},
    };
    const Codec& codec = codecs[data[0] % (sizeof codecs / sizeof codecs[0])];
    const int channels = 1 + (data[0] >> 4) % 3;
    const bool compressed = codec.samplesPerUnit == 0;
    std::vector<uint8_t> bytes(data + 3, data + size);

    int numSamples;
    if (codec.bytesPerFrameAndChannel != 0)
        numSamples = int(bytes.size() / size_t(codec.bytesPerFrameAndChannel * channels)) * codec.samplesPerUnit;
    else if (compressed)
        numSamples = 1 + data[2] * 40;
    else
        numSamples = data[2] * 8;
    if (numSamples <= 0) return 0;
    const int startSample = data[1] % numSamples;

    System* system = GetSystem();
    system->Lock();
    DecoderRegistry* registry = system->GetDecoderRegistry();
    DecoderExtended* adapter = registry->DecoderExtendedFactory(registry->GetDecoderHandle(codec.id), unsigned(channels), 2, system);
    system->Unlock();
    if (adapter == nullptr) std::abort();
    // The compressed codecs are told the size of their bytes and must stay
    // inside them; the PCM and XAS requests hold their samples by design.
    adapter->GetDecoder()->QueueRequest(bytes.empty() ? nullptr : bytes.data(), numSamples, false, startSample, nullptr, 0,
                                        compressed ? uint32_t(bytes.size()) : 0);
    std::vector<float> out(size_t(channels) * 4096);
    std::vector<float*> ptrs;
    for (int c = 0; c < channels; ++c) ptrs.push_back(out.data() + size_t(c) * 4096);
    int total = 0;
    for (int i = 0; i < 128 && total < numSamples - startSample; ++i) {
        const int n = adapter->Decode(ptrs.data(), 4096);
        if (n <= 0) break;
        total += n;
    }
    system->Lock();
    adapter->Release();
    system->Unlock();
    return 0;
}
