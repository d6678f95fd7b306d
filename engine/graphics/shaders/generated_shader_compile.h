// Compiling a generated shader text: through a dump file when asked (for
// debugging, or where the device needs it), else from memory; compile
// errors and, with the output option, the disassembly go to the debug
// channel.
#pragma once

#include <cstdint>

#include "platform/d3dx/d3dx_shader.h"

namespace qv::graphics {

// The compiled code (the caller releases it) or null after the message
// "D3DXCompileShader failed for <kind> shader. Error message: ...".
d3dx::ID3DXBuffer* D3D9CompileGeneratedShader(const char* text, const char* profile, uint32_t flags,
                                              const char* dumpPath, const char* kind);

}  // namespace qv::graphics
