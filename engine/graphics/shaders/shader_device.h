// The shader system's part of the graphics device's start and stop, the
// default shader, and the default dispatch that runs a shader's builders
// into generated vertex and pixel shaders. Installed into the shader record's
// hooks (shader.h) when this module is linked in. Rendering thread only.
#pragma once

#include "engine/graphics/shader.h"

namespace qv::graphics {

// The dispatch every shader gets from D3D9Initialize.
bool D3D9DefaultDispatchCB(Shader* shader, const Mesh* mesh);
// The default shader's dispatch: the precompiled vertex and pixel shader
// objects of the active state (data ids 1 and 2).
bool D3D9DefaultShaderDispatchCB(Shader* shader, const Mesh* mesh);

// Refills the shader data registry with the engine's ids and gets the default shader.
void D3D9ShaderDeviceStart();
void D3D9ShaderDeviceStop();
// The default shader: initialised on first use, else one more reference.
Shader* D3D9GetDefaultShader();
void D3D9ReleaseDefaultShader();
// Installs the hooks above (done at load; callable again).
void D3D9InstallShaderSystem();

}  // namespace qv::graphics
