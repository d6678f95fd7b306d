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

    // The fields the shader uploads read.
    static constexpr uint32_t TYPE_DIRECTIONAL = 0, TYPE_POINT = 1, TYPE_SPOT = 2, TYPE_AREA = 3,
                              TYPE_HEMISPHERICAL = 4;
    float GetRadius() const { return m_radius; }
    float GetAttenuationRadius() const { return m_parameter[0]; }
    float GetInnerConeAngle() const { return m_parameter[1]; }
    float GetOuterConeAngle() const { return m_colour.GetElement(3); }
    // Red, green, blue and the outer cone angle after them.
    const float* GetColor() const { return reinterpret_cast<const float*>(&m_colour); }
    const math::Vector4& GetDirection() const { return m_direction; }
    const math::Vector4& GetPosition() const { return m_position; }
    // A hemispherical light's second colour, kept where others keep the position.
    const float* D3D9GetSecondaryColor() const {
        QV_ASSERT(TYPE_HEMISPHERICAL == m_type);
        return reinterpret_cast<const float*>(&m_position);
    }
    void SetRadius(float radius) { m_radius = radius; }
    void SetAttenuationRadius(float radius) { m_parameter[0] = radius; }
    void SetConeAngles(float inner, float outer) {
        m_parameter[1] = inner;
        m_colour.SetElement(3, outer);
    }
    void SetColor(float red, float green, float blue) {
        m_colour.SetElement(0, red);
        m_colour.SetElement(1, green);
        m_colour.SetElement(2, blue);
    }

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
