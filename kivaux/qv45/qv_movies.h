// The auxiliary core's movie player factory on this platform. No movie format
// plays here (the host plays its movies itself), so the factory it makes has
// no implementation factory: custom controls of type "MoviePlayer" get no
// player. Nothing in the program asks for it.
#pragma once

#include <cstdint>

namespace qv {
class IResourceAllocator;
}
namespace Vy::Jobs {
class JobScheduler;
}

namespace Vy::kivaux::runtime {

class IAssetResolver;
class MoviePlayerFactory;
class QvRenderManager;

class QvMovies {
  public:
    enum Format : int32_t { kFormatVp6 = 0, kFormatMpv = 1, kFormatWmv = 2 };
    enum Conversion : int32_t { kCopy = 0, kSoftwareYuv = 1, kShaderYuv = 2, kAutomatic = 3 };

    // Reports why movies do not play here, then makes the factory (allocation
    // name "Movie Factory"); null when it cannot be allocated.
    static MoviePlayerFactory* CreateMovieFactory(int32_t format, int32_t conversion, QvRenderManager* renderer,
                                                  qv::IResourceAllocator* allocator, Vy::Jobs::JobScheduler* jobs,
                                                  IAssetResolver* resolver);
    // The conversion the format is given: automatic is YUV conversion in
    // software, for MPV a copy; MPV takes copies only.
    static int32_t ResolveConversion(int32_t format, int32_t conversion);
};

}  // namespace Vy::kivaux::runtime
