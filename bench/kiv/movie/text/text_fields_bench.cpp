// One update of a level holding N text fields bound to variables, through
// the whole runtime: each field bound to the next field's text (a chain
// whose last field shows a root variable), against the same fields all
// bound to that root variable, which takes one look-up each. The variable
// changes before every update, so every field's text changes each frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/support/kiv_quiet_host.h"
#include "kiv/movie/data/kiv_file.h"
#include "kiv/movie/loader/kiv_loader.h"
#include "kiv/movie/stage/kiv_stage.h"
#include "kiv/movie/stage/kiv_stage_calls.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/runtime/kiv_runtime.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "tools/kivasm/kiv_assembler.h"
#include "tools/kivasm/kiv_movie_builder.h"

namespace {

constexpr int32_t kFrameMs = 33;
std::vector<std::pair<std::string, KivFilePtr>> sPending;

void Start() {
    KivUserFunctions f = zqfuzz::KivQuietHost();
    f.pfnLoadAnimation = [](const char* name, const KivFilePtr& file) { sPending.emplace_back(name, file); };
    gKivFuncs = f;
    KivStage::Install();
    if (KivInitializeAllocator(8 << 20, 8 << 20, 8 << 20, 8 << 20) == nullptr) std::abort();
    KivInitialize(nullptr, true);
}

void Stop() {
    sPending.clear();
    KivShutdown();
    KivShutdownAllocator();
    KivStage::Uninstall();
    KivClearRuntimeThreads();
}

// "c<i>", and "c<i>.text" with `member`.
std::string FieldName(int32_t i, const char* member = "") {
    std::string name("c");
    name += std::to_string(i);
    name += member;
    return name;
}

// `fields` text fields on the main frame, chained or all on "end".
KivBuiltMovie Movie(int32_t fields, bool chained, KivAssembly& actions) {
    KivAssemble("stop\n", actions);
    KivMovieBuilder b(&actions);
    b.SetFrameDuration(kFrameMs);
    std::vector<uint32_t> controls;
    for (int32_t i = 0; i < fields; ++i) {
        const std::string variable = chained && i + 1 < fields ? FieldName(i + 1, ".text") : std::string("end");
        const int32_t field = b.AddEditText("start", variable);
        controls.push_back(b.PlaceControl(i + 1, field, FieldName(i)));
    }
    controls.push_back(b.ActionControl(0));
    b.SetMainFrames({controls});
    return b.Build();
}

void Frames(benchmark::State& state, bool chained) {
    const auto fields = static_cast<int32_t>(state.range(0));
    Start();
    KivAssembly actions;
    const KivBuiltMovie movie = Movie(fields, chained, actions);
    KivLoadAnimation("fields", "_level0");
    KivUpdate(0, ~0u, 1000);
    for (auto& [name, file] : sPending) {
        KivSetAnimationData(file, movie.data.data(), static_cast<uint32_t>(movie.data.size()), movie.constants.data(),
                            static_cast<uint32_t>(movie.constants.size()), nullptr);
    }
    sPending.clear();
    KivUpdate(0, ~0u, 1000);
    int64_t frame = 0;
    for (auto _ : state) {
        const std::string value = std::to_string(++frame);
        KivSetVariable("end", value.c_str());
        KivUpdate(kFrameMs, ~0u, 8);
    }
    char shown[32] = {};
    KivGetVariable("c0.text", shown, sizeof shown);
    state.counters["first_field_frames_behind"] = static_cast<double>(frame - std::atoll(shown));
    Stop();
}

void BM_FieldsBoundToTheNextFieldsText(benchmark::State& state) { Frames(state, true); }
void BM_FieldsBoundToOneRootVariable(benchmark::State& state) { Frames(state, false); }

}  // namespace

BENCHMARK(BM_FieldsBoundToTheNextFieldsText)->Arg(750)->Arg(1500)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldsBoundToOneRootVariable)->Arg(750)->Arg(1500)->Arg(3000)->Unit(benchmark::kMillisecond);
