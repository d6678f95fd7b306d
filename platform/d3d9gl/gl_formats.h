// How each Direct3D format is stored in OpenGL: the internal format, the
// client layout that matches Direct3D's bytes in memory (so locked bytes
// upload and read back unchanged), and the swizzle that gives missing
// channels Direct3D's values (alpha of X8R8G8B8, luminance, ...).
#pragma once

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9gl/gl_api.h"

namespace d3d9 {

struct GlFormat {
    GLenum internalFormat = 0;  // 0: the format has no OpenGL form here
    GLenum format = 0;          // client layout; 0 for compressed formats
    GLenum type = 0;
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    bool compressed = false;
    bool depth = false;
    bool stencil = false;
};

GlFormat GlFormatOf(D3DFORMAT format);

}  // namespace d3d9
