/*
 * Drives the core through gKivFuncs, the table of callbacks by which the script runtime reaches
 * its host, and checks what comes out in the game object, the registered helpers and the collected
 * reports. Names are looked up in the current animation target first and then in the core, so
 * several tests register the same name in both and watch which one answers. Creating a target
 * makes it the current one, so cases that need no target must run before that call. Each target
 * made here is given back with CoreDelete at the end of its test.
 */
#include <cstring>

#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/runtime/kiv_value_factory.h"
#include "kiv/script/value/kiv_value.h"
#include "kivaux/core/animation_target.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/core/host_interfaces.h"
#include "tests/kivaux/support/kivaux_fixture.h"

namespace {

using namespace Vy::kivaux::runtime;
using zqtest::CoreReports;

// Records the argument of each run, so a test can tell which of two commands with the same name
// was called. A null argument is stored as an empty string.
class NamedCommand final : public IFsCommand {
  public:
    // Keeps the pointer and not a copy, so the text must outlive the command. Null is accepted,
    // which the bad-name case below relies on.
    explicit NamedCommand(const char* name) : mName(name) {}
    void Execute(const char* argument) override { executed.push_back(argument != nullptr ? argument : ""); }
    const char* GetName() const override { return mName; }
    std::vector<std::string> executed;

  private:
    const char* mName;
};

// Owns one reference to the value it holds, taken in SetValue and dropped when the value is
// replaced or the holder is destroyed.
class ValueHolder final : public IExternValue {
  public:
    explicit ValueHolder(const char* name) : mName(name) {}
    ~ValueHolder() override { KivRelease(value); }
    KivValue* GetValue() override { return value; }
    void SetValue(KivValue* v) override {
        // The new value is referenced before the old one is released, so setting the value already
        // held cannot take its count through zero.
        KivAddRef(v);
        KivRelease(value);
        value = v;
    }
    const char* GetName() const override { return mName; }
    KivValue* value = nullptr;

  private:
    const char* mName;
};

// Makes no controls and only counts the calls that reach it, which is enough to see which
// factories the core drives.
class CountingFactory final : public ICustomControlFactory {
  public:
    ICustomControl* CreateCustomControl(KivValue*, ICustomControl*) override { return nullptr; }
    void ProcessQueues() override { ++processed; }
    void OnValueDestroyed(KivValue*) override { ++destroyed; }
    int processed = 0;
    int destroyed = 0;
};

using CoreTest = zqtest::KivAuxTest;

TEST_F(CoreTest, ASecondCreateReturnsTheFirstCoreAndAllocationsGoThroughTheGame) {
    Core::InitParms other;
    other.mbDebugPrint = 1;
    EXPECT_EQ(Core::Create(other, nullptr), core);
    EXPECT_FALSE(core->GetDebugPrint());  // the arguments of a second create are ignored
    EXPECT_EQ(core->GetGame(), &game);

    const int before = game.allocator.Live();
    void* block = gKivFuncs.pfnMemAlloc(40);
    ASSERT_NE(block, nullptr);
    // One more live block in the game's allocator shows that the callback takes its memory from
    // there, and the matching free must bring the number back.
    EXPECT_EQ(game.allocator.Live(), before + 1);
    gKivFuncs.pfnMemFreeSize(block, 40);
    EXPECT_EQ(game.allocator.Live(), before);
}

TEST_F(CoreTest, TheCoreLeavesExactlyTheHostsOwnMembersEmpty) {
    EXPECT_EQ(gKivFuncs.pfnAnimationLoaded, nullptr);
    EXPECT_EQ(gKivFuncs.pfnSendVariables, nullptr);
    EXPECT_EQ(gKivFuncs.pfnCustomControlWantsProperties, nullptr);
    EXPECT_EQ(gKivFuncs.pfnUndefinedVariable, nullptr);
    EXPECT_EQ(gKivFuncs.pfnCustomSavedInputHandler, nullptr);
    EXPECT_EQ(gKivFuncs.pfnZombieSpriteNotify, nullptr);
    // Reads the table as an array of pointers, which works only while every member is a pointer of
    // that size.
    auto* slots = reinterpret_cast<void* const*>(&gKivFuncs);
    int filled = 0;
    for (size_t i = 0; i < sizeof(KivUserFunctions) / sizeof(void*); ++i) filled += slots[i] != nullptr;
    // Filling another callback, or leaving one empty, changes this number, so it has to be updated
    // together with the table.
    EXPECT_EQ(filled, 49);
}

TEST_F(CoreTest, ExternVariablesResolveInTheTargetBeforeTheCore) {
    // Reading an unknown name gives the undefined value rather than null, so the result can be
    // used without a null check. Writing one is reported.
    EXPECT_TRUE(gKivFuncs.pfnGetExternVariable("gNothing")->isUndefined());
    gKivFuncs.pfnSetExternVariable("gNothing", "x");
    EXPECT_TRUE(CoreReports::Has("Core::KivCallbackSetExternVariable: Bad variable name."));

    ValueHolder coreLanguage("gLanguage");
    ValueHolder targetLanguage("gLanguage");
    core->AddExternVariable(&coreLanguage);
    gKivFuncs.pfnSetExternVariable("gLanguage", "English");
    ASSERT_NE(coreLanguage.value, nullptr);
    // The same pointer comes back, so the read goes to the holder and does not build a new value.
    EXPECT_EQ(gKivFuncs.pfnGetExternVariable("gLanguage"), coreLanguage.value);

    IAnimationTarget* target = core->CreateAnimationTarget(nullptr);
    target->AddExternVariable(&targetLanguage);
    gKivFuncs.pfnSetExternVariable("gLanguage", "French");
    EXPECT_NE(targetLanguage.value, nullptr);
    // Both holders have a value now, and the target's wins. Once it is removed, the name falls
    // back to the core's holder, which the second write left alone.
    EXPECT_EQ(gKivFuncs.pfnGetExternVariable("gLanguage"), targetLanguage.value);
    EXPECT_EQ(target->RemoveExternVariable("gLanguage"), &targetLanguage);
    EXPECT_EQ(gKivFuncs.pfnGetExternVariable("gLanguage"), coreLanguage.value);
    CoreDelete(target);
    coreLanguage.SetValue(nullptr);
    targetLanguage.SetValue(nullptr);
}

TEST_F(CoreTest, CommandsRunTheTargetsOwnFirstAndUnknownOnesAreReported) {
    NamedCommand coreQuit("quit");
    NamedCommand targetQuit("quit");
    core->AddCommand(&coreQuit);
    IAnimationTarget* target = core->CreateAnimationTarget(nullptr);
    target->AddCommand(&targetQuit);

    gKivFuncs.pfnCommand("quit", "now");
    // Exactly one entry: the target's command ran once, and the call did not go on to the core's
    // command of the same name.
    EXPECT_EQ(targetQuit.executed, std::vector<std::string>{"now"});
    EXPECT_TRUE(coreQuit.executed.empty());

    gKivFuncs.pfnCommand("jump", "high");
    EXPECT_TRUE(CoreReports::Has("Core::KivCallbackCommand: bad command name"));
    // Removing a name that was not added gives null, while a known name gives back the registered
    // command.
    EXPECT_EQ(target->RemoveCommand("never"), nullptr);
    EXPECT_EQ(target->RemoveCommand("quit"), &targetQuit);
    gKivFuncs.pfnCommand("quit", "later");
    EXPECT_EQ(coreQuit.executed, std::vector<std::string>{"later"});

    NamedCommand unnamed(nullptr);
    // Reports pile up over the test, so they are cleared to tie the next check to this one call.
    CoreReports::Clear();
    core->AddCommand(&unnamed);
    EXPECT_TRUE(CoreReports::Has("Core::AddCommand: Bad command name"));
    CoreDelete(target);
}

TEST_F(CoreTest, CustomControlFactoriesAreDrivenAndTheTargetsHideTheCores) {
    CountingFactory coreFactory;
    CountingFactory targetFactory;
    core->AddCustomControlFactory("image", &coreFactory);
    core->ProcessCustomControlQueues();
    EXPECT_EQ(coreFactory.processed, 1);

    IAnimationTarget* target = core->CreateAnimationTarget(nullptr);
    // A target now exists but has no "image" factory of its own, so the lookup falls through to
    // the core's. Adding one to the target then hides it.
    EXPECT_EQ(Core::LookupCustomControlFactory("image"), &coreFactory);
    target->AddControlFactory("image", &targetFactory);
    EXPECT_EQ(Core::LookupCustomControlFactory("image"), &targetFactory);

    // Only handles of placed characters notify the factories.
    gKivFuncs.pfnCIHDestroyed(nullptr);
    gKivFuncs.pfnCIHDestroyed(KivValueFactory::GetUndefined());
    EXPECT_EQ(coreFactory.destroyed, 0);

    core->AddCustomControlFactory(nullptr, &coreFactory);
    EXPECT_TRUE(CoreReports::Has("Core::AddCustomControlFactory: Bad custom control type"));
    // The factory is handed back to the caller, and the second call gives null because the entry
    // is gone. The target's factory of the same name is not touched by either.
    EXPECT_EQ(core->RemoveCustomControlFactory("image"), &coreFactory);
    EXPECT_EQ(core->RemoveCustomControlFactory("image"), nullptr);
    CoreDelete(target);
}

TEST_F(CoreTest, TheUnbuiltHostServicesAnswerTheirFixedValues) {
    EXPECT_EQ(gKivFuncs.pfnLoadSound(nullptr, 1, "x"), nullptr);
    gKivFuncs.pfnFreeSound(nullptr);
    gKivFuncs.pfnStartSound(nullptr, "x");
    gKivFuncs.pfnStartSoundStream(nullptr);
    EXPECT_TRUE(CoreReports::Has("Core::KivCallbackStartSoundStream: Not implemented."));
    EXPECT_FALSE(gKivFuncs.pfnPointHitTest(1, 2, nullptr));
    EXPECT_EQ(gKivFuncs.pfnGetRealTimeClock(nullptr, 1), 1);
    EXPECT_EQ(gKivFuncs.pfnGetBytesTotal(nullptr, 0), 0);
    EXPECT_EQ(gKivFuncs.pfnGetCurrentTime(), 0);
    EXPECT_FLOAT_EQ(gKivFuncs.pfnGetStageWidth(), 640.0f);
    EXPECT_FLOAT_EQ(gKivFuncs.pfnGetStageHeight(), 480.0f);
    KivValue* loaded = gKivFuncs.pfnLoadVariables("http://x");
    // The result is a string value even though no target or loader has been set up, so a script
    // gets a value and not null.
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->isString());
}

TEST_F(CoreTest, CallbacksThatNeedATargetReportWithoutOne) {
    // No target exists yet: the thread's current target is null.
    gKivFuncs.pfnPushRenderFlags("glow");
    EXPECT_TRUE(CoreReports::Has("NULL IAnimationTarget in Core::KivCallbackPushRenderFlags"));
    EXPECT_EQ(gKivFuncs.pfnAllocateString(nullptr), nullptr);
    EXPECT_TRUE(CoreReports::Has("NULL IAnimationTarget in Core::KivCallbackAllocateString"));
    EXPECT_EQ(gKivFuncs.pfnLoadTexture(nullptr, 0), nullptr);
    EXPECT_TRUE(CoreReports::Has("Core::KivCallbackLoadTexture: NULL userData"));
    gKivFuncs.pfnFreeAnimation(nullptr);
    EXPECT_TRUE(CoreReports::Has("CoreImpl::KivCallbackFreeAnimation: NULL userData"));
    gKivFuncs.pfnDrawString(nullptr, 0, 0);
    EXPECT_TRUE(CoreReports::Has("Core::KivCallbackDrawString: NULL IString"));

    // From here on a target exists, so the same kind of call gets past the target check and fails
    // at the next missing piece, the render flag factory.
    IAnimationTarget* target = core->CreateAnimationTarget(nullptr);
    CoreReports::Clear();
    gKivFuncs.pfnPopRenderFlags("glow");
    EXPECT_TRUE(CoreReports::Has("NULL RenderFlagFactory in Core::KivCallbackPopRenderFlags"));
    // The pointer is just a non-null token. Without a geometry factory the call ends in a report
    // and a null result.
    EXPECT_EQ(gKivFuncs.pfnLoadRenderingUnit(reinterpret_cast<void*>(1), 3), nullptr);
    EXPECT_TRUE(CoreReports::Has("KivAux attempting to create a geometry, but no geometry factory was provided."));
    gKivFuncs.pfnSetBackgroundColour(0xFF102030);
    // The colour reaches the target unchanged, including its top byte.
    EXPECT_EQ(target->GetBackgroundColour(), 0xFF102030u);
    CoreDelete(target);
}

TEST_F(CoreTest, DebugPrintsReachTheGameOnlyWhenSwitchedOn) {
    gKivFuncs.pfnDebugPrint("%s", "quiet");
    // Printing starts switched off, and the message is dropped rather than kept for later: after
    // the switch the game's list holds "loud" alone, already formatted.
    EXPECT_TRUE(game.prints.empty());
    core->SetDebugPrint(true);
    gKivFuncs.pfnDebugPrint("%s", "loud");
    EXPECT_EQ(game.prints, std::vector<std::string>{"loud"});
}

}  // namespace
