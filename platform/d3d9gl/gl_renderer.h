// The drawing half of the OpenGL back end: told by the recording device of
// every call that passed its checks, it keeps an OpenGL copy of each
// resource that a draw uses and draws what the device's state says.
//
// Mirrors are made when first used and named by the Direct3D object's handle:
// buffers take over the bytes that unlocks changed; textures upload every
// level again after an unlock; render targets and depth buffers live only in
// OpenGL and come back to their CPU copies on ReadBack. Everything is drawn
// into framebuffer objects with the upper-left origin and a 0..1 depth range,
// so rows in OpenGL's memory are rows in Direct3D's.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/recording_device.h"
#include "platform/d3d9/render_sink.h"
#include "platform/d3d9gl/gl_api.h"
#include "platform/d3d9gl/gl_context.h"
#include "platform/d3d9gl/gl_formats.h"

namespace d3d9 {

class GlRenderer final : public RenderSink {
public:
    explicit GlRenderer(GlContext& context);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Draws that were skipped because a shader failed to build (see the log).
    uint32_t SkippedDraws() const { return m_skippedDraws; }
    // The last shader compile or link error, empty when none.
    const std::string& LastShaderError() const { return m_lastShaderError; }

    void ImageChanged(uint32_t handle) override;
    void BufferChanged(uint32_t handle, uint32_t offset, uint32_t size) override;
    void ObjectDestroyed(uint32_t handle) override;
    void DeviceDestroyed(RecordingDevice& device) override;
    void Clear(RecordingDevice& device, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
               DWORD stencil) override;
    void DrawPrimitive(RecordingDevice& device, D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    void DrawIndexedPrimitive(RecordingDevice& device, D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT startIndex,
                              UINT primitiveCount) override;
    void Present(RecordingDevice& device, RecordingSurfaceBase& surface, HWND window) override;
    void ReadBack(RecordingDevice& device, RecordingSurfaceBase& surface) override;
    void QueryIssued(uint32_t handle) override;
    bool QueryDone(uint32_t handle) override;

private:
    struct BufferMirror {
        GLuint name = 0;
        uint32_t dirtyBegin = 0;
        uint32_t dirtyEnd = 0;
    };
    struct ImageMirror {
        GLuint name = 0;
        GLenum target = GL_TEXTURE_2D;
        GlFormat format;
        bool dirty = true;
    };
    // One level (and face) of an image mirror, as a framebuffer attachment.
    struct Attachment {
        GLuint texture = 0;
        GLint level = 0;
        GLint layer = -1;  // cube face, -1 for 2D
        GlFormat format;
    };
    struct Program {
        GLuint name = 0;
        bool fixedInputs = false;
        std::vector<std::pair<uint32_t, uint32_t>> inputs;  // usage and index per location (shaders)
        GLint vertexF = -1, vertexI = -1, vertexB = -1, pixelF = -1, pixelI = -1, pixelB = -1;
        GLint worldViewProj = -1, viewport = -1, pixelOffset = -1, alphaFunc = -1, alphaRef = -1;
        GLint factor = -1, constants = -1, specular = -1;
    };
    struct ShaderText {
        std::string glsl;
        std::vector<std::pair<uint32_t, uint32_t>> inputs;
    };

    // Mirrors, made or refreshed on use.
    GLuint Buffer(RecordedObject& object, const BufferStore& store);
    ImageMirror* Texture(RecordingTextureBase& texture);
    bool Resolve(RecordingSurfaceBase& surface, Attachment* out);
    void UploadLevels(ImageMirror& mirror, TextureStore& store);
    // Binds the framebuffer of the device's targets; false when unusable.
    bool BindTargets(RecordingDevice& device);

    // Drawing.
    bool PrepareDraw(RecordingDevice& device, Program** program);
    const ShaderText* ShaderSource(uint32_t handle, const std::vector<DWORD>& tokens, bool vertex);
    Program* ProgramFor(const std::string& vertex, const std::string& pixel,
                        const std::vector<std::pair<uint32_t, uint32_t>>* inputs);
    bool SetVertexInput(RecordingDevice& device, const Program& program, bool indexed);
    void ApplyRenderStates(RecordingDevice& device);
    void ApplySamplers(RecordingDevice& device);
    void ApplyUniforms(RecordingDevice& device, const Program& program);
    GLuint CompileShader(GLenum stage, const std::string& source);

    GlContext& m_context;
    GLuint m_framebuffer = 0;
    GLuint m_readFramebuffer = 0;
    GLuint m_vertexArray = 0;
    GLuint m_samplers[32] = {};
    std::unordered_map<uint32_t, BufferMirror> m_buffers;
    std::unordered_map<uint32_t, ImageMirror> m_images;
    std::unordered_map<uint32_t, ShaderText> m_shaders;
    std::unordered_map<std::string, Program> m_programs;
    std::unordered_map<uint32_t, GLsync> m_fences;
    std::vector<uint8_t> m_scratch;
    uint32_t m_skippedDraws = 0;
    std::string m_lastShaderError;
};

}  // namespace d3d9
