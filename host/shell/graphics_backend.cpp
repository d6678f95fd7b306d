// Which Direct3D back end answers the device. A host or a test that
// installed one keeps it; otherwise the shell installs the recording back
// end, which keeps the frames in memory (this build has no back end that
// shows them on the screen).
#include "host/shell/graphics_backend.h"

#include "host/shell/shell_state.h"
#include "platform/d3d9/d3d9_factory.h"
#include "platform/d3d9/recording_backend.h"

namespace voro {
namespace {
d3d9::RecordingBackend* gBackend = nullptr;
}

void EnsureGraphicsBackend() {
  if (d3d9::IDirect3D9* probe = d3d9::Direct3DCreate9(d3d9::D3D_SDK_VERSION)) {
    probe->Release();
    return;
  }
  static d3d9::RecordingBackend backend(d3d9::MakeRecordingConfig(d3d9::CapsPreset::Full, 1));
  gBackend = &backend;
  gBackend->InstallAsFactory();
  ShellLog("graphics: the recording Direct3D back end (frames stay in memory)");
}

}  // namespace voro
