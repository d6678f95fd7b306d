// Test fixture: the movie fixture plus an animation target and a level-0
// root clip bound to a delivered movie; Tick() runs one frame the way the
// update does (the root's frame, then the queued actions).
#pragma once

#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/clip/kiv_clip_context.h"
#include "kiv/movie/clip/kiv_clip_layer.h"
#include "kiv/movie/render/kiv_render_item.h"
#include "kiv/movie/render/kiv_render_ticks.h"
#include "kiv/movie/target/kiv_animation_target.h"
#include "kiv/script/runtime/kiv_runtime.h"
#include "tests/kiv/movie/data/movie_fixture.h"

class ClipTest : public MovieTest {
  protected:
    uint32_t HandleValueSize() const override { return sizeof(KivCIH); }
    void SetUp() override {
        MovieTest::SetUp();
        // A runtime shut down by an earlier case of the program leaves its
        // shutting-down flag set until the next start-up, which these cases
        // never make; clips would unload as in a shutdown.
        KivRuntime::SetShuttingDown(false);
        tick = 1;
        KivSetUpdateTick(tick);
        ASSERT_TRUE(KivAnimationTarget::InitStatics({}));
        target = new KivAnimationTarget(KivAnimationTargetCapacities{});
        ASSERT_TRUE(target->IsValid());
        KivClipContext::SetTarget(target);
        KivClipLayer::Install();
    }
    void TearDown() override {
        if (root != nullptr) {
            root->Unload(false);
            root->Release();
            root = nullptr;
        }
        for (KivValue* v : kept) v->Release();
        kept.clear();
        target->Reset();
        delete target;
        KivAnimationTarget::FreeStatics();
        KivClipContext::SetTarget(nullptr);
        KivClipLayer::Uninstall();
        KivDelayedRelease::Flush();
        MovieTest::TearDown();
    }

    // Binds the root clip to the movie of `file`.
    KivCIH* MakeRoot(KivFile* file) {
        root = new KivCIH(nullptr, nullptr);
        root->AddRef();
        root->SetCharacterInst(new KivCharacterAnimationInst(file->GetMainCharacter(), file), false);
        root->SetDepth(0);  // level 0
        return root;
    }
    // One frame: the root advances, then the queued actions run.
    void Tick() {
        KivSetUpdateTick(++tick);
        root->ProcessFrame();
        KivAnimationTarget::ProcessNewInstances();
        target->RunActions();
    }
    KivCIH* Child(const char* name) { return root->GetDisplayList()->FindByName(name); }
    KivCIH* AtDepth(int32_t depth) { return root->GetDisplayList()->FindAtDepth(depth); }
    template <class T>
    T* Keep(T* value) {
        value->AddRef();
        kept.push_back(value);
        return value;
    }
    // The script variable `name` of a clip, as text ("" when missing).
    static std::string Var(KivCIH* clip, const char* name) {
        KivNativeHash* hash = clip->GetNativeHash();
        KivValue* v = hash != nullptr ? hash->Lookup(name) : nullptr;
        if (v == nullptr) return "";
        VyStringC text;
        v->toString(text);
        return text.c_str();
    }

    KivAnimationTarget* target = nullptr;
    KivCIH* root = nullptr;
    int32_t tick = 1;
    std::vector<KivValue*> kept;
};
