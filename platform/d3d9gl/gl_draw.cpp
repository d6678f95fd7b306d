// Drawing on the OpenGL back end: programs, vertex input, render and
// sampler states, shader constants, and the draw calls themselves.
#include <cstring>

#include "platform/d3d9gl/gl_renderer.h"
#include "platform/d3d9gl/gl_shader_text.h"
#include "platform/d3dx/shader_blob.h"

namespace d3d9 {
namespace {

// Direct3D's clockwise triangles, as OpenGL sees them with the upper-left
// origin of glClipControl.
constexpr GLenum kDirect3DClockwise = GL_CW;
// Texture units 0-15 belong to the pixel shader's samplers and 16-19 to the vertex shader's.
// ProgramFor and ApplySamplers both count on this split, so they must change together.
constexpr uint32_t kPixelSamplers = 16;
constexpr uint32_t kVertexSamplers = 4;

// Float-valued states are stored as the bits of a float in a DWORD, so they are reinterpreted and
// not converted: 0x3F800000 gives 1.0.
float FloatOf(DWORD bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// D3DCOLOR holds alpha in its top byte, then red, green and blue; `out` is in RGBA order.
// 0x80FF0000 gives {1, 0, 0, 0.502}.
void ColorOf(D3DCOLOR color, float out[4]) {
    out[0] = float((color >> 16) & 0xFF) / 255.0f;
    out[1] = float((color >> 8) & 0xFF) / 255.0f;
    out[2] = float(color & 0xFF) / 255.0f;
    out[3] = float(color >> 24) / 255.0f;
}

// Both enums list the eight functions in the same order, so an offset is enough: D3DCMP_LESSEQUAL
// is 4, three after D3DCMP_NEVER, and GL_NEVER + 3 is GL_LEQUAL. A value outside the range lets
// everything pass.
GLenum CompareOf(DWORD func) {
    return func >= D3DCMP_NEVER && func <= D3DCMP_ALWAYS ? GLenum(GL_NEVER + (func - D3DCMP_NEVER)) : GL_ALWAYS;
}

GLenum BlendOf(DWORD blend) {
    switch (blend) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_ONE: return GL_ONE;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
        case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
        case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
        // The BOTH modes have no single factor and are resolved in BlendPair before a source gets
        // here.
        default: return GL_ONE;
    }
}

// Source and destination factors; the BOTH modes set both from the source.
void BlendPair(DWORD source, DWORD destination, GLenum* src, GLenum* dst) {
    if (source == D3DBLEND_BOTHSRCALPHA) {
        *src = GL_SRC_ALPHA;
        *dst = GL_ONE_MINUS_SRC_ALPHA;
    } else if (source == D3DBLEND_BOTHINVSRCALPHA) {
        *src = GL_ONE_MINUS_SRC_ALPHA;
        *dst = GL_SRC_ALPHA;
    } else {
        *src = BlendOf(source);
        *dst = BlendOf(destination);
    }
}

// The cases are D3DBLENDOP values; 1, which is add, takes the default together with unknown
// values.
GLenum BlendOpOf(DWORD op) {
    switch (op) {
        case 2: return GL_FUNC_SUBTRACT;
        case 3: return GL_FUNC_REVERSE_SUBTRACT;
        case 4: return GL_MIN;
        case 5: return GL_MAX;
        default: return GL_FUNC_ADD;
    }
}

// Indexed by D3DSTENCILOP, which starts at 1, so slot 0 is a filler that keeps the value.
// Direct3D's saturating steps (4 and 5) are OpenGL's plain GL_INCR and GL_DECR, and its plain
// steps (7 and 8) are the wrapping ones.
GLenum StencilOpOf(DWORD op) {
    static const GLenum kOps[] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE,  GL_INCR,
                                  GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return op < sizeof kOps / sizeof kOps[0] ? kOps[op] : GL_KEEP;
}

GLenum AddressOf(DWORD mode) {
    switch (mode) {
        case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
        case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
        // D3DTADDRESS_WRAP arrives here, as does any unknown mode.
        default: return GL_REPEAT;
    }
}

// Direct3D counts primitives and OpenGL counts vertices or indices: ten triangles are 30 in a
// list, but 12 in a strip or fan, where each triangle after the first adds one.
GLenum PrimitiveOf(D3DPRIMITIVETYPE type, UINT primitives, GLsizei* count) {
    switch (type) {
        case D3DPT_POINTLIST: *count = GLsizei(primitives); return GL_POINTS;
        case D3DPT_LINELIST: *count = GLsizei(primitives * 2); return GL_LINES;
        case D3DPT_LINESTRIP: *count = GLsizei(primitives + 1); return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST: *count = GLsizei(primitives * 3); return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP: *count = GLsizei(primitives + 2); return GL_TRIANGLE_STRIP;
        case D3DPT_TRIANGLEFAN: *count = GLsizei(primitives + 2); return GL_TRIANGLE_FAN;
    }
    *count = 0;
    // The mode has no effect here, since a count of 0 draws nothing.
    return GL_POINTS;
}

// The format arguments of glVertexArrayAttribFormat. With `normalized` set, integers reach the
// shader scaled to 0..1 or -1..1; without it they are converted to floats of the same value, so a
// byte of 255 arrives as 1.0 or as 255.0.
struct AttributeFormat {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

// False for a type without an OpenGL counterpart here; SetVertexInput then leaves that element out
// and goes on with the draw.
bool AttributeFormatOf(BYTE declType, AttributeFormat* out) {
    switch (declType) {
        case D3DDECLTYPE_FLOAT1: *out = {1, GL_FLOAT, GL_FALSE}; return true;
        case D3DDECLTYPE_FLOAT2: *out = {2, GL_FLOAT, GL_FALSE}; return true;
        case D3DDECLTYPE_FLOAT3: *out = {3, GL_FLOAT, GL_FALSE}; return true;
        case D3DDECLTYPE_FLOAT4: *out = {4, GL_FLOAT, GL_FALSE}; return true;
        // A D3DCOLOR lies in memory as blue, green, red, alpha. GL_BGRA in place of a size makes
        // OpenGL reorder it, and is accepted for bytes only when they are normalized.
        case D3DDECLTYPE_D3DCOLOR: *out = {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE}; return true;
        case D3DDECLTYPE_UBYTE4: *out = {4, GL_UNSIGNED_BYTE, GL_FALSE}; return true;
        case D3DDECLTYPE_SHORT2: *out = {2, GL_SHORT, GL_FALSE}; return true;
        case D3DDECLTYPE_SHORT4: *out = {4, GL_SHORT, GL_FALSE}; return true;
        case D3DDECLTYPE_UBYTE4N: *out = {4, GL_UNSIGNED_BYTE, GL_TRUE}; return true;
        case D3DDECLTYPE_SHORT2N: *out = {2, GL_SHORT, GL_TRUE}; return true;
        case D3DDECLTYPE_SHORT4N: *out = {4, GL_SHORT, GL_TRUE}; return true;
        case D3DDECLTYPE_USHORT2N: *out = {2, GL_UNSIGNED_SHORT, GL_TRUE}; return true;
        case D3DDECLTYPE_USHORT4N: *out = {4, GL_UNSIGNED_SHORT, GL_TRUE}; return true;
        // OpenGL takes these packed 10-10-10-2 types with four components, although the Direct3D
        // names count three.
        case D3DDECLTYPE_UDEC3: *out = {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE}; return true;
        case D3DDECLTYPE_DEC3N: *out = {4, GL_INT_2_10_10_10_REV, GL_TRUE}; return true;
        case D3DDECLTYPE_FLOAT16_2: *out = {2, GL_HALF_FLOAT, GL_FALSE}; return true;
        case D3DDECLTYPE_FLOAT16_4: *out = {4, GL_HALF_FLOAT, GL_FALSE}; return true;
        default: return false;
    }
}

// Row-vector product a * b of two Direct3D matrices.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX out{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    }
    return out;
}

// A transform the device has no matrix for counts as identity, so callers can multiply without
// checking. The result is a copy, not a pointer into the device.
D3DMATRIX TransformOf(const RecordingDevice& device, D3DTRANSFORMSTATETYPE state) {
    if (const D3DMATRIX* set = device.Transform(state)) return *set;
    D3DMATRIX identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    return identity;
}

}  // namespace

// ---- Programs ----------------------------------------------------------------------------

GLuint GlRenderer::CompileShader(GLenum stage, const std::string& source) {
    // Returns 0 on failure, with the driver's log, cut to fit the buffer, in m_lastShaderError. On
    // success the caller owns the shader and must delete it.
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        m_lastShaderError = log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Gives the adapted GLSL of a shader, read from its tokens on first use and then found by handle.
// The pointer leads into m_shaders, and PrepareDraw keeps the vertex shader's input list across a
// second call that may insert, so the container must leave its elements in place when it grows.
const GlRenderer::ShaderText* GlRenderer::ShaderSource(uint32_t handle, const std::vector<DWORD>& tokens,
                                                        bool vertex) {
    auto found = m_shaders.find(handle);
    if (found != m_shaders.end()) return found->second.glsl.empty() ? nullptr : &found->second;
    // The entry is made before the blob is read. If reading fails its text stays empty, which the
    // lookup above takes as a known failure, so the tokens are not parsed again at each draw.
    ShaderText& text = m_shaders[handle];
    d3dx::ShaderBlob blob;
    if (!d3dx::ReadShaderBlob(tokens.data(), tokens.size(), &blob) || blob.glsl.empty()) {
        m_lastShaderError = "shader bytecode carries no GLSL";
        return nullptr;
    }
    text.glsl = vertex ? AdaptVertexShader(blob.glsl) : AdaptPixelShader(blob.glsl);
    // SetVertexInput uses the position in this list as the attribute location, so the order of the
    // blob's inputs has to be kept.
    for (const d3dx::ShaderInput& input : blob.inputs) text.inputs.emplace_back(input.usage, input.usageIndex);
    return &text;
}

// Programs are cached by the full text of both stages, so different Direct3D shaders with equal
// text share one. A null `inputs` says that the vertex stage is the fixed-function one. The result
// points into m_programs and stays owned by it.
GlRenderer::Program* GlRenderer::ProgramFor(const std::string& vertex, const std::string& pixel,
                                            const std::vector<std::pair<uint32_t, uint32_t>>* inputs) {
    std::string key = vertex;
    // The separator keeps two pairs from running together into one key, as "ab" + "c" and "a" +
    // "bc" would.
    key += '\x01';
    key += pixel;
    auto found = m_programs.find(key);
    // A name of 0 marks a pair that failed to build earlier.
    if (found != m_programs.end()) return found->second.name != 0 ? &found->second : nullptr;
    Program& program = m_programs[key];  // a failure is kept too, so that it is not built every frame
    GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex);
    // The pixel stage is not compiled after a vertex failure, so m_lastShaderError keeps the
    // vertex log.
    GLuint ps = vs != 0 ? CompileShader(GL_FRAGMENT_SHADER, pixel) : 0;
    if (vs == 0 || ps == 0) {
        // Only the vertex shader can be left over here, because CompileShader deletes the one that
        // failed.
        if (vs != 0) glDeleteShader(vs);
        return nullptr;
    }
    GLuint name = glCreateProgram();
    glAttachShader(name, vs);
    glAttachShader(name, ps);
    glLinkProgram(name);
    // Deleting an attached shader only marks it; it goes away with the program, so from here on
    // the program's name is all there is to own.
    glDeleteShader(vs);
    glDeleteShader(ps);
    GLint ok = GL_FALSE;
    glGetProgramiv(name, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = "";
        glGetProgramInfoLog(name, sizeof log, nullptr, log);
        m_lastShaderError = log;
        glDeleteProgram(name);
        return nullptr;
    }
    program.name = name;
    program.fixedInputs = inputs == nullptr;
    if (inputs != nullptr) program.inputs = *inputs;
    // A uniform that the linked program does not use gets location -1. ApplyUniforms relies on
    // that to skip what a program lacks, so one lookup serves translated and fixed-function
    // shaders alike.
    auto at = [name](const char* uniform) { return glGetUniformLocation(name, uniform); };
    program.vertexF = at("zq_c");
    program.vertexI = at("zq_i");
    program.vertexB = at("zq_b");
    program.pixelF = at("zq_pc");
    program.pixelI = at("zq_pi");
    program.pixelB = at("zq_pb");
    program.worldViewProj = at("zq_ff_worldViewProj");
    program.viewport = at("zq_ff_viewport");
    program.pixelOffset = at("zq_pixelOffset");
    program.alphaFunc = at("zq_alphaFunc");
    program.alphaRef = at("zq_alphaRef");
    program.factor = at("zq_ff_tfactor");
    program.constants = at("zq_ff_constant");
    program.specular = at("zq_ff_specular");
    // Sampler uniforms keep their value in the program, so setting them once after linking is
    // enough. The numbers are the units that ApplySamplers binds: zq_s3 reads unit 3 and zq_vs1
    // reads unit 17.
    for (uint32_t n = 0; n < kPixelSamplers; ++n) {
        GLint location = at(("zq_s" + std::to_string(n)).c_str());
        if (location >= 0) glProgramUniform1i(name, location, GLint(n));
    }
    for (uint32_t n = 0; n < kVertexSamplers; ++n) {
        GLint location = at(("zq_vs" + std::to_string(n)).c_str());
        if (location >= 0) glProgramUniform1i(name, location, GLint(kPixelSamplers + n));
    }
    return &program;
}

// ---- States ------------------------------------------------------------------------------

void GlRenderer::ApplyRenderStates(RecordingDevice& device) {
    // OpenGL state outlives a draw, so the states are translated afresh each time, and a feature
    // that is off is disabled explicitly instead of being left as the last draw had it.
    auto rs = [&device](D3DRENDERSTATETYPE state) { return device.RenderState(state); };
    RecordingSurfaceBase* depth = device.BoundDepthStencil();
    // Depth and stencil tests are switched on only if the bound surface can serve them, whatever
    // the render states ask for.
    bool stencilBits = depth != nullptr && depth->Description().info.stencil;

    const D3DVIEWPORT9& viewport = device.Viewport();
    // Y goes through unflipped, which matches the upper-left origin that the winding constant
    // above also assumes.
    glViewport(GLint(viewport.X), GLint(viewport.Y), GLsizei(viewport.Width), GLsizei(viewport.Height));
    glDepthRangef(viewport.MinZ, viewport.MaxZ);
    glDisable(GL_SCISSOR_TEST);

    if (rs(D3DRS_ZENABLE) != 0 && depth != nullptr) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareOf(rs(D3DRS_ZFUNC)));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // In OpenGL this mask, like the colour and stencil masks below, limits clears as well as
    // draws, and it stays in force until it is set again.
    glDepthMask(rs(D3DRS_ZWRITEENABLE) != 0 ? GL_TRUE : GL_FALSE);

    glFrontFace(kDirect3DClockwise);
    DWORD cull = rs(D3DRS_CULLMODE);
    // Clockwise triangles are front faces, so culling the counter-clockwise ones means culling
    // GL_BACK. D3DCULL_NONE and unknown values cull nothing.
    if (cull == D3DCULL_CW || cull == D3DCULL_CCW) {
        glEnable(GL_CULL_FACE);
        glCullFace(cull == D3DCULL_CCW ? GL_BACK : GL_FRONT);
    } else {
        glDisable(GL_CULL_FACE);
    }
    DWORD fill = rs(D3DRS_FILLMODE);
    // The values 1 and 2 are Direct3D's point and wireframe modes; anything else fills.
    glPolygonMode(GL_FRONT_AND_BACK, fill == 1 ? GL_POINT : fill == 2 ? GL_LINE : GL_FILL);

    float slope = FloatOf(rs(D3DRS_SLOPESCALEDEPTHBIAS));
    float bias = FloatOf(rs(D3DRS_DEPTHBIAS));
    if (slope != 0.0f || bias != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // The factor is 2^24, the number of steps in 24 bits of depth: a bias of 0.0001 becomes
        // about 1678 steps. The slope factor needs no scaling.
        glPolygonOffset(slope, bias * 16777216.0f);  // Direct3D's bias is in depth units, OpenGL's in steps
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    if (rs(D3DRS_ALPHABLENDENABLE) != 0) {
        glEnable(GL_BLEND);
        GLenum src, dst, srcAlpha, dstAlpha;
        BlendPair(rs(D3DRS_SRCBLEND), rs(D3DRS_DESTBLEND), &src, &dst);
        // Alpha follows the colour equation and factors unless separate alpha blending is on, when
        // both are replaced below.
        GLenum op = BlendOpOf(rs(D3DRS_BLENDOP)), opAlpha = op;
        if (rs(D3DRS_SEPARATEALPHABLENDENABLE) != 0) {
            BlendPair(rs(D3DRS_SRCBLENDALPHA), rs(D3DRS_DESTBLENDALPHA), &srcAlpha, &dstAlpha);
            opAlpha = BlendOpOf(rs(D3DRS_BLENDOPALPHA));
        } else {
            srcAlpha = src;
            dstAlpha = dst;
        }
        glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
        glBlendEquationSeparate(op, opAlpha);
        float factor[4];
        ColorOf(rs(D3DRS_BLENDFACTOR), factor);
        glBlendColor(factor[0], factor[1], factor[2], factor[3]);
    } else {
        glDisable(GL_BLEND);
    }

    const D3DRENDERSTATETYPE masks[] = {D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2,
                                        D3DRS_COLORWRITEENABLE3};
    // Each render target has its own mask. The bits 1, 2, 4 and 8 are red, green, blue and alpha,
    // in the order glColorMaski takes them: 7 writes the colour and leaves alpha alone.
    for (GLuint i = 0; i < 4; ++i) {
        DWORD mask = rs(masks[i]);
        glColorMaski(i, (mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    }

    if (rs(D3DRS_STENCILENABLE) != 0 && stencilBits) {
        glEnable(GL_STENCIL_TEST);
        // Reference and masks are cut to the eight bits of a stencil value; one reference and one
        // read mask serve both faces.
        GLint ref = GLint(rs(D3DRS_STENCILREF) & 0xFF);
        GLuint mask = rs(D3DRS_STENCILMASK) & 0xFF;
        glStencilMask(rs(D3DRS_STENCILWRITEMASK) & 0xFF);
        glStencilFuncSeparate(GL_FRONT, CompareOf(rs(D3DRS_STENCILFUNC)), ref, mask);
        glStencilOpSeparate(GL_FRONT, StencilOpOf(rs(D3DRS_STENCILFAIL)), StencilOpOf(rs(D3DRS_STENCILZFAIL)),
                            StencilOpOf(rs(D3DRS_STENCILPASS)));
        // Front faces, the clockwise ones, use the plain states. Back faces use the CCW states in
        // two-sided mode and otherwise repeat the plain ones, so they must be set in either case
        // or they would keep the values of an earlier draw.
        bool twoSided = rs(D3DRS_TWOSIDEDSTENCILMODE) != 0;
        glStencilFuncSeparate(GL_BACK, CompareOf(rs(twoSided ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC)), ref, mask);
        glStencilOpSeparate(GL_BACK, StencilOpOf(rs(twoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL)),
                            StencilOpOf(rs(twoSided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL)),
                            StencilOpOf(rs(twoSided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS)));
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    // glPointSize rejects sizes of zero or less, so the size is held at 1 or above.
    glPointSize(std::max(1.0f, FloatOf(rs(D3DRS_POINTSIZE))));
}

// Walks the 20 units and turns each into Direct3D's sampler number. The vertex samplers do not
// follow on from 15 there but start at D3DVERTEXTEXTURESAMPLER0, so unit 17 reads the states of
// D3DVERTEXTEXTURESAMPLER0 + 1.
void GlRenderer::ApplySamplers(RecordingDevice& device) {
    for (uint32_t unit = 0; unit < kPixelSamplers + kVertexSamplers; ++unit) {
        DWORD sampler = unit < kPixelSamplers ? unit : D3DVERTEXTEXTURESAMPLER0 + (unit - kPixelSamplers);
        RecordingTextureBase* texture = device.BoundTexture(sampler);
        ImageMirror* mirror = texture != nullptr ? Texture(*texture) : nullptr;
        // An empty slot is bound to 0, or the texture of an earlier draw would still be sampled.
        glBindTextureUnit(unit, mirror != nullptr ? mirror->name : 0);
        if (mirror == nullptr) continue;
        // Each unit has a sampler object of its own, because Direct3D keeps these states with the
        // slot and not with the texture: one texture in two slots can be filtered in two ways.
        GLuint name = m_samplers[unit];
        auto ss = [&device, sampler](D3DSAMPLERSTATETYPE type) { return device.SamplerState(sampler, type); };
        glSamplerParameteri(name, GL_TEXTURE_WRAP_S, GLint(AddressOf(ss(D3DSAMP_ADDRESSU))));
        glSamplerParameteri(name, GL_TEXTURE_WRAP_T, GLint(AddressOf(ss(D3DSAMP_ADDRESSV))));
        glSamplerParameteri(name, GL_TEXTURE_WRAP_R, GLint(AddressOf(ss(D3DSAMP_ADDRESSW))));
        float border[4];
        ColorOf(ss(D3DSAMP_BORDERCOLOR), border);
        glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, border);
        // Filters above linear, such as anisotropic, are treated as linear.
        bool linearMin = ss(D3DSAMP_MINFILTER) >= D3DTEXF_LINEAR;
        DWORD mip = ss(D3DSAMP_MIPFILTER);
        // OpenGL packs both filters into one value. Without a mip filter the plain form stays and
        // only the base level is read; a linear minifying filter with a point mip filter gives
        // GL_LINEAR_MIPMAP_NEAREST.
        GLenum min = linearMin ? GL_LINEAR : GL_NEAREST;
        if (mip == D3DTEXF_POINT) min = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        if (mip >= D3DTEXF_LINEAR) min = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GLint(min));
        GLenum mag = ss(D3DSAMP_MAGFILTER) >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
        glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, GLint(mag));
        glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, FloatOf(ss(D3DSAMP_MIPMAPLODBIAS)));
        // D3DSAMP_MAXMIPLEVEL names the most detailed level allowed, which is a lower bound on the
        // level of detail: with mipmapping on, 2 keeps levels 0 and 1 out.
        glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, float(ss(D3DSAMP_MAXMIPLEVEL)));
        glBindSampler(unit, name);
    }
}

// Uploads go to the program by name, so they do not depend on which one is in use. The constants
// are sent in full at each draw, since a cached program may still hold those of another draw.
void GlRenderer::ApplyUniforms(RecordingDevice& device, const Program& program) {
    GLuint name = program.name;
    auto floats = [name](GLint location, const std::vector<float>& registers) {
        // A register is four floats, so 1024 floats make 256 registers, which is also the cap.
        // OpenGL ignores elements past the end of a uniform array, so a shader may declare a
        // shorter one.
        GLsizei count = GLsizei(std::min<size_t>(registers.size() / 4, 256));
        if (location >= 0) glProgramUniform4fv(name, location, count, registers.data());
    };
    auto ints = [name](GLint location, const std::vector<int>& registers) {
        GLsizei count = GLsizei(std::min<size_t>(registers.size() / 4, 16));
        if (location >= 0) glProgramUniform4iv(name, location, count, registers.data());
    };
    auto bools = [name](GLint location, const std::vector<BOOL>& registers) {
        static_assert(sizeof(BOOL) == sizeof(GLint), "BOOL registers upload as ints");
        if (location >= 0) {
            // Boolean registers are single values, so the size is not divided by four as it is
            // above.
            glProgramUniform1iv(name, location, GLsizei(std::min<size_t>(registers.size(), 16)),
                                reinterpret_cast<const GLint*>(registers.data()));
        }
    };
    floats(program.vertexF, device.VertexConstantsF());
    ints(program.vertexI, device.VertexConstantsI());
    bools(program.vertexB, device.VertexConstantsB());
    floats(program.pixelF, device.PixelConstantsF());
    ints(program.pixelI, device.PixelConstantsI());
    bools(program.pixelB, device.PixelConstantsB());

    const D3DVIEWPORT9& viewport = device.Viewport();
    // Clip space is 2 units wide, so 1 / width is half a pixel: at 800 pixels one pixel is 0.0025
    // and the offset 0.00125. The y part is negative because clip space points up while rows count
    // down.
    if (program.pixelOffset >= 0) {
        // Direct3D samples pixels at their integer corners, OpenGL at their centres.
        glProgramUniform2f(name, program.pixelOffset, 1.0f / float(viewport.Width), -1.0f / float(viewport.Height));
    }
    if (program.viewport >= 0) {
        glProgramUniform4f(name, program.viewport, float(viewport.X), float(viewport.Y), float(viewport.Width),
                           float(viewport.Height));
    }
    if (program.worldViewProj >= 0) {
        D3DMATRIX world = TransformOf(device, D3DTS_WORLD);
        // With row vectors the first transform stands on the left, so the order is world, view,
        // projection; matrix products do not commute.
        D3DMATRIX all = Multiply(Multiply(world, TransformOf(device, D3DTS_VIEW)), TransformOf(device, D3DTS_PROJECTION));
        // Uploaded as it is stored, OpenGL's column-vector product gives Direct3D's row-vector one.
        glProgramUniformMatrix4fv(name, program.worldViewProj, 1, GL_FALSE, &all.m[0][0]);
    }
    if (program.alphaFunc >= 0) {
        // The OpenGL core profile has no alpha test, so the shader gets the function as a uniform.
        // A disabled test is sent as D3DCMP_ALWAYS, and the reference stays on the 0 to 255 scale.
        DWORD func = device.RenderState(D3DRS_ALPHATESTENABLE) != 0 ? device.RenderState(D3DRS_ALPHAFUNC) : D3DCMP_ALWAYS;
        glProgramUniform1i(name, program.alphaFunc, GLint(func));
        glProgramUniform1f(name, program.alphaRef, float(device.RenderState(D3DRS_ALPHAREF) & 0xFF));
    }
    if (program.factor >= 0) {
        float factor[4];
        ColorOf(device.RenderState(D3DRS_TEXTUREFACTOR), factor);
        glProgramUniform4fv(name, program.factor, 1, factor);
    }
    if (program.constants >= 0) {
        float constants[8 * 4];
        for (DWORD stage = 0; stage < 8; ++stage) {
            // Colours are packed four floats to a stage, so stage 3 starts at element 12.
            ColorOf(device.TextureStageState(stage, D3DTSS_CONSTANT), constants + stage * 4);
        }
        glProgramUniform4fv(name, program.constants, 8, constants);
    }
    if (program.specular >= 0) glProgramUniform1i(name, program.specular, device.RenderState(D3DRS_SPECULARENABLE) != 0);
}

// Rebuilds the one shared vertex array from the device's declaration, streams and indices. Needs a
// bound declaration and a current context, both of which PrepareDraw checks. False means that a
// stream the program reads, or the index buffer of an indexed draw, is not bound.
bool GlRenderer::SetVertexInput(RecordingDevice& device, const Program& program, bool indexed) {
    glBindVertexArray(m_vertexArray);
    // Locations the last draw enabled would otherwise still be fetched, perhaps from a buffer that
    // no longer suits.
    for (GLuint location = 0; location < 16; ++location) glDisableVertexArrayAttrib(m_vertexArray, location);
    // Elements often share a stream; its buffer is looked up and bound once per draw, at the first
    // element that needs it.
    bool streamsSet[RecordingDevice::kMaxStreams] = {};
    for (const D3DVERTEXELEMENT9& element : device.BoundDeclaration()->Elements()) {
        int location = -1;
        if (program.fixedInputs) {
            location = FixedInputLocation(element.Usage, element.UsageIndex);
        } else {
            for (size_t i = 0; i < program.inputs.size(); ++i) {
                if (program.inputs[i].first == element.Usage && program.inputs[i].second == element.UsageIndex) {
                    // The position in the input list is the location: with inputs POSITION 0 and
                    // TEXCOORD 0, an element of usage TEXCOORD 0 goes to location 1.
                    location = int(i);
                }
            }
        }
        AttributeFormat format;
        // This comes before the stream check, so an element the program does not read may name a
        // stream with no buffer without stopping the draw.
        if (location < 0 || location >= 16 || !AttributeFormatOf(element.Type, &format)) continue;
        RecordingDevice::StreamBinding binding = device.Stream(element.Stream);
        if (binding.buffer == nullptr) return false;
        if (!streamsSet[element.Stream]) {
            GLuint buffer = Buffer(*binding.buffer, binding.buffer->Store());
            glVertexArrayVertexBuffer(m_vertexArray, element.Stream, buffer, GLintptr(binding.offset),
                                      GLsizei(binding.stride));
            streamsSet[element.Stream] = true;
        }
        // The element's offset counts from the start of its vertex and the binding's from the
        // start of the buffer. With a stream offset of 64, a stride of 24 and an element offset of
        // 12, vertex 2 is read at 64 + 48 + 12 = 124.
        glVertexArrayAttribFormat(m_vertexArray, GLuint(location), format.size, format.type, format.normalized,
                                  element.Offset);
        glVertexArrayAttribBinding(m_vertexArray, GLuint(location), element.Stream);
        glEnableVertexArrayAttrib(m_vertexArray, GLuint(location));
    }
    if (indexed) {
        RecordingIndexBuffer* indices = device.BoundIndices();
        if (indices == nullptr) return false;
        // The index buffer is part of the vertex array's state, which is where
        // glDrawElementsBaseVertex finds it.
        glVertexArrayElementBuffer(m_vertexArray, Buffer(*indices, indices->Store()));
    }
    return true;
}

// Readies all but the vertex input. The context must be current before the first OpenGL call, and
// the program must exist before its uniforms are set. On false nothing may be drawn, and
// `*program` may be null.
bool GlRenderer::PrepareDraw(RecordingDevice& device, Program** program) {
    if (!m_context.MakeCurrent() || device.BoundDeclaration() == nullptr || !BindTargets(device)) return false;
    // Stays null without a vertex shader, which makes ProgramFor mark the program as
    // fixed-function.
    const std::vector<std::pair<uint32_t, uint32_t>>* inputs = nullptr;
    std::string vertex, pixel;
    if (RecordingVertexShader* shader = device.BoundVertexShader()) {
        const ShaderText* text = ShaderSource(shader->Handle(), shader->Tokens(), true);
        if (text == nullptr) return false;
        vertex = text->glsl;
        inputs = &text->inputs;
    } else {
        vertex = FixedVertexShader(*device.BoundDeclaration());
    }
    // The stages are chosen independently, so a shader in one can be paired with fixed-function
    // processing in the other.
    if (RecordingPixelShader* shader = device.BoundPixelShader()) {
        const ShaderText* text = ShaderSource(shader->Handle(), shader->Tokens(), false);
        if (text == nullptr) return false;
        pixel = text->glsl;
    } else {
        pixel = FixedPixelShader(device);
    }
    *program = ProgramFor(vertex, MatchPixelInputs(vertex, pixel), inputs);
    if (*program == nullptr) return false;
    glUseProgram((*program)->name);
    ApplyUniforms(device, **program);
    ApplySamplers(device);
    ApplyRenderStates(device);
    return true;
}

// ---- Draws ------------------------------------------------------------------------------

void GlRenderer::DrawPrimitive(RecordingDevice& device, D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    Program* program = nullptr;
    // The order matters: PrepareDraw makes the context current and picks the program whose inputs
    // SetVertexInput matches. A draw that cannot be made is counted and dropped, and the caller
    // gets no error.
    if (!PrepareDraw(device, &program) || !SetVertexInput(device, *program, false)) {
        ++m_skippedDraws;
        return;
    }
    GLsizei count = 0;
    GLenum mode = PrimitiveOf(type, primitiveCount, &count);
    glDrawArrays(mode, GLint(startVertex), count);
}

void GlRenderer::DrawIndexedPrimitive(RecordingDevice& device, D3DPRIMITIVETYPE type, INT baseVertexIndex,
                                      UINT startIndex, UINT primitiveCount) {
    Program* program = nullptr;
    if (!PrepareDraw(device, &program) || !SetVertexInput(device, *program, true)) {
        ++m_skippedDraws;
        return;
    }
    GLsizei count = 0;
    GLenum mode = PrimitiveOf(type, primitiveCount, &count);
    // The index buffer is known to be bound, as SetVertexInput has just succeeded with `indexed`
    // set.
    bool wide = device.BoundIndices()->Format() == D3DFMT_INDEX32;
    // With an index buffer bound, OpenGL reads the pointer argument as a byte offset: start index
    // 100 is byte 200 with 16-bit indices and byte 400 with 32-bit ones.
    uintptr_t offset = uintptr_t(startIndex) * (wide ? 4 : 2);
    // The base vertex is added to each index after it is read, so it may be negative and may take
    // 16-bit indices past 65535.
    glDrawElementsBaseVertex(mode, count, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(offset), baseVertexIndex);
}

}  // namespace d3d9
