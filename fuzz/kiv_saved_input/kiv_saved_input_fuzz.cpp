// A saved-input stream comes from a file the host recorded earlier: any
// bytes must play back (inputs queued, screen grabs, custom records,
// checkpoints) and end without reading past the stream, while a movie runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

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

KivUserFunctions Host() {
    KivUserFunctions f = {};
    f.pfnMemAlloc = [](size_t size) { return std::malloc(size); };
    f.pfnMemFree = [](void* block) { std::free(block); };
    f.pfnAssertFailed = [](const char*, const char*, int) {};
    f.pfnSetBackgroundColour = [](uint32_t) {};
    f.pfnDebugPrint = [](const char*, const char*) {};
    f.pfnDebugAddSavedInput = [](const void*, int32_t) {};
    f.pfnDebugSetScreenGrabPending = [](const char*) {};
    f.pfnLoadAnimation = [](const char*, const KivFilePtr& file) { *gPending = file; };
    f.pfnFreeAnimation = [](void*) {};
    f.pfnFreeConstantTable = [](const void*) {};
    f.pfnCommand = [](const char*, const char*) {};
    f.pfnLoadVariables = [](const char*) -> KivValue* { return nullptr; };
    f.pfnSetExternVariable = [](const char*, const char*) {};
    f.pfnGetExternVariable = [](const char*) -> KivValue* { return nullptr; };
    f.pfnAllocateString = [](void*) -> void* { return nullptr; };
    f.pfnDeallocateString = [](void*, int32_t) {};
    f.pfnDrawString = [](void*, int32_t, int32_t) {};
    f.pfnLoadSound = [](void*, int32_t, const char*) -> void* { return nullptr; };
    f.pfnFreeSound = [](void*) {};
    f.pfnStartSound = [](void*, const char*) {};
    f.pfnStartSoundStream = [](void*) {};
    f.pfnLoadTexture = [](void*, int32_t) -> void* { return nullptr; };
    f.pfnFreeTexture = [](void*) {};
    f.pfnBindTexture = [](void*, int32_t, void*) {};
    f.pfnLoadRenderingUnit = [](void*, int32_t) -> void* { return nullptr; };
    f.pfnFreeRenderingUnit = [](void*) {};
    f.pfnSetVertexMatrix = [](const float*) {};
    f.pfnSetColourTransform = [](const KivCXForm&) {};
    f.pfnDrawRenderingUnit = [](void*, int32_t, int32_t) {};
    f.pfnCustomControlRender = [](const char*, const char*, void*, const char*, int32_t, int32_t) {};
    f.pfnGetStageHeight = [] { return 480.0f; };
    f.pfnGetStageWidth = [] { return 640.0f; };
    f.pfnCustomSavedInputHandler = [](const void*, int32_t) {};
    return f;
}

// The runtime with a two-frame movie on level 0, once per process.
void Start() {
    static const bool started = [] {
        gKivFuncs = Host();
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
