// The adaptor base: registration by state and mode, the pairing with a
// service, argument reading and the event path to the scripts' callback.
#include <string>
#include <vector>

#include "kiv/script/value/kiv_value.h"
#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/common/adaptors/quib_service_base.h"
#include "quibinterface/common/quib_interface_facade_concrete.h"
#include "tests/quibinterface/support/binding_fixture.h"

namespace {

// Counts terminations, so a test can tell one from none or two, and opens the base's event sending
// to the tests.
class EchoService final : public QuibServiceBase {
  public:
    void Terminate() override { ++terminates; }
    void Send(const char* event, const char* parameter) { SendEvent(event, parameter); }
    int terminates = 0;
};

// Echo(int, bool, text) answers "int|bool|text"; Send(event, parameter)
// sends an event through the service.
class EchoAdaptor final : public BaseOnlineAdaptor {
  public:
    // The script methods below are static and get no adaptor passed in, so they find it through
    // s_pInstance. Constructor and destructor keep that pointer up to date.
    EchoAdaptor() : BaseOnlineAdaptor(4) { AdaptorSingletonCreate(s_pInstance, this); }
    ~EchoAdaptor() override { AdaptorSingletonDestroy(s_pInstance, this); }
    const char* GetExtObjectName() override { return "QUIB_EchoAdaptor"; }
    void RegisterMethods() override { RegisterMethodTable(kMethods); }
    bool RegistrationStateChanged(int32_t state, bool rising) override {
        // Notes the state and the direction in call order, so a rise to state 8 is kept as "8+"
        // and a fall to 4 as "4-".
        changes.push_back(std::to_string(state) + (rising ? "+" : "-"));
        return true;
    }
    // Lets a test choose the mode of a single state after construction, which the loop over all
    // modes needs.
    void SetModes(int32_t state, int32_t mode) { SetRegistrationMode(state, mode); }

    static KivValue* Echo(KivValue*, int32_t count) {
        // Reads by index and passes the count along, so an argument beyond it reads as 0, false or
        // empty text. The values 42, true and "name" give "42|t|name".
        const std::string text = std::to_string(GetParamInt(count, 0)) + "|" + (GetParamBool(count, 1) ? "t" : "f") +
                                 "|" + GetParamString(count, 2);
        return MakeText(text);
    }
    static KivValue* Send(KivValue*, int32_t count) {
        // The cast relies on the fixture having paired the adaptor with an EchoService; another
        // service type here would be undefined behaviour.
        static_cast<EchoService*>(s_pInstance->GetServiceInterface())
            ->Send(GetParamString(count, 0), GetParamString(count, 1));
        return KivExtObject::GetUndefinedValue();
    }
    // Defined further down, after the include that declares MakeStringValue.
    static KivValue* MakeText(const std::string& text);

    static inline EchoAdaptor* s_pInstance = nullptr;
    static constexpr AdaptorMethod kMethods[] = {{"Echo", Echo}, {"Send", Send}};
    std::vector<std::string> changes;
};

}  // namespace

#include "quibinterface/trell_api_helper/value_makers.h"

KivValue* EchoAdaptor::MakeText(const std::string& text) { return MakeStringValue(text.c_str()); }

namespace {

class AdaptorTest : public zqtest::BindingTest {
  protected:
    void SetUp() override {
        BindingTest::SetUp();
        // The events these tests send go to the scripts through the facade, so it is created
        // before the adaptor and destroyed after the service has let go of it.
        QuibInterfaceFacadeConcrete::CreateInstance();
        facade = QuibInterfaceFacadeConcrete::GetInstance();
        adaptor = new EchoAdaptor();
        adaptor->SetServiceInterface(&service);
    }
    void TearDown() override {
        if (adaptor->IsRegistered()) adaptor->UpdateRegistration(Quib::QUIB_STATE_NONE, false);
        // Gives up the reference that the service took on pairing. The fixture holds a plain
        // pointer and never deletes the adaptor itself.
        service.ClearAdaptor();
        QuibInterfaceFacadeConcrete::DestroyInstance();
        BindingTest::TearDown();
    }
    // Compares the value found under the name with the adaptor itself, so another object of the
    // same name doesn't count as published.
    bool Published() { return KivValue::LookupMember(sRoot, VyStringC("QUIB_EchoAdaptor")) == adaptor; }

    QuibInterfaceFacadeConcrete* facade = nullptr;
    EchoService service;
    EchoAdaptor* adaptor = nullptr;
};

TEST_F(AdaptorTest, EachModeRegistersOnlyForItsDirection) {
    struct Case {
        int32_t mode;
        bool rising;
        bool registered;
    };
    // Each mode is tried in both directions. For example, the mode for a fall leaves the adaptor
    // unregistered on a rise to state 4 and registers it on a fall to the same state.
    const Case cases[] = {
        {ADAPTOR_REG_NEVER, true, false},   {ADAPTOR_REG_NEVER, false, false},
        {ADAPTOR_REG_ON_RISE, true, true},  {ADAPTOR_REG_ON_RISE, false, false},
        {ADAPTOR_REG_ON_FALL, true, false}, {ADAPTOR_REG_ON_FALL, false, true},
        {ADAPTOR_REG_ALWAYS, true, true},   {ADAPTOR_REG_ALWAYS, false, true},
    };
    for (const Case& c : cases) {
        adaptor->SetModes(4, c.mode);
        adaptor->UpdateRegistration(4, c.rising);
        EXPECT_EQ(adaptor->IsRegistered(), c.registered) << c.mode << " " << c.rising;
        EXPECT_EQ(Published(), c.registered) << c.mode << " " << c.rising;
        // Returns to unregistered, so that a case can't pass merely because the one before had
        // left the adaptor registered.
        adaptor->UpdateRegistration(Quib::QUIB_STATE_NONE, false);
    }
}

TEST_F(AdaptorTest, UnregisteringTerminatesTheServiceAndEveryCallReachesTheStateHook) {
    adaptor->SetModes(8, ADAPTOR_REG_ALWAYS);
    EXPECT_TRUE(adaptor->UpdateRegistration(8, true));
    EXPECT_TRUE(adaptor->UpdateRegistration(8, true));  // no change, still told
    EXPECT_EQ(service.terminates, 0);
    // No mode was set for state 4 in this test, so moving there takes the adaptor out of the root
    // and terminates its service.
    adaptor->UpdateRegistration(4, false);
    EXPECT_FALSE(Published());
    EXPECT_EQ(service.terminates, 1);
    adaptor->UpdateRegistration(3, false);  // already unregistered: no second terminate
    EXPECT_EQ(service.terminates, 1);
    // All four calls are listed, including the two that changed nothing, so the hook can't be used
    // to count actual registrations.
    EXPECT_EQ(adaptor->changes, (std::vector<std::string>{"8+", "8+", "4-", "3-"}));
    // Registered again, the methods are published anew and work.
    adaptor->UpdateRegistration(8, true);
    // The count 3 is preceded by the arguments last first, so Echo sees 2, 1 and 0; the 1 reads as
    // true.
    Run(R"(
        push "s", 0, 1, 2, 3, "QUIB_EchoAdaptor"
        getvariable
        push "Echo"
        callmethod
        setvariable
    )");
    EXPECT_EQ(Root("s"), "s:2|t|");  // the third argument, 0, is no text
}

TEST_F(AdaptorTest, AModeOutsideTheTableIsReportedAndLeavesTheAdaptorUnregistered) {
    // The mode is set for the state used below, so the message names state 5 and not the mode 7.
    adaptor->SetModes(5, 7);
    adaptor->UpdateRegistration(5, true);
    EXPECT_FALSE(adaptor->IsRegistered());
    EXPECT_EQ(game.debug.Count("Unknown adaptor registration state [5]"), 1);
}

TEST_F(AdaptorTest, ArgumentsMissingUndefinedOrOfAnotherTypeReadAsEmpty) {
    adaptor->SetModes(8, ADAPTOR_REG_ALWAYS);
    adaptor->UpdateRegistration(8, true);
    // Five calls share one script, each storing its answer under its own name. In "other" the
    // arguments arrive as 2.75, "9" and 7: the text "9" reads as true, and the number 7 gives no
    // text.
    Run(R"(
        push "full", "name", true, 42, 3, "QUIB_EchoAdaptor"
        getvariable
        push "Echo"
        callmethod
        setvariable
        push "none", 0, "QUIB_EchoAdaptor"
        getvariable
        push "Echo"
        callmethod
        setvariable
        push "undef"
        pushundefined
        pushundefined
        pushundefined
        push 3, "QUIB_EchoAdaptor"
        getvariable
        push "Echo"
        callmethod
        setvariable
        push "other", 7, "9", 2.75, 3, "QUIB_EchoAdaptor"
        getvariable
        push "Echo"
        callmethod
        setvariable
        push "x", "left over", 0, "QUIB_EchoAdaptor"
        getvariable
        push "Echo"
        callmethod
        add2
        setvariable
    )");
    EXPECT_EQ(Root("full"), "s:42|t|name");
    EXPECT_EQ(Root("none"), "s:0|f|");
    EXPECT_EQ(Root("undef"), "s:0|f|");
    EXPECT_EQ(Root("other"), "s:2|t|");  // a number is no text; 2.75 truncates
    // A call without arguments never reads the caller's operands.
    EXPECT_EQ(Root("x"), "s:left over0|f|");
}

TEST_F(AdaptorTest, EventsReachTheScriptCallbackAsFourTexts) {
    facade->RegisterAdaptors(&target);
    // All values reach the callback as text. The unsigned variant keeps 4294967295 positive, while
    // the signed one writes -1; the last argument is the callback id, and it is written out too,
    // even when it is -1.
    adaptor->SendEvent("EVENT_ONE", "p", -1);
    adaptor->SendEventUnsigned("EVENT_TWO", 4294967295u, 7);
    adaptor->SendEventInt("EVENT_THREE", -1, -1);
    EXPECT_EQ(TakeEvents(),
              "QUIB_EchoAdaptor|EVENT_ONE|p|-1;QUIB_EchoAdaptor|EVENT_TWO|4294967295|7;"
              "QUIB_EchoAdaptor|EVENT_THREE|-1|-1;");
    EXPECT_TRUE(game.debug.Printed("Screen Event Handler: [QUIB_EchoAdaptor][EVENT_ONE][p]"));
    // A service sends through its adaptor, from inside a script call too.
    adaptor->SetModes(8, ADAPTOR_REG_ALWAYS);
    adaptor->UpdateRegistration(8, true);
    // The event name is pushed last and is therefore the first argument. The method answers
    // undefined, and pop clears that from the stack.
    Run(R"(
        push "v", "EVENT_NESTED", 2, "QUIB_EchoAdaptor"
        getvariable
        push "Send"
        callmethod
        pop
    )");
    EXPECT_EQ(TakeEvents(), "QUIB_EchoAdaptor|EVENT_NESTED|v|-1;");
}

TEST_F(AdaptorTest, AnEventBeforeTheTargetIsKnownIsReportedAndDropped) {
    // The facade exists but hasn't been given a target, so the event ends in a report, and the
    // target's call count stays at zero.
    adaptor->SendEvent("EVENT_EARLY", "", -1);
    EXPECT_EQ(game.debug.Count("Trying to call script callback functions before the animation target is registered"),
              1);
    EXPECT_EQ(target.calls, 0);
}

TEST_F(AdaptorTest, TheServiceHoldsItsAdaptorUntilCleared) {
    // Taken after SetUp has paired the two, so the service's reference is already included.
    const int32_t held = adaptor->getRefCount();
    EXPECT_EQ(adaptor->getGCRoot(), 1);
    EXPECT_EQ(service.GetAdaptor(), adaptor);
    service.SetAdaptor(adaptor);  // pairing twice takes no second reference
    EXPECT_EQ(adaptor->getRefCount(), held);
    service.SetCallbackId(3);
    EXPECT_EQ(service.GetCallbackId(), 3);
    // Pairing again, even with the same adaptor, sets the callback id from 3 back to -1. A number
    // must therefore be assigned after pairing, or it is lost.
    service.SetAdaptor(adaptor);
    EXPECT_EQ(service.GetCallbackId(), -1);
}

TEST_F(AdaptorTest, ASecondInstanceOfAnAdaptorClassIsReported) {
    auto* second = new EchoAdaptor();
    EXPECT_EQ(game.debug.Count("Attempt to create singleton when it is already active."), 1);
    // The report doesn't stop the second adaptor: it still takes over the pointer, so static
    // methods would now reach it and not the fixture's.
    EXPECT_EQ(EchoAdaptor::s_pInstance, second);
    // A new adaptor has no owner yet; taking one reference and releasing it brings the count to
    // zero and runs the destructor.
    second->AddRef();
    second->Release();  // freed: the older one is no longer the instance
    EXPECT_EQ(game.debug.Count("Attempt to destroy singleton when it isn't active."), 0);
    EXPECT_EQ(EchoAdaptor::s_pInstance, nullptr);
    // Puts the fixture's adaptor back as the instance, so its own destructor finds the pointer as
    // it expects.
    EchoAdaptor::s_pInstance = adaptor;
}

}  // namespace
