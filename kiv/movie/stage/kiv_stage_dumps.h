// The runtime's diagnostic entry points over the clips and files of the
// current simulation target: the clip tree, the loaded files, the dynamic
// text fields, clip counts and whether anything drawable exists; and giving
// the host's text objects back so it can rebuild them. Simulation thread.
#pragma once

#include <cstdint>

// Counts of character instances by kind.
struct KivMovieClipInfo {
    int32_t movies = 0;
    int32_t sprites = 0;
    int32_t buttons = 0;
    int32_t staticTexts = 0;
    int32_t texts = 0;
    int32_t morphs = 0;
    int32_t shapes = 0;
    int32_t customControls = 0;
};

void KivDumpMovieClipTree(uint32_t levelMask);
void KivDumpLoadedFiles();
void KivDumpDynamicTexts(uint32_t levelMask);
// With `gather`, adds the instances of every target (walking into sprites
// and buttons); without, prints that the metrics must be switched on.
void KivGetMovieClipMetrics(KivMovieClipInfo* info, bool gather);
bool KivHasRenderableContent();
void KivFreeHostStrings();
