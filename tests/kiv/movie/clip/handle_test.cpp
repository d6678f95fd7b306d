// Handles: removal while scripts hold them, zombies, masks (relations and
// drawing) and where clip-event handlers are queued.
#include "kiv/movie/render/kiv_render_tree.h"
#include "kiv/movie/render/kiv_rendering_context.h"
#include "kiv/script/core/kiv_threads.h"
#include "tests/kiv/movie/clip/clip_fixture.h"

namespace {

// Checks what a clip's handle still means once the clip is removed, masked or given an event
// handler. Shapes() delivers a one-frame movie, MakeRoot binds the root to it and Tick puts its
// clips on the display list, after which a test changes the list and reads the handles' states
// back. Reference counts are compared with exact numbers, so each AddRef, Keep and Release in a
// test matters. The native handlers write to one static list, which is cleared before each run
// whose order is compared.
class HandleTest : public ClipTest {
  protected:
    // Places `count` shapes at depths 1 to `count`, named s1, s2 and so on. Only the first gets
    // the clip depth: with 2, s1 masks s2 at depth 2 but not s3 at depth 3. The default of -1
    // makes no mask.
    KivFile* Shapes(int32_t count, int32_t maskClipDepth = -1) {
        KivMovieBuilder b;
        std::vector<uint32_t> frame;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t s = b.AddShape();
            const std::string name = "s" + std::to_string(i + 1);
            frame.push_back(b.PlaceControl(i + 1, s, name, 0x02, {}, i == 0 ? maskClipDepth : -1));
        }
        b.SetMainFrames({frame});
        return Deliver("shapes.swf", b.Build());
    }
    // Static because the native handlers are plain functions without access to the fixture object.
    static std::vector<std::string> order;
    // Queued by a test as a fixed point, to see on which side of it an event handler lands.
    static KivValue* Mark(KivValue*, int32_t) {
        order.push_back("marker");
        return KivValueStatics::Undefined();
    }
    static KivValue* InheritedHandler(KivValue*, int32_t) {
        order.push_back("inherited");
        return KivValueStatics::Undefined();
    }
    static KivValue* OwnHandler(KivValue*, int32_t) {
        order.push_back("own");
        return KivValueStatics::Undefined();
    }
};
std::vector<std::string> HandleTest::order;

TEST_F(HandleTest, TheEmptyHandleNamesNoClip) {
    KivValue* none = KivCIHNone::Create();
    EXPECT_EQ(none, KivCIHNone::Create());  // one shared value
    EXPECT_EQ(none->getVtblIndex(), KivVFT_CIHNone);
    EXPECT_TRUE(none->isCIH(false));
    EXPECT_EQ(KivAsCIH(none), nullptr);
    EXPECT_TRUE(none->GetMember("_x")->isUndefined());
    // On an ordinary value one AddRef and two Releases would leave the count one lower, so an
    // equal count shows that it does not move.
    const int32_t count = none->getRefCount();
    none->AddRef();
    none->Release();
    none->Release();
    EXPECT_EQ(none->getRefCount(), count);  // pinned
}

TEST_F(HandleTest, ARemovedClipThatScriptsHoldReadsAsUndefinedAndGoesWithItsLastHolder) {
    MakeRoot(Shapes(2));
    Tick();
    // Keep's reference is what lets the handle be read after its removal. TearDown gives it back.
    KivCIH* s1 = Keep(Child("s1"));
    root->GetDisplayList()->RemoveItem(s1);
    EXPECT_TRUE(s1->isUndefined());
    EXPECT_FALSE(s1->isCIH(false));
    // Removal alone leaves the link to the parent in place. It is the flush further down that cuts
    // it.
    EXPECT_EQ(s1->GetDisplayListParent(), root);
    EXPECT_EQ(root->GetDisplayList()->Count(), 1);
    // Held here, it waits on the target's delayed-release list, whose flush
    // has it let go of what it holds.
    EXPECT_EQ(KivAnimationTarget::GetDelayedReleaseListSize(), 1);
    // One reference is Keep's, the other belongs to the delayed-release list. The flush gives up
    // the second, which leaves 1.
    EXPECT_EQ(s1->getRefCount(), 2);
    KivAnimationTarget::FlushDelayedReleases();
    EXPECT_EQ(s1->getRefCount(), 1);
    EXPECT_EQ(s1->GetDisplayListParent(), nullptr);
}

TEST_F(HandleTest, AZombieRootOutlivesItsRemovalUntilTheLastOutsideFunctionGoes) {
    MakeRoot(Shapes(1));
    Tick();
    KivMovieBuilder b;
    b.SetMainFrames({{}});
    KivFile* other = Deliver("other.swf", b.Build());
    // Created without a character and bound to the second movie on the next line, so the clip at
    // depth 5 is the root of a movie of its own and can be removed through the display list.
    KivCIH* level = root->GetDisplayList()->CreateAtDepth(5, nullptr, root);
    level->SetCharacterInst(new KivCharacterAnimationInst(other->GetMainCharacter(), other), false);
    level->IncZombieCount();  // a function of its movie is held elsewhere
    level->AddRef();          // and the test watches the handle
    root->GetDisplayList()->RemoveItem(level);
    EXPECT_EQ(level->GetCIHState(), KivCIHState_Zombie);
    EXPECT_NE(level->GetCharacterInst(), nullptr);  // the movie stays loaded
    EXPECT_EQ(other->GetState(), KivFile::Zombie);
    level->Release();  // the zombie's own reference is not given up this way
    // The test's reference is gone, and the one left is the zombie's own.
    EXPECT_EQ(level->getRefCount(), 1);
    // Taken again so that the handle can still be read after the zombie ends: the count goes to 2
    // here, DecZombieCount brings it back to 1, and the last Release lets the handle go.
    level->AddRef();
    // The count falls from 1 to 0, which ends the zombie state and unloads the movie it kept.
    level->DecZombieCount();
    EXPECT_EQ(level->GetCIHState(), KivCIHState_Dropped);
    EXPECT_EQ(level->GetCharacterInst(), nullptr);
    EXPECT_EQ(level->getRefCount(), 1);
    level->Release();
}

TEST_F(HandleTest, SettingAMaskThatMasksAnotherClipMovesIt) {
    MakeRoot(Shapes(3));
    Tick();
    KivCIH* s1 = Child("s1");
    KivCIH* s2 = Child("s2");
    KivCIH* s3 = Child("s3");
    s1->SetMask(s3);
    EXPECT_TRUE(s1->HasMask());
    EXPECT_TRUE(s3->IsMask());
    EXPECT_EQ(s1->GetMaskMaster(), s3);
    // A mask serves one clip at a time: giving s3 to s2 takes it from s1, while s3 itself stays a
    // mask throughout.
    s2->SetMask(s3);
    EXPECT_FALSE(s1->HasMask());
    EXPECT_EQ(s1->GetMaskMaster(), nullptr);
    EXPECT_EQ(s2->GetMaskMaster(), s3);
    EXPECT_TRUE(s3->IsMask());
    // Removing the mask undoes the relation on both sides.
    root->GetDisplayList()->RemoveItem(s3);
    // Only s2 is looked at from here on. The test holds no reference to s3, so its pointer must
    // not be used after the removal.
    EXPECT_FALSE(s2->HasMask());
    // The masked clip's member table must not name the removed mask either. A clip without a table
    // has no such entry and passes as well.
    EXPECT_EQ(s2->GetNativeHash() != nullptr ? s2->GetNativeHash()->Lookup("#!MASKMASTER!#") : nullptr, nullptr);
}

TEST_F(HandleTest, ATimelineMaskIsDrawnIntoTheStencilAroundTheItemsItCovers) {
    MakeRoot(Shapes(3, 2));
    Tick();
    KivSetRenderThread();
    // The tick to draw is saved before the update tick moves past it.
    const int32_t renderTick = tick;
    KivSetUpdateTick(tick + 1);  // the render side draws a finished update
    // The host's log is static and already holds calls from delivering and ticking the movie.
    RecordingMovieHost::calls.clear();
    KivRenderingContext context;
    KivRenderItem* rootItem = const_cast<KivRenderItem*>(root->GetCharacterInst()->GetRenderItem());
    KivRenderSiblings(KivRenderTreeManager::GetFirstChildForRender(rootItem, renderTick), renderTick, context, 0, 0, 0,
                      false);
    auto handle = [&](const char* name) {
        return RecordingMovieHost::H(Child(name)->GetCharacter()->GetHandle());
    };
    std::vector<std::string> draws;
    for (const std::string& call : RecordingMovieHost::calls) {
        // Keeps the calls that begin with "Draw". Other host calls in between do not affect the
        // comparison.
        if (call.rfind("Draw", 0) == 0) draws.push_back(call);
    }
    // The first number is 1 where s1 opens the mask and -1 where it closes it, and the second is 1
    // for an item drawn under the mask. With clip depth 2 only s2 lies in between, and s3 follows
    // as a plain draw with 0 0.
    const std::vector<std::string> expected = {"Draw " + handle("s1") + " 1 0", "Draw " + handle("s2") + " 0 1",
                                               "Draw " + handle("s1") + " -1 0", "Draw " + handle("s3") + " 0 0"};
    EXPECT_EQ(draws, expected);
}

TEST_F(HandleTest, AnOwnOnLoadHandlerIsQueuedFirstAndAnInheritedOneLast) {
    // The inherited handler runs as the clip's own (a clone bound to it) and
    // reports through a global native function.
    KivNativeHash* global = KivValueStatics::Global()->GetNativeHashVirtual();
    global->Set("rec", Keep(KivExtObject::CreateNewKivFunction(InheritedHandler)));
    Run(R"(
        push "inherited"
        definefunction ""
        push 0, "rec"
        callfunction
        pop
        endfunction
        setvariable
    )");
    KivValue* inherited = Keep(Variable("inherited"));
    MakeRoot(Shapes(1));
    Tick();
    KivCIH* clip = Child("s1");
    KivValue* marker = Keep(KivExtObject::CreateNewKivFunction(Mark));
    KivValue* own = Keep(KivExtObject::CreateNewKivFunction(OwnHandler));
    order.clear();
    // The function goes straight into the clip's table, and the event flag is set separately on
    // the next line. GetOrCreateNativeHash makes the table if the shape has none yet.
    clip->GetCharacterInst()->GetOrCreateNativeHash(8)->Set("onLoad", own);
    clip->SetEventHandler(KivClipEvent::kLoad);
    // The marker is queued before the event, so a handler that runs ahead of it must have been put
    // at the front of the queue.
    target->AddFunctionBack(root, marker, 0, 0, 0);
    EXPECT_TRUE(clip->ExecuteClipEvent(KivClipEvent::kLoad, 0, true));
    target->RunActions();
    EXPECT_EQ(order, (std::vector<std::string>{"own", "marker"}));

    // The same through the prototype: after the marker.
    ASSERT_TRUE(inherited->isScriptFunction());
    KivObject* proto = Keep(new KivObject(KivVFT_Object, 4));
    proto->Set("onLoad", inherited);
    proto->GetHash().SetEventHandler(KivClipEvent::kLoad);
    // The clip's own function and its flag both go, which leaves the prototype as the only source
    // of an onLoad handler.
    clip->GetNativeHash()->Remove("onLoad");
    clip->RemoveEventHandler(KivClipEvent::kLoad);
    clip->GetNativeHash()->Set__Proto__(proto);
    order.clear();
    target->AddFunctionBack(root, marker, 0, 0, 0);
    EXPECT_TRUE(clip->ExecuteClipEvent(KivClipEvent::kLoad, 0, true));
    // The marker and the handler are both still waiting: ExecuteClipEvent queues the call and
    // RunActions makes it.
    EXPECT_EQ(target->GetQueuedCount(), 2);
    target->RunActions();
    EXPECT_EQ(order, (std::vector<std::string>{"marker", "inherited"}));
    context->GetHash().Remove("inherited");  // the function holds its object: no cycle left behind
    global->Remove("rec");
}

}  // namespace
