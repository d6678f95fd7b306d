// The ticker adaptor: initialised on every registration without the scripts
// asking, deprecated lifecycle methods, and messages as arrays of sections.
#include "quibinterface/common/adaptors/i_ticker.h"
#include "quibinterface/common/adaptors/ticker_adaptor.h"
#include "quibinterface/trell_api_helper/data_collections.h"
#include "tests/quibinterface/common/account_adaptors/adaptor_fixture.h"

namespace QuibTest {
namespace {

// Checks that registering the ticker adaptor starts its service and unregistering stops it, and
// that messages reach scripts as arrays of objects. The fake logs the two lifecycle calls only, so
// message tests look at root variables instead. The number of sections set by a test decides both
// whether a message is available and how many entries are written.
class FakeTicker final : public ITicker {
  public:
    void Terminate() override { log.Add("Terminate"); }
    void Initialize() override { log.Add("Initialize"); }
    bool IsMessageAvailable() override { return sections > 0; }
    // With no sections it returns before touching the output, so the empty array comes from the
    // adaptor. The count is set before the entries are filled.
    void GetLatestMessage(ISetDataCollectionVector* out) override {
        if (sections == 0) return;
        out->SetNumEntries(sections);
        for (int32_t i = 0; i < sections; ++i) {
            out->SetUTF8String(i, "msgText", ("part" + std::to_string(i)).c_str());
            out->SetInt32(i, "msgColor", -1);
        }
    }
    CallLog log;
    int32_t sections = 0;
};

class TickerAdaptorTest : public AccountAdaptorTest {
  protected:
    void SetUp() override {
        AccountAdaptorTest::SetUp();
        adaptor = new TickerAdaptor();
        adaptor->SetServiceInterface(&service);
    }
    // Unregistering calls Terminate on the service, so the service is detached only afterwards.
    void TearDown() override {
        Unregister(adaptor);
        adaptor->ClearServiceInterface();
        AccountAdaptorTest::TearDown();
    }
    FakeTicker service;
    TickerAdaptor* adaptor = nullptr;
};

TEST_F(TickerAdaptorTest, EveryFrontEndRegistrationInitialisesTheService) {
    EXPECT_EQ(RegisteredStates(adaptor), "8");
    Register(adaptor);
    Unregister(adaptor);
    Register(adaptor);
    // The first pair comes from RegisteredStates, which registers only in state 8. The explicit
    // register, unregister and register add the other three entries.
    EXPECT_EQ(service.log.Take(),
              (std::vector<std::string>{"Initialize", "Terminate", "Initialize", "Terminate", "Initialize"}));
    game.debug.Clear();
    Call("r", "QUIB_TickerAdaptor", "InitializeAdaptor");
    Call("r", "QUIB_TickerAdaptor", "TerminateAdaptor");
    // The take above emptied the log, so this proves that the deprecated methods do not reach the
    // service.
    EXPECT_TRUE(service.log.Take().empty());
    EXPECT_EQ(game.debug.Count("TickerAdaptor.InitializeAdaptor() is no longer needed and has been deprecated."), 1);
    EXPECT_EQ(game.debug.Count("TickerAdaptor.TerminateAdaptor() is no longer needed and has been deprecated."), 1);
}

TEST_F(TickerAdaptorTest, AMessageIsAnArrayOfSectionsAndNoMessageAnEmptyOne) {
    Register(adaptor);
    Call("available", "QUIB_TickerAdaptor", "IsMessageAvailable");
    Call("none", "QUIB_TickerAdaptor", "GetLatestMessage");
    EXPECT_EQ(Root("available"), "b:false");
    EXPECT_EQ(Elements("none"), "");
    service.sections = 2;
    // Overwrites the earlier result in the same variable, so the check below sees the new answer.
    Call("available", "QUIB_TickerAdaptor", "IsMessageAvailable");
    Call("message", "QUIB_TickerAdaptor", "GetLatestMessage");
    EXPECT_EQ(Root("available"), "b:true");
    EXPECT_EQ(ElementMember("message", 1, "msgText"), "s:part1");
    // The negative number must come back as a signed integer and not as a large positive one.
    EXPECT_EQ(ElementMember("message", 0, "msgColor"), "i:-1");
}

}  // namespace
}  // namespace QuibTest
