// The two ticks that separate simulation and drawing: the update tick the
// simulation writes and the render tick being drawn (always earlier). The
// runtime's update and render entries advance them.
#pragma once

#include <cstdint>

int32_t KivGetUpdateTick();
void KivSetUpdateTick(int32_t tick);
int32_t KivGetRenderTick();
void KivSetRenderTick(int32_t tick);

// The one lock of render-item links: a compare-and-swap spin on one word.
void KivRenderItemLock();
void KivRenderItemUnlock();
