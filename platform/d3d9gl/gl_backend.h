// The OpenGL 4.5 back end of the device layer.
//
// The Direct3D objects are the recording back end's, so every call is checked
// against the same Direct3D rules (locks, pools, default-pool resources at
// Reset, caps); what passes is drawn with OpenGL by a GlRenderer attached to
// it. The context comes from EGL's surfaceless platform; a device whose
// window is an SDL window gets each presented frame copied into it.
//
// Like the recording back end, a GlBackend must outlive every object it made.
// The calls of a frame come from one thread: the OpenGL context becomes
// current on the thread that draws and is let go at each Present.
#pragma once

#include <memory>
#include <string>

#include "platform/d3d9/recording_backend.h"

namespace d3d9 {

class GlContext;
class GlRenderer;

class GlBackend {
public:
    // Null, with the reason in `why`, when EGL gives no OpenGL 4.5 core context.
    static std::unique_ptr<GlBackend> Create(std::string* why);
    ~GlBackend();
    GlBackend(const GlBackend&) = delete;
    GlBackend& operator=(const GlBackend&) = delete;

    IDirect3D9* CreateDirect3D9() { return m_rules.CreateDirect3D9(); }
    // Makes Direct3DCreate9 answer with this back end until destruction.
    void InstallAsFactory() { m_rules.InstallAsFactory(); }

    // The recording layer underneath: its broken-rule list and log.
    RecordingBackend& Rules() { return m_rules; }
    GlRenderer& Renderer() { return *m_renderer; }
    // The driver's renderer string, e.g. for a log line.
    const std::string& RendererName() const;

private:
    GlBackend(std::unique_ptr<GlContext> context, RecordingConfig config);

    std::unique_ptr<GlContext> m_context;
    RecordingBackend m_rules;
    std::unique_ptr<GlRenderer> m_renderer;
};

}  // namespace d3d9
