// Device start and stop of the shader system and the default dispatch.
#include "engine/graphics/shaders/shader_device.h"

#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/shaders/constant_uploads.h"
#include "engine/graphics/shaders/pixel_shader.h"
#include "engine/graphics/shaders/shader_code.h"
#include "engine/graphics/shaders/shader_state_mapping.h"
#include "engine/graphics/shaders/vertex_shader.h"

namespace qv::graphics {
namespace {

using S = D3D9ActiveState;

// Hooks the shader system into the device's start and stop and supplies the dispatch for shaders
// made of builders. There the changed soft states are tested against the shader's builder masks;
// on a match its builders fill the current descriptor, a generated shader is selected, and
// constants are uploaded, the vertex half before the pixel half. The soft-state mask of the active
// state links these steps. The one default shader goes another way: it uploads the active state's
// shader objects and is shared by reference count.
Shader s_defaultShader;

// Runs a builder list: entries of 256 and more are builder functions, smaller
// ones effect ids; 0 is no entry.
template <typename Descriptor>
void RunBuilders(Descriptor* descriptor, uint32_t numBuilders, const uintptr_t* builders,
                 uint32_t (*addEffect)(Descriptor*, uint32_t)) {
    for (uint32_t i = 0; i < numBuilders; ++i) {
        const uintptr_t entry = builders[i];
        QV_ASSERT(entry != 0);
        // Functions do not live at addresses below 256, so one integer list can hold both kinds: 7
        // is added as effect 7, while 0x401000 is called as a function. With asserts off, a 0
        // entry is skipped.
        if (entry >= 256) {
            reinterpret_cast<void (*)(Descriptor*)>(entry)(descriptor);
        } else if (entry != 0) {
            addEffect(descriptor, static_cast<uint32_t>(entry));
        }
    }
    // The terminator goes into the next slot without moving past it.
    const uint32_t slot = Descriptor::m_emptySlot;
    // A full array gets no terminator, so whoever reads the list must also stop at its size.
    if (slot < sizeof(descriptor->effect)) descriptor->effect[slot] = 0;
}

uint32_t D3D9ShaderDataProgramVersion(uint32_t type, const void* data) {
    const ShaderCode* code = nullptr;
    // Null data, any other data type and an object without code all end as version 0.
    if (data != nullptr && type == D3D9DATAID_VERTEXSHADER) code = static_cast<const VertexShader*>(data)->GetCode();
    if (data != nullptr && type == D3D9DATAID_PIXELSHADER) code = static_cast<const PixelShader*>(data)->GetCode();
    return code != nullptr ? code->GetVersion() : 0;
}

// Installed at load so that shaders initialised before the device starts
// already get the default dispatch.
const bool s_installed = (D3D9InstallShaderSystem(), true);

}  // namespace

void D3D9InstallShaderSystem() {
    Shader::D3D9SetSystemHooks(
        {D3D9ShaderDeviceStart, D3D9ShaderDeviceStop, D3D9DefaultDispatchCB, D3D9ShaderDataProgramVersion});
}

bool D3D9DefaultDispatchCB(Shader* shader, const Mesh*) {
    (void)s_installed;
    // A reference, not a copy: bits that the vertex half's DefaultUpdate adds stay in the active
    // state, so the constant test and the pixel half's builder test below see them too.
    uint32_t& dirty = S::m_softStateChanged;
    // Without a matching bit the descriptor of the last build stays current, and at most its
    // constants are uploaded.
    if (dirty & shader->D3D9GetVertexBuilderMask()) {
        D3D9VertexShaderDescriptor::BeginDefault();
        const uint32_t numBuilders = shader->D3D9GetNumVertexBuilders();
        const uintptr_t* builders = shader->D3D9GetVertexBuilders();
        QV_ASSERT_MSG(numBuilders > 0, "There must be at least one vertex shader builder");
        QV_ASSERT_MSG(builders, "The list of vertex shader builders is invalid");
        if (numBuilders > 0 && builders != nullptr) {
            D3D9VertexShaderDescriptor* current = D3D9VertexShaderDescriptor::GetCurrent();
            RunBuilders(current, numBuilders, builders, D3D9VertexShaderDescriptor::AddEffect);
            QV_ASSERT_MSG(current->effect[0] != 0, "currentBuilder.effect");
            if (current->effect[0] != 0) {
                dirty |= D3D9VertexShaderDescriptor::DefaultUpdate();
                D3D9VertexShaderDescriptor::DefaultLoadAndSelect();
            } else {
                // No effect, no shader: the one bound for other states must not draw these.
                D3D9SetDeviceVertexShader(nullptr);
            }
        }
    }
    const D3D9VertexShaderDescriptor* vertex = D3D9VertexShaderDescriptor::GetCurrent();
    // Reached also when no builder ran. With constantFlags 0x6, dirty 0x4 uploads and dirty 0x8
    // does not; an empty effect list means there is no generated shader to feed.
    if ((dirty & vertex->constantFlags) != 0 && vertex->effect[0] != 0) {
        D3D9VertexShaderEffectsUploadConstants(vertex, dirty);
    }
    if (dirty & shader->D3D9GetPixelBuilderMask()) {
        D3D9PixelShaderDescriptor::BeginDefault();
        const uint32_t numBuilders = shader->D3D9GetNumPixelBuilders();
        const uintptr_t* builders = shader->D3D9GetPixelBuilders();
        QV_ASSERT_MSG(numBuilders > 0, "There must be at least one pixel shader builder");
        QV_ASSERT_MSG(builders, "The list of pixel shader builders is invalid");
        if (numBuilders > 0 && builders != nullptr) {
            D3D9PixelShaderDescriptor* current = D3D9PixelShaderDescriptor::GetCurrent();
            RunBuilders(current, numBuilders, builders, D3D9PixelShaderDescriptor::AddEffect);
            QV_ASSERT_MSG(current->effect[0] != 0, "currentBuilder.effect != 0");
            if (current->effect[0] != 0) {
                dirty |= D3D9PixelShaderDescriptor::DefaultUpdate();
                D3D9PixelShaderDescriptor::DefaultLoadAndSelect();
            } else {
                // Direct3D 9 takes a null pixel shader as a return to fixed-function pixel
                // processing.
                D3D9SetDevicePixelShader(nullptr);
            }
        }
    }
    const D3D9PixelShaderDescriptor* pixel = D3D9PixelShaderDescriptor::GetCurrent();
    if ((dirty & pixel->constantFlags) != 0 && pixel->effect[0] != 0) {
        D3D9PixelShaderEffectsUploadConstants(pixel, dirty);
    }
    return true;
}

bool D3D9DefaultShaderDispatchCB(Shader*, const Mesh*) {
    VertexShader::Upload();
    PixelShader::Upload();
    // The uploads above go from the active state's objects to the device, past the descriptors, so
    // both default descriptors are cleared afterwards.
    D3D9VertexShaderDescriptor::ClearDefault();
    D3D9PixelShaderDescriptor::ClearDefault();
    return true;
}

Shader* D3D9GetDefaultShader() {
    // A non-zero id marks the shader as initialised; from then on each call adds a reference that
    // needs its own release.
    if (s_defaultShader.GetID() != 0) {
        s_defaultShader.AddRef();
        return &s_defaultShader;
    }
    Shader::D3D9Initialize(&s_defaultShader, Shader::kDefaultShaderId, -1, 0, D3D9VERTEXELEMENT_ALL, 0xFFFE0101,
                           0xFFFE0300, 0, 0xFFFF0300);
    // Has to follow D3D9Initialize, which puts the system's default dispatch in place and would
    // replace this one.
    Shader::D3D9SetDispatchCallback(&s_defaultShader, D3D9DefaultShaderDispatchCB);
    return &s_defaultShader;
}

void D3D9ReleaseDefaultShader() {
    // The count test lets a stop without a start, or a second stop, pass without releasing below
    // zero.
    if (s_defaultShader.GetRefCount() > 0) s_defaultShader.Release();
}

void D3D9ShaderDeviceStart() {
    // Clearing comes first, or it would wipe the engine ids registered next.
    Shader::D3D9ClearDataRegistry();
    ShaderUploads::RegisterEngineData();
    D3D9GetDefaultShader();
}

void D3D9ShaderDeviceStop() { D3D9ReleaseDefaultShader(); }

}  // namespace qv::graphics
