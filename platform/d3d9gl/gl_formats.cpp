// The format table of the OpenGL back end.
#include "platform/d3d9gl/gl_formats.h"

namespace d3d9 {
namespace {

// Plain, Compressed and DepthOf start from GlFormat's defaults, so whatever they leave unset keeps
// the identity swizzle and false flags. GlFormatOf composes its rows from these helpers, and a row
// names just what sets its format apart.
GlFormat Plain(GLenum internalFormat, GLenum format, GLenum type) {
    GlFormat out;
    out.internalFormat = internalFormat;
    out.format = format;
    out.type = type;
    return out;
}

// Takes the base by value, changes the copy and returns it, so it can wrap Plain in one
// expression. The four values are what a shader receives as r, g, b and a. They act when the
// texture is sampled, not when it is rendered to or read back, so the stored bytes stay as
// Direct3D wrote them.
GlFormat Swizzled(GlFormat base, GLint r, GLint g, GLint b, GLint a) {
    base.swizzle[0] = r;
    base.swizzle[1] = g;
    base.swizzle[2] = b;
    base.swizzle[3] = a;
    return base;
}

// The client format and type stay 0, because compressed uploads pass the internal format in their
// place. Callers therefore have to test the compressed flag before using either value.
GlFormat Compressed(GLenum internalFormat) {
    GlFormat out;
    out.internalFormat = internalFormat;
    out.compressed = true;
    return out;
}

// The depth flag keeps such an image out of the colour slots in BindTargets; the stencil flag
// decides whether it is attached at the stencil point as well.
GlFormat DepthOf(GLenum internalFormat, GLenum format, GLenum type, bool stencil) {
    GlFormat out = Plain(internalFormat, format, type);
    out.depth = true;
    out.stencil = stencil;
    return out;
}

}  // namespace

GlFormat GlFormatOf(D3DFORMAT format) {
    const GLenum bgra = GL_BGRA, ubyte = GL_UNSIGNED_BYTE;
    switch (format) {
        // On a little-endian machine the pixel 0x80FF4020 lies in memory as 20 40 FF 80, that is
        // blue, green, red, alpha, which is what GL_BGRA with unsigned bytes describes.
        case D3DFMT_A8R8G8B8: return Plain(GL_RGBA8, bgra, ubyte);
        // The X byte may hold anything, so alpha is forced to one when sampled instead of being
        // cleaned up in the data.
        case D3DFMT_X8R8G8B8: return Swizzled(Plain(GL_RGBA8, bgra, ubyte), GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        case D3DFMT_A8B8G8R8: return Plain(GL_RGBA8, GL_RGBA, ubyte);
        case D3DFMT_X8B8G8R8: return Swizzled(Plain(GL_RGBA8, GL_RGBA, ubyte), GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        case D3DFMT_R5G6B5: return Plain(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        // The _REV types put the first component in the lowest bits. With GL_BGRA, blue takes bits
        // 0 to 4 and alpha bit 15, so 0xFC00 is opaque full red.
        case D3DFMT_A1R5G5B5: return Plain(GL_RGB5_A1, bgra, GL_UNSIGNED_SHORT_1_5_5_5_REV);
        case D3DFMT_X1R5G5B5:
            return Swizzled(Plain(GL_RGB5_A1, bgra, GL_UNSIGNED_SHORT_1_5_5_5_REV), GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        case D3DFMT_A4R4G4B4: return Plain(GL_RGBA4, bgra, GL_UNSIGNED_SHORT_4_4_4_4_REV);
        case D3DFMT_X4R4G4B4:
            return Swizzled(Plain(GL_RGBA4, bgra, GL_UNSIGNED_SHORT_4_4_4_4_REV), GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        case D3DFMT_A2R10G10B10: return Plain(GL_RGB10_A2, bgra, GL_UNSIGNED_INT_2_10_10_10_REV);
        case D3DFMT_A2B10G10R10: return Plain(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
        case D3DFMT_A8: return Swizzled(Plain(GL_R8, GL_RED, ubyte), GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
        // A stored byte of 0x80 is sampled as about (0.502, 0.502, 0.502, 1).
        case D3DFMT_L8: return Swizzled(Plain(GL_R8, GL_RED, ubyte), GL_RED, GL_RED, GL_RED, GL_ONE);
        case D3DFMT_A8L8: return Swizzled(Plain(GL_RG8, GL_RG, ubyte), GL_RED, GL_RED, GL_RED, GL_GREEN);
        case D3DFMT_L16:
            return Swizzled(Plain(GL_R16, GL_RED, GL_UNSIGNED_SHORT), GL_RED, GL_RED, GL_RED, GL_ONE);
        case D3DFMT_V8U8: return Swizzled(Plain(GL_RG8_SNORM, GL_RG, GL_BYTE), GL_RED, GL_GREEN, GL_ONE, GL_ONE);
        case D3DFMT_G16R16: return Swizzled(Plain(GL_RG16, GL_RG, GL_UNSIGNED_SHORT), GL_RED, GL_GREEN, GL_ONE, GL_ONE);
        case D3DFMT_A16B16G16R16: return Plain(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT);
        // Float and two-channel formats read their missing channels as one, not as OpenGL's
        // default of zero for green and blue.
        case D3DFMT_R16F: return Swizzled(Plain(GL_R16F, GL_RED, GL_HALF_FLOAT), GL_RED, GL_ONE, GL_ONE, GL_ONE);
        case D3DFMT_G16R16F: return Swizzled(Plain(GL_RG16F, GL_RG, GL_HALF_FLOAT), GL_RED, GL_GREEN, GL_ONE, GL_ONE);
        case D3DFMT_A16B16G16R16F: return Plain(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
        case D3DFMT_R32F: return Swizzled(Plain(GL_R32F, GL_RED, GL_FLOAT), GL_RED, GL_ONE, GL_ONE, GL_ONE);
        case D3DFMT_G32R32F: return Swizzled(Plain(GL_RG32F, GL_RG, GL_FLOAT), GL_RED, GL_GREEN, GL_ONE, GL_ONE);
        case D3DFMT_A32B32G32R32F: return Plain(GL_RGBA32F, GL_RGBA, GL_FLOAT);
        // DXT2 and DXT4 hold premultiplied colour in the same blocks as DXT3 and DXT5.
        case D3DFMT_DXT1: return Compressed(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);
        case D3DFMT_DXT2:
        case D3DFMT_DXT3: return Compressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT);
        case D3DFMT_DXT4:
        case D3DFMT_DXT5: return Compressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
        case D3DFMT_D16:
        case D3DFMT_D16_LOCKABLE: return DepthOf(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false);
        case D3DFMT_D32: return DepthOf(GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false);
        case D3DFMT_D24X8: return DepthOf(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false);
        case D3DFMT_D32F_LOCKABLE: return DepthOf(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false);
        case D3DFMT_D24S8:
        case D3DFMT_D24X4S4:
        case D3DFMT_D24FS8:
        case D3DFMT_D15S1: return DepthOf(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true);
        // An internal format of 0 is the sign for "not supported"; Texture and Resolve test it
        // before they create anything.
        default: return GlFormat{};
    }
}

}  // namespace d3d9
