// An OpenGL 4.5 core context without a window, from EGL's surfaceless
// platform. Everything the back end draws goes into framebuffer objects, so
// no window surface is needed; presenting to a window copies the frame.
#pragma once

#include <memory>
#include <string>

namespace d3d9 {

class GlContext {
public:
    // Null, with the reason in `why`, when EGL cannot give such a context.
    static std::unique_ptr<GlContext> CreateHeadless(std::string* why);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Makes the context current on the calling thread if it is not yet.
    bool MakeCurrent();
    // Lets go of the context on the calling thread, so that another may take it.
    void Release();
    // The renderer string of the driver.
    const std::string& Renderer() const { return m_renderer; }

private:
    GlContext() = default;
    void* m_display = nullptr;
    void* m_context = nullptr;
    std::string m_renderer;
};

}  // namespace d3d9
