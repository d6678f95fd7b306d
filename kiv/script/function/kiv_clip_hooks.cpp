/*
 * Holds a single hook table, all null until one is installed.
 */
#include "kiv/script/function/kiv_clip_hooks.h"

namespace {
KivClipHooks sHooks = {};
}

void KivSetClipHooks(const KivClipHooks& hooks) { sHooks = hooks; }
const KivClipHooks& KivGetClipHooks() { return sHooks; }
