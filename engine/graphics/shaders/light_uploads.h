// Light constants of the generated vertex shaders: per light type, arrays
// of object-space positions, directions, cone terms and packed radii, and
// colours, each property group written with one device call. Geometry is
// sent when the transform or a light slot changed (dirty & 0x3FC1), colours
// when a light slot changed (dirty & 0x3FC0). Rendering thread only.
#pragma once

#include <cstdint>

namespace qv::graphics {

void qvgD3D9UploadDirectionalLightsLocalSpace(uint32_t numLights, uint32_t firstRegister, uint32_t dirtyFlags);
void qvgD3D9UploadPointLightsLocalSpace(uint32_t numLights, uint32_t firstRegister, uint32_t dirtyFlags);
void qvgD3D9UploadSpotLightsLocalSpace(uint32_t numLights, uint32_t firstRegister, uint32_t dirtyFlags);
void qvgD3D9UploadHemisphericalLightsLocalSpace(uint32_t numLights, uint32_t firstRegister, uint32_t dirtyFlags);
void qvgD3D9UploadAreaLightsLocalSpace(uint32_t numLights, uint32_t firstRegister, uint32_t dirtyFlags);

}  // namespace qv::graphics
