// The recording device: state, bindings, scene, drawing and reset.
// Creation of resources lives in recording_device_create.cpp.
#include "platform/d3d9/recording_device.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/d3d9/d3d9_handles.h"
#include "platform/d3d9/recording_backend.h"
#include "platform/d3d9/recording_direct3d.h"

namespace d3d9 {
namespace {

// Returns the bit pattern of a float as an integer, since render states hold plain DWORD values
// even where Direct3D reads them as floats. The copy through memcpy avoids the undefined behaviour
// of reading a float through an integer pointer; 1.0f becomes 0x3F800000.
uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Vertices or indices a draw of `count` primitives reads; 0 for a bad type.
uint32_t ElementsOf(D3DPRIMITIVETYPE type, UINT count) {
    // Lists use separate vertices for each primitive, while strips and fans share them: 4
    // triangles need 12 elements as a list but 6 as a strip or fan. A result of 0 is ambiguous,
    // because a valid list type with `count` 0 gives it too, so the draw calls probe the type with
    // a count of 1.
    switch (type) {
        case D3DPT_POINTLIST: return count;
        case D3DPT_LINELIST: return count * 2;
        case D3DPT_LINESTRIP: return count + 1;
        case D3DPT_TRIANGLELIST: return count * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return count + 2;
    }
    return 0;
}

// Gives the byte size of one vertex element, which CheckStreamsForDraw adds to the element's
// offset to find where it ends. The table is indexed by the element type, so its order must follow
// the D3DDECLTYPE values; type 2 gives 12 bytes, and a type beyond the table adds 0.
uint32_t DeclTypeSize(BYTE type) {
    static const uint8_t kSizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    return type < sizeof kSizes ? kSizes[type] : 0;
}

}  // namespace

// Null counts as not foreign, so the setters can pass an absent object straight in and treat it as
// an unbind. They must still tell a null argument from a failed cast themselves.
bool RecordingDevice::Foreign(const RecordedObject* object) const {
    return object != nullptr && object->Device() != this;
}

// Leaves the device without surfaces or default states; Start makes those, because it can report
// failure through its result. The constructor takes a reference on the Direct3D object, a handle
// and a place in the back end's object count, and the destructor gives all three back.
RecordingDevice::RecordingDevice(RecordingBackend& backend, RecordingDirect3D& direct3d,
                                 const RecordingAdapter& adapter, const D3DDEVICE_CREATION_PARAMETERS& creation,
                                 const D3DCAPS9& caps)
    : m_backend(backend), m_direct3d(direct3d), m_adapter(adapter), m_creation(creation), m_caps(caps) {
    m_direct3d.AddRef();
    m_handle = RegisterHandle(this);
    m_backend.ObjectCreated();
    m_softwareVertexProcessing = (creation.BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
    // Register files are flat arrays sized once from the caps, with four values to each float or
    // integer register and one to each boolean. SetConstants takes its upper limit from these
    // sizes, so resizing them also changes which registers the application may write.
    m_vsF.assign(size_t(m_caps.MaxVertexShaderConst) * 4, 0.0f);
    m_vsI.assign(16 * 4, 0);
    m_vsB.assign(16, 0);
    DWORD psMajor = D3DSHADER_VERSION_MAJOR(m_caps.PixelShaderVersion);
    // The float register count follows the major pixel shader version: 224 from version 3, 32 for
    // version 2, 8 for version 1. Without pixel shaders the array is empty, so
    // SetPixelShaderConstantF refuses every call with a count above 0.
    size_t psFloat = psMajor >= 3 ? 224 : psMajor == 2 ? 32 : psMajor == 1 ? 8 : 0;
    m_psF.assign(psFloat * 4, 0.0f);
    m_psI.assign(16 * 4, 0);
    m_psB.assign(16, 0);
}

RecordingDevice::~RecordingDevice() {
    // The sink hears of the end first, while bindings, surfaces and handle are still in place for
    // it to look at.
    if (RenderSink* sink = Sink()) sink->DeviceDestroyed(*this);
    // Bindings go before the device surfaces, because render target 0 and the depth-stencil slot
    // may still refer to the back buffer and the automatic depth buffer. DropDeviceSurfaces
    // deletes both, and a later unbind would then call into a deleted surface.
    ReleaseBindings();
    DropDeviceSurfaces();
    UnregisterHandle(m_handle);
    m_backend.ObjectDestroyed();
    m_direct3d.Release();
}

// The parameters must be stored first: BuildDeviceSurfaces takes sizes and formats from
// `m_present`, and SetDefaultStates takes the initial depth test from it. After a false result the
// destructor still cleans up whatever surfaces were made.
bool RecordingDevice::Start(const D3DPRESENT_PARAMETERS& parameters) {
    m_present = parameters;
    if (!BuildDeviceSurfaces()) return false;
    SetDefaultStates();
    return true;
}

ULONG RecordingDevice::AddRef() { return ++m_refs; }

// The count is copied to a local because `m_refs` no longer exists once the object has deleted
// itself. Callers must not touch the device after a result of 0.
ULONG RecordingDevice::Release() {
    ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
}

// ---- Bookkeeping ------------------------------------------------------------------------

HRESULT RecordingDevice::Record(Call call, HRESULT result, uint32_t handle, uint32_t a0, uint32_t a1, uint32_t a2,
                                uint32_t a3) {
    // Hands the result back unchanged, so that a method can log and return in one statement. Each
    // path that ends in Record or Refuse therefore leaves one entry in the log, failures included.
    m_backend.Log().Add(CallRecord{call, result, handle, {a0, a1, a2, a3}});
    return result;
}

// Reports a broken rule: the formatted text goes to the back end as a violation, and the call is
// logged as D3DERR_INVALIDCALL. Failures that a correct program can meet, such as a lost device or
// an injected error, use Record alone and so add no violation.
HRESULT RecordingDevice::Refuse(Rule rule, Call call, uint32_t handle, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the text at 255 characters plus the terminator, so a long list of names
    // cannot overrun the buffer. The arguments are C varargs, which is why callers pass `c_str()`
    // and not a std::string.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_backend.AddViolation(rule, call, text);
    return Record(call, D3DERR_INVALIDCALL, handle);
}

// Asks the fault plan whether this call is to fail now. `result` may be read only when this
// returns true; callers leave it uninitialised before the call. Most callers ask after checking
// their arguments, so that a misuse is reported as a misuse and does not use up the planned
// failure.
bool RecordingDevice::Injected(Call call, HRESULT* result) { return m_backend.Faults().TakeFailure(call, result); }

// Turns a planned device loss into device state. `polls` is the number of TestCooperativeLevel
// calls that will still answer "lost" before the device can be reset. A new loss replaces the
// current state, even if the device was already waiting for a reset.
void RecordingDevice::PollFaults() {
    uint32_t polls;
    if (m_backend.Faults().TakeLoss(&polls)) {
        m_cooperation = Cooperation::Lost;
        m_lostPolls = polls;
    }
}

RenderSink* RecordingDevice::Sink() const { return m_backend.Sink(); }

RecordingTextureBase* RecordingDevice::BoundTexture(DWORD sampler) const {
    int slot = SamplerSlot(sampler);
    return slot >= 0 ? m_textures[size_t(slot)] : nullptr;
}

UINT RecordingDevice::PitchAlignment() const { return m_backend.Config().rowPitchAlignment; }
UINT RecordingDevice::EventBusyPolls() const { return m_backend.Config().eventBusyPolls; }

// An object that is not in the list is ignored, so the call is harmless for objects that were
// never tracked or were removed earlier.
void RecordingDevice::Untrack(RecordedObject* object) {
    auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it != m_objects.end()) m_objects.erase(it);
}

// An object blocks a reset only if its kind does so and the application itself still holds it.
// What is merely bound does not need to be unbound by the caller, since Reset drops the bindings
// itself. The list has one name per object, so two held objects of a kind appear twice.
std::vector<const char*> RecordingDevice::ResetBlockers() const {
    std::vector<const char*> blockers;
    for (const RecordedObject* object : m_objects) {
        if (object->BlocksReset() && object->HeldByApplication()) blockers.push_back(object->KindName());
    }
    return blockers;
}

template <class T>
void RecordingDevice::Bind(T*& slot, T* object) {
    // Binding the same object again changes no counts. Otherwise the new object gains its
    // reference first, and the slot is switched before the old one is released, so that code run
    // by that release never finds the old pointer still bound.
    if (slot == object) return;
    if (object != nullptr) object->BindAddRef();
    T* old = slot;
    slot = object;
    if (old != nullptr) old->BindRelease();
}

// Works like Bind, but counts the reference on the surface's owner and not on the surface. Two
// different surfaces can have the same owner; taking the new reference before dropping the old one
// keeps that owner's count from touching zero in between.
void RecordingDevice::BindSurface(RecordingSurfaceBase*& slot, RecordingSurfaceBase* surface) {
    if (slot == surface) return;
    if (surface != nullptr) surface->Owner().BindAddRef();
    RecordingSurfaceBase* old = slot;
    slot = surface;
    if (old != nullptr) old->Owner().BindRelease();
}

// Empties all the slots, so that the device holds no binding references. Used by the destructor
// and by Reset, both of which delete the device's own surfaces right afterwards.
void RecordingDevice::ReleaseBindings() {
    for (auto& texture : m_textures) {
        if (texture != nullptr) {
            // Textures are cleared by hand because their reference is counted on `Object()`, which
            // Bind does not go through. The slot becomes null before the release, in the same
            // order as in Bind.
            RecordingTextureBase* old = texture;
            texture = nullptr;
            old->Object().BindRelease();
        }
    }
    for (auto& target : m_renderTargets) BindSurface(target, nullptr);
    BindSurface(m_depthStencil, nullptr);
    for (auto& stream : m_streams) {
        Bind(stream.buffer, static_cast<RecordingVertexBuffer*>(nullptr));
        stream.offset = stream.stride = 0;
    }
    Bind(m_indices, static_cast<RecordingIndexBuffer*>(nullptr));
    Bind(m_declaration, static_cast<RecordingVertexDeclaration*>(nullptr));
    Bind(m_vertexShader, static_cast<RecordingVertexShader*>(nullptr));
    Bind(m_pixelShader, static_cast<RecordingPixelShader*>(nullptr));
}

// Creates the back buffer and, if asked for, a depth buffer of the same size, then binds both and
// sets the viewport to the full area. Both members must be null on entry, as DropDeviceSurfaces
// leaves them. On failure the surfaces made so far stay in the members, and the next
// DropDeviceSurfaces removes them.
bool RecordingDevice::BuildDeviceSurfaces() {
    FormatInfo info{};
    D3DFORMAT backFormat = m_present.BackBufferFormat;
    // The format must be known to DescribeFormat, since the surface's layout is built from `info`.
    // An unknown one fails before anything is allocated.
    if (!DescribeFormat(backFormat, &info)) return false;
    bool lockable = (m_present.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    ImageDescription back{backFormat, info, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, D3DRTYPE_SURFACE, lockable};
    m_backBuffer = new RecordingSurface(this, back, m_present.BackBufferWidth, m_present.BackBufferHeight, true);
    if (!m_backBuffer->Valid()) return false;
    if (m_present.EnableAutoDepthStencil) {
        D3DFORMAT depthFormat = m_present.AutoDepthStencilFormat;
        if (!DescribeFormat(depthFormat, &info)) return false;
        bool depthLockable = depthFormat == D3DFMT_D16_LOCKABLE || depthFormat == D3DFMT_D32F_LOCKABLE;
        ImageDescription depth{depthFormat, info, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, D3DRTYPE_SURFACE,
                               depthLockable};
        m_depthBuffer =
            new RecordingSurface(this, depth, m_present.BackBufferWidth, m_present.BackBufferHeight, true);
        if (!m_depthBuffer->Valid()) return false;
    }
    BindSurface(m_renderTargets[0], m_backBuffer);
    // Without an automatic depth buffer `m_depthBuffer` is null, so this leaves the depth-stencil
    // slot empty; a depth clear is then refused until the application sets a surface.
    BindSurface(m_depthStencil, m_depthBuffer);
    m_viewport = {0, 0, m_present.BackBufferWidth, m_present.BackBufferHeight, 0.0f, 1.0f};
    return true;
}

// Deletes the surfaces whatever references remain on them, so ReleaseBindings has to run first.
// Null members are skipped, which makes the call valid after a BuildDeviceSurfaces that stopped
// halfway.
void RecordingDevice::DropDeviceSurfaces() {
    if (m_backBuffer != nullptr) m_backBuffer->DeleteOwned();
    if (m_depthBuffer != nullptr) m_depthBuffer->DeleteOwned();
    m_backBuffer = nullptr;
    m_depthBuffer = nullptr;
}

// Puts the device into the state that Direct3D documents for a new or reset device. It reads
// `m_present` for the depth test and `m_caps` for the largest point size, so both must be final
// before the call.
void RecordingDevice::SetDefaultStates() {
    // The table below lists only the states whose default is not 0; this fill supplies the rest
    // and wipes values left from before a reset.
    m_renderStates.fill(0);
    const float one = 1.0f;
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } kDefaults[] = {
        {D3DRS_ZENABLE, DWORD(m_present.EnableAutoDepthStencil ? 1 : 0)},
        {D3DRS_FILLMODE, 3},
        {D3DRS_SHADEMODE, 2},
        {D3DRS_ZWRITEENABLE, 1},
        {D3DRS_LASTPIXEL, 1},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_FOGEND, FloatBits(one)},
        {D3DRS_FOGDENSITY, FloatBits(one)},
        {D3DRS_STENCILFAIL, 1},
        {D3DRS_STENCILZFAIL, 1},
        {D3DRS_STENCILPASS, 1},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_STENCILMASK, 0xFFFFFFFFu},
        {D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},
        {D3DRS_CLIPPING, 1},
        {D3DRS_LIGHTING, 1},
        {D3DRS_COLORVERTEX, 1},
        {D3DRS_LOCALVIEWER, 1},
        {D3DRS_DIFFUSEMATERIALSOURCE, 1},
        {D3DRS_SPECULARMATERIALSOURCE, 2},
        {D3DRS_POINTSIZE, FloatBits(one)},
        {D3DRS_POINTSIZE_MIN, FloatBits(one)},
        {D3DRS_POINTSCALE_A, FloatBits(one)},
        {D3DRS_MULTISAMPLEANTIALIAS, 1},
        {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu},
        {D3DRS_POINTSIZE_MAX, FloatBits(m_caps.MaxPointSize)},
        {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_BLENDOP, 1},
        {D3DRS_MINTESSELLATIONLEVEL, FloatBits(one)},
        {D3DRS_MAXTESSELLATIONLEVEL, FloatBits(one)},
        {D3DRS_ADAPTIVETESS_W, FloatBits(one)},
        {D3DRS_CCW_STENCILFAIL, 1},
        {D3DRS_CCW_STENCILZFAIL, 1},
        {D3DRS_CCW_STENCILPASS, 1},
        {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_COLORWRITEENABLE1, 0xF},
        {D3DRS_COLORWRITEENABLE2, 0xF},
        {D3DRS_COLORWRITEENABLE3, 0xF},
        {D3DRS_BLENDFACTOR, 0xFFFFFFFFu},
        {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
        {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
        {D3DRS_BLENDOPALPHA, 1},
    };
    for (const auto& entry : kDefaults) m_renderStates[entry.state] = entry.value;
    // Stage 0 modulates texture with the current colour, and later stages are disabled. Each stage
    // starts with the texture coordinate set of its own number, so stage 2 reads set 2.
    for (size_t stage = 0; stage < m_stageStates.size(); ++stage) {
        auto& states = m_stageStates[stage];
        states.fill(0);
        states[D3DTSS_COLOROP] = stage == 0 ? 4 : 1;  // MODULATE on stage 0, DISABLE after
        states[D3DTSS_COLORARG1] = 2;                 // TEXTURE
        states[D3DTSS_COLORARG2] = 1;                 // CURRENT
        states[D3DTSS_ALPHAOP] = stage == 0 ? 2 : 1;  // SELECTARG1 on stage 0
        states[D3DTSS_ALPHAARG1] = 2;
        states[D3DTSS_ALPHAARG2] = 1;
        states[D3DTSS_TEXCOORDINDEX] = DWORD(stage);
        states[D3DTSS_COLORARG0] = 1;
        states[D3DTSS_ALPHAARG0] = 1;
        states[D3DTSS_RESULTARG] = 1;
    }
    // The mip filter stays 0, which means no mipmapping, so ValidateDevice does not test it
    // against the caps until the application sets one.
    for (auto& states : m_samplerStates) {
        states.fill(0);
        states[D3DSAMP_ADDRESSU] = states[D3DSAMP_ADDRESSV] = states[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        states[D3DSAMP_MAGFILTER] = states[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        states[D3DSAMP_MAXANISOTROPY] = 1;
    }
    // With the map empty, Transform returns null for every state, which lets a reader tell "never
    // set since the reset" from a stored matrix.
    m_transforms.clear();
    m_currentPalette = 0xFFFF;
    std::fill(m_vsF.begin(), m_vsF.end(), 0.0f);
    std::fill(m_psF.begin(), m_psF.end(), 0.0f);
}

// ---- Readers for tests -------------------------------------------------------------------

DWORD RecordingDevice::TextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const {
    // Out-of-range stages and types read as 0 and are not reported, unlike in
    // SetTextureStageState. The limit of 33 admits types up to D3DTSS_CONSTANT, which is 32.
    return stage < m_stageStates.size() && type < 33 ? m_stageStates[stage][type] : 0;
}

// Packs Direct3D's sparse sampler numbers into consecutive indices for `m_textures` and
// `m_samplerStates`. Pixel samplers 0 to 15 keep their number, the displacement map sampler 256
// becomes 16, and the vertex samplers 257 to 260 become 17 to 20. Anything else gives -1, which
// must be checked before the cast to size_t.
int RecordingDevice::SamplerSlot(DWORD sampler) const {
    if (sampler < 16) return int(sampler);
    if (sampler == D3DDMAPSAMPLER) return 16;
    if (sampler >= D3DVERTEXTEXTURESAMPLER0 && sampler <= D3DVERTEXTEXTURESAMPLER3) {
        return int(17 + sampler - D3DVERTEXTEXTURESAMPLER0);
    }
    return -1;
}

DWORD RecordingDevice::SamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type) const {
    int slot = SamplerSlot(sampler);
    return slot >= 0 && type < 14 ? m_samplerStates[size_t(slot)][type] : 0;
}

// Returns 0 both for an empty slot and for a sampler number that does not exist.
uint32_t RecordingDevice::TextureHandle(DWORD sampler) const {
    int slot = SamplerSlot(sampler);
    if (slot < 0 || m_textures[size_t(slot)] == nullptr) return 0;
    return m_textures[size_t(slot)]->Object().Handle();
}

uint32_t RecordingDevice::RenderTargetHandle(DWORD index) const {
    return index < kMaxRenderTargets && m_renderTargets[index] != nullptr ? m_renderTargets[index]->GetHandle() : 0;
}

uint32_t RecordingDevice::DepthStencilHandle() const {
    return m_depthStencil != nullptr ? m_depthStencil->GetHandle() : 0;
}
uint32_t RecordingDevice::IndicesHandle() const { return m_indices != nullptr ? m_indices->Handle() : 0; }
uint32_t RecordingDevice::DeclarationHandle() const {
    return m_declaration != nullptr ? m_declaration->Handle() : 0;
}
uint32_t RecordingDevice::VertexShaderHandle() const {
    return m_vertexShader != nullptr ? m_vertexShader->Handle() : 0;
}
uint32_t RecordingDevice::PixelShaderHandle() const { return m_pixelShader != nullptr ? m_pixelShader->Handle() : 0; }

// The pointer leads into `m_transforms` itself, so it must not be kept across a Reset, which
// clears the map.
const D3DMATRIX* RecordingDevice::Transform(D3DTRANSFORMSTATETYPE state) const {
    auto it = m_transforms.find(state);
    return it != m_transforms.end() ? &it->second : nullptr;
}

// Returns null for a number that was never set. The pointer shows the stored table, so a later
// SetPaletteEntries for the same number changes what it points to.
const PALETTEENTRY* RecordingDevice::Palette(UINT number) const {
    auto it = m_palettes.find(number);
    return it != m_palettes.end() ? it->second.data() : nullptr;
}

// Pixel shader 1.4 allows six samplers and earlier 1.x versions four; version 2 and up allows
// sixteen. Without pixel shaders the fixed-function texture count decides, capped at 16 so that
// the limit stays within the pixel sampler slots.
UINT RecordingDevice::PixelSamplerLimit() const {
    DWORD version = m_caps.PixelShaderVersion;
    DWORD major = D3DSHADER_VERSION_MAJOR(version);
    DWORD minor = D3DSHADER_VERSION_MINOR(version);
    if (major >= 2) return 16;
    if (major == 1) return minor >= 4 ? 6 : 4;
    return std::min<UINT>(m_caps.MaxSimultaneousTextures, 16);
}

// ---- Device and swap chain ------------------------------------------------------------------

HRESULT RecordingDevice::TestCooperativeLevel() {
    // Walks the device from lost to resettable. With a loss of 2 polls, the first two calls answer
    // D3DERR_DEVICELOST, and the third and later ones D3DERR_DEVICENOTRESET, until a Reset
    // succeeds. With 0 polls the first call already answers D3DERR_DEVICENOTRESET.
    PollFaults();
    if (m_cooperation == Cooperation::Lost) {
        if (m_lostPolls > 0) {
            --m_lostPolls;
            return Record(Call::TestCooperativeLevel, D3DERR_DEVICELOST);
        }
        m_cooperation = Cooperation::NotReset;
    }
    if (m_cooperation == Cooperation::NotReset) return Record(Call::TestCooperativeLevel, D3DERR_DEVICENOTRESET);
    return Record(Call::TestCooperativeLevel, D3D_OK);
}

// One pass unless a stage with a texture asks for a filter the caps lack.
HRESULT RecordingDevice::ValidateDevice(DWORD* numPasses) {
    // The pass count is set to 0 at the start and to 1 only once each bound texture's filters have
    // passed, so a failed check leaves the caller with 0.
    const Call call = Call::ValidateDevice;
    if (numPasses == nullptr) return Refuse(Rule::InvalidArgument, call, 0, "no pass count");
    *numPasses = 0;
    // Cap bits of filters 1 point, 2 linear, 3 anisotropic, 6 pyramidal and 7 gaussian quad.
    const auto filterBit = [](DWORD filter, DWORD first) -> DWORD {
        // Each filter kind has its own block of cap bits, and `first` is the point bit of that
        // block. For minification `first` is 0x100, so filter 3 tests 0x400. An unknown filter
        // gives no bit and therefore counts as unsupported.
        switch (filter) {
            case 1: return first;
            case 2: return first << 1;
            case 3: return first << 2;
            case 6: return first << 3;
            case 7: return first << 4;
            default: return 0;
        }
    };
    for (size_t slot = 0; slot < m_textures.size(); ++slot) {
        // Samplers without a texture are skipped, so leftover filter settings on an unused slot
        // cannot fail the validation.
        if (m_textures[slot] == nullptr) continue;
        const auto& states = m_samplerStates[slot];
        const DWORD mag = states[D3DSAMP_MAGFILTER], min = states[D3DSAMP_MINFILTER], mip = states[D3DSAMP_MIPFILTER];
        // Filter 0 means none and needs no cap. Mip filters above 2 are rejected outright, as only
        // point and linear exist between mip levels.
        const bool supported = (mag == 0 || (m_caps.TextureFilterCaps & filterBit(mag, 0x1000000u))) &&
                               (min == 0 || (m_caps.TextureFilterCaps & filterBit(min, 0x100u))) &&
                               (mip == 0 || (mip <= 2 && (m_caps.TextureFilterCaps & filterBit(mip, 0x10000u))));
        // The log receives the packed slot, not the sampler number that the application used:
        // vertex sampler 257 appears as 17.
        if (!supported) return Record(call, D3DERR_UNSUPPORTEDTEXTUREFILTER, 0, DWORD(slot), mag, min);
    }
    *numPasses = 1;
    return Record(call, D3D_OK);
}

HRESULT RecordingDevice::EvictManagedResources() {
    PollFaults();
    return Record(Call::EvictManagedResources, D3D_OK);
}

HRESULT RecordingDevice::GetDirect3D(IDirect3D9** direct3d) {
    if (direct3d == nullptr) return Refuse(Rule::InvalidArgument, Call::GetDirect3D, 0, "no output");
    HRESULT injected;
    if (Injected(Call::GetDirect3D, &injected)) return Record(Call::GetDirect3D, injected);
    // The caller receives its own reference and has to release it, as with any COM getter.
    m_direct3d.AddRef();
    *direct3d = &m_direct3d;
    return Record(Call::GetDirect3D, D3D_OK);
}

HRESULT RecordingDevice::GetDeviceCaps(D3DCAPS9* caps) {
    if (caps == nullptr) return Refuse(Rule::InvalidArgument, Call::GetDeviceCapsOfDevice, 0, "no output");
    HRESULT injected;
    if (Injected(Call::GetDeviceCapsOfDevice, &injected)) return Record(Call::GetDeviceCapsOfDevice, injected);
    *caps = m_caps;
    return Record(Call::GetDeviceCapsOfDevice, D3D_OK);
}

HRESULT RecordingDevice::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
    if (mode == nullptr || swapChain != 0) {
        return Refuse(Rule::InvalidArgument, Call::GetDisplayMode, 0, "swap chain %u", swapChain);
    }
    HRESULT injected;
    if (Injected(Call::GetDisplayMode, &injected)) return Record(Call::GetDisplayMode, injected);
    // A windowed device shows the desktop's mode, whatever the size of its back buffer. A
    // full-screen device has switched the display, so its mode is read from the present
    // parameters.
    if (m_present.Windowed) {
        *mode = m_adapter.desktopMode;
    } else {
        *mode = {m_present.BackBufferWidth, m_present.BackBufferHeight, m_present.FullScreen_RefreshRateInHz,
                 m_present.BackBufferFormat};
    }
    return Record(Call::GetDisplayMode, D3D_OK);
}

HRESULT RecordingDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
    if (parameters == nullptr) return Refuse(Rule::InvalidArgument, Call::GetCreationParameters, 0, "no output");
    HRESULT injected;
    if (Injected(Call::GetCreationParameters, &injected)) return Record(Call::GetCreationParameters, injected);
    *parameters = m_creation;
    return Record(Call::GetCreationParameters, D3D_OK);
}

// Checks all that can be refused before it touches anything: loss, parameters, held resources,
// injected failure. Up to that point bindings and surfaces stay as they were, yet each failure
// after the loss check leaves the device in NotReset, so the application has to reset again with
// success before TestCooperativeLevel reports D3D_OK.
HRESULT RecordingDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
    PollFaults();
    // A lost device with polls left cannot be reset yet. Once the count has reached 0 the reset
    // may go ahead, even if TestCooperativeLevel has not yet moved the state on to NotReset.
    if (m_cooperation == Cooperation::Lost && m_lostPolls > 0) return Record(Call::Reset, D3DERR_DEVICELOST);
    HRESULT hr = ValidatePresent(parameters, Call::Reset, false);
    if (FAILED(hr)) {
        m_cooperation = Cooperation::NotReset;
        return hr;
    }
    std::vector<const char*> blockers = ResetBlockers();
    if (!blockers.empty()) {
        std::string names;
        // Adds the separator before every name but the first, giving for instance "A, B".
        for (const char* name : blockers) names += std::string(names.empty() ? "" : ", ") + name;
        m_cooperation = Cooperation::NotReset;
        return Refuse(Rule::ResetWithDefaultPoolResource, Call::Reset, 0, "still held: %s", names.c_str());
    }
    HRESULT injected;
    if (Injected(Call::Reset, &injected)) {
        m_cooperation = Cooperation::NotReset;
        return Record(Call::Reset, injected);
    }
    // From here on the old state is gone. Bindings must be released before the surfaces they may
    // refer to are deleted, and the new parameters must be stored before surfaces and default
    // states are built from them.
    ReleaseBindings();
    DropDeviceSurfaces();
    m_present = *parameters;
    if (!BuildDeviceSurfaces()) {
        m_cooperation = Cooperation::NotReset;
        return Record(Call::Reset, D3DERR_OUTOFVIDEOMEMORY);
    }
    SetDefaultStates();
    // A scene that was open before the reset does not survive it; the application has to call
    // BeginScene again before it draws.
    m_inScene = false;
    m_cooperation = Cooperation::Operational;
    m_lostPolls = 0;
    return Record(Call::Reset, D3D_OK, 0, parameters->BackBufferWidth, parameters->BackBufferHeight);
}

HRESULT RecordingDevice::Present(const RECT*, const RECT*, HWND overrideWindow, const void*) {
    PollFaults();
    HRESULT injected;
    // An injected failure wins over the lost state here, so a test can make Present return a
    // chosen error even on a lost device. Neither path counts as a present or reaches the sink.
    if (Injected(Call::Present, &injected)) return Record(Call::Present, injected);
    if (Lost()) return Record(Call::Present, D3DERR_DEVICELOST);
    ++m_presents;
    if (RenderSink* sink = Sink()) {
        // The target window is the override if given, then the device window, and at last the
        // focus window from creation.
        HWND window = overrideWindow != nullptr ? overrideWindow : m_present.hDeviceWindow;
        sink->Present(*this, *m_backBuffer, window != nullptr ? window : m_creation.hFocusWindow);
    }
    return Record(Call::Present, D3D_OK, 0, m_presents);
}

HRESULT RecordingDevice::SetSoftwareVertexProcessing(BOOL software) {
    DWORD flags = m_creation.BehaviorFlags;
    bool mixed = (flags & D3DCREATE_MIXED_VERTEXPROCESSING) != 0;
    // A mixed device may switch both ways. A pure software device accepts only TRUE and a pure
    // hardware device only FALSE, so a call that confirms the fixed mode succeeds and one that
    // would change it is refused.
    bool allowed = mixed || (software && (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0) ||
                   (!software && (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0);
    if (!allowed) {
        return Refuse(Rule::InvalidArgument, Call::SetSoftwareVertexProcessing, 0,
                      "vertex processing can change on a mixed device only");
    }
    m_softwareVertexProcessing = software ? 1 : 0;
    return Record(Call::SetSoftwareVertexProcessing, D3D_OK, 0, DWORD(software));
}

// ---- Render targets and scene ---------------------------------------------------------------

static RecordingSurfaceBase* AsRecordingSurface(IDirect3DSurface9* surface) {
    // Gives null for a null pointer as well as for a surface of some other implementation. Callers
    // have to compare with the original pointer to tell an unbind from a foreign object.
    return dynamic_cast<RecordingSurfaceBase*>(surface);
}

HRESULT RecordingDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    const Call call = Call::SetRenderTarget;
    RecordingSurfaceBase* target = AsRecordingSurface(surface);
    // Both limits are needed: the caps say what the pretended hardware allows, and
    // `kMaxRenderTargets` is the size of the slot array, which the caps could exceed.
    if (index >= m_caps.NumSimultaneousRTs || index >= kMaxRenderTargets) {
        return Refuse(Rule::InvalidArgument, call, 0, "render target %u beyond the caps", index);
    }
    if ((surface != nullptr && target == nullptr) || (target != nullptr && Foreign(&target->Owner()))) {
        return Refuse(Rule::InvalidArgument, call, 0, "surface of another device");
    }
    // Target 0 can never be emptied by the application, while the higher ones accept null. This
    // check also makes the use of `target` in the viewport code below valid, since index 0 implies
    // a surface there.
    if (index == 0 && target == nullptr) return Refuse(Rule::InvalidArgument, call, 0, "render target 0 set to none");
    if (target != nullptr && (target->Description().usage & D3DUSAGE_RENDERTARGET) == 0) {
        return Refuse(Rule::InvalidArgument, call, target->GetHandle(), "surface is not a render target");
    }
    BindSurface(m_renderTargets[index], target);
    if (index == 0) {
        const ImageLevel& level = target->Level();
        m_viewport = {0, 0, level.width, level.height, 0.0f, 1.0f};  // Direct3D resets the viewport
    }
    return Record(call, D3D_OK, target != nullptr ? target->GetHandle() : 0, index);
}

HRESULT RecordingDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    if (surface == nullptr || index >= kMaxRenderTargets) {
        return Refuse(Rule::InvalidArgument, Call::GetRenderTarget, 0, "render target %u", index);
    }
    HRESULT injected;
    if (Injected(Call::GetRenderTarget, &injected)) return Record(Call::GetRenderTarget, injected, 0, index);
    if (m_renderTargets[index] == nullptr) return Record(Call::GetRenderTarget, D3DERR_NOTFOUND, 0, index);
    // The reference taken here belongs to the caller. It is separate from the binding's own, which
    // is counted on the surface's owner.
    m_renderTargets[index]->AddRef();
    *surface = m_renderTargets[index];
    return Record(Call::GetRenderTarget, D3D_OK, m_renderTargets[index]->GetHandle(), index);
}

HRESULT RecordingDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    RecordingSurfaceBase* depth = AsRecordingSurface(surface);
    if ((surface != nullptr && depth == nullptr) || (depth != nullptr && Foreign(&depth->Owner()))) {
        return Refuse(Rule::InvalidArgument, Call::SetDepthStencilSurface, 0, "surface of another device");
    }
    // Only the usage is checked. A null surface is accepted and switches depth off; Clear then
    // refuses the depth and stencil flags.
    if (depth != nullptr && (depth->Description().usage & D3DUSAGE_DEPTHSTENCIL) == 0) {
        return Refuse(Rule::InvalidArgument, Call::SetDepthStencilSurface, depth->GetHandle(),
                      "surface is not a depth-stencil surface");
    }
    BindSurface(m_depthStencil, depth);
    return Record(Call::SetDepthStencilSurface, D3D_OK, depth != nullptr ? depth->GetHandle() : 0);
}

HRESULT RecordingDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    if (surface == nullptr) return Refuse(Rule::InvalidArgument, Call::GetDepthStencilSurface, 0, "no output");
    HRESULT injected;
    if (Injected(Call::GetDepthStencilSurface, &injected)) return Record(Call::GetDepthStencilSurface, injected);
    if (m_depthStencil == nullptr) return Record(Call::GetDepthStencilSurface, D3DERR_NOTFOUND);
    m_depthStencil->AddRef();
    *surface = m_depthStencil;
    return Record(Call::GetDepthStencilSurface, D3D_OK, m_depthStencil->GetHandle());
}

HRESULT RecordingDevice::BeginScene() {
    PollFaults();
    if (m_inScene) return Refuse(Rule::SceneNesting, Call::BeginScene, 0, "BeginScene inside a scene");
    HRESULT injected;
    if (Injected(Call::BeginScene, &injected)) return Record(Call::BeginScene, injected);
    // The flag is set only after the injected failure has been ruled out, so after a failed
    // BeginScene draws are still refused as outside a scene.
    m_inScene = true;
    return Record(Call::BeginScene, D3D_OK);
}

HRESULT RecordingDevice::EndScene() {
    if (!m_inScene) return Refuse(Rule::SceneNesting, Call::EndScene, 0, "EndScene outside a scene");
    // An injected failure leaves the scene open, so the application may call EndScene again.
    HRESULT injected;
    if (Injected(Call::EndScene, &injected)) return Record(Call::EndScene, injected);
    m_inScene = false;
    return Record(Call::EndScene, D3D_OK);
}

HRESULT RecordingDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                               DWORD stencil) {
    PollFaults();
    const Call call = Call::Clear;
    if ((flags & ~DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 ||
        (count != 0 && rects == nullptr)) {
        return Refuse(Rule::InvalidArgument, call, 0, "flags 0x%x with %u rectangles", flags, count);
    }
    // Clearing depth or stencil needs a bound surface, and stencil also a format that has stencil
    // bits. With a depth-only surface, D3DCLEAR_ZBUFFER passes and adding D3DCLEAR_STENCIL is
    // refused.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0) {
        if (m_depthStencil == nullptr) return Refuse(Rule::InvalidArgument, call, 0, "no depth surface to clear");
        if ((flags & D3DCLEAR_STENCIL) != 0 && !m_depthStencil->Description().info.stencil) {
            return Refuse(Rule::InvalidArgument, call, 0, "depth surface has no stencil");
        }
    }
    if (z < 0.0f || z > 1.0f) return Refuse(Rule::InvalidArgument, call, 0, "depth value out of 0..1");
    HRESULT injected;
    if (Injected(call, &injected)) return Record(call, injected, 0, flags, color);
    // Fill 32-bit colour targets within the viewport, so that reads see the clear.
    RecordingSurfaceBase* target = m_renderTargets[0];
    // Only uncompressed formats of 32 bits per pixel are filled, because the loop writes the
    // 4-byte colour value as it stands. Other targets keep their bytes, though the call still
    // succeeds and reaches the sink.
    if ((flags & D3DCLEAR_TARGET) != 0 && target != nullptr && target->Description().info.bitsPerPixel == 32 &&
        target->Description().info.blockBytes == 0) {
        ImageLevel& level = target->Level();
        // The fill stops at the edge of the target or of the viewport, whichever comes first. For
        // an 800 wide level and a viewport at X 700 with width 100, columns 700 to 799 are
        // written.
        uint32_t right = std::min(level.width, m_viewport.X + m_viewport.Width);
        uint32_t bottom = std::min(level.height, m_viewport.Y + m_viewport.Height);
        for (uint32_t y = m_viewport.Y; y < bottom; ++y) {
            // Rows are found by `rowPitch`, not by width times 4, since a level's rows may be
            // padded to the configured alignment.
            uint8_t* row = level.bytes.data() + size_t(y) * level.rowPitch;
            for (uint32_t x = m_viewport.X; x < right; ++x) std::memcpy(row + size_t(x) * 4, &color, 4);
        }
    }
    if (RenderSink* sink = Sink()) sink->Clear(*this, count, rects, flags, color, z, stencil);
    return Record(call, D3D_OK, 0, flags, color, count);
}

HRESULT RecordingDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    const Call call = Call::SetViewport;
    if (viewport == nullptr) return Refuse(Rule::InvalidArgument, call, 0, "no viewport");
    RecordingSurfaceBase* target = m_renderTargets[0];
    // The sums are made in 64 bits: in 32 bits, X 0xFFFFFFFF with width 2 would wrap to 1 and pass
    // as inside the target. Clear can then add the same fields in 32 bits, as an accepted viewport
    // ends within the target.
    uint64_t right = uint64_t(viewport->X) + viewport->Width;
    uint64_t bottom = uint64_t(viewport->Y) + viewport->Height;
    bool inside = target != nullptr && right <= target->Level().width && bottom <= target->Level().height;
    bool depthRange = viewport->MinZ >= 0.0f && viewport->MinZ <= 1.0f && viewport->MaxZ >= 0.0f &&
                      viewport->MaxZ <= 1.0f;
    // An empty viewport is refused like one that sticks out. MinZ and MaxZ must each lie in 0..1,
    // but their order is not checked.
    if (!inside || !depthRange || viewport->Width == 0 || viewport->Height == 0) {
        return Refuse(Rule::InvalidArgument, call, 0, "viewport %u,%u %ux%u outside the render target", viewport->X,
                      viewport->Y, viewport->Width, viewport->Height);
    }
    HRESULT injected;
    if (Injected(call, &injected)) return Record(call, injected);
    m_viewport = *viewport;
    return Record(call, D3D_OK, 0, viewport->X, viewport->Y, viewport->Width, viewport->Height);
}

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    // Accepts view, projection, the eight texture matrices 16 to 23 and the 256 world matrices 256
    // to 511. Other numbers are refused, so they never enter the map.
    bool known = state == D3DTS_VIEW || state == D3DTS_PROJECTION || (state >= D3DTS_TEXTURE0 && state < 24) ||
                 (state >= D3DTS_WORLD && state < 512);
    if (matrix == nullptr || !known) {
        return Refuse(Rule::InvalidArgument, Call::SetTransform, 0, "transform %u", DWORD(state));
    }
    m_transforms[state] = *matrix;
    return Record(Call::SetTransform, D3D_OK, 0, state);
}

// ---- Drawing -------------------------------------------------------------------------------------

HRESULT RecordingDevice::CheckStreamsForDraw(Call call, UINT firstVertex, UINT vertexCount) {
    // Checks that every stream the declaration uses is bound, unlocked and long enough for the
    // vertices from `firstVertex` on. On failure the violation is already logged under the draw's
    // own `call`, so the draw methods return the result as it is, without a second entry.
    if (m_declaration == nullptr) return Refuse(Rule::DrawWithoutInput, call, 0, "no vertex declaration");
    uint32_t elementEnd[kMaxStreams] = {};
    bool used[kMaxStreams] = {};
    for (const D3DVERTEXELEMENT9& element : m_declaration->Elements()) {
        used[element.Stream] = true;
        // Keeps the furthest byte that any element reaches in its stream. Elements at offset 0
        // with 12 bytes and at offset 12 with 8 bytes give 20. The stride is not used for this, as
        // the last vertex need not be followed by padding.
        elementEnd[element.Stream] = std::max(elementEnd[element.Stream], element.Offset + DeclTypeSize(element.Type));
    }
    for (UINT stream = 0; stream < kMaxStreams; ++stream) {
        if (!used[stream]) continue;
        const StreamBinding& binding = m_streams[stream];
        if (binding.buffer == nullptr) return Refuse(Rule::DrawWithoutInput, call, 0, "stream %u is empty", stream);
        if (binding.buffer->Store().locked) {
            return Refuse(Rule::DrawFromLockedBuffer, call, binding.buffer->Handle(), "stream %u is locked", stream);
        }
        // With no vertices to read there is no range to test, and the `- 1` below would be wrong.
        // Missing and locked streams are still reported, as those checks come first.
        if (vertexCount == 0) continue;
        // The last vertex counts only up to the end of its elements. With offset 16, first vertex
        // 10, 3 vertices, stride 20 and an element end of 20, the end is 16 + 12 * 20 + 20 = 276,
        // so a buffer of 276 bytes is just enough.
        uint64_t end = uint64_t(binding.offset) + uint64_t(firstVertex + uint64_t(vertexCount) - 1) * binding.stride +
                       elementEnd[stream];
        if (end > binding.buffer->Store().bytes.size()) {
            return Refuse(Rule::DrawOutOfRange, call, binding.buffer->Handle(),
                          "stream %u read to byte %llu of %zu", stream, static_cast<unsigned long long>(end),
                          binding.buffer->Store().bytes.size());
        }
    }
    return D3D_OK;
}

HRESULT RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    PollFaults();
    const Call call = Call::DrawPrimitive;
    uint32_t vertices = ElementsOf(type, primitiveCount);
    // The type is tested with a count of 1, because the count computed above is also 0 for a valid
    // list with no primitives.
    if (ElementsOf(type, 1) == 0) return Refuse(Rule::InvalidArgument, call, 0, "primitive type %u", DWORD(type));
    if (!m_inScene) return Refuse(Rule::DrawOutsideScene, call, 0, "DrawPrimitive outside a scene");
    HRESULT hr = CheckStreamsForDraw(call, startVertex, vertices);
    if (FAILED(hr)) return hr;
    HRESULT injected;
    if (Injected(call, &injected)) return Record(call, injected, 0, type, startVertex, primitiveCount);
    // The sink sees only draws that passed every check and met no injected failure, so it need not
    // repeat the tests for missing streams.
    if (RenderSink* sink = Sink()) sink->DrawPrimitive(*this, type, startVertex, primitiveCount);
    return Record(call, D3D_OK, 0, type, startVertex, primitiveCount);
}

HRESULT RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                              UINT numVertices, UINT startIndex, UINT primitiveCount) {
    PollFaults();
    const Call call = Call::DrawIndexedPrimitive;
    uint32_t indexCount = ElementsOf(type, primitiveCount);
    if (ElementsOf(type, 1) == 0) return Refuse(Rule::InvalidArgument, call, 0, "primitive type %u", DWORD(type));
    if (!m_inScene) return Refuse(Rule::DrawOutsideScene, call, 0, "DrawIndexedPrimitive outside a scene");
    if (m_indices == nullptr) return Refuse(Rule::DrawWithoutInput, call, 0, "no index buffer");
    const BufferStore& indices = m_indices->Store();
    if (indices.locked) return Refuse(Rule::DrawFromLockedBuffer, call, m_indices->Handle(), "index buffer is locked");
    uint32_t indexSize = m_indices->Format() == D3DFMT_INDEX32 ? 4 : 2;
    // The range is computed in 64 bits and then scaled to bytes. Two listed triangles from index 6
    // with 16-bit indices end at (6 + 6) * 2 = 24 bytes. This must come before the loop, which
    // reads the index data without further checks.
    if ((uint64_t(startIndex) + indexCount) * indexSize > indices.bytes.size()) {
        return Refuse(Rule::DrawOutOfRange, call, m_indices->Handle(), "indices %u to %u beyond the buffer",
                      startIndex, startIndex + indexCount);
    }
    for (uint32_t i = 0; i < indexCount; ++i) {
        uint32_t index = 0;
        // Copies 2 or 4 bytes into a zeroed 32-bit value. For 16-bit indices this relies on the
        // little-endian order of Windows machines, where the low bytes come first.
        std::memcpy(&index, indices.bytes.data() + size_t(startIndex + i) * indexSize, indexSize);
        // Each index must keep to the range the application promised: with a minimum of 4 and 10
        // vertices, 4 to 13 pass. This lets the stream check below test that range once and not
        // vertex by vertex.
        if (index < minVertexIndex || index >= uint64_t(minVertexIndex) + numVertices) {
            return Refuse(Rule::DrawOutOfRange, call, m_indices->Handle(), "index %u outside %u..%u", index,
                          minVertexIndex, minVertexIndex + numVertices);
        }
    }
    // Indices are relative to the base vertex, which may be negative, so the sum is made in signed
    // 64 bits. Base -4 with minimum 4 starts at vertex 0 and is valid; base -5 is refused, since
    // the cast to UINT would turn -1 into a huge vertex number.
    int64_t first = int64_t(baseVertexIndex) + minVertexIndex;
    if (first < 0) return Refuse(Rule::DrawOutOfRange, call, 0, "negative first vertex");
    // A draw without indices reads no vertices, whatever `numVertices` says, so 0 is passed and
    // the range test is skipped.
    HRESULT hr = CheckStreamsForDraw(call, UINT(first), indexCount != 0 ? numVertices : 0);
    if (FAILED(hr)) return hr;
    HRESULT injected;
    if (Injected(call, &injected)) return Record(call, injected, 0, type, startIndex, primitiveCount);
    if (RenderSink* sink = Sink()) sink->DrawIndexedPrimitive(*this, type, baseVertexIndex, startIndex, primitiveCount);
    return Record(call, D3D_OK, 0, type, startIndex, primitiveCount, numVertices);
}

// ---- States ----------------------------------------------------------------------------------

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // The bounds keep the value usable as an index into `m_renderStates`. Numbers between them
    // that Direct3D does not define are stored too, and the value itself is not checked.
    if (state < D3DRS_ZENABLE || state > D3DRS_BLENDOPALPHA) {
        return Refuse(Rule::InvalidArgument, Call::SetRenderState, 0, "render state %u", DWORD(state));
    }
    m_renderStates[state] = value;
    return Record(Call::SetRenderState, D3D_OK, 0, state, value);
}

HRESULT RecordingDevice::SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) {
    const Call call = Call::SetTexture;
    int slot = SamplerSlot(sampler);
    RecordingTextureBase* recorded = dynamic_cast<RecordingTextureBase*>(texture);
    if (slot < 0) return Refuse(Rule::InvalidArgument, call, 0, "sampler %u", sampler);
    // Only the pixel samplers are measured against the shader version; displacement and vertex
    // samplers skip this test. On a device with pixel shader 1.1, sampler 3 is accepted and
    // sampler 4 refused.
    if (sampler < 16 && sampler >= PixelSamplerLimit()) {
        return Refuse(Rule::StageOutOfRange, call, 0, "sampler %u beyond the %u of the caps", sampler,
                      PixelSamplerLimit());
    }
    // A null `recorded` with a non-null `texture` means that the cast failed, so the texture comes
    // from another implementation. If both are null, the call is an unbind and goes on.
    if ((texture != nullptr && recorded == nullptr) || (recorded != nullptr && Foreign(&recorded->Object()))) {
        return Refuse(Rule::InvalidArgument, call, 0, "texture of another device");
    }
    RecordingTextureBase*& bound = m_textures[size_t(slot)];
    // Repeats the order of Bind, add, switch, release, because a texture's binding reference is
    // counted on its `Object()`.
    if (bound != recorded) {
        if (recorded != nullptr) recorded->Object().BindAddRef();
        RecordingTextureBase* old = bound;
        bound = recorded;
        if (old != nullptr) old->Object().BindRelease();
    }
    return Record(call, D3D_OK, recorded != nullptr ? recorded->Object().Handle() : 0, sampler);
}

HRESULT RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    const Call call = Call::SetTextureStageState;
    // The first test guards the array, the second the caps. They are reported under different
    // rules, so a test can tell a nonsense stage from one that this hardware merely lacks.
    if (stage >= m_stageStates.size() || type < D3DTSS_COLOROP || type > D3DTSS_CONSTANT) {
        return Refuse(Rule::InvalidArgument, call, 0, "stage %u state %u", stage, DWORD(type));
    }
    if (stage >= m_caps.MaxTextureBlendStages) {
        return Refuse(Rule::StageOutOfRange, call, 0, "stage %u beyond the %u blend stages", stage,
                      m_caps.MaxTextureBlendStages);
    }
    m_stageStates[stage][type] = value;
    return Record(call, D3D_OK, 0, stage, type, value);
}

HRESULT RecordingDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    const Call call = Call::SetSamplerState;
    int slot = SamplerSlot(sampler);
    if (slot < 0 || type < D3DSAMP_ADDRESSU || type > D3DSAMP_DMAPOFFSET) {
        return Refuse(Rule::InvalidArgument, call, 0, "sampler %u state %u", sampler, DWORD(type));
    }
    // Uses the same sampler limit as SetTexture, so a state can be set for exactly those pixel
    // samplers that can take a texture.
    if (sampler < 16 && sampler >= PixelSamplerLimit()) {
        return Refuse(Rule::StageOutOfRange, call, 0, "sampler %u beyond the %u of the caps", sampler,
                      PixelSamplerLimit());
    }
    m_samplerStates[size_t(slot)][type] = value;
    return Record(call, D3D_OK, 0, sampler, type, value);
}

HRESULT RecordingDevice::SetPaletteEntries(UINT paletteNumber, const PALETTEENTRY* entries) {
    // Direct3D refuses a missing table; callers that clear the palette this
    // way rely on ignoring the result, so it is not a broken rule here.
    if (entries == nullptr) return Record(Call::SetPaletteEntries, D3DERR_INVALIDCALL, 0, paletteNumber);
    // The lookup creates the palette on first use, and its presence in the map is what
    // SetCurrentTexturePalette tests. `entries` must point to a full table, since as many entries
    // as the stored palette holds are copied.
    auto& palette = m_palettes[paletteNumber];
    std::memcpy(palette.data(), entries, sizeof(PALETTEENTRY) * palette.size());
    return Record(Call::SetPaletteEntries, D3D_OK, 0, paletteNumber);
}

HRESULT RecordingDevice::SetCurrentTexturePalette(UINT paletteNumber) {
    // A palette has to be filled before it is selected. A refused SetPaletteEntries call creates
    // none, so it does not make a number selectable.
    if (m_palettes.find(paletteNumber) == m_palettes.end()) {
        return Refuse(Rule::InvalidArgument, Call::SetCurrentTexturePalette, 0, "palette %u was never set",
                      paletteNumber);
    }
    m_currentPalette = paletteNumber;
    return Record(Call::SetCurrentTexturePalette, D3D_OK, 0, paletteNumber);
}

// ---- Vertex input and shaders ---------------------------------------------------------------

HRESULT RecordingDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    auto* recorded = dynamic_cast<RecordingVertexDeclaration*>(declaration);
    // Foreign accepts null, so a null declaration passes both halves and clears the slot. Draws
    // are then refused until another one is set.
    if ((declaration != nullptr && recorded == nullptr) || Foreign(recorded)) {
        return Refuse(Rule::InvalidArgument, Call::SetVertexDeclaration, 0, "foreign declaration");
    }
    Bind(m_declaration, recorded);
    return Record(Call::SetVertexDeclaration, D3D_OK, recorded != nullptr ? recorded->Handle() : 0);
}

HRESULT RecordingDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    const Call call = Call::SetStreamSource;
    auto* recorded = dynamic_cast<RecordingVertexBuffer*>(buffer);
    // The caps limit what the application may use, while `kMaxStreams` guards the array should the
    // caps allow more.
    if (stream >= m_caps.MaxStreams || stream >= kMaxStreams) {
        return Refuse(Rule::InvalidArgument, call, 0, "stream %u beyond the caps", stream);
    }
    if ((buffer != nullptr && recorded == nullptr) || Foreign(recorded)) {
        return Refuse(Rule::InvalidArgument, call, 0, "buffer of another device");
    }
    if (stride > m_caps.MaxStreamStride || offset % 4 != 0) {
        return Refuse(Rule::InvalidArgument, call, 0, "stride %u offset %u", stride, offset);
    }
    // A nonzero offset needs its own capability, and lacking it counts as going beyond the caps,
    // not as a bad argument. Offset 0 works on every device.
    if (offset != 0 && (m_caps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET) == 0) {
        return Refuse(Rule::BeyondCaps, call, 0, "stream offset %u without D3DDEVCAPS2_STREAMOFFSET", offset);
    }
    StreamBinding& binding = m_streams[stream];
    Bind(binding.buffer, recorded);
    // Unbinding also clears offset and stride, so an empty stream keeps nothing of its former
    // buffer. The log entry still shows the values that were passed in.
    binding.offset = recorded != nullptr ? offset : 0;
    binding.stride = recorded != nullptr ? stride : 0;
    return Record(call, D3D_OK, recorded != nullptr ? recorded->Handle() : 0, stream, offset, stride);
}

HRESULT RecordingDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
    auto* recorded = dynamic_cast<RecordingIndexBuffer*>(buffer);
    if ((buffer != nullptr && recorded == nullptr) || Foreign(recorded)) {
        return Refuse(Rule::InvalidArgument, Call::SetIndices, 0, "foreign buffer");
    }
    // The index size is not stored here; DrawIndexedPrimitive asks the buffer for its format at
    // each draw.
    Bind(m_indices, recorded);
    return Record(Call::SetIndices, D3D_OK, recorded != nullptr ? recorded->Handle() : 0);
}

HRESULT RecordingDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
    auto* recorded = dynamic_cast<RecordingVertexShader*>(shader);
    if ((shader != nullptr && recorded == nullptr) || Foreign(recorded)) {
        return Refuse(Rule::InvalidArgument, Call::SetVertexShader, 0, "foreign shader");
    }
    Bind(m_vertexShader, recorded);
    return Record(Call::SetVertexShader, D3D_OK, recorded != nullptr ? recorded->Handle() : 0);
}

HRESULT RecordingDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
    auto* recorded = dynamic_cast<RecordingPixelShader*>(shader);
    if ((shader != nullptr && recorded == nullptr) || Foreign(recorded)) {
        return Refuse(Rule::InvalidArgument, Call::SetPixelShader, 0, "foreign shader");
    }
    Bind(m_pixelShader, recorded);
    return Record(Call::SetPixelShader, D3D_OK, recorded != nullptr ? recorded->Handle() : 0);
}

template <class T>
HRESULT RecordingDevice::SetConstants(Call call, std::vector<T>& registers, UINT width, UINT start, const T* data,
                                      UINT count) {
    // `start` and `count` are in registers and `width` is the number of values in each. With the
    // 32 float registers of pixel shader 2, start 30 and count 2 end at value 128 and fit, while
    // count 3 ends at 132 and is refused. The sum is 64-bit, so a huge start cannot wrap back into
    // range.
    uint64_t end = (uint64_t(start) + count) * width;
    if (data == nullptr && count != 0) return Refuse(Rule::InvalidArgument, call, 0, "no constant data");
    if (end > registers.size()) {
        return Refuse(Rule::ConstantOutOfRange, call, 0, "registers %u to %u beyond the %zu of the caps", start,
                      start + count, registers.size() / width);
    }
    // A count of 0 is valid even with null data, and is skipped because memcpy must not be given a
    // null pointer.
    if (count != 0) std::memcpy(registers.data() + size_t(start) * width, data, sizeof(T) * width * count);
    return Record(call, D3D_OK, 0, start, count);
}

HRESULT RecordingDevice::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
    return SetConstants(Call::SetVertexShaderConstantF, m_vsF, 4, start, data, count);
}
HRESULT RecordingDevice::SetVertexShaderConstantI(UINT start, const int* data, UINT count) {
    return SetConstants(Call::SetVertexShaderConstantI, m_vsI, 4, start, data, count);
}
// Boolean registers hold a single value each, hence a width of 1 where the float and integer calls
// pass 4.
HRESULT RecordingDevice::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) {
    return SetConstants(Call::SetVertexShaderConstantB, m_vsB, 1, start, data, count);
}
HRESULT RecordingDevice::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
    return SetConstants(Call::SetPixelShaderConstantF, m_psF, 4, start, data, count);
}
HRESULT RecordingDevice::SetPixelShaderConstantI(UINT start, const int* data, UINT count) {
    return SetConstants(Call::SetPixelShaderConstantI, m_psI, 4, start, data, count);
}
HRESULT RecordingDevice::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) {
    return SetConstants(Call::SetPixelShaderConstantB, m_psB, 1, start, data, count);
}

}  // namespace d3d9
