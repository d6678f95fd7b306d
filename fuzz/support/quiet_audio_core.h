// Fuzz helper: one audio core System for the whole run, at 48 kHz, whose
// assert handler stays quiet (fuzzed data trips checks by design).
#pragma once

#include "engine/audio/core/system.h"
#include "fuzz/support/aligned_core_allocator.h"

namespace zqfuzz {

inline qv::audio::core::System* StartQuietAudioCore() {
    static AlignedCoreAllocator allocator;
    static qv::audio::core::System* system = [] {
        qv::audio::core::System* s = qv::audio::core::System::CreateInstance(&allocator, 65536);
        s->Lock();
        s->SetAssertHandler([](const char*) { return false; });
        s->SetSampleRate(48000.0f);
        s->Unlock();
        return s;
    }();
    return system;
}

}  // namespace zqfuzz
