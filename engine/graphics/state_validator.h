// Whether the device can execute a compiled state: its shader's versions,
// comparison functions, blend factors, colour write masks, vertex size and
// each textured stage's filters and addressing, checked against the caps.
#pragma once

#include <cstdint>

namespace qv::graphics {

class CompiledState;
class Shader;

enum : int { VALIDATE_OK = 0, VALIDATE_INVALID = 1, VALIDATE_CAPS_UNKNOWN = 2 };

// 0 valid on this device, 1 not, 2 the capabilities are not read yet.
int ValidateEmbeddedState(const CompiledState* compiledState);
// The same, then asks the device itself: dispatches the state (which stays
// active) and validates the device.
int ValidateCompiledState(CompiledState* compiledState);
bool ValidateShader(const Shader* shader, const CompiledState* compiledState);
bool ValidateD3DCompareMode(uint32_t function, uint32_t caps);
bool ValidateD3DBlendMode(uint32_t factor, uint32_t caps);
bool ValidateD3DTextureFilterMagMode(uint32_t filter, uint32_t caps);
bool ValidateD3DTextureFilterMinMode(uint32_t filter, uint32_t caps);
bool ValidateD3DTextureFilterMipMode(uint32_t filter, uint32_t caps);
bool ValidateD3DTextureAddressMode(uint32_t mode, uint32_t caps);

}  // namespace qv::graphics
