// Reading the token stream of Direct3D 9 shader bytecode far enough to know
// its version and its length.
//
// A stream is a version token (0xFFFE0000 | version for vertex shaders,
// 0xFFFF0000 | version for pixel shaders), instruction and comment tokens,
// and the end token 0x0000FFFF. A comment token (low word 0xFFFE) carries its
// length in DWORDs in bits 16-30 and may hold any payload, the end token
// included; from shader model 2 an instruction token holds its operand count
// in bits 24-27. Bytecode arrives without a size, so scanning is bounded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace d3d9 {

enum class ShaderKind : uint8_t { Vertex, Pixel };

struct ShaderBytecodeInfo {
    ShaderKind kind;
    uint32_t version;     // the full version token
    uint32_t tokenCount;  // including the version and end tokens
};

constexpr uint32_t kShaderEndToken = 0x0000FFFFu;
// Longest stream a device accepts; longer or unterminated streams are refused.
constexpr size_t kMaxShaderTokens = 1u << 18;

// False when the stream has no valid version token or no end token within
// `maxTokens` tokens.
bool ScanShaderBytecode(const uint32_t* tokens, size_t maxTokens, ShaderBytecodeInfo* info);

}  // namespace d3d9
