// Checking a parsed shader program and writing it as GLSL 4.50 for the
// OpenGL back end. The checks follow the shader language's rules for the
// subset the engine writes (implicit scalar broadcast and vector truncation,
// swizzles, row-vector matrix products, registers of uniforms) and report the
// first fault with its line and column.
//
// The GLSL keeps Direct3D's register model: float uniforms live in
// `uniform vec4 zq_c[256]`, int ones in `zq_i`, bool ones in `zq_b`, sampler
// register n is `zq_s<n>`; a matrix uniform occupies one register per column
// (column-major packing). Vertex inputs are `zq_a_<SEMANTIC><index>`,
// stage-to-stage values `zq_v_<SEMANTIC><index>` (all vec4), pixel colour
// outputs `zq_o_COLOR<n>`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx/hlsl_ast.h"
#include "platform/d3dx/hlsl_parser.h"

namespace d3dx::hlsl {

enum class Stage : uint8_t { Vertex, Pixel };

struct InputSemantic {
    uint32_t usage;  // a D3DDECLUSAGE value
    uint32_t usageIndex;
};

struct Translation {
    std::string glsl;
    std::vector<InputSemantic> inputs;  // the entry point's inputs in declaration order
};

bool Translate(const Program& program, const char* entryPoint, Stage stage, Translation* out,
               Diagnostics* diagnostics);

// The usage and index of a semantic name ("TEXCOORD3", "color"); false for
// names that are no vertex usage.
bool ParseSemanticName(const std::string& semantic, uint32_t* usage, uint32_t* usageIndex);

}  // namespace d3dx::hlsl
