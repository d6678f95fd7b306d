// Timeline controls, clip actions and button records come from movie data:
// a movie whose bytes are damaged anywhere must play, jump, take input and
// unload without reading outside its buffers. The base movie is built here
// (sprites, placements, moves, removals, masks, a button, a text field and
// clip actions); the input XORs its bytes from an offset it names, then
// picks the frames to run and jump to. Scripts do not run: every opcode that
// could loop or call ends its stream, so damaged streams stay finite.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/support/kiv_named_file_owner.h"
#include "fuzz/support/kiv_value_runtime_start.h"
#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/clip/kiv_clip_context.h"
#include "kiv/movie/clip/kiv_clip_input.h"
#include "kiv/movie/clip/kiv_clip_layer.h"
#include "kiv/movie/clip/kiv_clip_visitors.h"
#include "kiv/movie/data/kiv_free_textures.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/render/kiv_render_ticks.h"
#include "kiv/movie/target/kiv_animation_target.h"
#include "kiv/movie/target/kiv_input_word.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/interp/kiv_action_opcodes.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "tools/kivasm/kiv_movie_builder.h"

namespace {

// Counting starts at 1 so that the first handle is not null. The values only tell handles apart;
// they are not addresses of anything, so nothing may read through them.
uintptr_t gNextHandle = 1;
void* NewHandle() { return reinterpret_cast<void*>(gNextHandle++); }

// Replaces an opcode's normal work altogether: it reads none of the operands and only finishes the
// current stream.
void EndStream(KivActionInterpreter&, KivExecContext& context) { context.Finish(); }

// Start fills these three once and they stay for the whole process. The target is shared by all
// inputs, which is why each run ends with Reset; gBase must stay unchanged, so an input damages a
// copy.
KivAnimationTarget* gTarget = nullptr;
KivBuiltMovie gBase;
KivAssembly gActions;

void Start() {
    // The initializer of a local static runs once, so later inputs reuse the set-up. A failed step
    // makes it false, and Start then aborts.
    static const bool started = [] {
        KivSetInterpreterValueSizes();
        KivClipLayer::RegisterValueSizes();
        if (!zqfuzz::StartKivValueRuntime(8)) return false;
        // Starts from the current table, so the entries not named here keep the functions they
        // already had.
        KivUserFunctions f = gKivFuncs;
        f.pfnLoadRenderingUnit = [](void*, int32_t) { return NewHandle(); };
        f.pfnLoadSound = [](void*, int32_t, const char*) { return NewHandle(); };
        f.pfnLoadTexture = [](void*, int32_t) { return NewHandle(); };
        gKivFuncs = f;
        KivCreateFreeTextureQueue();
        if (!gKivActionInterpreter.Create(KivInterpreterSizes())) return false;
        if (!KivAnimationTarget::InitStatics({})) return false;
        gTarget = new KivAnimationTarget(KivAnimationTargetCapacities{});
        KivClipContext::SetTarget(gTarget);
        KivClipLayer::Install();
        using namespace KivOp;
        for (uint8_t op : {Jump, If, BranchIfFalse, CallFunction, CallFunctionPop, CallFunctionSetVariable,
                           CallFunctionByConstantPop, CallFunctionByConstantSetVariable, CallMethod, CallMethodPop,
                           CallMethodSetVariable, CallMethodByConstantPop, CallMethodByConstantSetVariable, NewMethod,
                           NewObject, KivOp::Call, Try, With}) {
            KivSetOpHandler(op, EndStream);
        }
        // Two "stream" lines separate three streams: 0 sets x, 1 goes to the next frame and 2 goes
        // to frame 0. The numbers given to ActionControl, AddButton and the clip action below are
        // these positions.
        if (!KivAssemble("push \"x\", 1\nsetvariable\nstream\nnextframe\nstream\ngotoframe 0\n", gActions)) return false;
        KivMovieBuilder b(&gActions);
        const int32_t shape = b.AddShape();
        const int32_t text = b.AddEditText("hi", "v");
        const int32_t button = b.AddButton({shape}, {2}, {}, {0x4});
        const int32_t inner = b.AddSprite({{b.PlaceControl(1, shape, "in")}, {b.MoveControl(1, 3, 4)}, {b.RemoveControl(1)}});
        // Depth 2 is placed, moved, removed and placed again over the four frames, so jumps
        // between them cross each kind of change. The mask sits at depth 1, below the sprite and
        // the button.
        b.SetMainFrames({{b.PlaceControl(1, shape, "mask", 0x02, {}, 3), b.PlaceControl(2, inner, "a", 0x02, {{0x2 | 0x10, 0}}),
                          b.PlaceControl(3, button, "b1_1"), b.ActionControl(0)},
                         {b.MoveControl(2, 5, 5), b.PlaceControl(4, text, "t"), b.ActionControl(1)},
                         {b.RemoveControl(2), b.LabelControl("end")},
                         {b.PlaceControl(2, inner, "a")}});
        gBase = b.Build();
        return true;
    }();
    if (!started) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    Start();
    if (size < 4 || size > 4096) return 0;
    // Bytes 0-1: where the damage starts in the data; byte 2: how many
    // steps; byte 3 on: the damage, then the steps.
    std::vector<uint8_t> data = gBase.data;
    // Little-endian: bytes 0x10, 0x01 name offset 272, which the remainder then brings inside the
    // data.
    const size_t at = (static_cast<size_t>(bytes[0]) | static_cast<size_t>(bytes[1]) << 8) % data.size();
    const size_t steps = bytes[2] % 32;
    // The comparison keeps the unsigned subtraction from wrapping. With size 40 and 5 steps, 32
    // bytes are damage and 5 are the plan; with size 4 and 5 steps, damage is 0 and the plan has
    // one byte.
    const size_t damage = size - 3 > steps ? size - 3 - steps : 0;
    // Damage that would run past the end of the data is dropped, not wrapped round. A zero byte
    // leaves its place as built.
    for (size_t i = 0; i < damage && at + i < data.size(); ++i) data[at + i] ^= bytes[3 + i];
    const uint8_t* plan = bytes + 3 + damage;
    const size_t planSize = size - 3 - damage;
    // Copied after the damage, since the final comparison asks whether loading and playing changed
    // the bytes, not whether the input did.
    const std::vector<uint8_t> original = data;
    {
        // The owner and the file live only in this block, while data outlives it, so their
        // destructors have run before the flush and the comparison.
        zqfuzz::NamedFileOwner owner;
        KivFilePtr file = owner.FindOrCreate("fuzz.swf");
        file->SetState(KivFile::WaitingForData);
        file->SetData(data.data(), static_cast<uint32_t>(data.size()), gBase.constants.data(),
                      static_cast<uint32_t>(gBase.constants.size()), nullptr);
        file->SetState(KivFile::WaitingForImports);
        // Damaged data may give no image or no main character. Playing is then skipped, but the
        // file still goes on to its last state and is released.
        if (KivMovieImage* image = file->GetImage(); image != nullptr && image->GetMainCharacter() != nullptr) {
            image->ResolveImports();
            int32_t tick = 1;
            KivSetUpdateTick(tick);
            KivCIH* root = new KivCIH(nullptr, nullptr);
            // This reference keeps the root alive through all the steps, whatever else lets go of
            // it; the Release after Unload pairs with it.
            root->AddRef();
            root->SetCharacterInst(new KivCharacterAnimationInst(image->GetMainCharacter(), file.Get()), false);
            for (size_t i = 0; i < planSize; ++i) {
                KivSetUpdateTick(++tick);
                const uint8_t step = plan[i];
                // The low two bits choose the step and the higher bits are its argument. 13 gives
                // GotoFrame(3), 42 a mouse move to (10, 5), and 0xAF the key input (5, 0, 1).
                // Frame numbers reach 63, far past the four frames built.
                switch (step & 3) {
                    case 0: root->ProcessFrame(); break;
                    case 1: root->GotoFrame(step >> 2); break;
                    case 2: gTarget->QueueMouseMove(step >> 2, step >> 3); break;
                    default: gTarget->QueueKeyInput(step >> 5, step & 4 ? 0 : 1, (step >> 3) & 1); break;
                }
                // The input cases above only queue, so ProcessInput has to follow in the same
                // step, and RunActions comes last to run what the earlier calls queued.
                KivAnimationTarget::ProcessNewInstances();
                KivClipVisitors::Walk(root);
                gTarget->ProcessInput();
                gTarget->RunActions();
            }
            root->Unload(false);
            root->Release();
            gTarget->Reset();
            gTarget->RunActions();
            // Done while the file is still held, because the clips being released were made from
            // its image.
            KivAnimationTarget::FlushDelayedReleases();
        }
        file->SetState(KivFile::Resolved);
    }
    KivFlushFreeTextures();
    if (data != original) std::abort();
    KivGarbageCollect();
    return 0;
}
