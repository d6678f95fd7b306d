// Keeps the graphics driver loaded for the rest of a test program.
//
// The OpenGL back end terminates the EGL display when its last context goes,
// and Mesa then unloads its driver: the driver's own allocations, which only
// its static data still pointed to, turn into leaks for the leak checker
// (about a hundred bytes per load, none of them ours). A program that makes
// and frees back ends test after test holds one more context for its whole
// life, so the driver is loaded once. Starting and stopping with the driver
// unloaded in between is the end-to-end suite's (the sample host's --starts).
#pragma once

#include <string>

#include "platform/d3d9gl/gl_context.h"

namespace zqtest {

inline void HoldGraphicsDriver() {
    // Never freed: freeing it would unload the driver at exit.
    static d3d9::GlContext* const held = [] {
        std::string why;
        d3d9::GlContext* context = d3d9::GlContext::CreateHeadless(&why).release();
        if (context != nullptr) context->Release();
        return context;
    }();
    (void)held;
}

}  // namespace zqtest
