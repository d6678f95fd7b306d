/*
 * Holds in gHost the one set of shell and application services the media code reads; the setters
 * overwrite their own fields, and ResetMediaHost puts every pointer back to null.
 */
#include "host/media/media_host.h"

namespace Voro {
namespace {

MediaHost gHost;

}  // namespace

void SetMediaFrameServices(ProcessManager* frameHandlers, void (*add)(RenderCallback*),
                           int (*remove)(RenderCallback*)) {
  gHost.frameHandlers = frameHandlers;
  gHost.addRenderCallback = add;
  gHost.removeRenderCallback = remove;
}

void SetMediaApplicationHandlers(ProcessManager* handlers) { gHost.applicationHandlers = handlers; }

void ResetMediaHost() { gHost = MediaHost{}; }

const MediaHost& GetMediaHost() { return gHost; }

}  // namespace Voro
