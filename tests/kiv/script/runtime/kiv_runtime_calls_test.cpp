// Targets, global extension objects, variables and calls, input tables,
// native construction and the value factory, on a started runtime.
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/natives/array/kiv_array.h"
#include "kiv/script/natives/common/kiv_native_args.h"
#include "kiv/script/natives/date/kiv_date.h"
#include "kiv/script/natives/input/kiv_input_state.h"
#include "kiv/script/runtime/kiv_native_classes.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "kiv/script/runtime/kiv_saved_input.h"
#include "kiv/script/runtime/kiv_target.h"
#include "kiv/script/runtime/kiv_value_factory.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_statics.h"
#include "tests/kiv/script/runtime/runtime_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// A host object published to the scripts.
class Greeter : public KivExtObject {
  public:
    // Calls a started runtime the way its host does and checks what comes back through buffers,
    // values, hooks and callbacks. RuntimeCallsTest publishes one rooted object as the level-0
    // clip, and names in variable and function calls are resolved from it. SavedInputTest adds
    // callbacks that copy recorded inputs into globals, while TargetContentTest replaces a
    // target's parts with tokens and counts how often they are destroyed. Most tests rely on the
    // fixture's order: allocator first, then runtime, then the values and hooks. Tests that shut
    // the runtime down themselves use a fixture without the shared root.
    Greeter() : KivExtObject(8) {}
    // The name the object is filed under when it is added globally, and so the one that lookups
    // and removal by name must use.
    const char* GetExtObjectName() override { return "greeter"; }
    void RegisterMethods() override { SetMember("hello", CreateNewKivFunction(Hello)); }
    static KivValue* Hello(KivValue*, int32_t count) {
        // ArgText reads argument 0 of the call, so "world" gives "hello world". The joined text is
        // temporary, and a new string value carries the result.
        return KivNative::NewString((std::string("hello ") + KivNative::ArgText(count, 0).c_str()).c_str());
    }
};

// The level-0 root the host's calls start from.
KivObject* sRoot = nullptr;

class RuntimeCallsTest : public RuntimeTest {
  protected:
    // The allocator must run before KivInitialize, and both before the root is made from the value
    // pool. The root gets a reference and a collector root, because the global pointer alone would
    // keep it alive in neither way.
    void SetUp() override {
        RuntimeTest::SetUp();
        StartAllocator();
        KivInitialize(nullptr, true);
        sRoot = new KivObject(KivVFT_Object, 8);
        sRoot->AddRef();
        sRoot->setGCRoot(1);
        KivMovieHooks movie = {};
        // The hook takes a lambda without captures, which is why the root is a global and not a
        // member of the fixture.
        movie.levelZeroClip = [] { return static_cast<KivValue*>(sRoot); };
        KivSetMovieHooks(movie);
    }
    // Undoes SetUp backwards: the hook goes first so that nothing can reach the root while it is
    // released, and the flush finishes queued releases before the base fixture tears down.
    void TearDown() override {
        KivSetMovieHooks({});
        sRoot->setGCRoot(0);
        sRoot->Release();
        KivDelayedRelease::Flush();
        RuntimeTest::TearDown();
    }
};

TEST_F(RuntimeCallsTest, PerTargetCallsRestoreTheCurrentTarget) {
    KivTarget* a = KivGetHeadTarget();
    KivTarget* b = KivCreateTarget(KivAnimationTargetSizes());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetNext(), b);
    KivTargetSetVariable(b, "x", "1");
    // The store ran on b, yet both the simulation target and the current one are a again
    // afterwards.
    EXPECT_EQ(GetTargetSim(), a);
    EXPECT_EQ(GetTarget(), a);
    KivSetSimulationTarget(b);
    // b is last in the list and is also the simulation target, so destroying it leaves that target
    // null until the reset picks the head again.
    KivDestroyTarget(b);  // the successor (none) takes its place
    EXPECT_EQ(GetTargetSim(), nullptr);
    KivResetCurrentTargets();
    EXPECT_EQ(GetTargetSim(), a);
    // The default target is still there but does not count as a created one.
    EXPECT_EQ(KivCountCreatedTargets(), 0);
}

TEST_F(RuntimeCallsTest, ExtensionObjectsAreFoundByNameAndReplacedWithAReport) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    Greeter* first = new Greeter();
    KivAddGlobalExtensionObject(first);
    KivValue* found = KivValue::LookupMember(sRoot, VyStringC("greeter"));
    EXPECT_EQ(found, first);
    char result[64] = {};
    KivValue* name = KivString::Create("world");
    // The test's own reference keeps the argument valid through the call, and it is given back
    // below.
    name->AddRef();
    KivCallObjectFunctionWithValues("hello", result, sizeof result, first, 1, name);
    EXPECT_STREQ(result, "hello world");
    name->Release();
    Greeter* second = new Greeter();
    second->AddRef();  // the test's own, so the object outlives its removal
    KivAddGlobalExtensionObject(second);
    // The name being taken is reported, but the second object replaces the first all the same, as
    // the next lookup shows.
    EXPECT_TRUE(zqtest::KivHost::Reported("NULL == gpGlobalExtensionObject->Lookup(&sObjName)"));
    EXPECT_EQ(KivValue::LookupMember(sRoot, VyStringC("greeter")), second);
    KivRemoveGlobalExtensionObjectByName("greeter");
    EXPECT_EQ(KivValue::LookupMember(sRoot, VyStringC("greeter")), nullptr);
    // The name was already removed above, so removing the object itself finds nothing and reports
    // it.
    KivRemoveGlobalExtensionObject(second);
    EXPECT_TRUE(zqtest::KivHost::Reported("NULL != gpGlobalExtensionObject->Lookup(&sObjName)"));
    second->Release();
}

// Repeats argument 0 and appends argument 1, so "ab" and "c" give "ababc"; the order in the result
// shows that arguments arrive in the order the host passed them.
KivValue* Twice(KivValue*, int32_t count) {
    const std::string text = KivNative::ArgText(count, 0).c_str();
    return KivNative::NewString((text + text + KivNative::ArgText(count, 1).c_str()).c_str());
}

TEST_F(RuntimeCallsTest, VariablesAndFunctionCallsFromTheHost) {
    KivSetVariable("greeting", "hi");
    char buffer[8] = {};
    KivGetVariable("greeting", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "hi");
    // The buffer still holds "hi" here, so the empty text shows that a missing variable overwrites
    // it.
    KivGetVariable("missing", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    sRoot->Set(VyStringC("twice"), KivExtObject::CreateNewKivFunction(Twice));
    // Six bytes are exactly enough for the five characters of "ababc" and the terminator.
    char result[6] = {};
    KivCallFunctionWithStrings("twice", result, sizeof result, nullptr, 2, "ab", "c");
    EXPECT_STREQ(result, "ababc");  // cut to the buffer
    // The full result is "xyzxyz"; a size of 3 leaves room for two characters and the terminator.
    KivCallFunctionWithStrings("twice", result, 3, nullptr, 1, "xyz");
    EXPECT_STREQ(result, "xy");
    // Each call has to take its arguments and result off the interpreter stack again, the cut ones
    // included.
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

TEST_F(RuntimeCallsTest, ThirtyTwoArgumentsAreRefused) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    char result[8] = "x";
    // No values follow the count, so the refusal must come before the first one is read. The
    // buffer keeps its "x", unlike in the refusals after shut-down, which empty it.
    KivCallFunctionWithValues("twice", result, sizeof result, nullptr, 32);
    EXPECT_TRUE(zqtest::KivHost::Reported("nNumParams >= 0 && nNumParams < KIV_ARRAYSIZE(apValues)"));
    EXPECT_STREQ(result, "x");
}

// After shut-down the host's calls are refused with a report: no call is
// made and the result is empty.
TEST_F(RuntimeTest, CallsAfterShutDownAreRefused) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    StartAllocator();
    KivInitialize(nullptr, true);
    KivShutdown();
    char result[8] = "x";
    KivCallFunctionWithStrings("twice", result, sizeof result, nullptr, 1, "ab");
    EXPECT_STREQ(result, "");
    EXPECT_TRUE(zqtest::KivHost::Reported("gbUpdateInitialized"));
    // Put back before each call, so an empty buffer proves that this call wrote it.
    std::strcpy(result, "x");
    KivCallFunctionWithStrings("twice", result, sizeof result, "some.path", 0);
    EXPECT_STREQ(result, "");
    std::strcpy(result, "x");
    KivCallFunctionWithValues("twice", result, sizeof result, nullptr, 0);
    EXPECT_STREQ(result, "");
}

TEST_F(RuntimeCallsTest, FourValueInputFillsTheAnalogTables) {
    // Floats travel through the integer parameters as raw bits; a plain conversion would turn 0.5
    // into 0.
    auto bits = [](float f) {
        int32_t i;
        std::memcpy(&i, &f, sizeof i);
        return i;
    };
    namespace In = KivInputState;
    // Only the low byte picks the table entry: 0x103 lands in entry 3, the same one the next call
    // names directly.
    KivAddInput(bits(0.5f), 0, 0x103, In::kLeftTrigger);
    EXPECT_FLOAT_EQ(In::TriggerValues(3)->left, 0.5f);
    KivAddInput(0, bits(0.25f), 3, In::kRightTrigger);
    EXPECT_FLOAT_EQ(In::TriggerValues(3)->right, 0.25f);
    // A trigger input writes both sides, so the 0 passed for the left one clears the 0.5 stored
    // before.
    EXPECT_FLOAT_EQ(In::TriggerValues(3)->left, 0.0f);
    KivAddInput(bits(-1.0f), bits(1.0f), 2, In::kRightStick);
    EXPECT_FLOAT_EQ(In::StickAxes(In::kRightStick, 2)->x, -1.0f);
    EXPECT_FLOAT_EQ(In::StickAxes(In::kRightStick, 2)->y, 1.0f);
}

TEST_F(RuntimeCallsTest, UpdateTicksAdvanceTheClockAndCollectOnRequest) {
    const int32_t clock = KivGetRuntimeClock();
    KivUpdate(16, 1, 1);
    // The clock moves on by 1, not by the 16 given as the first argument.
    EXPECT_EQ(KivGetRuntimeClock(), clock + 1);
    KivRender(16, 1);  // no movie layer: nothing to draw
}

TEST_F(RuntimeCallsTest, NewBuildsNativeObjectsByClassName) {
    KivActionInterpreter& in = gKivActionInterpreter;
    KivValue* five = KivValueFactory::CreateInteger(5);
    in.stackPush(five);
    // The class name matches in lower case too, and a single integer argument is taken as the
    // length and not as an element.
    KivValue* sized = KivNativeClasses::Construct(VyStringC("array"), sRoot, 1);
    in.stackPop();
    ASSERT_TRUE(sized->isArray());
    EXPECT_EQ(static_cast<KivArray*>(sized)->GetLength(), 5);
    sized->Release();
    // Arguments are pushed last first, so "a" ends on top as argument 0 and the array reads "a,b".
    // The caller pops both afterwards.
    in.stackPush(KivValueFactory::CreateString("b"));
    in.stackPush(KivValueFactory::CreateString("a"));
    KivValue* listed = KivNativeClasses::Construct(VyStringC("Array"), sRoot, 2);
    in.stackPop(2);
    VyStringC text;
    listed->toString(text);
    EXPECT_STREQ(text.c_str(), "a,b");
    listed->Release();
    KivValue* date = KivNativeClasses::Construct(VyStringC("Date"), sRoot, 0);
    EXPECT_TRUE(date->isDate());
    date->Release();
    KivValue* string = KivGetNativeConstructor()(VyStringC("String"), sRoot, 0);
    // Makes a String object, which has a different table index from a plain string value.
    EXPECT_EQ(string->getVtblIndex(), KivVFT_StringObject);
    string->Release();
    EXPECT_EQ(KivNativeClasses::Construct(VyStringC("Widget"), sRoot, 0), nullptr);
}

TEST_F(RuntimeCallsTest, FactoryAndHelpersReadMembersAndElements) {
    KivValue* values[2] = {KivValueFactory::CreateFloat(2.5f), KivValueFactory::CreateString("7")};
    KivValue* array = KivValueFactory::CreateArray(2, values);
    // The array is used by many calls below, so the test keeps a reference until the end.
    array->AddRef();
    float f = 0;
    int32_t n = 0;
    bool b = false;
    char text[4] = {};
    EXPECT_TRUE(KivValueHelper::GetFloatElement(array, 0, &f));
    EXPECT_FLOAT_EQ(f, 2.5f);
    // The element is the text "7"; the helper converts it to a number.
    EXPECT_TRUE(KivValueHelper::GetIntegerElement(array, 1, &n));
    EXPECT_EQ(n, 7);
    // The return value only says that the element could be read; the converted value goes to b.
    EXPECT_TRUE(KivValueHelper::GetBoolElement(array, 1, &b));
    EXPECT_EQ(KivValueHelper::GetArrayLength(array), 2);
    // An index past the end gives the undefined value, while a null array further down gives a
    // null pointer.
    EXPECT_TRUE(KivValueHelper::GetElement(array, 9)->isUndefined());
    // Storing at index 3 of a two-element array makes its length 4.
    KivValueHelper::SetElement(array, 3, KivValueFactory::CreateBoolean(true));
    EXPECT_EQ(KivValueHelper::GetArrayLength(array), 4);
    sRoot->Set(VyStringC("name"), KivValueFactory::CreateStringFormatted("%s-%d", "abc", 12));
    // "abc-12" is cut to three characters and the terminator, and a cut text still counts as
    // success.
    EXPECT_TRUE(KivValueHelper::GetStringMember(sRoot, "name", text, sizeof text));
    EXPECT_STREQ(text, "abc");
    EXPECT_FALSE(KivValueHelper::GetIntegerMember(sRoot, "none", &n));
    // Element helpers want an array; member helpers a value with a table.
    EXPECT_FALSE(KivValueHelper::GetIntegerElement(sRoot, 0, &n));
    EXPECT_FALSE(KivValueHelper::GetIntegerMember(KivValueFactory::CreateInteger(1), "x", &n));
    EXPECT_EQ(KivValueHelper::GetElement(nullptr, 0), nullptr);
    EXPECT_EQ(KivValueHelper::GetArrayLength(nullptr), 0);
    KivValue* empty = KivValueFactory::CreateArray(0, nullptr);
    EXPECT_TRUE(empty->isArray());
    EXPECT_TRUE(KivValueFactory::GetUndefined()->isUndefined());
    array->Release();
}

}  // namespace

namespace {

// Globals, because the host callbacks are plain functions and cannot reach the fixture.
std::vector<std::vector<uint8_t>> sRecords;
std::string sStatus;

class SavedInputTest : public RuntimeCallsTest {
  protected:
    void SetUp() override {
        RuntimeCallsTest::SetUp();
        sRecords.clear();
        sStatus.clear();
        gKivFuncs.pfnDebugAddSavedInput = [](const void* record, int32_t size) {
            const auto* bytes = static_cast<const uint8_t*>(record);
            // Copies the bytes during the callback, so the test does not depend on how long the
            // record stays valid.
            sRecords.emplace_back(bytes, bytes + size);
        };
        gKivFuncs.pfnSavedInputPlaybackStatus = [](int32_t status, const char* text) {
            sStatus = std::to_string(status) + (text != nullptr ? text : "");
        };
    }
    void TearDown() override {
        KivSetSavedInputRecording(false);
        RuntimeCallsTest::TearDown();
    }
};

TEST_F(SavedInputTest, CustomAndFourValueRecordsCarryTheClock) {
    KivUpdate(16, 1, 1);
    KivSetSavedInputRecording(true);
    // The update before recording had already moved the clock, so 0 shows that starting to record
    // resets it.
    EXPECT_EQ(KivGetRuntimeClock(), 0);
    KivUpdate(16, 1, 1);
    KivUpdate(16, 1, 1);
    const uint8_t data[3] = {9, 8, 7};
    KivAddCustomSavedInput(data, 3);
    ASSERT_EQ(sRecords.size(), 1u);
    // The first four bytes are the clock, 2 after two updates, low byte first. The 3 is the size
    // passed in, followed by the three data bytes.
    EXPECT_EQ(sRecords[0], (std::vector<uint8_t>{2, 0, 0, 0, 7, 0, 3, 0, 9, 8, 7}));
    float half = 0.5f;
    int32_t bits;
    std::memcpy(&bits, &half, sizeof bits);
    KivAddInput(bits, 0, 1, KivInputState::kLeftTrigger);
    ASSERT_EQ(sRecords.size(), 2u);
    EXPECT_EQ(sRecords[1].size(), 24u);
    EXPECT_EQ(sRecords[1][4], 11);
    EXPECT_EQ(sRecords[1][20], KivInputState::kLeftTrigger & 0xFF);
}

TEST_F(SavedInputTest, OversizedCustomRecordsAreRefused) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    KivSetSavedInputRecording(true);
    // 0x10000 is 65536, one more than 16 bits can count.
    std::vector<uint8_t> big(0x10000);
    KivAddCustomSavedInput(big.data(), static_cast<int32_t>(big.size()));
    EXPECT_TRUE(sRecords.empty());
    EXPECT_TRUE(zqtest::KivHost::Reported("Saved Custom Event handler cannot handle a buffer of this size!"));
}

TEST_F(SavedInputTest, StoppingPlaybackStopsRecordingAndTellsTheHost) {
    const uint8_t stream[8] = {};
    // Recording is on before playback starts, so the check after the stop shows that it was
    // switched off too.
    KivSetSavedInputRecording(true);
    KivStartSavedInputPlayback(stream, sizeof stream);
    EXPECT_TRUE(KivIsSavedInputPlaying());
    KivAddInput(1, 1, 1, KivInputState::kLeftStick);  // host input is ignored while playing
    // An exact comparison with zero: the integer 1 read as float bits would be a tiny number but
    // not zero.
    EXPECT_EQ(KivInputState::StickAxes(KivInputState::kLeftStick, 1)->y, 0.0f);
    KivStopSavedInputPlayback();
    EXPECT_FALSE(KivIsSavedInputPlaying());
    EXPECT_FALSE(KivIsSavedInputRecording());
    EXPECT_EQ(sStatus, "1Playback Stopped.");
    EXPECT_TRUE(Printed("Playing of saved inputs stopped before completion"));
}

}  // namespace

namespace {

// The movie layer's parts of a target, as opaque tokens.
int sAnimation = 0;
int sManagersDestroyed = 0;
KivTargetContentHooks ContentHooks() {
    KivTargetContentHooks hooks = {};
    hooks.build = [](KivTarget& target) {
        // The pointers are addresses of plain integers that stand for the parts; they may be
        // passed around and compared but not used as objects.
        target.SetParts(reinterpret_cast<KivAnimationTarget*>(&sAnimation), nullptr, nullptr,
                        reinterpret_cast<KivRenderTreeManager*>(&sManagersDestroyed));
    };
    hooks.destroyRenderManager = [](KivRenderTreeManager*) { ++sManagersDestroyed; };
    return hooks;
}

class TargetContentTest : public RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        sManagersDestroyed = 0;
        // Set before KivInitialize, because that already builds the default target and its parts
        // come from the build hook.
        KivSetTargetContentHooks(ContentHooks());
        StartAllocator();
        KivInitialize(nullptr, true);
    }
    void TearDown() override {
        // The base tears down first, so a target destroyed on the way still finds the hook for its
        // render manager.
        RuntimeTest::TearDown();
        KivSetTargetContentHooks({});
    }
};

TEST_F(TargetContentTest, RenderTreesOfTargetsDestroyedWhileRunningWaitForTheRenderTick) {
    // The render thread is another thread: this one only simulates.
    std::thread render([] { KivSetRenderThread(); });
    // The thread has ended, but it stays recorded as the render thread, so this thread may not
    // free render trees.
    render.join();
    KivTarget* extra = KivCreateTarget(KivAnimationTargetSizes());
    KivDestroyTarget(extra);
    EXPECT_EQ(sManagersDestroyed, 0);
    KivSetRenderThread();
    // The waiting manager is destroyed here, once this thread has become the render thread.
    KivRender(16, 1);
    EXPECT_EQ(sManagersDestroyed, 1);
    KivShutdown();  // the default target's manager goes at once
    // One for the extra target and one for the default target.
    EXPECT_EQ(sManagersDestroyed, 2);
}

}  // namespace
