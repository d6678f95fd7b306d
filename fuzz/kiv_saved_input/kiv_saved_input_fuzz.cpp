// A saved-input stream comes from a file the host recorded earlier: any
// bytes must play back (inputs queued, screen grabs, custom records,
// checkpoints) and end without reading past the stream, while a movie runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/support/kiv_quiet_host.h"
#include "kiv/movie/data/kiv_file.h"
#include "kiv/movie/loader/kiv_loader.h"
#include "kiv/movie/stage/kiv_stage.h"
#include "kiv/movie/stage/kiv_stage_calls.h"
#include "kiv/script/runtime/kiv_runtime.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "kiv/script/runtime/kiv_saved_input.h"
#include "tools/kivasm/kiv_movie_builder.h"

namespace {

KivFilePtr* gPending = nullptr;
KivBuiltMovie gMovie;

// The runtime with a two-frame movie on level 0, once per process.
void Start() {
    static const bool started = [] {
        gKivFuncs = zqfuzz::KivQuietHost();
        gKivFuncs.pfnLoadAnimation = [](const char*, const KivFilePtr& file) { *gPending = file; };
        gPending = new KivFilePtr();
        KivStage::Install();
        if (KivInitializeAllocator(1 << 20, 1 << 20, 1 << 20, 1 << 20) == nullptr) std::abort();
        KivInitialize(nullptr, true);
        KivMovieBuilder builder;
        builder.SetFrameDuration(4);
        const int32_t shape = builder.AddShape();
        builder.SetMainFrames({{builder.PlaceControl(1, shape, "a")}, {builder.RemoveControl(1)}});
        gMovie = builder.Build();
        KivLoadAnimation("base", "_level0");
        KivUpdate(0, ~0u, 1000);
        if (!*gPending) std::abort();
        KivSetAnimationData(*gPending, gMovie.data.data(), static_cast<uint32_t>(gMovie.data.size()),
                            gMovie.constants.data(), static_cast<uint32_t>(gMovie.constants.size()), nullptr);
        gPending->Reset();
        KivUpdate(0, ~0u, 1000);
        return true;
    }();
    (void)started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    KivStartSavedInputPlayback(data, static_cast<int32_t>(size));
    for (int i = 0; i < 64 && KivIsSavedInputPlaying(); ++i) {
        KivUpdate(1 + (i % 7), ~0u, 1000);
        KivRender(3, ~0u);
    }
    if (KivIsSavedInputPlaying()) KivStopSavedInputPlayback();
    return 0;
}
