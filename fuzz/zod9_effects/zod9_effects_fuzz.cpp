// Effect files of the legacy mixer's global buses on arbitrary bytes, copied
// to exactly their size: the first byte picks the mixer's channel count, the
// rest is the file. A file the mixer accepts is run for a few slices over a
// send signal and removed again.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/audio/core/system.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/mix/effects.h"
#include "engine/zod9/mix/mixer.h"
#include "fuzz/support/quiet_audio_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    zqfuzz::StartQuietAudioCore();
    Zod9::MIXINIT init{48000, nullptr, 1, uint8_t(1 + data[0] % 6)};
    Zod9::MIX_init(&init);
    if (!Zod9::MIX_isinitialized()) return 0;
    const std::vector<uint8_t> file(data + 1, data + size);
    Zod9::SNDlock();
    Zod9::EffectRecord* effect = Zod9::MIX_initreverb(48000, 0, file.data(), int(file.size()));
    if (effect != nullptr) {
        std::vector<float> out[6];
        float* outputs[6];
        for (int c = 0; c < 6; ++c) {
            out[c].assign(256, 0.0f);
            outputs[c] = out[c].data();
        }
        for (int slice = 0; slice < 4; ++slice) {
            float* send = Zod9::MIX_getbussend(0);
            for (int k = 0; k < 256; ++k) send[k] = float((k * 37 + slice) % 200) - 100.0f;
            Zod9::MIX_seteffectidle(0);
            Zod9::MIX_audio(outputs, slice == 3 ? 48 : 256);
        }
        Zod9::MIX_removefx(0, effect);
    }
    Zod9::SNDunlock();
    Zod9::MIX_shutdown();
    return 0;
}
