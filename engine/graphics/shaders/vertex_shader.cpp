// Vertex shader generation: registry, constant registers, cache and text.
#include "engine/graphics/shaders/vertex_shader.h"

#include <cstdio>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/device.h"
#include "engine/graphics/shader.h"
#include "engine/arena/registry/arena_type_registry.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/shaders/generated_shader_arena.h"
#include "engine/graphics/shaders/generated_shader_cache.h"
#include "engine/graphics/shaders/generated_shader_compile.h"
#include "engine/graphics/shaders/generated_shader_descriptors.h"
#include "engine/graphics/shaders/pixel_shader.h"
#include "engine/graphics/shaders/shader_text.h"

namespace qv::graphics {
namespace {

using S = D3D9ActiveState;

// Turns a list of effect ids into an HLSL vertex shader, and keeps the compiled shaders in a cache
// keyed by that list. A table indexed by effect id holds what each effect reads, writes and needs
// in registers, with callbacks that write its text and upload its constants. For each state the
// caller runs BeginDefault, AddEffect for each effect, DefaultUpdate to assign registers and find
// changed constants, then DefaultLoadAndSelect to bind a cached or new shader. The current and
// previous descriptors, the slot cursor and the text buffer are shared statics, so only one
// descriptor is built at a time.
struct VertexEffect {
    uint32_t inputFlags;
    uint32_t outputFlags;
    VertexGlobalsCallback globals;
    VertexCodeCallback code;
    uint8_t numConstants;
    uint8_t numTexcoords;
    uint8_t texcoordsDimensions;
    uint32_t constantFlags;
    VertexUploadCallback upload;
};

// Indexed by effect id. Entry 0 stays empty because id 0 ends a descriptor's list; an id that was
// never registered has no constants, flags or callbacks.
VertexEffect s_effects[D3D9VERTEXSHADEREFFECT_MAX];
D3D9VertexShaderDescriptor s_current;
D3D9VertexShaderDescriptor s_previous;
GeneratedShaderCache s_cache(false);
// The shader that was bound at Suspend, kept until Resume. No reference is taken on it here.
d3d9::IDirect3DVertexShader9* s_suspended = nullptr;
// The cache interface takes a UV mapping beside the effect list. Vertex shaders have none, so
// lookups and inserts here all pass this same array and differ by effect list only.
const uint8_t kNoMapping[kUVMappingBytes] = {};

// Ids 12 to 27 inclusive. Only these make the register assignment set aside room for a bone
// palette.
bool IsSkinning(uint32_t effect) { return effect >= 12 && effect <= 27; }

// One member row of the three structs and the copy into Current.
struct Member {
    // Any one of these bits selects the row: 0x18 covers two flags that share one color member.
    uint32_t bits;
    const char* in;
    // Null for position, which VS_CURRENT declares unconditionally.
    const char* current;
    const char* copy;
    const char* out;
};
// Rows before the texture coordinates and after them, in the structs' order.
const Member kLeadingMembers[] = {
    {0x3, "float4 position :POSITION0;\n", nullptr, "Current.position = In.position;\n", nullptr},
    {0x4, "float4 normal :NORMAL0;\n", "float4 normal;\n", "Current.normal = In.normal;\n", nullptr},
    {0x18, "float4 color :COLOR0;\n", "float4 color;\n", "Current.color = In.color;\n", "float4 diffuse :COLOR0;\n"},
};
// The texture coordinate bits, 0x40 to 0x2000, are in neither table, since their members are
// numbered and written by loops between the two.
const Member kTrailingMembers[] = {
    {0x4000, "int4 indices :BLENDINDICES0;\n", "int4 indices;\n", "Current.indices = In.indices;\n", nullptr},
    {0x8000, "float4 weights :BLENDWEIGHT0;\n", "float4 weights;\n", "Current.weights = In.weights;\n", nullptr},
    {0x20000, "float4 position2 :POSITION1;\n", "float4 position2;\n", "Current.position2 = In.position2;\n", nullptr},
    {0x40000, "float4 normal2 :NORMAL1;\n", "float4 normal2;\n", "Current.normal2 = In.normal2;\n", nullptr},
    {0x400000, "int4 indices2 :BLENDINDICES1;\n", "int4 indices2;\n", "Current.indices2 = In.indices2;\n", nullptr},
    {0x800000, "float4 weights2 :BLENDWEIGHT1;\n", "float4 weights2;\n", "Current.weights2 = In.weights2;\n", nullptr},
    {0x80000, "float4 tangent :TANGENT0;\n", "float4 tangent;\n", "Current.tangent = In.tangent;\n", nullptr},
    {0x100000, "float4 binormal :BINORMAL0;\n", "float4 binormal;\n", "Current.binormal = In.binormal;\n", nullptr},
    {0x20, "float3 specular :COLOR1;\n", "float3 specular;\n", "Current.specular = In.specular;\n", nullptr},
    {0x200000, "float fog :COLOR1;\n", "float fog;\n", "Current.fog = In.fog;\n", nullptr},
    {0x10000, "float pointSize :PSIZE;\n", "float pointSize;\n", "Current.pointSize = In.pointSize;\n",
     "float pointSize :PSIZE;\n"},
};
// The same bits as in the rows above. VS_OUT tests them by hand because the form of specular and
// fog depends on whether both are present and on pixel shader support.
constexpr uint32_t kSpecular = 0x20, kFog = 0x200000, kPointSize = 0x10000;

// 0xFFFF0000 is the pixel shader version token for 0.0, so anything above it means some pixel
// shader version is supported.
bool DeviceHasPixelShaders() { return DevCapsManager::GetD3DCAPS9().PixelShaderVersion > 0xFFFF0000u; }

// Maps a Direct3D version token to a compiler profile: 0xFFFE0200 is version 2.0 and gives
// "vs_2_0". Any token not listed gives null, which stops generation.
const char* ProfileOf(uint32_t version) {
    switch (version) {
        case 0xFFFE0101: return "vs_1_1";
        case 0xFFFE0200: return "vs_2_0";
        case 0xFFFE0261: return "vs_2_a";
        case 0xFFFE0300: return "vs_3_0";
        default: return nullptr;
    }
}

// Writes the text, optionally dumps it, compiles it and creates the device object. The text lives
// in the shared buffer, so it must be compiled before another shader text is begun. Returns null
// if any step fails; otherwise the caller receives the reference from CreateVertexShader.
d3d9::IDirect3DVertexShader9* GenerateVertexShader(const D3D9VertexShaderDescriptor* d) {
    const char* profile = nullptr;
    uint32_t flags = 0;
    const char* text = qvg_D3D9WriteVertexShaderText(d, &profile, &flags);
    if (text == nullptr || profile == nullptr) return nullptr;
    if (Device::D3D9GetOutputGeneratedShaderCode()) {
        // Spaced output takes three characters a slot, plus the terminator.
        char hex[3 * D3D9MAXVERTEXSHADEREFFECTSLOTS + 1];
        D3D9AddHexEffectString(hex, d->effect, D3D9MAXVERTEXSHADEREFFECTSLOTS, true);
        QV_PRINT(nullptr, "\nGenerating vertex shader:[Profile: %s]%s\n", profile, hex);
        D3D9DumpShader(text);
    }
    char path[128];
    const char* dumpPath = nullptr;
    const Device::Parameters& parameters = Device::GetCurrentParameters();
    // Besides the explicit switch, the reference device and software vertex processing also get a
    // dump path. In the other cases the path stays null.
    if (Device::D3D9GetDumpHLSLSourceToFile() || parameters.deviceType == d3d9::D3DDEVTYPE_REF ||
        parameters.softwareVertexProcessing != 0) {
        char* at = path + snprintf(path, sizeof path, "./shaderdump/d3d9_");
        // The effect ids name the file, so each effect list has its own: effects 1 and 12 give
        // "./shaderdump/d3d9_010C.vsh".
        at = D3D9AddHexEffectString(at, d->effect, D3D9MAXVERTEXSHADEREFFECTSLOTS, false);
        snprintf(at, static_cast<size_t>(path + sizeof path - at), ".vsh");
        dumpPath = path;
    }
    d3dx::ID3DXBuffer* code = D3D9CompileGeneratedShader(text, profile, flags, dumpPath, "vertex");
    if (code == nullptr) return nullptr;
    d3d9::IDirect3DVertexShader9* shader = nullptr;
    // A negative HRESULT is a failure.
    if (S::m_d3d9Device->CreateVertexShader(static_cast<const d3d9::DWORD*>(code->GetBufferPointer()), &shader) < 0) {
        shader = nullptr;
    }
    // The device keeps its own copy of the bytecode, so the buffer is released whether or not
    // creation worked.
    code->Release();
    return shader;
}

}  // namespace

// Appends at the shared cursor m_emptySlot, not at a position kept in the descriptor, so effects
// of two descriptors must not be added in turn. Returns the number of slots filled: the first call
// after BeginDefault writes slot 0 and returns 1. When the list is full the effect is dropped and
// the count is unchanged.
uint32_t D3D9VertexShaderDescriptor::AddEffect(D3D9VertexShaderDescriptor* descriptor, uint32_t effect) {
    QV_ASSERT(m_emptySlot < D3D9MAXVERTEXSHADEREFFECTSLOTS);
    if (m_emptySlot >= D3D9MAXVERTEXSHADEREFFECTSLOTS) return m_emptySlot;
    descriptor->effect[m_emptySlot] = static_cast<uint8_t>(effect);
    return ++m_emptySlot;
}

D3D9VertexShaderDescriptor* D3D9VertexShaderDescriptor::GetCurrent() { return &s_current; }
D3D9VertexShaderDescriptor* D3D9VertexShaderDescriptor::GetPrevious() { return &s_previous; }

// Replaces whatever was registered under the id. Id 0 and ids past the table are refused even
// where the assertions let execution continue.
void D3D9RegisterVertexShaderEffect(uint32_t effect, uint32_t inputFlags, uint32_t outputFlags, uint32_t numConstants,
                                    uint32_t numTexcoords, uint32_t texcoordsDimensions,
                                    VertexGlobalsCallback globalsCB, VertexCodeCallback codeCB,
                                    uint32_t constantFlags, VertexUploadCallback uploadCB) {
    QV_ASSERT(effect > D3D9VERTEXSHADEREFFECT_NA);
    QV_ASSERT(effect < D3D9VERTEXSHADEREFFECT_MAX);
    QV_ASSERT(numTexcoords == 0 || (texcoordsDimensions >= 1 && texcoordsDimensions <= 4));
    if (effect == 0 || effect >= D3D9VERTEXSHADEREFFECT_MAX) return;
    VertexEffect& e = s_effects[effect];
    e = VertexEffect{};
    e.inputFlags = inputFlags;
    e.outputFlags = outputFlags;
    e.globals = globalsCB;
    e.code = codeCB;
    // The counts are kept in a byte, so they must not exceed 255.
    e.numConstants = static_cast<uint8_t>(numConstants);
    e.numTexcoords = static_cast<uint8_t>(numTexcoords);
    e.texcoordsDimensions = static_cast<uint8_t>(texcoordsDimensions);
    // Without an upload callback the flags are cleared, so the effect matches no dirty bit when
    // constants are uploaded.
    e.constantFlags = uploadCB != nullptr ? constantFlags : 0;
    e.upload = uploadCB;
}

// Assigns each effect its first constant register. Ordinary effects are stacked downward from the
// device's limit, while the transform and the bone palette grow upward from c0. With a limit of
// 256, effects needing 4 and then 1 registers get c252 and c251. This must run before the text is
// written or constants are uploaded, as both read the offsets.
void qvg_D3D9VertexShaderDispatchDescriptorUpdate(D3D9VertexShaderDescriptor* descriptor) {
    QV_ASSERT(descriptor->effect[0] > 0);
    int32_t top = static_cast<int32_t>(Shader::D3D9GetMaxVertexShaderConstants(S::m_shader));
    int32_t lowerConstantLimit = 4;  // c0-c3: the transform
    for (uint32_t slot = 0; slot < D3D9MAXVERTEXSHADEREFFECTSLOTS && descriptor->effect[slot] != 0; ++slot) {
        const uint32_t effect = descriptor->effect[slot];
        const uint32_t n = s_effects[effect].numConstants;
        if (n == 0) {
            descriptor->constantOffsets[slot] = 0;
        } else if (n == kBonePaletteConstants) {
            descriptor->constantOffsets[slot] = 4;
            // A bone takes three registers. With 20 bones the limit rises from 4 to 64, so c4 to
            // c63 belong to the palette. The check below covers effects placed before the palette;
            // the one in the last branch covers those after it.
            if (IsSkinning(effect)) lowerConstantLimit += 3 * static_cast<int32_t>(Shader::D3D9GetMaxSkinBones(16));
            QV_ASSERT_MSG(lowerConstantLimit <= top,
                          "Number of vertex constants required by this shader has exceeded the hardware limits");
        } else {
            top -= static_cast<int32_t>(n);
            const int32_t constantsOffset = top;
            QV_ASSERT_MSG(constantsOffset >= lowerConstantLimit,
                          "Number of vertex constants required by this shader has exceeded the hardware limits");
            // Clamped before the cast, since a negative value would turn into a huge unsigned
            // register number.
            descriptor->constantOffsets[slot] = static_cast<uint32_t>(constantsOffset < 0 ? 0 : constantsOffset);
        }
    }
}

uint32_t D3D9VertexShaderEffectsCheckFlags(D3D9VertexShaderDescriptor* descriptor,
                                           const D3D9VertexShaderDescriptor* previous) {
    QV_ASSERT(descriptor->effect[0] > 0);
    return ChangedEffectConstantFlags(descriptor, previous, s_effects);
}

// Calls the upload callback of each effect whose flags share a bit with `dirty`: flags 0x6 match
// dirty 0x4 but not 0x1. The callback receives the id, so one function can serve several effects,
// and the whole dirty mask rather than just the matching bits.
void D3D9VertexShaderEffectsUploadConstants(const D3D9VertexShaderDescriptor* descriptor, uint32_t dirty) {
    QV_ASSERT(descriptor->effect[0] > 0);
    for (uint32_t slot = 0; slot < D3D9MAXVERTEXSHADEREFFECTSLOTS && descriptor->effect[slot] != 0; ++slot) {
        const uint32_t effect = descriptor->effect[slot];
        const VertexEffect& e = s_effects[effect];
        if ((e.constantFlags & dirty) != 0 && e.upload != nullptr) {
            e.upload(effect, dirty, e.numConstants == kBonePaletteConstants ? 4 : descriptor->constantOffsets[slot]);
        }
    }
}

// Rewinds the cursor so that AddEffect starts again at slot 0, and hands both descriptors to
// RememberDescriptor before the new list is built.
void D3D9VertexShaderDescriptor::BeginDefault() {
    m_emptySlot = 0;
    RememberDescriptor(s_current, s_previous);
}

// Assigns the registers first, so they are in place for the upload that follows. The returned mask
// is what D3D9VertexShaderEffectsUploadConstants takes as `dirty`.
uint32_t D3D9VertexShaderDescriptor::DefaultUpdate() {
    qvg_D3D9VertexShaderDispatchDescriptorUpdate(&s_current);
    return D3D9VertexShaderEffectsCheckFlags(&s_current, &s_previous);
}

void D3D9VertexShaderDescriptor::DefaultLoadAndSelect() {
    // When the effect list equals the last one used, the cache search is skipped. The list alone
    // can be the key because the register offsets follow from it, the registered effects and the
    // device limits.
    if (d3d9::IUnknown* last = s_cache.LastIfEqual(s_current.effect, kNoMapping)) {
        D3D9SetDeviceVertexShader(static_cast<d3d9::IDirect3DVertexShader9*>(last));
        return;
    }
    D3D9SetDeviceVertexShader(qvg_D3D9GetGeneratedVertexShader(&s_current));
}

void D3D9VertexShaderDescriptor::ClearDefault() { ForgetDescriptors(s_current, s_previous); }

// Returns the module to its initial state. The effect table has to be cleared before the built-in
// effects are registered, and effects registered before this call are lost.
bool D3D9VertexShaderOpen() {
    s_cache.Reset();
    std::memset(&s_current, 0, sizeof s_current);
    std::memset(&s_previous, 0, sizeof s_previous);
    D3D9VertexShaderDescriptor::m_emptySlot = 0;
    std::memset(s_effects, 0, sizeof s_effects);
    D3D9RegisterBuiltInVertexEffects();
    return true;
}

void D3D9VertexShaderRelease() {
    // Unbinds first, so that no cached shader is still set when the cache releases its shaders.
    // Without a device there is nothing to unbind.
    if (S::m_d3d9Device != nullptr) D3D9SetDeviceVertexShader(nullptr);
    s_cache.ReleaseShaders();
}

// Suspend and Resume do not nest: a second Suspend overwrites the saved pointer with whatever is
// bound by then.
void D3D9VertexShaderSuspend() {
    s_suspended = S::m_vertexShader;
    if (s_suspended != nullptr) D3D9SetDeviceVertexShader(nullptr);
}

void D3D9VertexShaderResume() {
    if (s_suspended != nullptr) D3D9SetDeviceVertexShader(s_suspended);
    s_suspended = nullptr;
}

uint32_t D3D9GetNumGeneratedVertexShaders() { return s_cache.GetCount(); }

// Looks in the cache first and generates only on a miss. A failure is not stored, so the next
// request for the same effects tries again.
d3d9::IDirect3DVertexShader9* qvg_D3D9GetGeneratedVertexShader(const D3D9VertexShaderDescriptor* descriptor) {
    if (d3d9::IUnknown* cached = s_cache.Select(descriptor->effect, kNoMapping)) {
        return static_cast<d3d9::IDirect3DVertexShader9*>(cached);
    }
    d3d9::IDirect3DVertexShader9* shader = GenerateVertexShader(descriptor);
    if (shader == nullptr) {
        QV_PRINT(nullptr, "No vertex shader can be generated for these effects.");
        return nullptr;
    }
    s_cache.Insert(descriptor->effect, kNoMapping, shader, "Too many generated vertex shaders, discarding older one.");
    return shader;
}

// Builds the text in two passes over the effects. The first gathers flags and coordinate sizes and
// writes the globals; the structs and the copy into Current follow from those, then the second
// pass writes each effect's code. The result points into the shared buffer and lasts until the
// next text is begun. On a null return, `profile` and `flags` are left untouched.
const char* qvg_D3D9WriteVertexShaderText(const D3D9VertexShaderDescriptor* d, const char** profile,
                                          uint32_t* flags) {
    uint32_t inputFlags = 0, outputFlags = 0;
    uint8_t dimensions[D3D9MAXVERTEXSHADEREFFECTSLOTS * 4];
    uint32_t numCoordinates = 0;
    const uint32_t count = CountDescriptorEffects(*d);
    char* text = D3D9ShaderTextBegin();
    for (uint32_t slot = 0; slot < count; ++slot) {
        const VertexEffect& e = s_effects[d->effect[slot]];
        inputFlags |= e.inputFlags;
        outputFlags |= e.outputFlags;
        if (e.globals != nullptr) {
            // The globals callback declares its constants at this register, which must match the
            // one used by the upload.
            const uint32_t offset = e.numConstants == kBonePaletteConstants ? 4 : d->constantOffsets[slot];
            char* newText = e.globals(text, d->effect[slot], offset);
            QV_ASSERT(newText >= text);
            text = newText;
        } else {
            // An effect with constants needs a globals callback, or nothing would declare its
            // registers.
            QV_ASSERT(0 == e.numConstants);
        }
        // One entry per coordinate set, in effect order. An effect with one 2D set followed by one
        // with two 3D sets gives 2, 3, 3: texcoord0 is float2, texcoord1 and texcoord2 are float3.
        for (uint32_t k = 0; k < e.numTexcoords && numCoordinates < sizeof dimensions; ++k) {
            dimensions[numCoordinates++] = e.texcoordsDimensions;
        }
    }
    QV_ASSERT(numCoordinates <= QVGD3D9_MAXTEXCOORDS);
    QV_ASSERT(inputFlags);
    QV_ASSERT(outputFlags);
    if (numCoordinates > QVGD3D9_MAXTEXCOORDS || inputFlags == 0 || outputFlags == 0) return nullptr;
    // Current holds the union, because an effect may compute a member the vertex lacks, or read
    // one that is not output. A color that is only output appears in VS_CURRENT but not in VS_IN,
    // and effect code has to set it.
    const uint32_t currentFlags = inputFlags | outputFlags;
    const bool pixelShaders = DeviceHasPixelShaders();

    // VS_IN: the coordinate sets from 0 up to the first one missing.
    text = D3D9ShaderTextPrintf(text, "\nstruct VS_IN\n{\n");
    for (const Member& m : kLeadingMembers) {
        if (inputFlags & m.bits) text = D3D9ShaderTextPrintf(text, "%s", m.in);
    }
    uint32_t inputSets = 0;
    // Flags 0xC0 give two sets. Flag 0x80 alone gives none, because set 0 is missing.
    while (inputSets < 8 && (inputFlags & (0x40u << inputSets))) {
        text = D3D9ShaderTextPrintf(text, "float4 texcoord%d :TEXCOORD%d;\n", inputSets, inputSets);
        ++inputSets;
    }
    for (const Member& m : kTrailingMembers) {
        if (inputFlags & m.bits) text = D3D9ShaderTextPrintf(text, "%s", m.in);
    }
    text = D3D9ShaderTextPrintf(text, "};\n\nstruct VS_CURRENT\n{\nfloat4 position;\n");
    for (const Member& m : kLeadingMembers) {
        if ((currentFlags & m.bits) && m.current != nullptr) text = D3D9ShaderTextPrintf(text, "%s", m.current);
    }
    // The number of sets here comes from the effects' registrations, not from the input flags.
    for (uint32_t i = 0; i < numCoordinates; ++i) {
        text = D3D9ShaderTextPrintf(text, "float%d texcoord%d;\n", dimensions[i], i);
    }
    for (const Member& m : kTrailingMembers) {
        if (currentFlags & m.bits) text = D3D9ShaderTextPrintf(text, "%s", m.current);
    }
    text = D3D9ShaderTextPrintf(text, "};\n\nstruct VS_OUT\n{\nfloat4 position :POSITION;\n");
    if (outputFlags & 0x18) text = D3D9ShaderTextPrintf(text, "float4 diffuse :COLOR0;\n");
    for (uint32_t i = 0; i < numCoordinates; ++i) {
        text = D3D9ShaderTextPrintf(text, "float%d texcoord%d :TEXCOORD%d;\n", dimensions[i], i, i);
    }
    const bool specular = (outputFlags & kSpecular) != 0, fog = (outputFlags & kFog) != 0;
    // With pixel shaders, fog travels in the w of COLOR1 beside specular, as both need that one
    // interpolator. Without them it goes to the FOG output. The output copies further down must
    // branch the same way, or they would name members that VS_OUT lacks.
    if (specular && fog) {
        text = D3D9ShaderTextPrintf(text, pixelShaders ? "float4 specularAndFog :COLOR1;\n"
                                                       : "float3 specular :COLOR1;\nfloat fog :FOG;\n");
    } else if (fog) {
        text = D3D9ShaderTextPrintf(text, pixelShaders ? "float4 fog :COLOR1;\n" : "float fog :FOG;\n");
    } else if (specular) {
        text = D3D9ShaderTextPrintf(text, "float3 specular :COLOR1;\n");
    }
    if (outputFlags & kPointSize) text = D3D9ShaderTextPrintf(text, "float pointSize :PSIZE;\n");
    text = D3D9ShaderTextPrintf(text, "};\n\nVS_OUT main( VS_IN In )\n{\nVS_CURRENT Current;\nVS_OUT Out;\n\n");

    // The copy into Current.
    for (const Member& m : kLeadingMembers) {
        if (inputFlags & m.bits) text = D3D9ShaderTextPrintf(text, "%s", m.copy);
    }
    // The inputs are float4, so assigning one to a float2 member keeps x and y. Current must
    // declare at least this many sets, which means the effects have to register them.
    for (uint32_t set = 0; set < inputSets; ++set) {
        text = D3D9ShaderTextPrintf(text, "Current.texcoord%d = In.texcoord%d;\n", set, set);
    }
    for (const Member& m : kTrailingMembers) {
        if (inputFlags & m.bits) text = D3D9ShaderTextPrintf(text, "%s", m.copy);
    }

    // Code pass.
    uint32_t texcoordIndex = 0;
    // Each effect is told the index of its first coordinate set. If the first effect has one set
    // and the second has two, they receive 0 and 1, and a third receives 3.
    for (uint32_t slot = 0; slot < count; ++slot) {
        const VertexEffect& e = s_effects[d->effect[slot]];
        if (e.code != nullptr) {
            text = D3D9ShaderTextPrintf(text, "\n");
            char* newText = e.code(text, d->effect[slot], texcoordIndex);
            QV_ASSERT(newText >= text);
            text = newText;
        }
        // Advances even for an effect without code, to stay in step with the sizes gathered in the
        // first pass.
        texcoordIndex += e.numTexcoords;
    }

    // Output copies.
    text = D3D9ShaderTextPrintf(text, "\nOut.position = Current.position;\n");
    if (outputFlags & 0x18) text = D3D9ShaderTextPrintf(text, "Out.diffuse = Current.color;\n");
    for (uint32_t i = 0; i < numCoordinates; ++i) {
        text = D3D9ShaderTextPrintf(text, "Out.texcoord%d = Current.texcoord%d;\n", i, i);
    }
    if (specular && fog) {
        text = D3D9ShaderTextPrintf(text, pixelShaders ? "Out.specularAndFog.xyz = Current.specular;\n"
                                                         "Out.specularAndFog.w = Current.fog;\n"
                                                       : "Out.specular = Current.specular;\nOut.fog = Current.fog;\n");
    } else if (specular) {
        text = D3D9ShaderTextPrintf(text, "Out.specular = Current.specular;\n");
    } else if (fog) {
        // Where the output is float4, HLSL copies the scalar into all four components, so w holds
        // the fog just as in the packed form.
        text = D3D9ShaderTextPrintf(text, "Out.fog = Current.fog;\n");
    }
    if (outputFlags & kPointSize) text = D3D9ShaderTextPrintf(text, "Out.pointSize = Current.pointSize;\n");
    text = D3D9ShaderTextPrintf(text, "\nreturn Out;\n}\n");
    QV_ASSERT(!D3D9ShaderTextOverflowed());
    // Checked once at the end, since the flag stays set until the next text begins. A cut text is
    // rejected rather than compiled.
    if (D3D9ShaderTextOverflowed()) return nullptr;

    // Without an active shader the version is 0, which has no profile. The text is still returned
    // then, and GenerateVertexShader stops on the null profile.
    const uint32_t version = S::m_shader != nullptr ? S::m_shader->D3D9GetMaxVertexShaderVersion() : 0;
    const char* profileName = ProfileOf(version);
    QV_ASSERT_MSG(profileName, "Unknown vertex shader version 0x%x", version);
    *profile = profileName;
    *flags = d3dx::D3DXSHADER_DEBUG;
    return D3D9ShaderTextStart();
}

namespace {
// Ties the shared arena routines to the vertex cache, record type and messages. The functions
// below only pass this record along.
const GeneratedShaderArenaSide kVertexArenaSide = {&s_cache, QVGOBJECTTYPE_VERTEXSHADERDESCRIPTOR, 32, 36, false, "No vertex shader can be generated for this bytecode.\n", "Overwriting vertex shader descriptor,\n", "Vertex shader descriptor in the arena is damaged.\n"};
}  // namespace

ResourceDescriptor D3D9VertexShadersGetResourceDescriptor() { return GeneratedShadersGetResourceDescriptor(kVertexArenaSide); }

bool D3D9WriteVertexShadersToArena(core::arena::Arena* arena, const Resource& resource) {
    return WriteGeneratedShadersToArena(kVertexArenaSide, arena, resource);
}

void qvgD3D9AddVertexShaderFromArena(const uint8_t* effect, const uint32_t* byteCode, uint32_t arenaId) { AddGeneratedShaderFromArena(kVertexArenaSide, kNoMapping, effect, byteCode, arenaId); }

// The arena registry's callbacks carry no side argument, so this wrapper and the destructor below
// supply the vertex side.
bool D3D9VertexShaderDescriptorFixup(void* record, core::arena::ArenaIterator* iterator) {
    return GeneratedShaderRecordFixup(kVertexArenaSide, record, iterator);
}

void D3D9VertexShaderDescriptorDestruct(void* record) { GeneratedShaderRecordDestruct(kVertexArenaSide, record); }

// Must be registered for the arena to run the two wrappers above on vertex shader descriptor
// records.
bool D3D9RegisterVertexShaderDescriptorCallbacks(core::arena::qv_ArenaTypeRegistry* registry) {
    return RegisterGeneratedShaderRecordType(kVertexArenaSide, registry, D3D9VertexShaderDescriptorFixup,
                                             D3D9VertexShaderDescriptorDestruct);
}

}  // namespace qv::graphics
