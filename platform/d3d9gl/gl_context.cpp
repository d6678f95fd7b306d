// EGL set-up: the surfaceless platform, a core-profile 4.5 context, no config
// and no surface when the driver allows it.
//
// The surfaceless display is one per process and EGL does not count its
// initialisations, so the contexts count their display here: the driver's
// threads run while the display is initialised, and the last context to go
// terminates it, so that none of them outlives the library's stop.
#include "platform/d3d9gl/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <mutex>

#include "platform/d3d9gl/gl_api.h"

namespace d3d9 {
namespace {

bool HasExtension(const char* list, const char* name) {
    if (list == nullptr) return false;
    size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
        bool starts = at == list || at[-1] == ' ';
        bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

// Guards gDisplayUsers, the number of live contexts on the display, and the
// display's initialisation and termination with it.
std::mutex gDisplayLock;
int gDisplayUsers = 0;

// Terminates the display when no context uses it any more. Under gDisplayLock.
void TerminateIfUnused(EGLDisplay display) {
    if (gDisplayUsers == 0) eglTerminate(display);
}

// Initialises the display (again, after a termination) and makes an OpenGL
// 4.5 core context on it. Under gDisplayLock.
EGLContext CreateOnDisplay(EGLDisplay display, std::string* why) {
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        *why = "eglInitialize failed on the surfaceless platform";
        return EGL_NO_CONTEXT;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context") || !eglBindAPI(EGL_OPENGL_API)) {
        *why = "EGL cannot make an OpenGL context current without a surface";
        return EGL_NO_CONTEXT;
    }
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!HasExtension(extensions, "EGL_KHR_no_config_context")) {
        const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
        EGLint found = 0;
        if (!eglChooseConfig(display, wanted, &config, 1, &found) || found == 0) {
            *why = "EGL has no OpenGL config";
            return EGL_NO_CONTEXT;
        }
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) *why = "EGL gives no OpenGL 4.5 core context";
    return context;
}

}  // namespace

std::unique_ptr<GlContext> GlContext::CreateHeadless(std::string* why) {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        *why = "EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return nullptr;
    }
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        *why = "EGL has no surfaceless display";
        return nullptr;
    }
    EGLContext context = EGL_NO_CONTEXT;
    {
        std::lock_guard<std::mutex> hold(gDisplayLock);
        context = CreateOnDisplay(display, why);
        if (context == EGL_NO_CONTEXT) {
            TerminateIfUnused(display);
            return nullptr;
        }
        ++gDisplayUsers;
    }
    std::unique_ptr<GlContext> created(new GlContext());
    created->m_display = display;
    created->m_context = context;
    if (!created->MakeCurrent()) {
        *why = "the OpenGL context cannot be made current";
        return nullptr;
    }
    const GLubyte* renderer = glGetString(GL_RENDERER);
    created->m_renderer = renderer != nullptr ? reinterpret_cast<const char*>(renderer) : "unknown";
    return created;
}

GlContext::~GlContext() {
    if (m_display == nullptr) return;
    if (eglGetCurrentContext() == m_context) eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_display, m_context);
    {
        std::lock_guard<std::mutex> hold(gDisplayLock);
        --gDisplayUsers;
        TerminateIfUnused(m_display);
    }
    eglReleaseThread();
}

bool GlContext::MakeCurrent() {
    if (eglGetCurrentContext() == m_context) return true;
    return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
}

void GlContext::Release() {
    if (eglGetCurrentContext() == m_context) eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

}  // namespace d3d9
