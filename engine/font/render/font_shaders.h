// The font states' shaders: one vertex shader (position through the four
// "WorldViewProjection" rows at c0..c3, colour times "Diffuse" at c4, the
// texture coordinate passed on) and a pixel shader per shader mapping: the
// page's luminance as coverage for L8 pages (mapping 0), the texture colour
// times the vertex colour for the others (mapping 1). Compiled through the
// shader compiler when the font states' arenas are assembled.
#pragma once

#include <cstdint>

#include "engine/graphics/shaders/shader_state_mapping.h"

namespace d3dx {
class ID3DXBuffer;
}

namespace qv::graphics::font {

// The vertex shader's constants: shader data 300 at c0 (four registers)
// and 301 at c4.
inline constexpr ShaderStateMapping::BuildItem kFontVertexShaderItems[2] = {
    {300, 0, 64, ShaderStateMapping::KIND_FLOAT}, {301, 4, 16, ShaderStateMapping::KIND_FLOAT}};

// The bytecode (the caller releases the buffer); null when it cannot be compiled.
::d3dx::ID3DXBuffer* CompileFontVertexShader();
::d3dx::ID3DXBuffer* CompileFontPixelShader(uint32_t mapping);

// The shader texts (for tests that look at what the compiler made of them).
const char* FontVertexShaderText();
const char* FontPixelShaderText(uint32_t mapping);

}  // namespace qv::graphics::font
