/*
 * Reads matrices and rectangles out of movie data float by float, in storage order.
 */
#include "kiv/movie/data/kiv_geometry.h"

#include "kiv/movie/data/kiv_movie_layout.h"

KivMatrix KivReadMatrix(const KivMovieBytes& bytes, uint32_t offset) {
    KivMatrix m;
    // The ull literals widen the sum to 64 bits, so an offset near 0xFFFFFFFF does not wrap round.
    m.a = bytes.F32(offset + 0ull);
    m.b = bytes.F32(offset + 4ull);
    m.c = bytes.F32(offset + 8ull);
    m.d = bytes.F32(offset + 12ull);
    m.tx = bytes.F32(offset + 16ull);
    m.ty = bytes.F32(offset + 20ull);
    return m;
}

KivRect KivReadRect(const KivMovieBytes& bytes, uint32_t offset) {
    return {bytes.F32(offset + 0ull), bytes.F32(offset + 4ull), bytes.F32(offset + 8ull), bytes.F32(offset + 12ull)};
}
