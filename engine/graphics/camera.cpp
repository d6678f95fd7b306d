// Cameras: binding targets and viewport on the device, clearing, and the
// view and projection matrices made when an update begins.
#include "engine/graphics/camera.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/debug/deprecated.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/device.h"
#include "engine/graphics/graphics_math.h"
#include "engine/graphics/raster_access.h"
#include "platform/window/window.h"

namespace qv::graphics {
namespace {

using namespace d3d9;
using S = D3D9ActiveState;

// Turns a camera's placement, view window and clip planes into matrices shared through
// D3D9ActiveState, and binds its rasters and viewport on the device. BeginUpdate writes the
// matrices, binds surfaces and viewport, and only then makes the camera current; EndUpdate drops
// it, so the two calls pair and must not nest. Clear binds the same targets itself and needs no
// update in progress. The active state remembers what is bound, so repeated surfaces and viewports
// skip the device, and D3D9ReleaseResources has to empty that record before D3D9RestoreResources
// refills it.
#define QVMATRIXALIGNMENT(p) IsAligned(p, 16)

// The current camera, under the name its checks use.
[[maybe_unused]] Camera*& qvgD3DCurCam = D3D9ActiveState::m_currentCamera;

// Plain 4x4 of floats, row-major, for the matrix arithmetic below.
struct Rows {
    float m[4][4];
};
Rows ToRows(const math::Matrix44Affine& a) {
    Rows r;
    // Copies all 64 bytes, so the fourth column holds whatever the affine matrix stores there; the
    // inversion below never reads it.
    std::memcpy(&r, &a, sizeof r);
    return r;
}
void Store(math::Matrix44& out, const Rows& r) { std::memcpy(static_cast<void*>(&out), &r, sizeof r); }

// The inverse of an orthonormal placement: transpose of the 3x3 part and
// the negated position projected on the axes.
Rows qvg_D3D9InvertCameraMatrix(const math::Matrix44Affine& src) {
    QV_ASSERT(QVMATRIXALIGNMENT(&src));
    // The transpose is the inverse only for unit, perpendicular axes. With an axis scaled by 2 it
    // would scale by 2 again where the inverse needs 0.5.
    QV_ASSERT(IsNormal3x3(src, 0.01f) && IsOrthogonal3x3(src, 0.01f));
    const Rows s = ToRows(src);
    Rows dst = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) dst.m[j][i] = s.m[i][j];
    // With identity axes and a camera at (0, 0, -10), the bottom row becomes (0, 0, 10), which
    // moves the camera's own position to the origin.
    for (int i = 0; i < 3; ++i)
        dst.m[3][i] = -(s.m[3][0] * s.m[i][0] + s.m[3][1] * s.m[i][1] + s.m[3][2] * s.m[i][2]);
    return dst;
}

// Points are row vectors here, so the product applies a first and b second.
Rows Multiply(const Rows& a, const Rows& b) {
    Rows r = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

bool HasStencil(D3DFORMAT format) {
    return format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4 || format == D3DFMT_D24FS8 || format == D3DFMT_D15S1;
}

// The cast truncates instead of rounding: 0.5 gives 127 and 1.0 gives 255. Components are expected
// within 0 to 1.
uint32_t ColourByte(float c) { return uint32_t(int32_t(c * 255.0f)) & 0xFF; }

}  // namespace

// Constructs the camera in the caller's memory and allocates nothing for it. The world matrix
// starts as identity, which already meets the orthonormal check made when an update begins.
Camera* Camera::Initialize(const Resource& resource) {
    void* camera = resource.GetMainMemory();
    QV_ASSERT(camera);
    if (camera == nullptr) return nullptr;
    Camera* result = new (camera) Camera();
    result->m_worldMatrix.SetIdentity();
    return result;
}

Camera* Camera::Initialize(void* ptr, [[maybe_unused]] uint32_t size) {
    QV_REPORT_DEPRECATED("");
    QV_ASSERT(ptr);
    QV_ASSERT(size >= GetResourceDescriptor().GetSize());
    return Initialize(Resource(ptr));
}

// Only records the raster; the device sees it at the next D3D9SetSurfaces. A null raster empties
// the slot and skips the capability and type checks.
void Camera::D3D9SetRaster(uint32_t rti, Raster* raster) {
    QV_ASSERT_MSG(rti < (4), "Rendertarget index specified, %d, is out of range. Valid range is [0, %d].", int(rti), 3);
    if (rti >= kNumRenderTargets) return;
    if (raster != nullptr) {
        QV_ASSERT_MSG(rti < DevCapsManager::GetD3DCAPS9().NumSimultaneousRTs,
                      "Device only supports %d simultaneous rendertargets. Cannot set to RT %d",
                      int(DevCapsManager::GetD3DCAPS9().NumSimultaneousRTs), int(rti));
        [[maybe_unused]] const uint32_t baseType = raster->GetType() & Raster::TYPE_BASE_TYPE_MASK;
        QV_ASSERT((baseType & Raster::TYPE_CAMERA) ||
                  (Raster::TYPE_CAMERATEXTURE == (baseType & Raster::TYPE_CAMERATEXTURE)));
    }
    m_raster[rti] = ObjectRef::Of(raster);
}

// Binds the camera's colour and depth surfaces, calling the device only for those that differ from
// the cached ones. Surfaces obtained from textures carry a COM reference that the cache owns while
// they are bound; surfaces of plain camera rasters are borrowed. The cached type tells the two
// apart when a surface is replaced.
void Camera::D3D9SetSurfaces(Camera* camera) {
    IDirect3DDevice9* device = S::m_d3d9Device;
    QV_ASSERT_MSG(camera->m_raster[0].Get(), "First rendertarget raster must be set");
    if (device == nullptr) return;
    for (uint32_t i = 0; i < kNumRenderTargets; ++i) {
        Raster* raster = camera->m_raster[i].Get();
        IDirect3DSurface9* surface = nullptr;
        uint32_t type = Raster::TYPE_CAMERA;
        bool taken = false;
        if (raster != nullptr) {
            type = raster->GetType();
            // The whole mask is compared because TYPE_CAMERATEXTURE may share bits with other
            // types; one matching bit is not enough.
            if ((type & Raster::TYPE_CAMERATEXTURE) == Raster::TYPE_CAMERATEXTURE) {
                if (type & Raster::TYPE_CUBE) {
                    auto* cube = static_cast<IDirect3DCubeTexture9*>(raster->D3D9GetD3DObject());
                    if (cube) cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(raster->GetActiveFace()), 0, &surface);
                } else {
                    auto* texture = static_cast<IDirect3DTexture9*>(raster->D3D9GetD3DObject());
                    if (texture) texture->GetSurfaceLevel(0, &surface);
                }
                taken = surface != nullptr;
            } else {
                surface = raster->D3D9GetSurface();
            }
        }
        S::RenderTarget& active = S::m_renderTarget[i];
        if (surface != active.surface) {
            // Drops the reference taken when this texture surface was bound. It relies on the old
            // type, so it must run before active.type is overwritten.
            if (active.surface != nullptr && (active.type & Raster::TYPE_CAMERATEXTURE) == Raster::TYPE_CAMERATEXTURE)
                active.surface->Release();
            device->SetRenderTarget(i, surface);
            active.type = type;
            active.surface = surface;
        } else if (taken) {
            // The surface is already bound and the cache holds its reference, so the one just
            // taken by GetSurfaceLevel or GetCubeMapSurface is surplus and would leak on every
            // repeat.
            surface->Release();
        }
    }
    Raster* depth = camera->m_zRaster.Get();
    IDirect3DSurface9* depthSurface = depth ? depth->D3D9GetSurface() : nullptr;
    if (depthSurface != S::m_depthStencilSurface) {
        device->SetDepthStencilSurface(depthSurface);
        S::m_depthStencilSurface = depthSurface;
    }
}

// Compares with the viewport last set by whichever camera, and returns true without touching the
// device when they match. Depth bounds may differ by one float epsilon.
bool Camera::SetViewport() {
    D3DVIEWPORT9& active = S::m_viewport;
    const bool same = active.X == m_viewport.X && active.Y == m_viewport.Y && active.Width == m_viewport.Width &&
                      active.Height == m_viewport.Height && std::fabs(active.MinZ - m_viewport.MinZ) <= 1.1920929e-7f &&
                      std::fabs(active.MaxZ - m_viewport.MaxZ) <= 1.1920929e-7f;
    if (same) return true;
    active = m_viewport;
    return S::m_d3d9Device != nullptr && S::m_d3d9Device->SetViewport(&active) >= 0;
}

// Flag bits are 1 for colour, 2 for depth and 4 for stencil, so 7 asks for all three. Depth clears
// to 1.0, the far end of the range that BeginUpdate's projections produce.
bool Camera::Clear(const float* rgba, uint32_t flags) {
    QV_ASSERT(flags);
    DWORD d3dFlags = 0;
    D3DCOLOR colour = 0;
    if (flags & 1) {
        QV_ASSERT_MSG(rgba, "To clear the color buffer, a color must be passed");
        if (rgba != nullptr)
            colour = ColourByte(rgba[3]) << 24 | ColourByte(rgba[0]) << 16 | ColourByte(rgba[1]) << 8 |
                     ColourByte(rgba[2]);
        d3dFlags |= D3DCLEAR_TARGET;
    }
    // Direct3D rejects a clear that names a depth or stencil buffer that is not there, so these
    // bits are dropped without a depth raster, and stencil also without stencil bits in the
    // format.
    if (m_zRaster.Get() != nullptr) {
        if (flags & 2) d3dFlags |= D3DCLEAR_ZBUFFER;
        if ((flags & 4) && HasStencil(Device::GetCurrentParameters().depthStencilFormat)) d3dFlags |= D3DCLEAR_STENCIL;
    }
    // The device clears whatever is bound, limited to the viewport, so both must be this camera's
    // before the call.
    D3D9SetSurfaces(this);
    if (!SetViewport()) return false;
    return S::m_d3d9Device != nullptr &&
           S::m_d3d9Device->Clear(0, nullptr, d3dFlags, colour, 1.0f, m_stencilClearValue) >= 0;
}

// The matrices are written before anything can fail. If the viewport cannot be set, the result is
// false and no camera becomes current, so EndUpdate must not follow.
bool Camera::BeginUpdate() {
    QV_ASSERT((Camera *)0 == qvgD3DCurCam);
    Rows view = qvg_D3D9InvertCameraMatrix(m_worldMatrix);
    // Negating the first column mirrors x: a point one unit along the camera's first axis gets
    // view x = -1.
    for (int row = 0; row < 4; ++row) view.m[row][0] = -view.m[row][0];
    for (int row = 0; row < 3; ++row) view.m[row][3] = 0.0f;
    // The inversion leaves this element zero. Without the 1, the product below would lose the
    // projection's bottom row, and with it the near-plane shift.
    view.m[3][3] = 1.0f;
    Store(S::m_viewMatrix, view);
    Rows projection = {};
    projection.m[0][0] = m_recipViewWindow[0];
    projection.m[1][1] = m_recipViewWindow[1];
    // Shears x and y by depth. Together with the bottom row, x becomes recip * (x + offset * (z -
    // 1)), so the offset has no effect at z = 1 and grows beyond it.
    projection.m[2][0] = m_viewOffset[0] * m_recipViewWindow[0];
    projection.m[2][1] = m_viewOffset[1] * m_recipViewWindow[1];
    projection.m[3][0] = -projection.m[2][0];
    projection.m[3][1] = -projection.m[2][1];
    if (m_projectionType == PROJECTION_PARALLEL) {
        // Parallel depth is linear and w stays 1. Near and far must differ here and in the finite
        // perspective case, or the division fails.
        projection.m[2][2] = 1.0f / (m_farClip - m_nearClip);
        projection.m[3][3] = 1.0f;
    } else if (m_projectionType == PROJECTION_PERSPECTIVE_INFINITE) {
        // Depth becomes (z - near) / z, which approaches 1 without reaching it, so the far clip is
        // not used.
        projection.m[2][2] = 1.0f;
        projection.m[2][3] = 1.0f;
    } else {
        projection.m[2][2] = m_farClip / (m_farClip - m_nearClip);
        // Copies view z into w, which makes the later divide shrink things with distance.
        projection.m[2][3] = 1.0f;
    }
    // Puts the near plane at depth 0. For near 1 and far 101 in perspective, the scale is 1.01 and
    // this is -1.01: z = 1 gives 0, and z = 101 gives 101, divided by w = 101, so 1.
    projection.m[3][2] = -projection.m[2][2] * m_nearClip;
    Store(S::m_projectionMatrix, projection);
    const Rows viewProjection = Multiply(view, projection);
    Store(S::m_viewProjectionMatrix, viewProjection);
    // Each row of the transpose is a column of the product, so one clip coordinate is a single dot
    // product with a row.
    Rows transpose;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) transpose.m[i][j] = viewProjection.m[j][i];
    Store(S::m_viewProjectionTransposeMatrix, transpose);
    if (S::m_d3d9Device != nullptr) {
        S::m_d3d9Device->SetTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(&view));
        S::m_d3d9Device->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(&projection));
    }
    S::m_softStateChanged |= qvgD3D9SOFTSTATE_CAMERA;
    D3D9SetSurfaces(this);
    if (!SetViewport()) return false;
    ActiveState::SetCurrentCamera(this);
    return true;
}

// Only clears the current camera; the surfaces, viewport and matrices stay as they were until
// something replaces them. The result is always 1.
int Camera::EndUpdate() {
    QV_ASSERT(qvgD3DCurCam);
    ActiveState::SetCurrentCamera(nullptr);
    return 1;
}

// Gives the first raster a swap chain of its own on another window, so that raster must be set
// beforehand. Full-screen mode is refused because Direct3D 9 makes additional swap chains only for
// windowed devices.
bool Camera::D3D9AttachToWindow(uint32_t window) {
    IDirect3DDevice9* device = S::m_d3d9Device;
    if (Device::GetCurrentParameters().fullScreen) {
        QV_PRINT(nullptr, "Unable to attach a camera to a window in fullscreen mode\n");
        return false;
    }
    if (window == S::m_windowHandle) {
        QV_PRINT(nullptr, "Unable to attach a camera to the main window using this API\n");
        return false;
    }
    Raster* raster = m_raster[0].Get();
    if (device == nullptr || raster == nullptr) return false;
    // Works on a copy, since the fields are changed below and Direct3D may write back into the
    // structure; the main window's parameters stay intact.
    D3DPRESENT_PARAMETERS pp = S::m_presentParams;
    int32_t width = 0, height = 0;
    platform::GetClientSize(window, &width, &height);
    // Zero tells Direct3D to take the size from the window's client area. An empty client area has
    // no usable size, so 1 is asked for instead: a width of 640 passes 0, a width of 0 passes 1.
    pp.BackBufferWidth = width == 0 ? 1 : 0;
    pp.BackBufferHeight = height == 0 ? 1 : 0;
    pp.hDeviceWindow = reinterpret_cast<HWND>(uintptr_t(window));
    pp.EnableAutoDepthStencil = 0;
    IDirect3DSwapChain9* chain = nullptr;
    if (device->CreateAdditionalSwapChain(&pp, &chain) < 0 || chain == nullptr) return false;
    RasterAccess::SetSwapChain(*raster, chain, window);
    IDirect3DSurface9* surface = nullptr;
    // GetBackBuffer adds a reference to the surface, which passes to the raster with it.
    chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface);
    QV_ASSERT_MSG(surface, "Unable to get the backbuffer from the swap chain");
    raster->D3D9SetD3DObject(surface);
    RasterAccess::AddToRestoreList(*raster);
    return true;
}

// Points at the shared matrix, not at one kept by this camera, so its contents change in place at
// the next BeginUpdate of whichever camera. The three getters below work alike.
const math::Matrix44* Camera::D3D9GetViewMatrix() {
    QV_REPORT_DEPRECATED("");
    return &S::m_viewMatrix;
}
const math::Matrix44* Camera::D3D9GetProjectionMatrix() {
    QV_REPORT_DEPRECATED("");
    return &S::m_projectionMatrix;
}
const math::Matrix44* Camera::D3D9GetViewProjectionMatrix() {
    QV_REPORT_DEPRECATED("");
    return &S::m_viewProjectionMatrix;
}
const math::Matrix44* Camera::D3D9GetTransposedViewProjectionMatrix() {
    QV_REPORT_DEPRECATED("");
    return &S::m_viewProjectionTransposeMatrix;
}

// Unbinds everything the cache knows and gives back texture-surface references, as a device reset
// requires for surfaces in the default pool.
void Camera::D3D9ReleaseResources() {
    IDirect3DDevice9* device = S::m_d3d9Device;
    for (uint32_t i = 0; i < kNumRenderTargets; ++i) {
        S::RenderTarget& target = S::m_renderTarget[i];
        if (target.surface == nullptr) continue;
        // Direct3D 9 does not accept a null target at index 0, so that one is only forgotten in
        // the cache.
        if (i > 0 && device != nullptr) device->SetRenderTarget(i, nullptr);
        if ((target.type & Raster::TYPE_CAMERATEXTURE) == Raster::TYPE_CAMERATEXTURE) target.surface->Release();
        target = {};
    }
    if (S::m_depthStencilSurface != nullptr) {
        if (device != nullptr) device->SetDepthStencilSurface(nullptr);
        S::m_depthStencilSurface = nullptr;
    }
}

// Makes no device calls; it records the device's own back buffer and depth surface as bound. The
// plain camera type marks the target as borrowed, so D3D9SetSurfaces will not release it later.
void Camera::D3D9RestoreResources() {
    S::m_renderTarget[0].type = Raster::TYPE_CAMERA;
    S::m_renderTarget[0].surface = Device::GetRaster()->D3D9GetSurface();
    for (int i = 1; i < 4; ++i)
        QV_ASSERT_MSG(0 == D3D9ActiveState::m_renderTarget[i].surface, "Render target %i must not be set in the cache",
                      i);
    S::m_depthStencilSurface = Device::GetZBuffer()->D3D9GetSurface();
}

}  // namespace qv::graphics
