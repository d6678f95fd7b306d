// The font states' shaders: one vertex shader (position through the four
// "WorldViewProjection" rows at c0..c3, colour times "Diffuse" at c4, the
// texture coordinate passed on) and a pixel shader per shader mapping: the
// page's luminance as coverage for L8 pages (mapping 0), the texture colour
// times the vertex colour for the others (mapping 1). Compiled through the
// shader compiler on first use, kept until Release.
#pragma once

#include <cstdint>

namespace qv::graphics {
class PixelShader;
class VertexShader;
}  // namespace qv::graphics

namespace qv::graphics::font {

struct FontShaderPair {
    VertexShader* vertex = nullptr;
    PixelShader* pixel = nullptr;
};

// Both null when a shader cannot be compiled or memory is refused.
FontShaderPair GetFontShaders(uint32_t mapping);
void ReleaseFontShaders();

// The shader texts (for tests that look at what the compiler made of them).
const char* FontVertexShaderText();
const char* FontPixelShaderText(uint32_t mapping);

}  // namespace qv::graphics::font
