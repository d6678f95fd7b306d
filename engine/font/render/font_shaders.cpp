/*
 * Keeps the font shaders' source texts as constants and passes them to the shader compiler. One
 * vertex text serves both mappings, and the mapping number only chooses between the two pixel
 * texts.
 */
#include "engine/font/render/font_shaders.h"

#include "engine/graphics/shaders/generated_shader_compile.h"

namespace qv::graphics::font {

namespace {

// Each output component is one dot product with one register, so for a row-vector matrix register
// n must hold column n. With the identity and a white tint, position and colour pass through
// unchanged.
const char kVertexText[] =
    "extern uniform float4 WorldViewProjection[4] : register(c0);\n"
    "extern uniform float4 Diffuse : register(c4);\n"
    "struct VS_IN\n{\nfloat4 position :POSITION0;\nfloat4 color :COLOR0;\nfloat2 texcoord0 :TEXCOORD0;\n};\n"
    "struct VS_OUT\n{\nfloat4 position :POSITION;\nfloat4 color :COLOR0;\nfloat2 texcoord0 :TEXCOORD0;\n};\n"
    "VS_OUT main( VS_IN In )\n{\nVS_OUT Out;\n"
    "Out.position.x = dot(In.position, WorldViewProjection[0]);\n"
    "Out.position.y = dot(In.position, WorldViewProjection[1]);\n"
    "Out.position.z = dot(In.position, WorldViewProjection[2]);\n"
    "Out.position.w = dot(In.position, WorldViewProjection[3]);\n"
    "Out.color = In.color * Diffuse;\n"
    "Out.texcoord0 = In.texcoord0;\n"
    "return Out;\n}\n";

// L8 pages: the luminance (read from green) is the glyph's coverage.
const char kLuminancePixelText[] =
    "extern uniform sampler Sampler0 : register(s0);\n"
    "struct PS_IN\n{\nfloat4 color :COLOR0;\nfloat2 texcoord0 :TEXCOORD0;\n};\n"
    "struct PS_OUT\n{\nfloat4 color :COLOR0;\n};\n"
    "PS_OUT main( PS_IN In )\n{\nPS_OUT Out;\n"
    "float4 page = tex2D(Sampler0, In.texcoord0);\n"
    "Out.color.xyz = In.color.xyz;\n"
    "Out.color.w = page.y * In.color.w;\n"
    "return Out;\n}\n";

// All four channels multiply: a white vertex colour shows the page as it is, and alpha 0.5 in both
// page and vertex gives 0.25.
const char kColourPixelText[] =
    "extern uniform sampler Sampler0 : register(s0);\n"
    "struct PS_IN\n{\nfloat4 color :COLOR0;\nfloat2 texcoord0 :TEXCOORD0;\n};\n"
    "struct PS_OUT\n{\nfloat4 color :COLOR0;\n};\n"
    "PS_OUT main( PS_IN In )\n{\nPS_OUT Out;\n"
    "Out.color = tex2D(Sampler0, In.texcoord0) * In.color;\n"
    "return Out;\n}\n";

}  // namespace

const char* FontVertexShaderText() { return kVertexText; }
// Mapping 0 alone takes the luminance text; every other value falls to the colour text without a
// range check.
const char* FontPixelShaderText(uint32_t mapping) { return mapping == 0 ? kLuminancePixelText : kColourPixelText; }

::d3dx::ID3DXBuffer* CompileFontVertexShader() { return D3D9CompileGeneratedShader(kVertexText, "vs_1_1", 0, nullptr, "font"); }

::d3dx::ID3DXBuffer* CompileFontPixelShader(uint32_t mapping) {
    // Goes through FontPixelShaderText, so the text that can be inspected is the one compiled
    // here.
    return D3D9CompileGeneratedShader(FontPixelShaderText(mapping), "ps_1_1", 0, nullptr, "font");
}

}  // namespace qv::graphics::font
