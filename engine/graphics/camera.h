// Where a frame is drawn and how it is projected: colour and depth targets,
// the viewport, the placement from which the view matrix is made when an
// update begins, and the projection parameters. Built in caller memory
// aligned to 16 bytes (two-step creation through GetResourceDescriptor).
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_descriptor.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/raster.h"
#include "engine/math/matrix.h"
#include "platform/d3d9/d3d9_types.h"

namespace qv::core::arena {
class ArenaIterator;
class UnfixContextImpl;
}  // namespace qv::core::arena

namespace qv::graphics {

class alignas(16) Camera {
  public:
    enum ProjectionType : uint32_t {
        PROJECTION_PERSPECTIVE = 1,
        PROJECTION_PARALLEL = 2,
        PROJECTION_PERSPECTIVE_INFINITE = 3,
    };
    static constexpr uint32_t kNumRenderTargets = 4;

    static ResourceDescriptor GetResourceDescriptor() { return ResourceDescriptor(sizeof(Camera), 16); }
    // Builds a camera with its defaults in the resource's memory.
    static Camera* Initialize(const Resource& resource);
    static Camera* Initialize(void* ptr, uint32_t size);

    // Render target `rti` (0 to 3); null detaches.
    void D3D9SetRaster(uint32_t rti, Raster* raster);
    void SetViewOffset(float x, float y) {
        m_viewOffset[0] = x;
        m_viewOffset[1] = y;
    }
    void SetStencilClearValue(uint32_t value) { m_stencilClearValue = value; }
    // Fills the targets: flag 1 colour (rgba needed), 2 depth, 4 stencil.
    bool Clear(const float* rgba, uint32_t flags);
    // Makes the camera current: targets, viewport and matrices.
    bool BeginUpdate();
    int EndUpdate();
    // Gives render target 0 its own window through an additional swap chain.
    bool D3D9AttachToWindow(uint32_t window);
    static const math::Matrix44* D3D9GetViewMatrix();
    static const math::Matrix44* D3D9GetProjectionMatrix();
    static const math::Matrix44* D3D9GetViewProjectionMatrix();
    static const math::Matrix44* D3D9GetTransposedViewProjectionMatrix();

    // Arena callbacks: the stored camera names its four target rasters and
    // its depth raster by id; a load checks each names a raster (or nothing).
    static core::arena::UnfixContextImpl* Unfix(void* object, core::arena::UnfixContextImpl* context);
    static void Refix(void* object, uint32_t offset, core::arena::ArenaIterator* iterator);
    static bool Fixup(void* object, core::arena::ArenaIterator* iterator);

    // Binds the camera's targets on the device.
    static void D3D9SetSurfaces(Camera* camera);
    // Around device resets and at stop: the bound targets.
    static void D3D9ReleaseResources();
    static void D3D9RestoreResources();

    // The placement: rows 0 to 2 the right, up and forward axes, row 3 the position.
    void SetWorldMatrix(const math::Matrix44Affine& matrix) { m_worldMatrix = matrix; }
    // The placement: the view matrix's inverse (the shader uploads read it).
    const math::Matrix44Affine& GetWorldMatrix() const { return m_worldMatrix; }
    const d3d9::D3DVIEWPORT9& GetViewport() const { return m_viewport; }

    // Half-extents of the view window; their reciprocals are kept for the projection.
    void SetViewWindow(float x, float y) {
        QV_ASSERT(x != 0.0f);
        QV_ASSERT(y != 0.0f);
        m_viewWindow[0] = x;
        m_viewWindow[1] = y;
        m_recipViewWindow[0] = 1.0f / x;
        m_recipViewWindow[1] = 1.0f / y;
    }
    void SetNearClip(float nearPlane) {
        QV_ASSERT(nearPlane > 0.0f);
        m_nearClip = nearPlane;
    }
    void SetFarClip(float farPlane) {
        QV_ASSERT(farPlane > 0.0f);
        m_farClip = farPlane;
    }
    void SetViewport(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
        m_viewport.X = x;
        m_viewport.Y = y;
        m_viewport.Width = width;
        m_viewport.Height = height;
        m_viewport.MinZ = 0.0f;
        m_viewport.MaxZ = 1.0f;
    }
    void SetProjectionType(ProjectionType type) {
        QV_ASSERT_MSG(type >= PROJECTION_PERSPECTIVE && type <= PROJECTION_PERSPECTIVE_INFINITE,
                      "Unrecognized projection type, %d", int(type));
        m_projectionType = type;
    }

    // Colour target 0; null detaches. A raster of the wrong kind is reported
    // and attached all the same.
    void SetRaster(Raster* raster) {
        if (raster != nullptr) {
            [[maybe_unused]] const uint32_t baseType = raster->GetType() & Raster::TYPE_BASE_TYPE_MASK;
            QV_ASSERT(baseType == Raster::TYPE_CAMERA || baseType == Raster::TYPE_CAMERATEXTURE);
        }
        m_raster[0] = ObjectRef::Of(raster);
    }
    Raster* GetRaster() const { return m_raster[0].Get(); }
    Raster* GetZRaster() const { return m_zRaster.Get(); }

    // Depth target; null detaches (no depth or stencil).
    void SetZRaster(Raster* raster) {
        if (raster != nullptr) {
            [[maybe_unused]] const uint32_t baseType = raster->GetType() & Raster::TYPE_BASE_TYPE_MASK;
            QV_ASSERT(baseType == Raster::TYPE_ZBUFFER || baseType == Raster::TYPE_ZTEXTURE);
        }
        m_zRaster = ObjectRef::Of(raster);
    }

  protected:
    bool SetViewport();

    math::Matrix44Affine m_worldMatrix;
    core::ref::Ref32<Raster> m_raster[kNumRenderTargets];
    core::ref::Ref32<Raster> m_zRaster;
    float m_viewOffset[2] = {0.0f, 0.0f};
    float m_viewWindow[2] = {1.0f, 1.0f};
    float m_recipViewWindow[2] = {1.0f, 1.0f};
    ProjectionType m_projectionType = PROJECTION_PERSPECTIVE;
    float m_nearClip = 1.0f;
    float m_farClip = 10.0f;
    d3d9::D3DVIEWPORT9 m_viewport = {0, 0, 0, 0, 0.0f, 1.0f};
    uint32_t m_reserved = 0;
    uint32_t m_stencilClearValue = 0;
};
static_assert(sizeof(Camera) == 160, "the stored camera record");

}  // namespace qv::graphics
