/*
 * Stores the process-wide service table.
 */
#include "kiv/movie/target/kiv_clip_services.h"

namespace {
KivClipServices sServices = {};
}

// Overwrites every entry, so start from the current table.
void KivSetClipServices(const KivClipServices& services) { sServices = services; }
const KivClipServices& KivGetClipServices() { return sServices; }
