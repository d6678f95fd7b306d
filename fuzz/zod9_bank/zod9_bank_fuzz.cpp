// Legacy banks on arbitrary bytes: registered with their exact size (so any
// read past them is caught), announced to a user-data client, every patch
// queried and played, a few mixer slices rendered, then removed. The same
// bytes are also read as a stream header.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/audio/core/system.h"
#include "engine/core/debug/assert.h"
#include "engine/zod9/cmn/snd_bank.h"
#include "engine/zod9/cmn/snd_system.h"
#include "engine/zod9/mix/mixer.h"
#include "engine/zod9/mix/unpackers.h"
#include "fuzz/support/aligned_core_allocator.h"

namespace {

bool QuietHandler(const char*) { return false; }
bool QuietAssert(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }

size_t gUserBytes = 0;
void CountUserData(Zod9::SNDUSERDATA* record) {
    const auto* p = static_cast<const uint8_t*>(record->data);
    for (int32_t i = 0; i < record->size; ++i) gUserBytes += p[i];
}

qv::audio::core::System* GetSystem() {
    static zqfuzz::AlignedCoreAllocator allocator;
    static qv::audio::core::System* system = [] {
        qv::audio::core::System* s = qv::audio::core::System::CreateInstance(&allocator, 65536);
        s->Lock();
        s->SetAssertHandler(&QuietHandler);
        s->SetSampleRate(48000.0f);
        s->Unlock();
        SNDSYS_init();
        // As the viewer sound does: VyLayer3 patches play too.
        Zod9::SNDSYS_linkvylayer3();
        SNDSYS_adduserdataclient(&CountUserData);
        return s;
    }();
    return system;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::core::debug::SetAssertHook(&QuietAssert);
    qv::audio::core::System* system = GetSystem();
    if (size == 0) return 0;
    const std::vector<uint8_t> bank(data, data + size);
    int handle = -1;
    SNDbankadd(&handle, bank.data(), bank.size());
    if (handle >= 0) {
        system->Lock();
        for (int patch = 0; patch < 8; ++patch) {
            SNDSAMPLEFORMAT format;
            SNDSAMPLEATTR attr;
            SNDSAMPLEDATA sample;
            SNDbankpatchinfo(handle, patch, &format, &attr, &sample);
            SNDbankpatchexists(handle, patch);
            SNDPLAYOPTS options;
            SNDplaysetdef(&options);
            options.keynum = uint8_t(patch * 16);
            SNDBANK_play(handle, patch, &options);
        }
        static float buffers[6][512];
        float* outputs[6] = {buffers[0], buffers[1], buffers[2], buffers[3], buffers[4], buffers[5]};
        for (int tick = 0; tick < 3; ++tick) {
            Zod9::SNDSYS_tick100hz();
            Zod9::MIX_audio(outputs, 512);
        }
        SNDbankheadersize(handle);
        SNDbankremove(handle);
        system->Unlock();
    }
    SNDSAMPLEFORMAT format;
    SNDSAMPLEATTR attr;
    SNDSAMPLEDATA sample;
    int kind = 0;
    Zod9::SNDI_patch2hdr(nullptr, bank.data(), bank.data() + bank.size(), &format, &attr, &sample, &kind);
    Zod9::SNDI_freetimestretch(&attr);
    return 0;
}
