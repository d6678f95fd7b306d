// The camera's inline setters: what they store and which values they report.
#include "engine/graphics/camera.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/graphics/graphics_stand_ins.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::graphics::Camera;
using qv::graphics::Raster;
using zqtest::RasterStandIn;

// Adds no data of its own: the setters under test are inherited unchanged from Camera, and each
// reader returns the stored field directly. The tests can therefore compare raw storage, including
// the reciprocals that SetViewWindow derives.
struct CameraView : Camera {
    Raster* ZRaster() const { return m_zRaster.Get(); }
    const float* ViewWindow() const { return m_viewWindow; }
    const float* RecipViewWindow() const { return m_recipViewWindow; }
    float NearClip() const { return m_nearClip; }
    float FarClip() const { return m_farClip; }
    const d3d9::D3DVIEWPORT9& Viewport() const { return m_viewport; }
    ProjectionType Projection() const { return m_projectionType; }
    const qv::math::Matrix44Affine& World() const { return m_worldMatrix; }
};

// These texts are the keys by which the capture finds a failed check, so they have to follow the
// wording of the conditions in the two setters. With a stale text, a report that did happen would
// count as absent.
const char* const kColourCheck = "baseType == Raster::TYPE_CAMERA || baseType == Raster::TYPE_CAMERATEXTURE";
const char* const kDepthCheck = "baseType == Raster::TYPE_ZBUFFER || baseType == Raster::TYPE_ZTEXTURE";

// One raster goes to both setters, so each row exercises both checks. A TYPE_ZBUFFER raster must
// be reported by SetRaster and accepted by SetZRaster, while TYPE_TEXTURE must be reported by
// both.
TEST(CameraTargets, BaseTypeDecidesWhatIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    struct Case {
        uint32_t type;
        bool colourOk, depthOk;
    };
    const Case cases[] = {
        {Raster::TYPE_CAMERA, true, false},
        {Raster::TYPE_CAMERATEXTURE, true, false},
        {Raster::TYPE_ZBUFFER, false, true},
        {Raster::TYPE_ZTEXTURE, false, true},
        {Raster::TYPE_TEXTURE, false, false},
        {Raster::TYPE_CAMERATEXTURE | 0x1000, true, false},  // flags above the base type do not matter
        {Raster::TYPE_ZTEXTURE | 0x10, false, true},
    };
    for (const Case& c : cases) {
        // Raster, camera and capture are built anew for each row, so a report from an earlier row
        // can't satisfy a later one.
        RasterStandIn raster(c.type);
        CameraView camera;
        zqtest::DispatchCapture capture;
        camera.SetRaster(&raster);
        camera.SetZRaster(&raster);
        EXPECT_EQ(capture.Reported(kColourCheck), !c.colourOk) << std::hex << c.type;
        EXPECT_EQ(capture.Reported(kDepthCheck), !c.depthOk) << std::hex << c.type;
        // Reported or not, the raster is attached.
        EXPECT_EQ(camera.GetRaster(), &raster);
        EXPECT_EQ(camera.ZRaster(), &raster);
    }
}

TEST(CameraTargets, NullDetachesWithoutAReport) {
    RasterStandIn colour(Raster::TYPE_CAMERA), depth(Raster::TYPE_ZBUFFER);
    CameraView camera;
    camera.SetRaster(&colour);
    camera.SetZRaster(&depth);
    // The capture starts after both rasters are attached, so it watches the detaching calls alone.
    // The empty list checked at the end covers every assertion, not just the two type checks.
    zqtest::DispatchCapture capture;
    camera.SetRaster(nullptr);
    camera.SetZRaster(nullptr);
    EXPECT_EQ(camera.GetRaster(), nullptr);
    EXPECT_EQ(camera.ZRaster(), nullptr);
    EXPECT_TRUE(capture.asserts.empty());
}

TEST(CameraProjection, ViewWindowKeepsItsReciprocals) {
    zqtest::DispatchCapture capture;
    CameraView camera;
    // Both values are powers of two, so their reciprocals are exact in floating point and can be
    // compared with EXPECT_EQ. The negative height shows that the sign survives.
    camera.SetViewWindow(2.0f, -0.5f);
    EXPECT_EQ(camera.ViewWindow()[0], 2.0f);
    EXPECT_EQ(camera.ViewWindow()[1], -0.5f);
    EXPECT_EQ(camera.RecipViewWindow()[0], 0.5f);
    EXPECT_EQ(camera.RecipViewWindow()[1], -2.0f);
    EXPECT_TRUE(capture.asserts.empty());

    // Reports pile up in the one capture, so the order matters: the y check must be found silent
    // before the next call sets it off.
    camera.SetViewWindow(0.0f, 1.0f);
    EXPECT_EQ(capture.Reported("x != 0.0f"), zqtest::kDebugChecksCompiled);
    EXPECT_FALSE(capture.Reported("y != 0.0f"));
    camera.SetViewWindow(1.0f, 0.0f);
    EXPECT_EQ(capture.Reported("y != 0.0f"), zqtest::kDebugChecksCompiled);
}

TEST(CameraProjection, ClipPlanesMustLieInFront) {
    struct Case {
        float value;
        bool reported;
    };
    // The limit is strict, as zero itself is reported.
    const Case cases[] = {{0.1f, false}, {1000.0f, false}, {0.0f, true}, {-1.0f, true}};
    for (const Case& c : cases) {
        zqtest::DispatchCapture capture;
        CameraView camera;
        camera.SetNearClip(c.value);
        camera.SetFarClip(c.value);
        EXPECT_EQ(camera.NearClip(), c.value);  // stored either way
        EXPECT_EQ(camera.FarClip(), c.value);
        // Without compiled checks nothing is reported, and the rows that expect a report would
        // fail, so the comparison is skipped.
        if (zqtest::kDebugChecksCompiled) {
            EXPECT_EQ(capture.Reported("nearPlane > 0.0f"), c.reported) << c.value;
        }
        if (zqtest::kDebugChecksCompiled) {
            EXPECT_EQ(capture.Reported("farPlane > 0.0f"), c.reported) << c.value;
        }
    }
}

TEST(CameraProjection, ViewportHasTheFullDepthRange) {
    CameraView camera;
    // The setter takes no depth values, so the 0 and 1 expected below come from the setter itself.
    // A height of 0xFFFF must come back as 65535, neither cut nor turned negative.
    camera.SetViewport(10, 20, 640, 0xFFFF);
    const d3d9::D3DVIEWPORT9& v = camera.Viewport();
    EXPECT_EQ(v.X, 10u);
    EXPECT_EQ(v.Y, 20u);
    EXPECT_EQ(v.Width, 640u);
    EXPECT_EQ(v.Height, 0xFFFFu);
    EXPECT_EQ(v.MinZ, 0.0f);
    EXPECT_EQ(v.MaxZ, 1.0f);

    camera.SetProjectionType(Camera::PROJECTION_PARALLEL);
    EXPECT_EQ(camera.Projection(), Camera::PROJECTION_PARALLEL);
}

TEST(CameraPlacement, WorldMatrixIsCopied) {
    using qv::math::Vector4;
    const qv::math::Matrix44Affine placement(Vector4(0, 0, -1, 0), Vector4(0, 1, 0, 0), Vector4(1, 0, 0, 0),
                                             Vector4(5, 6, 7, 1));
    CameraView camera;
    camera.SetWorldMatrix(placement);
    // The comparison is bytewise over the whole matrix, so fourth components count as well.
    EXPECT_EQ(std::memcmp(&camera.World(), &placement, sizeof placement), 0);
}

TEST(CameraMemory, DescriptorAsksForTheCameraAlignedTo16) {
    const qv::ResourceDescriptor d = Camera::GetResourceDescriptor();
    EXPECT_EQ(d.GetSize(), sizeof(Camera));
    EXPECT_EQ(d.GetAlignment(), 16u);
    // A size that is a multiple of 16 keeps cameras placed back to back aligned.
    EXPECT_EQ(sizeof(Camera) % 16, 0u);
}

}  // namespace
