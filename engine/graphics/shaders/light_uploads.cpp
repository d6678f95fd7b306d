// Light uploads in object space.
#include "engine/graphics/shaders/light_uploads.h"

#include <cmath>

#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/light.h"
#include "engine/graphics/shaders/local_space.h"

namespace qv::graphics {
namespace {

using S = D3D9ActiveState;

// Copies the active lights of one type into vertex shader constants, after carrying positions,
// directions and radii into object space. Each upload function reads its lights from the active
// state's per-type array, builds rows of four floats on the stack and sends each property group in
// one device call. Geometry comes first in the register range and colours follow at an offset that
// depends on the light count, so whoever reads the registers has to assume the same count.
constexpr uint32_t kGeometryDirty = 0x3FC1;
// The geometry mask without its lowest bit: colours do not depend on the transform, so a moved
// object resends geometry alone.
constexpr uint32_t kColorDirty = 0x3FC0;
constexpr uint32_t kMaxLights = QVGDRIVER_MAX_LIGHTS;

// Bounds the row arrays on the callers' stacks; a false result makes them return before anything
// is written or sent.
bool CheckCount(uint32_t numLights) {
    QV_ASSERT(numLights > 0);
    QV_ASSERT(numLights <= QVGDRIVER_MAX_LIGHTS);
    return numLights > 0 && numLights <= kMaxLights;
}

const Light* const* Group(uint32_t type) { return S::m_lightsArray.lights[type]; }

void SetRow(float* row, const float* rgb, float w) {
    row[0] = rgb[0];
    row[1] = rgb[1];
    row[2] = rgb[2];
    row[3] = w;
}

void Position(float* row, const Light* light) {
    math::Vector4 local(0, 0, 0, 0);
    qvgD3D9GetLocalSpacePosition(&local, &light->GetPosition());
    row[0] = local.GetElement(0);
    row[1] = local.GetElement(1);
    row[2] = local.GetElement(2);
    row[3] = 0.0f;
}

void Direction(float* row, const Light* light, float w) {
    math::Vector4 local(0, 0, 0, 0);
    qvgD3D9GetLocalSpaceDirection(&local, &light->GetDirection());
    row[0] = local.GetElement(0);
    row[1] = local.GetElement(1);
    row[2] = local.GetElement(2);
    row[3] = w;
}

void UploadColors(const Light* const* lights, uint32_t n, uint32_t first) {
    alignas(16) float rows[kMaxLights][4];
    for (uint32_t i = 0; i < n; ++i) SetRow(rows[i], lights[i]->GetColor(), 1.0f);
    S::m_d3d9Device->SetVertexShaderConstantF(first, &rows[0][0], n);
}

// Radii packed four to a register right after `rows` position rows.
void PackRadii(float* radii, const Light* const* lights, uint32_t n) {
    // Rounds up to whole registers and clears them, so the unused lanes go out as zero. Five
    // lights give 8 floats, of which 5 to 7 stay 0.
    const uint32_t packed = 4 * ((n + 3) / 4);
    for (uint32_t i = 0; i < packed; ++i) radii[i] = 0.0f;
    for (uint32_t i = 0; i < n; ++i) qvgD3D9GetLocalSpaceRadius(&radii[i], lights[i]->GetAttenuationRadius());
}

// For three lights the positions take first to first + 2, the radii share first + 3 and the
// colours start at first + 4. The colour offset counts the geometry rows even when only colours
// are dirty.
void UploadPointAreaLights(uint32_t n, const Light* const* lights, uint32_t first, uint32_t dirty) {
    if (!CheckCount(n)) return;
    const uint32_t radiusRows = (n + 3) / 4;
    if (dirty & kGeometryDirty) {
        alignas(16) float rows[kMaxLights + 2][4];
        for (uint32_t i = 0; i < n; ++i) Position(rows[i], lights[i]);
        PackRadii(&rows[n][0], lights, n);
        S::m_d3d9Device->SetVertexShaderConstantF(first, &rows[0][0], n + radiusRows);
    }
    if (dirty & kColorDirty) UploadColors(lights, n, first + n + radiusRows);
}

}  // namespace

void qvgD3D9UploadDirectionalLightsLocalSpace(uint32_t n, uint32_t first, uint32_t dirty) {
    if (!CheckCount(n)) return;
    const Light* const* lights = Group(Light::TYPE_DIRECTIONAL);
    if (dirty & kGeometryDirty) {
        alignas(16) float rows[kMaxLights][4];
        for (uint32_t i = 0; i < n; ++i) Direction(rows[i], lights[i], 0.0f);
        S::m_d3d9Device->SetVertexShaderConstantF(first, &rows[0][0], n);
    }
    if (dirty & kColorDirty) UploadColors(lights, n, first + n);
}

void qvgD3D9UploadPointLightsLocalSpace(uint32_t n, uint32_t first, uint32_t dirty) {
    UploadPointAreaLights(n, Group(Light::TYPE_POINT), first, dirty);
}

void qvgD3D9UploadAreaLightsLocalSpace(uint32_t n, uint32_t first, uint32_t dirty) {
    UploadPointAreaLights(n, Group(Light::TYPE_AREA), first, dirty);
}

void qvgD3D9UploadSpotLightsLocalSpace(uint32_t n, uint32_t first, uint32_t dirty) {
    if (!CheckCount(n)) return;
    const Light* const* lights = Group(Light::TYPE_SPOT);
    const uint32_t radiusRows = (n + 3) / 4;
    if (dirty & kGeometryDirty) {
        alignas(16) float rows[3 * kMaxLights + 2][4];
        for (uint32_t i = 0; i < n; ++i) {
            Position(rows[i], lights[i]);
            // Properties are grouped rather than interleaved: all positions, then all directions,
            // then all cone rows, so light i sits at i, n + i and 2n + i.
            Direction(rows[n + i], lights[i], 0.0f);
            const float ca = std::cos(lights[i]->GetInnerConeAngle());
            const float cb = std::cos(lights[i]->GetOuterConeAngle());
            // Scale and offset of a linear ramp over the cosine c: c * k - cb * k is 0 at the
            // outer angle and 1 at the inner one. With cosines 0.9 and 0.5, k is 2.5 and the
            // offset -1.25.
            const float k = 1.0f / (ca - cb);
            rows[2 * n + i][0] = k;
            rows[2 * n + i][1] = -cb * k;
            rows[2 * n + i][2] = 0.5f;
            rows[2 * n + i][3] = 0.0f;
        }
        PackRadii(&rows[3 * n][0], lights, n);
        S::m_d3d9Device->SetVertexShaderConstantF(first, &rows[0][0], 3 * n + radiusRows);
    }
    if (dirty & kColorDirty) UploadColors(lights, n, first + 3 * n + radiusRows);
}

void qvgD3D9UploadHemisphericalLightsLocalSpace(uint32_t n, uint32_t first, uint32_t dirty) {
    if (!CheckCount(n)) return;
    const Light* const* lights = Group(Light::TYPE_HEMISPHERICAL);
    if (dirty & kGeometryDirty) {
        alignas(16) float rows[kMaxLights][4];
        for (uint32_t i = 0; i < n; ++i) Direction(rows[i], lights[i], 0.5f);
        S::m_d3d9Device->SetVertexShaderConstantF(first, &rows[0][0], n);
    }
    if (dirty & kColorDirty) {
        alignas(16) float rows[2 * kMaxLights][4];
        for (uint32_t i = 0; i < n; ++i) {
            SetRow(rows[i], lights[i]->GetColor(), 1.0f);
            // Secondary colours follow as a second block of n rows, so two lights use first + 2
            // and + 3 for the main colours and + 4 and + 5 for these.
            SetRow(rows[n + i], lights[i]->D3D9GetSecondaryColor(), 1.0f);
        }
        S::m_d3d9Device->SetVertexShaderConstantF(first + n, &rows[0][0], 2 * n);
    }
}

}  // namespace qv::graphics
