// Custom controls: a sprite whose members name a host control becomes one
// at the per-tick walk; the host draws it by type name with the clip's
// underscore properties, or through a control object it makes, keeps and
// frees exactly once.
#include <set>
#include <string>

#include "kiv/movie/clip/kiv_clip_visitors.h"
#include "kiv/movie/render/kiv_render_tree.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_string_value.h"
#include "tests/kiv/movie/clip/clip_fixture.h"

namespace {

// Plays the part of the host for custom controls: the fixture points the gKivFuncs hooks at
// lambdas that write into one HostLog, and the tests read back what the host was told. A test
// gives the clip its members with Set, lets Walk turn the clip into a control and bring its render
// item up to date, and then has Draw render the item of that same tick. The lambdas capture
// nothing, so they reach the log through gLog. TearDown lets the clips go first and only then
// checks that no host control is left over or was freed twice.
struct HostLog {
    std::string type, target, properties;
    void* drawnControl = nullptr;
    int32_t renders = 0, updates = 0, made = 0;
    std::set<void*> live;
    // While true, the create hook hands back the previous control it is given. Set to false, it
    // makes another control on each call.
    bool reuse = true;
    // Counts frees of a pointer that is not in `live`, be it a second free or a pointer the host
    // did not make.
    int32_t doubleFrees = 0;
};
HostLog* gLog = nullptr;

class CustomControlTest : public ClipTest {
  protected:
    void SetUp() override {
        ClipTest::SetUp();
        // Set before the hooks are installed and before the first Tick, because each hook writes
        // through this pointer without checking it.
        gLog = &log;
        gKivFuncs.pfnCustomControlRender = [](const char* type, const char* target, void*, const char* properties,
                                              int32_t, int32_t) {
            gLog->type = type;
            gLog->target = target;
            gLog->properties = properties;
            ++gLog->renders;
        };
        gKivFuncs.pfnCustomControlUpdate = [](void* control, void*, float, float) {
            gLog->drawnControl = control;
            ++gLog->updates;
        };
        gKivFuncs.pfnCreateCustomControlZid = [](void*, const char*, void*, void* previous, uint32_t flags) -> void* {
            // Bit 0 of the flags must be set exactly when there is no previous control to keep.
            EXPECT_EQ((flags & 1) != 0, previous == nullptr);
            if (previous != nullptr && gLog->reuse) return previous;
            ++gLog->made;
            // Each control is its own heap int, so two live controls differ in address and the set
            // can tell them apart. The stored number is only a running count.
            void* control = new int(gLog->made);
            gLog->live.insert(control);
            return control;
        };
        gKivFuncs.pfnFreeCustomControlZid = [](void* control) {
            // The erase both tests and updates the set. An unknown pointer is counted and left
            // alone, so a double free fails the check in TearDown instead of reaching `delete` a
            // second time.
            if (gLog->live.erase(control) == 0) {
                ++gLog->doubleFrees;
                return;
            }
            delete static_cast<int*>(control);
        };
        KivMovieBuilder b;
        const int32_t rectangle = b.AddShape(0, 40.0f);
        const int32_t sprite = b.AddSprite({{b.PlaceControl(1, rectangle, "rect")}});
        b.SetMainFrames({{b.PlaceControl(1, sprite, "cc")}});
        MakeRoot(Deliver("controls.swf", b.Build()));
        Tick();
        root->SetPlaying(false);
        clip = Child("cc");
        ASSERT_NE(clip, nullptr);
    }
    void TearDown() override {
        // Unloading the root and flushing the delayed releases happen in here and can call the
        // free hook, so gLog must still point at the log, and the checks have to follow.
        ClipTest::TearDown();
        // The switch is static and would otherwise stay on for the cases that run afterwards.
        KivRenderItemCustomControl::SetControlObjects(false);
        EXPECT_TRUE(log.live.empty()) << log.live.size() << " host controls never freed";
        EXPECT_EQ(log.doubleFrees, 0);
        gLog = nullptr;
    }
    // As a script assignment: a clip property, else a member of its table.
    void Set(const char* name, KivValue* value) {
        // This reference keeps the value alive over both attempts, whichever of them takes it, and
        // is given back at the end.
        value->AddRef();
        if (!clip->SetMember(name, value)) clip->GetNativeHashVirtual()->Set(VyStringC(name), value);
        value->Release();
    }
    void Walk() {
        // Each walk gets a tick of its own, which Draw then renders. Unlike Tick(), no frame is
        // advanced and no queued action runs.
        KivSetUpdateTick(++tick);
        KivClipVisitors::Walk(root);
    }
    KivRenderItemCustomControl* Item() {
        // The newest revision is the one the last walk left behind. Null means that the clip is
        // still drawn as something other than a custom control, not that it has no render item.
        KivRenderItem* item = const_cast<KivRenderItem*>(clip->GetCharacterInst()->GetRenderItem())->Newest();
        if (item->GetType() != KivRenderItem::Type_CustomControl) return nullptr;
        return static_cast<KivRenderItemCustomControl*>(item);
    }
    // The test thread draws too.
    void Draw() {
        KivSetRenderThread();
        KivSetRenderTick(tick);
        KivRenderingContext context;
        // Picks the revision that belongs to the tick of the last walk. Item() is null until a
        // walk has made the clip a control, so Walk comes before Draw.
        KivRenderItem* item = KivRenderItem::GetRevisionForRender(Item(), tick);
        ASSERT_NE(item, nullptr);
        item->Render(context, 0, 0);
    }

    HostLog log;
    KivCIH* clip = nullptr;
};

TEST_F(CustomControlTest, ASpriteWithoutControlMembersStaysASpriteAndLeavesTheWalk) {
    Walk();
    EXPECT_FALSE(clip->IsCustomControlInst());
    EXPECT_EQ(Item(), nullptr);
    // With this state off the clip no longer asks for the per-tick visit.
    EXPECT_FALSE(clip->GetGeneralizedProcessDirtyState());
}

// Of the three members only `_url` reaches the property string: `plain` lacks the underscore, and
// `_type` travels separately as the type name.
TEST_F(CustomControlTest, ATypedControlIsDrawnByTheHostWithItsTargetAndUnderscoreProperties) {
    Set("_type", KivString::Create("WebImage"));
    Set("_url", KivString::Create("http://x/a.png"));
    Set("plain", KivString::Create("not passed"));
    Walk();
    ASSERT_TRUE(clip->IsCustomControlInst());
    KivRenderItemCustomControl* item = Item();
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->GetTypeStr().c_str(), "WebImage");
    EXPECT_STREQ(item->GetTargetStr().c_str(), "/cc");
    EXPECT_STREQ(item->GetCustomPropertiesStr().c_str(), "_url=http://x/a.png");
    Draw();
    EXPECT_EQ(log.renders, 1);
    EXPECT_EQ(log.type, "WebImage");
    EXPECT_EQ(log.target, "/cc");
    EXPECT_EQ(log.properties, "_url=http://x/a.png");

    // A host that does not want the properties gets none.
    gKivFuncs.pfnCustomControlWantsProperties = [](void*) { return false; };
    // The member changes, but with the hook answering false the walk does not rebuild the string,
    // so the item still carries the value ending in a.png from the earlier walk.
    Set("_url", KivString::Create("http://x/b.png"));
    Walk();
    EXPECT_STREQ(Item()->GetCustomPropertiesStr().c_str(), "_url=http://x/a.png");
    gKivFuncs.pfnCustomControlWantsProperties = nullptr;
}

// With control objects switched on, drawing goes through the create and update hooks and not
// through the render hook. Five rounds at x 0, 10, 20, 30 and 40 therefore give one control, five
// updates and no render call.
TEST_F(CustomControlTest, AHostControlIsMadeOnceAndKeptWhileTheClipMoves) {
    KivRenderItemCustomControl::SetControlObjects(true);
    Set("_CustomControlType", KivString::Create("MoviePlayer"));
    for (int i = 0; i < 5; ++i) {
        Set("_x", KivInteger::Create(i * 10));
        Walk();
        Draw();
    }
    EXPECT_EQ(log.made, 1);
    EXPECT_EQ(log.updates, 5);
    ASSERT_NE(log.drawnControl, nullptr);
    // The control drawn last must still be live, which rules out a free while the clip goes on
    // using it.
    EXPECT_EQ(log.live.count(log.drawnControl), 1u);
    EXPECT_EQ(log.renders, 0);
}

// With reuse off, the create hook answers each of the four rounds with a new control, so three are
// replaced and one is left for the teardown.
TEST_F(CustomControlTest, AReplacedHostControlIsFreedOnceAndTheLastOneAtTheEnd) {
    KivRenderItemCustomControl::SetControlObjects(true);
    log.reuse = false;
    Set("_CustomControlType", KivString::Create("MoviePlayer"));
    for (int i = 0; i < 4; ++i) {
        Set("_x", KivInteger::Create(i));
        Walk();
        Draw();
    }
    EXPECT_EQ(log.made, 4);
    // How many replaced controls are already freed at this point is left open, since a free may
    // come later than the replacement. Four is simply all that were made.
    EXPECT_LE(log.live.size(), 4u);
    // TearDown checks that every control was freed exactly once.
}

}  // namespace

namespace {

// Global because the hooks capture nothing. One list takes pushes, draws and pops, so their order
// relative to each other can be compared.
std::vector<std::string> gDrawn;

// Drawn through the render tree's walk, a control's begin and end push and
// pop its render flags around the host's drawing of it.
TEST_F(CustomControlTest, ItsRenderFlagsReachTheHostAroundItsDrawing) {
    gDrawn.clear();
    gKivFuncs.pfnPushRenderFlags = [](const char* flags) { gDrawn.push_back(std::string("push ") + flags); };
    gKivFuncs.pfnPopRenderFlags = [](const char* flags) { gDrawn.push_back(std::string("pop ") + flags); };
    // Takes the place of the fixture's render hook, so draws in this case land in gDrawn and leave
    // the log's render count at 0.
    gKivFuncs.pfnCustomControlRender = [](const char* type, const char*, void*, const char*, int32_t, int32_t) {
        gDrawn.push_back(std::string("draw ") + type);
    };
    Set("_renderflags", KivString::Create("glow"));
    Set("_type", KivString::Create("WebImage"));
    Walk();
    ASSERT_TRUE(clip->IsCustomControlInst());
    // Only the runtime's update tick moves on. The fixture's `tick` keeps its value, so the lines
    // below render the tick that Walk used.
    KivSetUpdateTick(tick + 1);  // the walked tick is complete
    KivSetRenderThread();
    KivSetRenderTick(tick);
    KivRenderingContext context;
    // Starts at the root's item so that the control is reached as a child in the tree walk. Draw()
    // calls Render on the item directly and does not take that way.
    KivRenderItem* rootItem = KivRenderItem::GetRevisionForRender(
        const_cast<KivRenderItem*>(root->GetCharacterInst()->GetRenderItem()), tick);
    ASSERT_NE(rootItem, nullptr);
    KivRenderSiblings(KivRenderTreeManager::GetFirstChildForRender(rootItem, tick), tick, context, 0, 0, 0, false);
    EXPECT_EQ(gDrawn, (std::vector<std::string>{"push glow", "draw WebImage", "pop glow"}));
}

}  // namespace
