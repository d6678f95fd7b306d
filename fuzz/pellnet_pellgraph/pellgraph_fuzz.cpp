// Feeds arbitrary bytes to the picture decoder as a downloaded picture: the
// header decode must answer a size within its limits or refuse, and the
// pixel decode must stay inside the block of that size (the sanitizers see
// any step outside it) whatever the data says after the header.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pellnet/pellgraph.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using zqfuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // A private copy, so a read past the input is caught.
    std::vector<uint8_t> bytes(data, data + size);
    PellGraphRefT* graph = PellGraphCreate();
    Check(graph != nullptr);
    PellGraphInfoT info;
    if (PellGraphDecodeHeader(graph, &info, bytes.data(), uint32_t(bytes.size())) == 0) {
        Check(info.iWidth > 0 && info.iHeight > 0);
        Check(int64_t(info.iWidth) * info.iHeight <= PELLGRAPH_MAX_PIXELS);
        // Large claims cost time, not coverage: decode the smaller ones.
        if (int64_t(info.iWidth) * info.iHeight <= (1 << 18)) {
            std::vector<uint8_t> pixels(size_t(info.iWidth) * size_t(info.iHeight) * 4);
            PellGraphDecodeImage(graph, &info, pixels.data(), info.iWidth, info.iHeight);
        }
    }
    // Pixels without a successful header are refused.
    PellGraphRefT* fresh = PellGraphCreate();
    uint8_t one[4];
    Check(PellGraphDecodeImage(fresh, &info, one, 1, 1) == PELLGRAPH_ERR_NOHEADER);
    PellGraphDestroy(fresh);
    PellGraphDestroy(graph);
    return 0;
}
