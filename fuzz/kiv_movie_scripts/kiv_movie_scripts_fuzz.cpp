// Scripts that change display lists while the runtime walks, clears, places
// or unloads them, reach clips by every kind of path and keep native
// objects across all of it: the input is
// decoded into a movie of sprites and buttons with scripts on every event
// kind (script_movie.h), which plays on level 0 through the whole runtime
// while its schedule of frames, clicks, keys, pointer moves, loads and level
// unloads runs; then the levels are emptied and collected. Each input starts
// and stops the runtime, so inputs are independent. A report the host
// receives is a fault unless it is one of the refusals a script may bring on
// itself (listed below with the reason each is the script's own doing).
// The host's sounds are blocks of their own, which pfnStartSound reads and
// pfnFreeSound frees, so a sound used after its movie let go of it is seen.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "fuzz/kiv_movie_scripts/script_movie.h"
#include "fuzz/support/kiv_quiet_host.h"
#include "kiv/movie/data/kiv_file.h"
#include "kiv/movie/loader/kiv_loader.h"
#include "kiv/movie/stage/kiv_stage.h"
#include "kiv/movie/stage/kiv_stage_calls.h"
#include "kiv/movie/target/kiv_input_word.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/input/kiv_input.h"
#include "kiv/script/natives/xml/kiv_xml_dom.h"
#include "kiv/script/natives/xml/kiv_xml_impl.h"
#include "kiv/script/runtime/kiv_runtime.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "tools/kivasm/kiv_assembler.h"
#include "tools/kivasm/kiv_movie_builder.h"

namespace {

using namespace kivfuzz;

constexpr int32_t kFrameMs = 20;
// Larger inputs add nothing the caps let through.
constexpr size_t kMaxInput = 8192;

struct Report {
    std::string expression;
    std::string file;
    int line;
};

// What the host holds for one input: its reports and the files the runtime
// asked for, with the movie every one of them gets.
struct HostState {
    std::vector<Report> reports;
    std::unordered_set<std::string> reported;  // the reports' expressions
    std::vector<std::pair<std::string, KivFilePtr>> pending;
    const KivBuiltMovie* movie = nullptr;
};
HostState gHost;

// Refusals a script brings on itself, each reported where assertions are
// compiled and then refused as the runtime's contract says. Some are only
// the consequence of another refusal of the same input (`after`).
struct Refusal {
    const char* text;
    const char* after;
    const char* file = nullptr;  // only when reported in a file of this name
};
constexpr const char* kColourPush = "nCXFormStack < KIV_ARRAYSIZE(aCXFormStack)";
constexpr const char* kMatrixPush = "nVertexMatrixStack < KIV_ARRAYSIZE(aVertexMatrixStack)";
constexpr Refusal kScriptRefusals[] = {
    // tellTarget of a path that names no clip.
    {"pTarget", nullptr},
    // stop() called on a Sound (a timeline call on a native target).
    {"NOT_REACHED", nullptr, "kiv_colour_sound.cpp"},
    // A target given as a value that is neither text nor an object: a clip
    // method called on a number (removeMovieClip on what push returned).
    // The operation finds no target and does nothing.
    {"NOT_REACHED", nullptr, "kiv_variables.cpp"},
    // with of such a value, or of a path that names nothing: the block
    // runs without a with-object.
    {"pWith", nullptr},
    // A member stored on a button: buttons have no member table, so the
    // store does nothing.
    {"SHOULD NOT GET HERE ANYMORE", nullptr, "kiv_lookup.cpp"},
    // `this` read while the with-top has no member table (with takes any
    // clip handle, a button's too): the look-up answers the this-top.
    {"pWithStkTop->ContainsNativeHashVirtual()", nullptr},
    // A text built past the string's maximum (new Array(0x123456).join(),
    // a sum or concat of long texts): the string refuses it whole and the
    // operation gives the empty text.
    {"uAllocateSize < 0xffff", nullptr, "vy_string.cpp"},
    // getNewTextFormat called on a clip that is no text field.
    {"IsDynamicTextInst()", nullptr, "kiv_text_field.cpp"},
    // A __proto__ chain that a script closed into a loop (a clip's
    // __proto__ set to itself or to an object whose chain leads back): each
    // look-up stops after a bounded walk.
    {"steps < kKivMaxNesting && \"__proto__ chain too long or circular\"", nullptr},
    // new Sound() where `this` is no clip with a movie (an interval's
    // function, a removed clip).
    {"pMovie != NULL", nullptr},
    // setTransform given undefined.
    {"!pParam->isUndefined()", nullptr},
    // A format's size above what text fields take.
    {"mTextFormat.fSize <= 127.0f && \"Flash locks textformat's size property to 127. It is recommended to reduce "
     "the size.\"",
     nullptr},
    {"pValue->toFloat() <= 127.0f && \"Flash locks textformat's size property to 127. It is recommended to reduce "
     "the size.\"",
     nullptr},
    // attachMovie into a clip that takes no new children (being cleared or
    // unloaded) or of a symbol that is not there.
    {"attachMovie Failed see TTL for more info.", nullptr},
    // createEmptyMovieClip called on what is no movie clip (a button, a
    // shape, a removed clip).
    {"valid && \"Movieclip that is trying to call createEmptyMovieClip is not a valid movieclip\"", nullptr},
    // Calls nested as deep as the interpreter's stacks go: recursion
    // through handlers, constructors and events raised inside them, an
    // array spread by apply past the value stack's room.
    {"m_nElements < m_nCapacity", nullptr},
    {"m_nElements < m_nSize", nullptr},
    // Recursion past the runtime's nesting bound: streams inside streams,
    // a clip placed again by its own first frame or constructor, clips
    // nested inside clips without end.
    {"nNestingDepth < kKivMaxNesting", nullptr},
    // A frame made as many new clips as one frame may: sprites that place
    // copies of themselves, or a mass attach.
    {"GetTargetSim()->GetAnimationTarget()->GetNewInstSize() < "
     "GetTargetSim()->GetAnimationTarget()->GetMaxNewMovieClips()",
     nullptr},
    // A frame whose scripts queue frame actions and handler calls without
    // end (each handler queueing more): the queue refuses them past the
    // most one pass may hold.
    {"nActions < nMostActions && \"a frame queued more actions than it may\"", nullptr},
    // More instances of one character than its count keeps room for (a
    // mass duplicate or attach): the instance past them is not made.
    {"false && \"KIV_RENDER_MAX_REFCOUNT hit for pCharacter\"", nullptr},
    // More clips that take input (clip events of the mouse or keys, buttons,
    // listeners) than a set's 16-bit count holds: the clip past them gets
    // none.
    {"mnElements < mnMaxElements", nullptr},
    // A listener that has no members to look a handler up in: a number or
    // text, or a level holder whose movie has not arrived. Each broadcast
    // skips it.
    {"pValue->ContainsNativeHashVirtual()", nullptr},
    // A tree of clips nested deeper than the rendering context's stacks:
    // each push past them is refused, and the pops that match them find the
    // stack empty at the end.
    {kColourPush, nullptr},
    {kMatrixPush, nullptr},
    {"nTransformStack < KIV_ARRAYSIZE(aTransformStack)", nullptr},
    {"nCXFormStack > 0", kColourPush},
    {"nVertexMatrixStack > 0", kMatrixPush},
};

// One look-up per report: an input may bring thousands of refusals.
bool IsScriptRefusal(const Report& r, const std::unordered_set<std::string>& reported) {
    for (const Refusal& refusal : kScriptRefusals) {
        if (r.expression != refusal.text) continue;
        if (refusal.file != nullptr && r.file.find(refusal.file) == std::string::npos) continue;
        return refusal.after == nullptr || reported.count(refusal.after) != 0;
    }
    return false;
}

// A host sound: its own block, checked whenever it is used.
struct HostSound {
    static constexpr uint32_t kMagic = 0x534e4421u;
    uint32_t magic;
    int32_t id;
};

void StartRuntime() {
    KivUserFunctions f = zqfuzz::KivQuietHost();
    f.pfnAssertFailed = [](const char* expression, const char* file, int line) {
        gHost.reports.push_back({expression != nullptr ? expression : "", file != nullptr ? file : "", line});
        gHost.reported.insert(gHost.reports.back().expression);
    };
    f.pfnLoadSound = [](void*, int32_t id, const char*) -> void* {
        return new HostSound{HostSound::kMagic, id};
    };
    f.pfnFreeSound = [](void* sound) { delete static_cast<HostSound*>(sound); };
    f.pfnStartSound = [](void* data, const char* name) {
        const auto* sound = static_cast<const HostSound*>(data);
        if (sound == nullptr || sound->magic != HostSound::kMagic || name == nullptr || std::strlen(name) > 1024) {
            std::fprintf(stderr, "kiv_movie_scripts: a sound started that the host does not hold\n");
            std::abort();
        }
    };
    f.pfnLoadAnimation = [](const char* name, const KivFilePtr& file) { gHost.pending.emplace_back(name, file); };
    // Every movie arrives whole.
    f.pfnGetBytesLoaded = [](KivValue*, int32_t) { return 1000; };
    f.pfnGetBytesTotal = [](KivValue*, int32_t) { return 1000; };
    // Shapes get a handle, so that drawing reaches them.
    f.pfnLoadRenderingUnit = [](void*, int32_t id) -> void* {
        return reinterpret_cast<void*>(static_cast<uintptr_t>(1000 + id));
    };
    gKivFuncs = f;
    KivStage::Install();
    KivSetXmlImpl(KivGetDomXmlImpl());
    if (KivInitializeAllocator(1 << 20, 1 << 20, 1 << 20, 1 << 20) == nullptr) std::abort();
    // One placement may nest no deeper than this many new clips (a symbol
    // placing itself), which also starts the delayed-release list this
    // small: every script's placements then stay cheap enough to run many
    // inputs, and 400 held clips still overrun the list.
    KivInitParmsT params;
    params.iMaxNewMovieClips = 48;
    KivInitialize(&params, true);
}

void StopRuntime() {
    gHost.pending.clear();
    KivShutdown();
    KivShutdownAllocator();
    KivStage::Uninstall();
    KivClearRuntimeThreads();
}

// Every file asked for so far gets the program's movie.
void DeliverPending() {
    std::vector<std::pair<std::string, KivFilePtr>> files;
    files.swap(gHost.pending);
    const KivBuiltMovie& m = *gHost.movie;
    for (auto& [name, file] : files) {
        KivSetAnimationData(file, m.data.data(), static_cast<uint32_t>(m.data.size()), m.constants.data(),
                            static_cast<uint32_t>(m.constants.size()), nullptr);
    }
}

// The scripts' budget for what runs until the next refill.
void RefillBudget() { KivSetVariable("_global.q", std::to_string(kBodyBudget).c_str()); }

void Update() {
    RefillBudget();
    KivUpdate(kFrameMs, ~0u, 8);
}

void PointerTo(uint8_t argument) {
    const auto& point = kPoints[argument % CountOf(kPoints)];
    KivSetMousePosition(point[0], point[1]);
}

void RunStep(const Step& step) {
    RefillBudget();
    const uint8_t a = step.argument;
    switch (step.kind) {
        case StepKind::kFrame: Update(); break;
        case StepKind::kClick:
            PointerTo(a);
            KivAddInput(KivInputType_MouseButton0, KivInputState_Pressed, kKivDeviceMouse);
            KivAddInput(KivInputType_MouseButton0, KivInputState_Released, kKivDeviceMouse);
            break;
        case StepKind::kPress:
            PointerTo(a);
            KivAddInput(KivInputType_MouseButton0, KivInputState_Pressed, kKivDeviceMouse);
            break;
        case StepKind::kRelease: KivAddInput(KivInputType_MouseButton0, KivInputState_Released, kKivDeviceMouse); break;
        case StepKind::kMove: PointerTo(a); break;
        case StepKind::kKey: {
            const int32_t key = kKeys[a % CountOf(kKeys)];
            KivAddInput(key, KivInputState_Pressed, kKivDeviceKeyboard);
            KivAddInput(key, KivInputState_Released, kKivDeviceKeyboard);
            break;
        }
        case StepKind::kWheel:
            KivAddInput(1, (a & 1) != 0 ? KivInputState_WheelDown : KivInputState_WheelUp, kKivDeviceMouse);
            break;
        case StepKind::kRender: KivRender(kFrameMs, ~0u); break;
        case StepKind::kDeliver: DeliverPending(); break;
        case StepKind::kEmptyLevel: KivLoadAnimation("", (a & 1) != 0 ? "_level1" : "_level0"); break;
        case StepKind::kLoadLevel: KivLoadAnimation("m1", "_level1"); break;
        case StepKind::kCollect: KivRequestGarbageCollect(); break;
        case StepKind::kCount: break;
    }
}

// Loads the program's movie into level 0 while nothing plays: the loader
// asks for the file at one update and places it at the next.
void LoadMain() {
    KivSetVariable("_global.p", std::to_string(kPlacementBudget).c_str());
    KivLoadAnimation("main", "_level0");
    KivUpdate(0, ~0u, 1000);
    DeliverPending();
    RefillBudget();
    KivUpdate(0, ~0u, 1000);
}

// Both levels emptied (each one's unload events run), then a collection.
void EmptyLevels() {
    KivLoadAnimation("", "_level1");
    Update();
    KivLoadAnimation("", "_level0");
    Update();
    KivRequestGarbageCollect();
    Update();
    KivRender(kFrameMs, ~0u);
}

[[noreturn]] void Fail(const Report& r, const std::string& source) {
    std::fprintf(stderr, "kiv_movie_scripts: report %s:%d: %s\n", r.file.c_str(), r.line, r.expression.c_str());
    std::fprintf(stderr, "program:\n%s\n", source.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size > kMaxInput) return 0;
    const ScriptMovie program = DecodeScriptMovie(bytes, size);
    KivAssembly actions;
    // The decoder writes only what assembles: a failure is the target's own.
    if (!KivAssemble(program.source, actions)) {
        std::fprintf(stderr, "kiv_movie_scripts: %s\n%s\n", actions.error.c_str(), program.source.c_str());
        std::abort();
    }
    const KivBuiltMovie movie = BuildScriptMovie(program, actions);
    gHost.reports.clear();
    gHost.reported.clear();
    gHost.movie = &movie;
    StartRuntime();
    LoadMain();
    for (const Step& step : program.schedule) RunStep(step);
    EmptyLevels();
    StopRuntime();
    gHost.movie = nullptr;
    for (const Report& r : gHost.reports) {
        if (!IsScriptRefusal(r, gHost.reported)) Fail(r, program.source);
    }
    return 0;
}
