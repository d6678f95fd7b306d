// Putting the OpenGL back end together.
#include "platform/d3d9gl/gl_backend.h"

#include "platform/d3d9gl/gl_context.h"
#include "platform/d3d9gl/gl_renderer.h"

namespace d3d9 {
namespace {

// The machine as the device layer describes it: the full preset's formats
// and caps, which OpenGL 4.5 covers. Queries answer from OpenGL fences, and
// the call log stays short, as nobody reads it in a program.
RecordingConfig GlMachine() {
    RecordingConfig config = MakeRecordingConfig(CapsPreset::Full, 1);
    config.eventBusyPolls = 0;
    config.logCapacity = 256;
    return config;
}

}  // namespace

std::unique_ptr<GlBackend> GlBackend::Create(std::string* why) {
    std::unique_ptr<GlContext> context = GlContext::CreateHeadless(why);
    if (context == nullptr) return nullptr;
    return std::unique_ptr<GlBackend>(new GlBackend(std::move(context), GlMachine()));
}

GlBackend::GlBackend(std::unique_ptr<GlContext> context, RecordingConfig config)
    : m_context(std::move(context)), m_rules(std::move(config)), m_renderer(new GlRenderer(*m_context)) {
    m_rules.SetSink(m_renderer.get());
    m_context->Release();  // taken again by whichever thread draws
}

GlBackend::~GlBackend() {
    m_rules.SetSink(nullptr);
    m_renderer.reset();
    m_context->Release();
}

const std::string& GlBackend::RendererName() const { return m_context->Renderer(); }

}  // namespace d3d9
