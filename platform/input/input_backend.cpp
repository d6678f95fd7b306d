// The installed input back end.
#include "platform/input/input_backend.h"

namespace dinput {

InputBackend* CreateSdlInputBackend();  // sdl_input_backend.cpp

namespace {
InputBackend* gBackend = nullptr;
}

void SetInputBackend(InputBackend* backend) { gBackend = backend; }

InputBackend* GetInputBackend() {
  if (!gBackend) gBackend = CreateSdlInputBackend();
  return gBackend;
}

}  // namespace dinput
