// Which Direct3D back end answers the device. A host or a test that
// installed one keeps it; otherwise the shell installs the OpenGL back end
// when the environment asks for it (ZQ_GRAPHICS=opengl, which the sample
// host sets for --opengl) and EGL can give it, and the recording back end,
// which keeps the frames in memory, in every other case. The OpenGL back end
// goes at the stop, with the graphics driver's threads, and the next start
// makes a new one.
#include "host/shell/graphics_backend.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/shell/shell_state.h"
#include "platform/d3d9/d3d9_factory.h"
#include "platform/d3d9/recording_backend.h"
#include "platform/d3d9gl/gl_backend.h"

namespace voro {
namespace {

bool OpenGlRequested() {
  const char* choice = std::getenv("ZQ_GRAPHICS");
  return choice != nullptr && std::strcmp(choice, "opengl") == 0;
}

// The OpenGL back end from the start to the stop; every Direct3D object it
// made dies before it.
std::unique_ptr<d3d9::GlBackend> gOpenGl;

bool InstallOpenGl() {
  std::string why;
  gOpenGl = d3d9::GlBackend::Create(&why);
  if (gOpenGl == nullptr) {
    ShellLog("graphics: no OpenGL back end (%s)", why.c_str());
    return false;
  }
  gOpenGl->InstallAsFactory();
  ShellNote("graphics: the OpenGL back end on %s", gOpenGl->RendererName().c_str());
  return true;
}

}  // namespace

void EnsureGraphicsBackend() {
  if (d3d9::IDirect3D9* probe = d3d9::Direct3DCreate9(d3d9::D3D_SDK_VERSION)) {
    probe->Release();
    return;
  }
  if (OpenGlRequested() && InstallOpenGl()) return;
  static d3d9::RecordingBackend backend(d3d9::MakeRecordingConfig(d3d9::CapsPreset::Full, 1));
  backend.InstallAsFactory();
  ShellNote("graphics: the recording Direct3D back end (frames stay in memory)");
}

bool ReleaseGraphicsBackend() {
  if (gOpenGl == nullptr) return true;
  if (const int live = gOpenGl->Rules().LiveObjects(); live != 0) {
    // Freeing the back end under them would leave them dangling.
    ShellLog("graphics: %d Direct3D objects outlive the stop; the OpenGL back end stays", live);
    return false;
  }
  gOpenGl.reset();  // uninstalls the factory and terminates the EGL display
  return true;
}

}  // namespace voro
