// The bytecode that the compiler stand-in produces: a Direct3D 9 token
// stream that devices accept, wrapping what the OpenGL back end needs.
//
//   token 0        version token (0xFFFE0000 vertex / 0xFFFF0000 pixel | major << 8 | minor)
//   comment "INPT" input count, then one token per input: usage | usage index << 16
//   comment "GLSL" byte length, then the GLSL text, zero-padded to a token
//                  (long texts continue in further "GLSL" comments)
//   0x0000FFFF     end token
//
// A comment token is 0xFFFE | payload tokens << 16, so readers that skip
// comments see an empty shader of the right version and length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d3dx {

struct ShaderInput {
    uint32_t usage;
    uint32_t usageIndex;
};

struct ShaderBlob {
    uint32_t version = 0;
    std::vector<ShaderInput> inputs;
    std::string glsl;
};

std::vector<uint32_t> WriteShaderBlob(const ShaderBlob& blob);

// False when the tokens are no complete stream written by WriteShaderBlob
// within `maxTokens`.
bool ReadShaderBlob(const uint32_t* tokens, size_t maxTokens, ShaderBlob* blob);

}  // namespace d3dx
