// The legacy codec layer's MT block and VyLayer3 decoders on arbitrary
// bytes, copied to exactly their size so that any read past the input is
// caught. The first byte picks the decoder (top bit) and its mode; the rest
// is the input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/audio/core/system.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/coda/mt_block_decoder.h"
#include "engine/zod9/coda/vylayer3_decoder.h"
#include "fuzz/support/quiet_audio_core.h"

namespace {

void* Alloc(int size, const char*) { return std::aligned_alloc(16, size_t((size + 15) / 16 * 16)); }
void Free(void* block) { std::free(block); }



void FuzzMt(uint8_t mode, const std::vector<uint8_t>& input) {
    Zod9::CMTBLKDecf* decoder = Zod9::CMTBLKDecf::Create();
    decoder->SetHeaderMode(mode & 1);
    Zod9::CMTBLKDecf::State state = decoder->GetState();
    state.readHeader = (mode & 2) != 0 ? 0 : 1;
    decoder->SetState(state);
    std::vector<float> out(1024);
    const int samples = 1 + int(mode >> 2) * 97;
    if (decoder->SetInput(input.data(), int(input.size()), samples) == 0) {
        float* p = out.data();
        while (decoder->Decode(&p, 1024) > 0) {
        }
    }
    Zod9::CMTBLKDecf::Destroy(decoder);
}

void FuzzVyLayer3(uint8_t mode, const std::vector<uint8_t>& input) {
    Zod9::CVyLayer3DecF* decoder = Zod9::CVyLayer3DecF::Create();
    if (decoder == nullptr) return;
    std::vector<float> left(700), right(700);
    float* outputs[2] = {left.data(), right.data()};
    const int samples = (mode & 4) != 0 ? -1 : int(mode >> 3) * 211;
    for (int pass = 0; pass < 2; ++pass) {
        if (decoder->SetInput(input.data(), int(input.size()), samples) != 0) break;
        for (int guard = 0; guard < 100000 && decoder->Decode(outputs, 700) > 0; ++guard) {
        }
        decoder->Reset();
    }
    Zod9::CVyLayer3DecF::Destroy(decoder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Zod9::SNDI_setcodecalloc(&Alloc);
    Zod9::SNDI_setcodecfree(&Free);
    const std::vector<uint8_t> input(data + 1, data + size);
    if ((data[0] & 0x80) != 0) {
        zqfuzz::StartQuietAudioCore();
        FuzzVyLayer3(data[0] & 0x7F, input);
    } else {
        FuzzMt(data[0], input);
    }
    return 0;
}
