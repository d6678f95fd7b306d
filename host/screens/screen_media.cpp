#include "host/screens/screen_media.h"

#include "host/screens/screen_adaptor.h"

namespace Voro {
namespace {
ScreenMedia* gMedia = nullptr;
bool gGameRunning = false;
}  // namespace

void SetScreenMedia(ScreenMedia* media) { gMedia = media; }
ScreenMedia* GetScreenMedia() { return gMedia; }

bool IsGameRunning() { return gGameRunning; }
void SetGameRunning(bool running) { gGameRunning = running; }

}  // namespace Voro
