// Bounded scan of a shader token stream.
#include "platform/d3d9/shader_bytecode.h"

namespace d3d9 {

bool ScanShaderBytecode(const uint32_t* tokens, size_t maxTokens, ShaderBytecodeInfo* info) {
    if (tokens == nullptr || maxTokens < 2) return false;
    uint32_t version = tokens[0];
    ShaderKind kind;
    if ((version & 0xFFFF0000u) == 0xFFFE0000u) {
        kind = ShaderKind::Vertex;
    } else if ((version & 0xFFFF0000u) == 0xFFFF0000u) {
        kind = ShaderKind::Pixel;
    } else {
        return false;
    }
    uint32_t major = (version >> 8) & 0xFF;
    if (major < 1 || major > 3) return false;

    size_t at = 1;
    while (at < maxTokens) {
        uint32_t token = tokens[at];
        if (token == kShaderEndToken) {
            info->kind = kind;
            info->version = version;
            info->tokenCount = static_cast<uint32_t>(at + 1);
            return true;
        }
        size_t skip;
        if ((token & 0xFFFFu) == 0xFFFEu) {
            skip = (token >> 16) & 0x7FFFu;  // comment payload
        } else if (major >= 2) {
            skip = (token >> 24) & 0xFu;  // operand tokens of the instruction
        } else {
            skip = 0;  // shader model 1 has no lengths: walk token by token
        }
        if (skip >= maxTokens - at) return false;
        at += 1 + skip;
    }
    return false;
}

}  // namespace d3d9
