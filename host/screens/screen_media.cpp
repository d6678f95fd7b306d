/*
 * Keeps one unowned pointer to the installed media object; installing null removes it.
 */
#include "host/screens/screen_media.h"

#include "host/screens/screen_adaptor.h"

namespace Voro {
namespace {
ScreenMedia* gMedia = nullptr;
}  // namespace

void SetScreenMedia(ScreenMedia* media) { gMedia = media; }
ScreenMedia* GetScreenMedia() { return gMedia; }

}  // namespace Voro
