// The GLSL that the OpenGL back end runs.
//
// Shaders from the compiler stand-in keep Direct3D's register model (see
// platform/d3dx/hlsl_translate.h). Here they get what Direct3D does outside
// the shader: the pixel centre convention, the alpha test, and separate
// constant banks for the two stages (the pixel stage's banks are renamed, as
// one linked program shares uniforms by name). Without a shader, the fixed
// function is written as GLSL from the device's states: transforms or
// pre-transformed positions, and the texture stage blending.
//
// Every vertex stage writes its outputs as `zq_v_<SEMANTIC><index>` and every
// pixel stage reads them by the same names, so either stage may be fixed.
#pragma once

#include <cstdint>
#include <string>

namespace d3d9 {

class RecordingDevice;
class RecordingVertexDeclaration;

// Attribute locations of the fixed-function vertex stage.
int FixedInputLocation(uint32_t usage, uint32_t usageIndex);

std::string AdaptVertexShader(const std::string& glsl);
std::string AdaptPixelShader(const std::string& glsl);
std::string FixedVertexShader(const RecordingVertexDeclaration& declaration);
std::string FixedPixelShader(const RecordingDevice& device);

// The pixel stage with every input that the vertex stage does not write made
// a constant (white diffuse, zero otherwise), so that any two stages link.
std::string MatchPixelInputs(const std::string& vertex, const std::string& pixel);

}  // namespace d3d9
