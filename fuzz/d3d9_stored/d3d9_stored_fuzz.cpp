// Fuzz target for the device layer's readers of outside data: the stored
// D3DCAPS9 record and shader token streams. A caps record must come back
// byte for byte through read and write; a scanned stream must lie inside
// the input and end on the end token.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9_caps.h"
#include "platform/d3d9/shader_bytecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    d3d9::D3DCAPS9 caps{};
    if (d3d9::ReadCaps9(data, size, caps)) {
        uint8_t written[d3d9::kCaps9StoredSize];
        d3d9::WriteCaps9(caps, written);
        if (std::memcmp(written, data, sizeof written) != 0) std::abort();
    } else if (size >= d3d9::kCaps9StoredSize) {
        std::abort();
    }

    std::vector<uint32_t> tokens(size / 4);
    if (!tokens.empty()) std::memcpy(tokens.data(), data, tokens.size() * 4);
    d3d9::ShaderBytecodeInfo info{};
    if (d3d9::ScanShaderBytecode(tokens.data(), tokens.size(), &info)) {
        if (info.tokenCount > tokens.size() || tokens[info.tokenCount - 1] != d3d9::kShaderEndToken) std::abort();
    }
    return 0;
}
