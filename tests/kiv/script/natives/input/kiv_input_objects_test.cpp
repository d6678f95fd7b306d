// Key, Mouse, Stage, LoadVars and Error.
#include <set>
#include <string>

#include "kiv/script/natives/input/kiv_input_objects.h"
#include "kiv/script/natives/input/kiv_input_state.h"
#include "tests/kiv/script/natives/natives_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

namespace In = KivInputState;

uint32_t KeyWord(int32_t code, uint32_t controller = 0) {
    return (static_cast<uint32_t>(code) << 17) | (controller << 2) | 1u;
}

// Listener sets as the animation target keeps them.
std::set<KivValue*> sKeyListeners;
KivListenerHooks Listeners() {
    KivListenerHooks hooks = {};
    hooks.contains = [](KivListenerHooks::Set, KivValue* v) { return sKeyListeners.count(v) != 0; };
    hooks.add = [](KivListenerHooks::Set, KivValue* v) {
        v->AddRef();
        sKeyListeners.insert(v);
        return true;
    };
    hooks.remove = [](KivListenerHooks::Set, KivValue* v) {
        if (sKeyListeners.erase(v) == 0) return false;
        v->Release();
        return true;
    };
    return hooks;
}

std::string sLoadedText;
std::string sSent;
KivValue* HostLoadVariables(const char* url) { return KivString::Create((sLoadedText + "&from=" + url).c_str()); }
KivValue* HostLoadVariablesNull() { return KivString::Create(sLoadedText.c_str()); }
void HostSend(const char* url, const char* target, const char* method, const char* variables, int32_t load) {
    sSent = std::string(url) + "|" + target + "|" + method + "|" + variables + "|" + std::to_string(load);
}

class InputObjectsTest : public NativesTest {
  protected:
    void SetSizes() override {
        KivSetValueTypeSize(KivVFT_Key, sizeof(KivKey));
        KivSetValueTypeSize(KivVFT_Mouse, sizeof(KivMouse));
        KivSetValueTypeSize(KivVFT_Stage, sizeof(KivStage));
        KivSetValueTypeSize(KivVFT_LoadVars, sizeof(KivLoadVars));
        KivSetValueTypeSize(KivVFT_Error, sizeof(KivError));
    }
    void SetUp() override {
        NativesTest::SetUp();
        In::ClearTables();
        key = Hold(new KivKey());
        sKeyListeners.clear();
        KivSetListenerHooks(Listeners());
        gKivFuncs.pfnLoadVariables = HostLoadVariables;
        gKivFuncs.pfnLoadVariablesNULL = HostLoadVariablesNull;
        gKivFuncs.pfnSendVariables = HostSend;
        sLoadedText = "a=1&b=two+words%21";
        KivSetTypeTextFunction(KivVFT_Error, KivInputNatives::ErrorText);
    }
    void TearDown() override {
        for (KivValue* v : sKeyListeners) v->Release();
        sKeyListeners.clear();
        KivSetListenerHooks({});
        In::ClearTables();
        KivSetTypeTextFunction(KivVFT_Error, nullptr);
        KivInputNatives::ReleaseStatics();
        NativesTest::TearDown();
    }
    KivValue* Own(KivValue* object, const char* name) {
        return object->GetNativeHashVirtual()->Lookup(VyStringC(name));
    }
    KivKey* key = nullptr;
};

TEST_F(InputObjectsTest, IsDownComparesUpperCasedCodesOfKeyEvents) {
    for (int32_t typed : {97, 65}) {
        In::SetInputWord(KeyWord(typed));
        EXPECT_TRUE(Call(key, "isDown", {I(65)})->toBool()) << typed;
        EXPECT_FALSE(Call(key, "isDown", {I(97)})->toBool()) << typed;
    }
    In::SetInputWord(KeyWord(65) & ~3u);  // not a key event
    EXPECT_FALSE(Call(key, "isDown", {I(65)})->toBool());
    In::SetInputWord(0);
    EXPECT_FALSE(Call(key, "isDown", {I(0)})->toBool());
}

TEST_F(InputObjectsTest, CodesAsciiAndController) {
    In::SetInputWord(KeyWord(14));
    EXPECT_EQ(Call(key, "getCode")->toInteger(), 38);
    EXPECT_EQ(Call(key, "getAscii")->toInteger(), 14);  // controller field 0: raw
    In::SetInputWord(KeyWord(14, 3));
    EXPECT_EQ(Call(key, "getAscii")->toInteger(), 38);
    EXPECT_EQ(Call(key, "getController")->toInteger(), 1);
    In::SetInputWord(KeyWord(7));
    EXPECT_EQ(Call(key, "getCode")->toInteger(), -1);
    In::SetInputWord(KeyWord(600));
    EXPECT_EQ(Call(key, "getCode")->toInteger(), 600);
    In::SetInputWord(0);
    EXPECT_EQ(Call(key, "getController")->toInteger(), -2);
    EXPECT_EQ(key->GetMember(VyStringC("UP"))->toInteger(), 38);
    EXPECT_NE(key->GetMember(VyStringC("SPACE")), key->GetMember(VyStringC("SPACE")));  // new each read
    EXPECT_EQ(key->GetMember(VyStringC("up")), nullptr);
}

TEST_F(InputObjectsTest, AnalogInfoReadsTheTablesOfTheEventsController) {
    In::StickAxes(In::kRightStick, 4)->x = 0.25f;
    In::StickAxes(In::kRightStick, 4)->y = -1.0f;
    In::TriggerValues(4)->right = 0.5f;
    In::TriggerValues(2)->left = 0.75f;
    In::SetInputWord(KeyWord(In::kRightStick, 4));
    KivValue* stick = Call(key, "getAnalogStickInfo");
    EXPECT_EQ(Own(stick, "controller")->toInteger(), 2);
    EXPECT_FLOAT_EQ(Own(stick, "fXAxisValue")->toFloat(), 0.25f);
    EXPECT_FLOAT_EQ(Own(stick, "fYAxisValue")->toFloat(), -1.0f);
    KivValue* triggers = Call(key, "getAnalogTriggerInfo");
    EXPECT_FLOAT_EQ(Own(triggers, "fRightTrigger")->toFloat(), 0.5f);
    In::SetInputWord(0);
    EXPECT_FLOAT_EQ(Own(Call(key, "getAnalogTriggerInfo"), "fLeftTrigger")->toFloat(), 0.75f);
    EXPECT_EQ(Own(Call(key, "getAnalogStickInfo"), "controller")->toInteger(), -2);
}

TEST_F(InputObjectsTest, AnalogInfoOfAKeyEventIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    In::SetInputWord(KeyWord(65));
    KivValue* stick = Call(key, "getAnalogStickInfo");
    EXPECT_TRUE(zqtest::KivHost::Reported("INPUT_IS_ANALOG(&gKivActionInterpreter.input)"));
    EXPECT_EQ(Own(stick, "fXAxisValue"), nullptr);
}

TEST_F(InputObjectsTest, ListenersAreKeptOnceAndRemovedWithTheirReference) {
    KivValue* listener = Hold(new KivObject(KivVFT_Object, 8));
    const int32_t before = listener->getRefCount();
    // The answer says whether the value listens.
    EXPECT_TRUE(Call(key, "addListener", {listener})->toBool());
    EXPECT_TRUE(Call(key, "addListener", {listener})->toBool());
    EXPECT_EQ(sKeyListeners.size(), 1u);
    EXPECT_EQ(listener->getRefCount(), before + 1);
    EXPECT_FALSE(Call(key, "addListener", {listener, listener})->toBool());  // two arguments: ignored
    EXPECT_TRUE(Call(key, "removeListener", {listener})->toBool());
    EXPECT_FALSE(Call(key, "removeListener", {listener})->toBool());
    EXPECT_EQ(listener->getRefCount(), before);
    KivMouse* mouse = Hold(new KivMouse());
    EXPECT_NE(mouse->GetMember(VyStringC("addListener")), nullptr);
    EXPECT_EQ(mouse->GetMember(VyStringC("AddListener")), nullptr);  // no report for Mouse
}

TEST_F(InputObjectsTest, StageAsksTheHostAndRefusesListeners) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    gKivFuncs.pfnGetStageWidth = [] { return 640.0f; };
    gKivFuncs.pfnGetStageHeight = nullptr;  // reported, answers 0 instead of calling nothing
    KivStage* stage = Hold(new KivStage());
    EXPECT_FLOAT_EQ(Hold(stage->GetMember(VyStringC("width")))->toFloat(), 640.0f);
    EXPECT_FLOAT_EQ(Hold(stage->GetMember(VyStringC("height")))->toFloat(), 0.0f);
    EXPECT_TRUE(zqtest::KivHost::Reported("gKivFuncs.pfnGetStageHeight"));
    EXPECT_TRUE(stage->GetMember(VyStringC("align"))->isUndefined());
    EXPECT_EQ(stage->GetMember(VyStringC("addListener")), nullptr);
    EXPECT_TRUE(zqtest::KivHost::Reported("addListener is not supported yet"));
}

TEST_F(InputObjectsTest, LoadReplacesTheMembersWithTheHostsVariables) {
    KivLoadVars* vars = Hold(new KivLoadVars());
    vars->Set(VyStringC("old"), I(1));
    EXPECT_FALSE(Hold(vars->GetMember(VyStringC("loaded")))->toBool());
    EXPECT_FALSE(Call(vars, "load", {S("u"), S("v")})->toBool());  // two arguments
    EXPECT_NE(Own(vars, "old"), nullptr);
    EXPECT_TRUE(Call(vars, "load", {S("http://x")})->toBool());
    EXPECT_EQ(Own(vars, "old"), nullptr);
    EXPECT_EQ(Text(Own(vars, "a")), "1");
    EXPECT_EQ(Text(Own(vars, "b")), "two words!");
    EXPECT_EQ(Text(Own(vars, "from")), "http://x");
    EXPECT_TRUE(Hold(vars->GetMember(VyStringC("loaded")))->toBool());
    KivValue* type1 = Hold(vars->GetMember(VyStringC("contentType")));
    KivValue* type2 = Hold(vars->GetMember(VyStringC("contentType")));
    EXPECT_NE(type1, type2);
    EXPECT_EQ(Text(type1), "application/x-www-form-urlencoded");
}

TEST_F(InputObjectsTest, SendAndSendAndLoadPassTheEncodedMembers) {
    KivLoadVars* vars = Hold(new KivLoadVars());
    vars->Set(VyStringC("k"), S("v"));
    EXPECT_TRUE(Call(vars, "send", {S("http://s"), S("_self"), S("POST")})->toBool());
    EXPECT_EQ(sSent, "http://s|_self|POST|k=v|0");
    EXPECT_FALSE(Call(vars, "send")->toBool());
    sLoadedText = "r=9";
    EXPECT_TRUE(Call(vars, "sendAndLoad", {S("http://s")})->toBool());
    EXPECT_EQ(sSent, "http://s|||k=v|1");
    EXPECT_EQ(Own(vars, "k"), nullptr);
    EXPECT_EQ(Text(Own(vars, "r")), "9");
}

TEST_F(InputObjectsTest, LoadVariablesStopsAtAPairWithoutEquals) {
    KivObject* target = Hold(new KivObject(KivVFT_Object, 8));
    sLoadedText = "x=%41%2&y&z=3";
    KivInputNatives::LoadVariablesInto(target, nullptr);
    EXPECT_EQ(Text(Own(target, "x")), "A%2");
    EXPECT_EQ(Own(target, "z"), nullptr);
}

TEST_F(InputObjectsTest, ErrorMessageNameAndText) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    KivError* plain = Hold(new KivError(VyStringC("Error")));
    EXPECT_EQ(Text(Hold(plain->GetMember(VyStringC("message")))), "Error");
    gKivActionInterpreter.stackPush(S("bad thing"));
    KivError* error = Hold(KivError::CreateFromArguments(1));
    gKivActionInterpreter.stackPop();
    EXPECT_EQ(Text(error), "bad thing");
    EXPECT_TRUE(error->SetMember(VyStringC("name"), S("RangeError")));
    EXPECT_EQ(Text(Hold(error->GetMember(VyStringC("name")))), "RangeError");
    EXPECT_FALSE(error->SetMember(VyStringC("Message"), S("x")));
    EXPECT_TRUE(zqtest::KivHost::Reported("0"));
    EXPECT_TRUE(error->GetMember(VyStringC("toString"))->isNativeFunction());
}

}  // namespace
