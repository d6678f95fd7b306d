#include "kivaux/qv45/qv_movies.h"

#include "kivaux/core/core_memory.h"
#include "kivaux/core/movie/movie_player.h"
#include "kivaux/qv45/independent/qv_report.h"

namespace Vy::kivaux::runtime {

int32_t QvMovies::ResolveConversion(int32_t format, int32_t conversion) {
    if (conversion == kAutomatic) conversion = format == kFormatMpv ? kCopy : kSoftwareYuv;
    if (format == kFormatMpv && conversion != kCopy) conversion = kCopy;
    return conversion;
}

MoviePlayerFactory* QvMovies::CreateMovieFactory(int32_t format, int32_t conversion, QvRenderManager*,
                                                 qv::IResourceAllocator*, Vy::Jobs::JobScheduler*,
                                                 IAssetResolver* resolver) {
    QVAUX_CHECK(false, "(false)", "movies currently only supported on next gen platforms.");
    if (conversion == kAutomatic) conversion = ResolveConversion(format, conversion);
    if (format == kFormatWmv) QVAUX_CHECK(false, "(false)", "WMV format only supported on Xbox 360");
    if (format == kFormatMpv) {
        QVAUX_CHECK(false, "(false)", "MPV format only supported on PlayStation 3");
        if (conversion != kCopy)
            QVAUX_CHECK(false, "(false)",
                        "SOFTWARE_YUV_CONVERSION and SHADER_YUV_CONVERSION not currently supported for MPV format");
        conversion = ResolveConversion(format, conversion);
    }
    // The frame converter the format and conversion would choose goes to no
    // player (there is no implementation factory to hand it to), so none is
    // made: it would only be lost.
    return CoreNew<MoviePlayerFactory>("Movie Factory", nullptr, resolver);
}

}  // namespace Vy::kivaux::runtime
