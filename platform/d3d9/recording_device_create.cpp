// Creation of resources on the recording device: each request is checked
// as Direct3D checks it (arguments, pools and usages, then the caps), then
// the fault plan may fail it, and only then is the object made.
#include <cstring>
#include <new>

#include "platform/d3d9/recording_backend.h"
#include "platform/d3d9/recording_device.h"
#include "platform/d3d9/recording_direct3d.h"
#include "platform/d3d9/shader_bytecode.h"

namespace d3d9 {
namespace {

// Compares the entries one by one, so an empty list matches nothing. In this file the list is the
// adapter's depth formats, both for an automatic depth buffer and for a separate depth surface.
bool Contains(const std::vector<D3DFORMAT>& formats, D3DFORMAT format) {
    for (D3DFORMAT entry : formats) {
        if (entry == format) return true;
    }
    return false;
}

}  // namespace

// Checks the present parameters and writes defaults into the caller's own structure, so after
// D3D_OK the size, format and buffer count in p are the ones to build with. The defaults go in as
// the checks proceed, so a refused request can leave p partly filled. A request with additional
// set must be windowed.
HRESULT RecordingDevice::ValidatePresent(D3DPRESENT_PARAMETERS* p, Call call, bool additional) {
    if (p == nullptr) return Refuse(Rule::InvalidArgument, call, 0, "no present parameters");
    if (p->Windowed) {
        if (p->FullScreen_RefreshRateInHz != 0) {
            return Refuse(Rule::InvalidArgument, call, 0, "a refresh rate for a window");
        }
        // A window may leave its size and format open. Each field is filled on its own: 640 by 0
        // with a client area of 800 by 600 becomes 640 by 600. The format must be settled here
        // because the support check below reads it.
        if (p->BackBufferWidth == 0) p->BackBufferWidth = m_backend.Config().clientWidth;
        if (p->BackBufferHeight == 0) p->BackBufferHeight = m_backend.Config().clientHeight;
        if (p->BackBufferFormat == D3DFMT_UNKNOWN) p->BackBufferFormat = m_adapter.desktopMode.Format;
    } else if (additional) {
        return Refuse(Rule::InvalidArgument, call, 0, "additional swap chains are windowed");
    }
    // In a window the display format is the desktop's, while in full screen the back buffer format
    // stands for both sides of the pair. DeviceTypeSupport is asked rather than CheckDeviceType,
    // so this internal question adds no call record and takes no planned failure from the Direct3D
    // object.
    HRESULT support = m_direct3d.DeviceTypeSupport(m_creation.AdapterOrdinal, m_creation.DeviceType,
                                                   p->Windowed ? m_adapter.desktopMode.Format : p->BackBufferFormat,
                                                   p->BackBufferFormat, p->Windowed);
    // The first check looked for a pair with the same format on both sides. If A8R8G8B8 is listed
    // only as the back buffer of an X8R8G8B8 display, that check fails, and the loop then accepts
    // it by looking at the back buffer side alone.
    if (!p->Windowed && FAILED(support)) {
        // Full screen: the back buffer may also be an alpha variant of a display format.
        for (const BackBufferPair& pair : m_adapter.backBufferPairs) {
            if (pair.backBuffer == p->BackBufferFormat) support = D3D_OK;
        }
    }
    if (FAILED(support)) {
        return Refuse(Rule::InvalidArgument, call, 0, "back buffer format %u not supported", p->BackBufferFormat);
    }
    if (!p->Windowed) {
        // Size and rate must match within one mode. With modes of 1024x768 at 60 Hz and 800x600 at
        // 75 Hz, a request for 1024x768 at 75 Hz is refused although each value occurs somewhere
        // in the list.
        bool modeFound = false;
        for (const D3DDISPLAYMODE& mode : m_adapter.modes) {
            modeFound |= mode.Width == p->BackBufferWidth && mode.Height == p->BackBufferHeight &&
                         mode.RefreshRate == p->FullScreen_RefreshRateInHz;
        }
        if (!modeFound) {
            return Refuse(Rule::InvalidArgument, call, 0, "no display mode %ux%u at %u Hz", p->BackBufferWidth,
                          p->BackBufferHeight, p->FullScreen_RefreshRateInHz);
        }
    }
    // A count of zero passes here and becomes one just below, which suits each swap effect, the
    // copy effect included. Copy allows a single back buffer, so copy with two is refused although
    // two is within the general limit of three.
    if (p->SwapEffect < D3DSWAPEFFECT_DISCARD || p->SwapEffect > D3DSWAPEFFECT_COPY || p->BackBufferCount > 3 ||
        (p->SwapEffect == D3DSWAPEFFECT_COPY && p->BackBufferCount > 1)) {
        return Refuse(Rule::InvalidArgument, call, 0, "swap effect %u with %u back buffers", p->SwapEffect,
                      p->BackBufferCount);
    }
    if (p->BackBufferCount == 0) p->BackBufferCount = 1;
    if (p->MultiSampleType != D3DMULTISAMPLE_NONE) {
        return Refuse(Rule::BeyondCaps, call, 0, "multisampling %u not supported", p->MultiSampleType);
    }
    // The depth format counts only when the automatic depth buffer is enabled; otherwise the field
    // may hold any value.
    if (p->EnableAutoDepthStencil && !Contains(m_adapter.depthFormats, p->AutoDepthStencilFormat)) {
        return Refuse(Rule::InvalidArgument, call, 0, "depth format %u not supported", p->AutoDepthStencilFormat);
    }
    // Each requested bit must be present in the caps. With caps of 0x3, a request for 0x1 gives
    // 0x1 and passes, while 0x4 gives 0 and is refused.
    if (p->PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT &&
        (p->PresentationInterval & m_caps.PresentationIntervals) != p->PresentationInterval) {
        return Refuse(Rule::BeyondCaps, call, 0, "presentation interval 0x%x", p->PresentationInterval);
    }
    // One window is enough: the focus window given at device creation serves when the parameters
    // name no device window.
    if (p->hDeviceWindow == nullptr && m_creation.hFocusWindow == nullptr) {
        return Refuse(Rule::InvalidArgument, call, 0, "no window");
    }
    return D3D_OK;
}

// Null parameters are refused inside ValidatePresent, so they may be dereferenced once it has
// succeeded. The chain is then built from the values ValidatePresent filled in, not from the zeros
// the caller may have passed.
HRESULT RecordingDevice::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters,
                                                   IDirect3DSwapChain9** swapChain) {
    PollFaults();
    const Call call = Call::CreateAdditionalSwapChain;
    if (swapChain == nullptr) return Refuse(Rule::InvalidArgument, call, 0, "no output");
    HRESULT hr = ValidatePresent(parameters, call, true);
    if (FAILED(hr)) return hr;
    HRESULT injected;
    if (Injected(call, &injected)) return Record(call, injected);
    FormatInfo info{};
    DescribeFormat(parameters->BackBufferFormat, &info);
    ImageDescription back{parameters->BackBufferFormat, info, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                          D3DRTYPE_SURFACE, false};
    auto* chain = new RecordingSwapChain(this, *parameters, back, parameters->BackBufferWidth,
                                         parameters->BackBufferHeight);
    // A constructor cannot return a result, so Valid tells whether the chain can be used. A failed
    // chain is released again, and the caller's output pointer stays as it was.
    if (!chain->Valid()) {
        chain->Release();
        return Record(call, D3DERR_OUTOFVIDEOMEMORY);
    }
    *swapChain = chain;
    return Record(call, D3D_OK, chain->Handle(), parameters->BackBufferWidth, parameters->BackBufferHeight);
}

// Shared by the three texture creators; flat and cube textures pass a depth of 1. The level count
// goes both ways: the requested number comes in, and on success the number of levels to build goes
// out. The description is written only on success, so callers must not read it after a failure.
HRESULT RecordingDevice::CheckTextureRequest(Call call, D3DRESOURCETYPE type, UINT width, UINT height, UINT depth,
                                             UINT* levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                             ImageDescription* description) {
    FormatInfo info{};
    // The order inside the condition matters: info.index is read only after DescribeFormat has
    // accepted the format and filled info. Index formats are known formats but cannot be used for
    // a texture.
    if (width == 0 || height == 0 || depth == 0 || !DescribeFormat(format, &info) || info.index) {
        return Refuse(Rule::InvalidArgument, call, 0, "%ux%ux%u texture of format %u", width, height, depth, format);
    }
    if (pool > D3DPOOL_SCRATCH) return Refuse(Rule::InvalidArgument, call, 0, "pool %u", pool);
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0 && pool != D3DPOOL_DEFAULT) {
        return Refuse(Rule::InvalidArgument, call, 0, "render and depth targets live in the default pool");
    }
    if ((usage & D3DUSAGE_DYNAMIC) != 0) {
        if (pool == D3DPOOL_MANAGED) return Refuse(Rule::InvalidArgument, call, 0, "a dynamic managed texture");
        if ((m_caps.Caps2 & D3DCAPS2_DYNAMICTEXTURES) == 0) {
            return Refuse(Rule::BeyondCaps, call, 0, "dynamic textures without D3DCAPS2_DYNAMICTEXTURES");
        }
    }
    // The dynamic and automatic mipmap bits are removed because this method judges them itself. If
    // the mipmap bit stayed in, a missing cap would come back as D3DOK_NOAUTOGEN, which is a
    // success code and would slip past FAILED.
    HRESULT support = m_direct3d.FormatSupport(m_creation.AdapterOrdinal, m_creation.DeviceType,
                                               usage & ~DWORD(D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP), type, format);
    if (FAILED(support)) return Refuse(Rule::BeyondCaps, call, 0, "format %u not supported for this use", format);

    const DWORD caps = m_caps.TextureCaps;
    // A depth of 1 is itself a power of two, so for flat and cube textures only width and height
    // decide: 256x128 passes and 256x100 does not.
    bool pow2 = IsPowerOfTwo(width) && IsPowerOfTwo(height) && IsPowerOfTwo(depth);
    UINT fullChain = FullMipChainLength(width, height, depth);
    // Zero passes this test. It asks for the full chain and is replaced by a real count at the end
    // of the method.
    if (*levels > fullChain) return Refuse(Rule::InvalidArgument, call, 0, "%u levels of at most %u", *levels, fullChain);
    // This has to run before mipmapped is worked out. A count of 0 or 1 ends as 1 here, so the
    // texture is treated as having a single level by the mipmap checks below and by the store.
    if ((usage & D3DUSAGE_AUTOGENMIPMAP) != 0) {
        if ((m_caps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP) == 0) {
            return Refuse(Rule::BeyondCaps, call, 0, "automatic mipmaps without D3DCAPS2_CANAUTOGENMIPMAP");
        }
        if (*levels > 1) return Refuse(Rule::InvalidArgument, call, 0, "automatic mipmaps with %u levels", *levels);
        *levels = 1;  // the generated levels are not visible to callers
    }
    // Zero counts as mipmapped because it asks for the full chain. On a device without the
    // matching mipmap cap such a request is therefore refused, not quietly reduced to one level.
    bool mipmapped = *levels != 1;
    if (type == D3DRTYPE_CUBETEXTURE) {
        if ((caps & D3DPTEXTURECAPS_CUBEMAP) == 0) return Refuse(Rule::BeyondCaps, call, 0, "no cube maps");
        if (mipmapped && (caps & D3DPTEXTURECAPS_MIPCUBEMAP) == 0) {
            return Refuse(Rule::BeyondCaps, call, 0, "no mipmapped cube maps");
        }
        if ((caps & D3DPTEXTURECAPS_CUBEMAP_POW2) != 0 && !pow2) {
            return Refuse(Rule::BeyondCaps, call, 0, "cube edge %u is no power of two", width);
        }
    } else if (type == D3DRTYPE_VOLUMETEXTURE) {
        if ((caps & D3DPTEXTURECAPS_VOLUMEMAP) == 0) return Refuse(Rule::BeyondCaps, call, 0, "no volume textures");
        if (mipmapped && (caps & D3DPTEXTURECAPS_MIPVOLUMEMAP) == 0) {
            return Refuse(Rule::BeyondCaps, call, 0, "no mipmapped volume textures");
        }
        if ((caps & D3DPTEXTURECAPS_VOLUMEMAP_POW2) != 0 && !pow2) {
            return Refuse(Rule::BeyondCaps, call, 0, "volume %ux%ux%u is no power of two", width, height, depth);
        }
        // Volumes also pass through the general width and height limit below, so they must satisfy
        // both limits. Depth is bounded only here.
        if (width > m_caps.MaxVolumeExtent || height > m_caps.MaxVolumeExtent || depth > m_caps.MaxVolumeExtent) {
            return Refuse(Rule::BeyondCaps, call, 0, "volume beyond %u", m_caps.MaxVolumeExtent);
        }
    } else {
        if (mipmapped && (caps & D3DPTEXTURECAPS_MIPMAP) == 0) return Refuse(Rule::BeyondCaps, call, 0, "no mipmaps");
        // D3DPTEXTURECAPS_POW2 is a restriction, not an ability: when it is clear, other sizes are
        // free. When it is set together with the conditional bit, a 100x60 texture passes with one
        // level and a format without block bytes, but is refused with more levels or with a block
        // format.
        if (!pow2 && (caps & D3DPTEXTURECAPS_POW2) != 0) {
            bool conditional = (caps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) != 0;
            if (!conditional) return Refuse(Rule::BeyondCaps, call, 0, "%ux%u is no power of two", width, height);
            if (mipmapped || info.blockBytes != 0) {
                return Refuse(Rule::BeyondCaps, call, 0, "conditional non-power-of-two %ux%u", width, height);
            }
        }
        if ((caps & D3DPTEXTURECAPS_SQUAREONLY) != 0 && width != height) {
            return Refuse(Rule::BeyondCaps, call, 0, "%ux%u is not square", width, height);
        }
    }
    if (width > m_caps.MaxTextureWidth || height > m_caps.MaxTextureHeight) {
        return Refuse(Rule::BeyondCaps, call, 0, "%ux%u beyond %ux%u", width, height, m_caps.MaxTextureWidth,
                      m_caps.MaxTextureHeight);
    }
    // A flat texture that asks for zero levels without the mipmap cap has already been refused
    // above, so the fallback to one level can only be reached by cube and volume textures.
    if (*levels == 0) *levels = (caps & D3DPTEXTURECAPS_MIPMAP) != 0 ? fullChain : 1;
    bool lockable = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) == 0;
    *description = ImageDescription{format, info, usage, pool, type, lockable};
    return D3D_OK;
}

// The level count is passed by address, so the parameter holds the resolved number by the time
// Build uses it. A caller asking for 0 levels gets the full chain, or one level with automatic
// mipmaps.
HRESULT RecordingDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                       D3DPOOL pool, IDirect3DTexture9** texture) {
    PollFaults();
    const Call call = Call::CreateTexture;
    if (texture == nullptr) return Refuse(Rule::InvalidArgument, call, 0, "no output");
    ImageDescription description;
    HRESULT hr = CheckTextureRequest(call, D3DRTYPE_TEXTURE, width, height, 1, &levels, usage, format, pool,
                                     &description);
    if (FAILED(hr)) return hr;
    HRESULT injected;
    // The fault plan is asked after the checks and before the allocation. A refused request
    // therefore does not reach the plan, and an injected failure has nothing to clean up.
    if (Injected(call, &injected)) return Record(call, injected, 0, width, height, format, pool);
    auto* created = new RecordingTexture(this, description);
    // Storage is built in a second step that reports failure by its result. The texture object
    // already exists by then, so it has to be released before the failure is returned.
    if (!created->Store().Build(width, height, 1, levels, PitchAlignment())) {
        created->Release();
        return Record(call, E_OUTOFMEMORY, 0, width, height, format, pool);
    }
    *texture = created;
    return Record(call, D3D_OK, created->Handle(), width, height, format, pool);
}

HRESULT RecordingDevice::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                             D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture) {
    PollFaults();
    const Call call = Call::CreateVolumeTexture;
    if (texture == nullptr) return Refuse(Rule::InvalidArgument, call, 0, "no output");
    // FormatSupport also turns down volume targets, but its failure would be reported as beyond
    // the caps. Testing here first makes it an invalid argument on any device.
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0) {
        return Refuse(Rule::InvalidArgument, call, 0, "volume textures cannot be targets");
    }
    ImageDescription description;
    HRESULT hr = CheckTextureRequest(call, D3DRTYPE_VOLUMETEXTURE, width, height, depth, &levels, usage, format, pool,
                                     &description);
    if (FAILED(hr)) return hr;
    HRESULT injected;
    // Depth takes the place that the pool has in the record of a flat texture, so readers of the
    // log must interpret the arguments by call.
    if (Injected(call, &injected)) return Record(call, injected, 0, width, height, depth, format);
    auto* created = new RecordingVolumeTexture(this, description);
    if (!created->Store().Build(width, height, depth, levels, PitchAlignment())) {
        created->Release();
        return Record(call, E_OUTOFMEMORY, 0, width, height, depth, format);
    }
    *texture = created;
    return Record(call, D3D_OK, created->Handle(), width, height, depth, format);
}

HRESULT RecordingDevice::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DCubeTexture9** texture) {
    PollFaults();
    const Call call = Call::CreateCubeTexture;
    if (texture == nullptr) return Refuse(Rule::InvalidArgument, call, 0, "no output");
    ImageDescription description;
    // The edge length serves as both width and height, so the checks see one square face. Build
    // below is likewise given the size of one face.
    HRESULT hr = CheckTextureRequest(call, D3DRTYPE_CUBETEXTURE, edgeLength, edgeLength, 1, &levels, usage, format,
                                     pool, &description);
    if (FAILED(hr)) return hr;
    HRESULT injected;
    if (Injected(call, &injected)) return Record(call, injected, 0, edgeLength, format, pool);
    auto* created = new RecordingCubeTexture(this, description);
    if (!created->Store().Build(edgeLength, edgeLength, 1, levels, PitchAlignment())) {
        created->Release();
        return Record(call, E_OUTOFMEMORY, 0, edgeLength, format, pool);
    }
    *texture = created;
    return Record(call, D3D_OK, created->Handle(), edgeLength, format, pool);
}

HRESULT RecordingDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                            IDirect3DVertexBuffer9** buffer) {
    PollFaults();
    const Call call = Call::CreateVertexBuffer;
    // A managed buffer cannot be dynamic, the same rule CheckTextureRequest applies to textures.
    // No caps are consulted, so each refusal here is an invalid argument.
    if (buffer == nullptr || length == 0 || pool > D3DPOOL_SCRATCH ||
        ((usage & D3DUSAGE_DYNAMIC) != 0 && pool == D3DPOOL_MANAGED)) {
        return Refuse(Rule::InvalidArgument, call, 0, "vertex buffer of %u bytes, usage 0x%x, pool %u", length, usage,
                      pool);
    }
    HRESULT injected;
    if (Injected(call, &injected)) return Record(call, injected, 0, length, usage, pool);
    // With std::nothrow a failed allocation of the object gives null instead of an exception, and
    // the next line turns that into E_OUTOFMEMORY.
    auto* created = new (std::nothrow) RecordingVertexBuffer(this, length, usage, fvf, pool);
    if (created == nullptr) return Record(call, E_OUTOFMEMORY, 0, length, usage, pool);
    *buffer = created;
    return Record(call, D3D_OK, created->Handle(), length, usage, pool);
}

HRESULT RecordingDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DIndexBuffer9** buffer) {
    PollFaults();
    const Call call = Call::CreateIndexBuffer;
    if (buffer == nullptr || length == 0 || pool > D3DPOOL_SCRATCH ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) ||
        ((usage & D3DUSAGE_DYNAMIC) != 0 && pool == D3DPOOL_MANAGED)) {
        return Refuse(Rule::InvalidArgument, call, 0, "index buffer of %u bytes, usage 0x%x, format %u, pool %u",
                      length, usage, format, pool);
    }
    // A 16-bit index already reaches 0xFFFF, so 32-bit indices need a device that goes further: a
    // MaxVertexIndex of 0xFFFF is refused and 0x10000 is accepted.
    if (format == D3DFMT_INDEX32 && m_caps.MaxVertexIndex <= 0xFFFF) {
        return Refuse(Rule::BeyondCaps, call, 0, "32-bit indices with MaxVertexIndex 0x%x", m_caps.MaxVertexIndex);
    }
    HRESULT injected;
    if (Injected(call, &injected)) return Record(call, injected, 0, length, usage, format, pool);
    auto* created = new (std::nothrow) RecordingIndexBuffer(this, length, usage, format, pool);
    if (created == nullptr) return Record(call, E_OUTOFMEMORY, 0, length, usage, format, pool);
    *buffer = created;
    return Record(call, D3D_OK, created->Handle(), length, usage, format, pool);
}

HRESULT RecordingDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                   D3DMULTISAMPLE_TYPE multiSample, DWORD, BOOL,
                                                   IDirect3DSurface9** surface) {
    PollFaults();
    const Call call = Call::CreateDepthStencilSurface;
    FormatInfo info{};
    // Two kinds of refusal are kept apart. X8R8G8B8 is no depth format and is an invalid argument
    // here, while a true depth format such as D24S8 that the adapter does not list is beyond the
    // caps in the next check.
    if (surface == nullptr || width == 0 || height == 0 || !DescribeFormat(format, &info) || !info.depth) {
        return Refuse(Rule::InvalidArgument, call, 0, "%ux%u depth surface of format %u", width, height, format);
    }
    if (!Contains(m_adapter.depthFormats, format) || multiSample != D3DMULTISAMPLE_NONE) {
        return Refuse(Rule::BeyondCaps, call, 0, "depth format %u, multisample %u", format, multiSample);
    }
    HRESULT injected;
    if (Injected(call, &injected)) return Record(call, injected, 0, width, height, format);
    // Lockability follows from the format alone: D16_LOCKABLE and D32F_LOCKABLE give true, and
    // D24S8 gives false.
    bool lockable = format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D32F_LOCKABLE;
    ImageDescription description{format, info, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, D3DRTYPE_SURFACE, lockable};
    auto* created = new RecordingSurface(this, description, width, height, false);
    if (!created->Valid()) {
        created->Release();
        return Record(call, E_OUTOFMEMORY, 0, width, height, format);
    }
    *surface = created;
    return Record(call, D3D_OK, created->Handle(), width, height, format);
}

HRESULT RecordingDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                     IDirect3DSurface9** surface) {
    PollFaults();
    const Call call = Call::CreateOffscreenPlainSurface;
    FormatInfo info{};
    // The default, system-memory and scratch pools remain after this test. The adapter's format
    // lists are not consulted, so acceptance depends on DescribeFormat knowing the format and on
    // it not being an index format.
    if (surface == nullptr || width == 0 || height == 0 || !DescribeFormat(format, &info) || info.index ||
        pool == D3DPOOL_MANAGED || pool > D3DPOOL_SCRATCH) {
        return Refuse(Rule::InvalidArgument, call, 0, "%ux%u plain surface of format %u in pool %u", width, height,
                      format, pool);
    }
    HRESULT injected;
    if (Injected(call, &injected)) return Record(call, injected, 0, width, height, format, pool);
    ImageDescription description{format, info, 0, pool, D3DRTYPE_SURFACE, true};
    auto* created = new RecordingSurface(this, description, width, height, false);
    if (!created->Valid()) {
        created->Release();
        return Record(call, E_OUTOFMEMORY, 0, width, height, format, pool);
    }
    *surface = created;
    return Record(call, D3D_OK, created->Handle(), width, height, format, pool);
}

HRESULT RecordingDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) {
    PollFaults();
    const Call call = Call::GetRenderTargetData;
    // The cast gives null both for a null pointer and for an object of another class, so one test
    // below covers both. The owners are compared only after both casts have succeeded, because the
    // comparison dereferences them.
    RecordingSurfaceBase* source = dynamic_cast<RecordingSurfaceBase*>(renderTarget);
    RecordingSurfaceBase* target = dynamic_cast<RecordingSurfaceBase*>(destination);
    if (source == nullptr || target == nullptr || Foreign(&source->Owner()) || Foreign(&target->Owner())) {
        return Refuse(Rule::InvalidArgument, call, 0, "missing surface or one of another device");
    }
    const ImageDescription& from = source->Description();
    const ImageDescription& to = target->Description();
    ImageLevel& in = source->Level();
    ImageLevel& out = target->Level();
    // The copy below neither converts nor scales, so format and size must be equal. It relies on
    // this check to use one row length for both surfaces.
    if ((from.usage & D3DUSAGE_RENDERTARGET) == 0 || to.pool != D3DPOOL_SYSTEMMEM || from.format != to.format ||
        in.width != out.width || in.height != out.height) {
        return Refuse(Rule::InvalidArgument, call, source->GetHandle(),
                      "copy needs a render target and a system-memory surface of its size and format");
    }
    if (out.locked) return Refuse(Rule::InvalidArgument, call, target->GetHandle(), "destination is locked");
    HRESULT injected;
    if (Injected(call, &injected)) return Record(call, injected, source->GetHandle());
    // The sink has to run before the loop, because the loop copies whatever the source holds at
    // that moment. Without a sink the bytes are copied as they stand.
    if (RenderSink* sink = Sink()) sink->ReadBack(*this, *source);
    uint32_t rowBytes = LevelRowPitch(from.info, in.width, 1);
    // The two surfaces may have different pitches, so each row is located separately and only the
    // row's own bytes are copied. With an input pitch of 64 and an output pitch of 128, row 2 goes
    // from offset 128 to offset 256.
    for (uint32_t row = 0; row < in.rowCount; ++row) {
        std::memcpy(out.bytes.data() + size_t(row) * out.rowPitch, in.bytes.data() + size_t(row) * in.rowPitch,
                    rowBytes);
    }
    return Record(call, D3D_OK, source->GetHandle(), target->GetHandle());
}

HRESULT RecordingDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                 IDirect3DVertexDeclaration9** declaration) {
    const Call call = Call::CreateVertexDeclaration;
    if (elements == nullptr || declaration == nullptr) return Refuse(Rule::InvalidArgument, call, 0, "no elements");
    // Indexed by element type; an entry names the DeclTypes bit the type needs, and zero lets the
    // type pass without one. The order must follow the D3DDECLTYPE values, so type 5, UBYTE4,
    // finds its bit in the sixth entry.
    static const DWORD kTypeCaps[] = {0, 0, 0, 0, 0, D3DDTCAPS_UBYTE4, 0, 0, D3DDTCAPS_UBYTE4N, 0,
                                      D3DDTCAPS_SHORT4N, D3DDTCAPS_USHORT2N, D3DDTCAPS_USHORT4N, D3DDTCAPS_UDEC3,
                                      D3DDTCAPS_DEC3N, D3DDTCAPS_FLOAT16_2, D3DDTCAPS_FLOAT16_4};
    std::vector<D3DVERTEXELEMENT9> list;
    for (UINT i = 0;; ++i) {
        const D3DVERTEXELEMENT9& e = elements[i];
        // Stream 0xFF is the end marker. It stops the loop without being stored, so the list and
        // the logged count cover real elements only.
        if (e.Stream == 0xFF) break;
        if (i + 1 >= MAXD3DDECLLENGTH) return Refuse(Rule::InvalidArgument, call, 0, "declaration without an end");
        // The type bound protects the table lookup below, which has no entry for
        // D3DDECLTYPE_UNUSED. Offsets must be multiples of four, so 12 is accepted and 14 is
        // refused.
        if (e.Type >= D3DDECLTYPE_UNUSED || e.Usage > D3DDECLUSAGE_SAMPLE || e.Offset % 4 != 0 ||
            e.Stream >= m_caps.MaxStreams || e.Method != D3DDECLMETHOD_DEFAULT) {
            return Refuse(Rule::InvalidArgument, call, 0, "element %u: stream %u offset %u type %u usage %u", i,
                          e.Stream, e.Offset, e.Type, e.Usage);
        }
        // The table holds zero for SHORT2N, so its bit is named here. Without this choice the type
        // would pass on devices that do not offer it.
        DWORD needed = e.Type == D3DDECLTYPE_SHORT2N ? D3DDTCAPS_SHORT2N : kTypeCaps[e.Type];
        if (needed != 0 && (m_caps.DeclTypes & needed) == 0) {
            return Refuse(Rule::BeyondCaps, call, 0, "element type %u not in DeclTypes", e.Type);
        }
        // Usage and index together must be unique across the whole declaration, whatever the
        // stream. Texture coordinates 0 and 1 may stand side by side, but a second 0 is refused
        // even if it comes from another stream.
        for (const D3DVERTEXELEMENT9& before : list) {
            if (before.Usage == e.Usage && before.UsageIndex == e.UsageIndex) {
                return Refuse(Rule::InvalidArgument, call, 0, "usage %u index %u twice", e.Usage, e.UsageIndex);
            }
        }
        list.push_back(e);
    }
    HRESULT injected;
    if (Injected(call, &injected)) return Record(call, injected, 0, UINT(list.size()));
    auto* created = new RecordingVertexDeclaration(this, std::move(list));
    *declaration = created;
    // The list has been moved from, so the count is taken from the finished declaration.
    return Record(call, D3D_OK, created->Handle(), UINT(created->Elements().size()));
}

// The caller gives no length for the bytecode. The scan supplies it as the token count, along with
// the kind and the version, so it must succeed before the shader object is made.
HRESULT RecordingDevice::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) {
    const Call call = Call::CreateVertexShader;
    ShaderBytecodeInfo info{};
    if (shader == nullptr || !ScanShaderBytecode(function, kMaxShaderTokens, &info) ||
        info.kind != ShaderKind::Vertex) {
        return Refuse(Rule::InvalidArgument, call, 0, "not vertex shader bytecode");
    }
    // The upper half of a version token marks the shader kind, and only the lower half is
    // compared. For 0xFFFE0300 that is 0x0300, which is refused when the caps end in 0x0200.
    if ((info.version & 0xFFFF) > (m_caps.VertexShaderVersion & 0xFFFF)) {
        return Refuse(Rule::BeyondCaps, call, 0, "vertex shader version 0x%x above 0x%x", info.version,
                      m_caps.VertexShaderVersion);
    }
    HRESULT injected;
    if (Injected(call, &injected)) return Record(call, injected, 0, info.version);
    auto* created = new RecordingVertexShader(this, function, info.tokenCount, info.version);
    *shader = created;
    return Record(call, D3D_OK, created->Handle(), info.version, info.tokenCount);
}

HRESULT RecordingDevice::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
    const Call call = Call::CreatePixelShader;
    ShaderBytecodeInfo info{};
    // Well-formed vertex bytecode also passes the scan, so the kind must be tested separately to
    // keep it out of a pixel shader.
    if (shader == nullptr || !ScanShaderBytecode(function, kMaxShaderTokens, &info) ||
        info.kind != ShaderKind::Pixel) {
        return Refuse(Rule::InvalidArgument, call, 0, "not pixel shader bytecode");
    }
    if ((info.version & 0xFFFF) > (m_caps.PixelShaderVersion & 0xFFFF)) {
        return Refuse(Rule::BeyondCaps, call, 0, "pixel shader version 0x%x above 0x%x", info.version,
                      m_caps.PixelShaderVersion);
    }
    HRESULT injected;
    if (Injected(call, &injected)) return Record(call, injected, 0, info.version);
    auto* created = new RecordingPixelShader(this, function, info.tokenCount, info.version);
    *shader = created;
    return Record(call, D3D_OK, created->Handle(), info.version, info.tokenCount);
}

// The fault plan is asked before anything else is checked, so a planned failure also applies to
// unsupported types and to calls without an output pointer.
HRESULT RecordingDevice::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) {
    PollFaults();
    const Call call = Call::CreateQuery;
    HRESULT injected;
    if (Injected(call, &injected)) return Record(call, injected, 0, type);
    // Event queries are the only kind offered, and only if the configuration enables them. Support
    // is settled before the null test, so asking about another type without an output pointer
    // still gives D3DERR_NOTAVAILABLE.
    bool supported = type == D3DQUERYTYPE_EVENT && m_backend.Config().eventQueries;
    if (!supported) return Record(call, D3DERR_NOTAVAILABLE, 0, type);
    if (query == nullptr) return Record(call, D3D_OK, 0, type);  // only asks whether the type exists
    auto* created = new RecordingQuery(this, type);
    *query = created;
    return Record(call, D3D_OK, created->Handle(), type);
}

}  // namespace d3d9
