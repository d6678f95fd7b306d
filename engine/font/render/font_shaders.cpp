#include "engine/font/render/font_shaders.h"

#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/font/font_globals.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/shaders/generated_shader_compile.h"
#include "engine/graphics/shaders/shader_code.h"
#include "engine/graphics/shaders/shader_state_mapping.h"

namespace qv::graphics::font {

namespace {

const char kTag[] = "qv::graphics::font::FontShaders";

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

const char kColourPixelText[] =
    "extern uniform sampler Sampler0 : register(s0);\n"
    "struct PS_IN\n{\nfloat4 color :COLOR0;\nfloat2 texcoord0 :TEXCOORD0;\n};\n"
    "struct PS_OUT\n{\nfloat4 color :COLOR0;\n};\n"
    "PS_OUT main( PS_IN In )\n{\nPS_OUT Out;\n"
    "Out.color = tex2D(Sampler0, In.texcoord0) * In.color;\n"
    "return Out;\n}\n";

struct Compiled {
    ShaderCode* code = nullptr;
    void* shader = nullptr;  // the VertexShader or PixelShader
};

Compiled sVertex;
Compiled sPixel[2];

ShaderCode* CompileCode(const char* text, const char* profile, uint32_t type) {
    d3dx::ID3DXBuffer* bytecode = D3D9CompileGeneratedShader(text, profile, 0, nullptr, "font");
    if (bytecode == nullptr) return nullptr;
    const auto* tokens = static_cast<const uint32_t*>(bytecode->GetBufferPointer());
    const ResourceDescriptor descriptor = ShaderCode::GetResourceDescriptor(tokens, type, bytecode->GetBufferSize());
    void* memory = AllocateFontMem(descriptor.GetSize(), descriptor.GetAlignment(), kTag);
    ShaderCode* code =
        memory != nullptr ? ShaderCode::Initialize(Resource(memory), tokens, type, bytecode->GetBufferSize()) : nullptr;
    if (code == nullptr && memory != nullptr) FreeFontMem(memory);
    bytecode->Release();
    return code;
}

template <typename T>
void* MakeShader(ShaderCode* code, uint32_t numItems, const ShaderStateMapping::BuildItem* items) {
    const ResourceDescriptor descriptor = T::GetResourceDescriptor(numItems, items);
    void* memory = AllocateFontMem(descriptor.GetSize(), descriptor.GetAlignment(), kTag);
    if (memory == nullptr) return nullptr;
    return T::Initialize(Resource(memory), code, 0, numItems, items);
}

void Free(Compiled& compiled) {
    if (compiled.shader != nullptr) {
        // The font's compiled states name the shader by handle.
        ObjectRef::Forget(compiled.shader);
        FreeFontMem(compiled.shader);
    }
    if (compiled.code != nullptr) {
        compiled.code->~ShaderCode();
        FreeFontMem(compiled.code);
    }
    compiled = Compiled();
}

bool EnsureVertex() {
    if (sVertex.shader != nullptr) return true;
    sVertex.code = CompileCode(kVertexText, "vs_1_1", ShaderCode::VERTEX_SHADER);
    const ShaderStateMapping::BuildItem items[] = {{300, 0, 64, ShaderStateMapping::KIND_FLOAT},
                                                   {301, 4, 16, ShaderStateMapping::KIND_FLOAT}};
    if (sVertex.code != nullptr) sVertex.shader = MakeShader<VertexShader>(sVertex.code, 2, items);
    if (sVertex.shader == nullptr) Free(sVertex);
    return sVertex.shader != nullptr;
}

bool EnsurePixel(uint32_t mapping) {
    Compiled& pixel = sPixel[mapping];
    if (pixel.shader != nullptr) return true;
    pixel.code = CompileCode(FontPixelShaderText(mapping), "ps_1_1", ShaderCode::PIXEL_SHADER);
    if (pixel.code != nullptr) pixel.shader = MakeShader<PixelShader>(pixel.code, 0, nullptr);
    if (pixel.shader == nullptr) Free(pixel);
    return pixel.shader != nullptr;
}

}  // namespace

const char* FontVertexShaderText() { return kVertexText; }
const char* FontPixelShaderText(uint32_t mapping) { return mapping == 0 ? kLuminancePixelText : kColourPixelText; }

FontShaderPair GetFontShaders(uint32_t mapping) {
    if (mapping > 1 || !EnsureVertex() || !EnsurePixel(mapping)) return {};
    return {static_cast<VertexShader*>(sVertex.shader), static_cast<PixelShader*>(sPixel[mapping].shader)};
}

void ReleaseFontShaders() {
    Free(sVertex);
    for (Compiled& pixel : sPixel) Free(pixel);
}

}  // namespace qv::graphics::font
