// The legacy codec layer's block decoders on arbitrary bytes, copied to
// exactly their size so that any read past the input is caught. The first
// byte picks the decoder and its mode; the rest is the input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/coda/mt_block_decoder.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Zod9::SNDI_setcodecalloc(&Alloc);
    Zod9::SNDI_setcodecfree(&Free);
    const std::vector<uint8_t> input(data + 1, data + size);
    FuzzMt(data[0], input);
    return 0;
}
