// Lights: record set-up and the light frame.
#include "engine/graphics/light.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/graphics/graphics_math.h"

namespace qv::graphics {

// Returns null when the resource has no main memory; otherwise the light lives in the caller's
// memory.
Light* Light::Initialize(const Resource& resource, uint32_t type) {
    QV_ASSERT(type < TYPE_NUMTYPES);
    void* light = resource.GetMainMemory();
    QV_ASSERT(light);
    if (light == nullptr) return nullptr;
    std::memset(light, 0, sizeof(Light));
    Light* result = new (light) Light();
    // The constructor ran after the first memset, so the three vectors, 3 x 16 bytes from m_colour
    // on, are cleared again here.
    std::memset(static_cast<void*>(&result->m_colour), 0, 48);
    result->m_type = type;
    return result;
}

Light::~Light() { std::memset(static_cast<void*>(this), 0, sizeof(Light)); }

void Light::GetFrameMatrix(math::Matrix44& outMatrix, const math::Vector4& target, float distance) const {
    const Vec3 position(m_position.GetElement(0), m_position.GetElement(1), m_position.GetElement(2));
    const Vec3 aim(target.GetElement(0), target.GetElement(1), target.GetElement(2));
    Vec3 at;
    // Point and area lights turn towards the target; the others use their stored direction as it
    // is, without normalizing it.
    if (m_type == 1 || m_type == 3) {
        at = aim + (-position);
        at.Normalize();
    } else {
        at = Vec3(m_direction.GetElement(0), m_direction.GetElement(1), m_direction.GetElement(2));
    }
    Vec3 right(1.0f, 0.0f, 0.0f);
    if (std::fabs(at.y) < 1.0f) {
        // Perpendicular to at in the horizontal plane.
        right = Vec3(at.z, 0.0f, -at.x);
        const float length = right.Length();
        // At a length of 2^-128 the reciprocal would be 2^128, beyond the float range. For at =
        // (0, 0, 1), right is (1, 0, 0) and up becomes (0, 1, 0).
        if (length > std::ldexp(1.0f, -128)) right = right * (1.0f / length);
    }
    const Vec3 up = at.Cross(right);
    // Directional and hemispherical lights have no place of their own, so they get one measured
    // from the target along at.
    const Vec3 place = (m_type >= 1 && m_type <= 3) ? position : aim + at * distance;
    outMatrix = math::Matrix44(math::Vector4(right.x, right.y, right.z, 0.0f), math::Vector4(up.x, up.y, up.z, 0.0f),
                               math::Vector4(at.x, at.y, at.z, 0.0f), math::Vector4(place.x, place.y, place.z, 1.0f));
}

}  // namespace qv::graphics
