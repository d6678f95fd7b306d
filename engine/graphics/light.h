// The plain light record that the active state collects (up to eight,
// sorted by type) and the shaders' constant upload reads. 64 bytes aligned
// to 16, no device resource and no pointers.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_descriptor.h"
#include "engine/math/matrix.h"

namespace qv::graphics {

class alignas(16) Light {
  public:
    static constexpr uint32_t TYPE_NUMTYPES = 5;

    static ResourceDescriptor GetResourceDescriptor([[maybe_unused]] uint32_t type) {
        QV_ASSERT(type < TYPE_NUMTYPES);
        return ResourceDescriptor(sizeof(Light), 16);
    }
    // Zeroes the record and stores the type.
    static Light* Initialize(const Resource& resource, uint32_t type);
    ~Light();

    uint32_t GetFirstWord() const { return m_type; }
    uint32_t GetType() const { return m_type; }
    void CopyVectorAt48(math::Vector4& out) const { out = m_position; }
    void CopyVectorAt32(math::Vector4& out) const { out = m_direction; }
    void SetPosition(const math::Vector4& position) { m_position = position; }
    void SetDirection(const math::Vector4& direction) { m_direction = direction; }

    // A frame of right, up, at and position rows for the light.
    void GetFrameMatrix(math::Matrix44& outMatrix, const math::Vector4& target, float distance) const;

  private:
    Light() = default;

    uint32_t m_type = 0;
    float m_radius = 0.0f;
    float m_parameter[2] = {};
    math::Vector4 m_colour;
    math::Vector4 m_direction;
    math::Vector4 m_position;
};
static_assert(sizeof(Light) == 64);

}  // namespace qv::graphics
