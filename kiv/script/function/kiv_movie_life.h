// Whether a movie's action streams are still bound, kept apart from the
// movie itself. The binding holds one count and every function made from
// the movie's code holds another, so a function can tell that its code is
// gone without reading the movie's record, which may already be freed.
#pragma once

#include <cstdint>

struct KivMovieLife {
    uint32_t holders = 0;
    bool bound = false;
};

// A bound life with the binding's count (general pool); null when refused.
KivMovieLife* KivNewMovieLife();
void KivHoldMovieLife(KivMovieLife* life);
// Drops one count and frees the life at the last; null is ignored.
void KivDropMovieLife(KivMovieLife* life);
