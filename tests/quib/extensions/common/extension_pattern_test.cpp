// The pattern every extension's SDK half follows, on a small facade built
// with the shared pieces: its manager exists exactly in the SDK states 6 to
// 8, its game parameters print and check field by field, and its singleton
// statics report misuse with the class's own names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quib/core/base/garbage_collector.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/extensions/common/extension_facade_singleton.h"
#include "quib/extensions/common/extension_game_params.h"
#include "quib/extensions/common/extension_manager_observer.h"
#include "quib/extensions/common/extension_network.h"
#include "tests/quib/core/facade/facade_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Builds a small singleton facade from the shared extension pieces and checks what the game
// fixture records: reports, prints and the heaps used. Constructing the facade copies the static
// fill into its parameters, prints them, checks them and registers the facade with the SDK, whose
// state changes then make it create or release its manager. The manager count, the fill and the
// singleton pointer are static and outlive a test, so setup resets the fill, and teardown destroys
// a leftover facade while the SDK is still there to unregister from.
int gManagersAlive = 0;

// Counts itself in and out. A manager that has been released but not yet collected still counts as
// alive, so tests collect before they compare the count.
class TestManager : public Base {
  public:
    TestManager() { ++gManagersAlive; }
    ~TestManager() override { --gManagersAlive; }
};

struct TestGameParameters {
    virtual ~TestGameParameters() = default;
    uint32_t m_uTestCount = 8;
    const char* m_strTestImage = "";
    // Has its own type because it holds a third value beside 0 and 1: kUnsetBool, which prints as
    // "<not set>" and fails the check.
    GameParamBool m_bTestSwitch = 1;
};

// Heads the printed block and starts each report, as in "TestGameParameters:
// [m_Parameters.m_uTestCount] not set".
constexpr const char kRecord[] = "TestGameParameters";

class TestFacadeConcrete : public Module, public ExtensionManagerObserver {
  public:
    // The constructor, not this call, stores the new object in s_pInstance. The class name is
    // passed as text because the reports quote it, as in "TestFacadeConcrete::GetInstance() ==
    // NULL".
    static void CreateFacade() {
        CreateExtensionFacade<TestFacadeConcrete>(s_pInstance, "TestFacadeConcrete", __FILE__, __LINE__);
    }
    static void DestroyFacade() { DestroyExtensionFacade(s_pInstance, "TestFacadeConcrete"); }
    // Two names go in: the class name for the reported expression, and the short one for the
    // message "Instance of TestFacade has not been created."
    static TestFacadeConcrete* GetInstance() {
        return GetExtensionFacade(s_pInstance, "TestFacadeConcrete", "TestFacade");
    }
    // Reads the pointer without the report that GetInstance makes when there is none, so a test
    // can look for an empty singleton and leave the recorded reports alone.
    static TestFacadeConcrete* Peek() { return s_pInstance; }

    TestFacadeConcrete() {
        // Has to run before the assignment below; afterwards the pointer is never null and the
        // check would report on each construction.
        CheckSingletonConstruct(s_pInstance);
        s_pInstance = this;
        PrintGameParamHeading(kRecord);
        // The macro prints the text of its argument as the field's name, so the expected lines
        // read "m_Parameters.m_uTestCount" and not just the field.
        QUIB_PRINT_GAME_PARAM(m_Parameters.m_uTestCount);
        QUIB_PRINT_GAME_PARAM(m_Parameters.m_strTestImage);
        QUIB_PRINT_GAME_PARAM(m_Parameters.m_bTestSwitch);
        QUIB_VALIDATE_GAME_PARAM(kRecord, m_Parameters.m_uTestCount);
        QUIB_VALIDATE_GAME_PARAM(kRecord, m_Parameters.m_strTestImage);
        QUIB_VALIDATE_GAME_PARAM(kRecord, m_Parameters.m_bTestSwitch);
        if (Facade* facade = Facade::GetInstance()) facade->AddStateObserver(this);
    }
    ~TestFacadeConcrete() override {
        CheckSingletonDestruct(s_pInstance, this);
        // Unregisters so that the SDK keeps no pointer to a destroyed observer. The null test
        // covers an SDK facade that is already gone.
        if (Facade* facade = Facade::GetInstance()) facade->RemoveStateObserver(this);
        m_pManager = nullptr;
        // Clears the pointer only when it is this object's. With two facades alive, deleting the
        // first must leave the second reachable.
        if (s_pInstance == this) s_pInstance = nullptr;
    }

    // Null outside the states that have a manager. The caller gets a plain pointer, which does not
    // keep the manager alive across a state change.
    TestManager* GetManager() { return m_pManager; }

    // Copied by the member initialiser below, before the constructor body runs. A test must
    // therefore change it before CreateFacade; later changes do not reach an existing facade.
    static inline TestGameParameters sFill;
    TestGameParameters m_Parameters = sFill;

  protected:
    void CreateManager() override { m_pManager = NewExtensionManager<TestManager>(__FILE__, __LINE__); }
    // Drops only the facade's reference; the tests run the collector before they expect the object
    // to be gone.
    void ReleaseManager() override { m_pManager = nullptr; }

  private:
    static inline TestFacadeConcrete* s_pInstance = nullptr;
    RefPtr<TestManager> m_pManager;
};

class ExtensionPatternTest : public FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        TestFacadeConcrete::sFill = TestGameParameters();
        sdk = Create();
        ASSERT_NE(sdk, nullptr);
    }
    void TearDown() override {
        // Asks through Peek, since a test may already have destroyed the facade and GetInstance
        // would report that.
        if (TestFacadeConcrete::Peek() != nullptr) TestFacadeConcrete::DestroyFacade();
        sdk = nullptr;
        FacadeTest::TearDown();
        // Compared after the base teardown, because a manager released just above may still be
        // waiting for collection.
        EXPECT_EQ(gManagersAlive, 0);
    }
    // Returns each report as "message | expression" and empties the list, so a call sees only what
    // came since the last one. Calling it and ignoring the result discards earlier reports.
    std::vector<std::string> Reports() {
        std::vector<std::string> out;
        for (const Report& r : game.debug.reports) out.push_back(r.message + " | " + r.expression);
        game.debug.reports.clear();
        return out;
    }
    // Collects what the collector still owns, so a released manager is gone
    // (the facade's Process would also check the connection, which these
    // tests have none of).
    void Collect() { GarbageCollector::GetInstance()->Collect(); }

    FacadeConcrete* sdk = nullptr;
};

TEST_F(ExtensionPatternTest, TheManagerLivesExactlyInUnsuspendingPassiveAndFrontEnd) {
    TestFacadeConcrete::CreateFacade();
    TestFacadeConcrete* facade = TestFacadeConcrete::GetInstance();
    ASSERT_NE(facade, nullptr);
    struct Step {
        int32_t state;
        bool manager;
        bool sameAsBefore;
    };
    // Neighbouring rows matter. Suspended between two Front End stays forces a new manager, while
    // going back from Front End to Unsuspending must keep the same one. In the first two rows
    // "same" means null both times.
    const Step walk[] = {
        {QUIB_STATE_CONNECTED_TO_LOBBY, false, true}, {QUIB_STATE_SUSPENDED, false, true},
        {QUIB_STATE_UNSUSPENDING, true, false},       {QUIB_STATE_PASSIVE, true, true},
        {QUIB_STATE_FRONT_END, true, true},           {QUIB_STATE_SUSPENDED, false, false},
        {QUIB_STATE_FRONT_END, true, false},          {QUIB_STATE_UNSUSPENDING, true, true},
        {QUIB_STATE_DISCONNECTED, false, false},
    };
    TestManager* before = nullptr;
    for (const Step& step : walk) {
        sdk->SetQuibState(step.state);
        Collect();
        TestManager* now = facade->GetManager();
        EXPECT_EQ(now != nullptr, step.manager) << "state " << step.state;
        if (step.sameAsBefore) {
            EXPECT_EQ(now, before) << "state " << step.state;
        } else if (now != nullptr) {
            // Reached only in the Unsuspending and second Front End rows, where the step before
            // had no manager. The comparison is thus against null, and a reused address can't
            // upset it.
            EXPECT_NE(now, before) << "state " << step.state;
        }
        // Catches a manager that the facade no longer points to but that was never destroyed.
        EXPECT_EQ(gManagersAlive, step.manager ? 1 : 0) << "state " << step.state;
        before = now;
    }
}

TEST_F(ExtensionPatternTest, TheManagerComesFromTheDefaultHeapAndGoesWithTheFacade) {
    TestFacadeConcrete::CreateFacade();
    // The facade and its manager come from different heaps: persistent for the facade, default for
    // the manager.
    EXPECT_EQ(Base::GetMemoryStrategy(TestFacadeConcrete::Peek()), &game.persistentHeap);
    sdk->SetQuibState(QUIB_STATE_FRONT_END);
    ASSERT_NE(TestFacadeConcrete::Peek()->GetManager(), nullptr);
    EXPECT_EQ(Base::GetMemoryStrategy(TestFacadeConcrete::Peek()->GetManager()), &game.defaultHeap);
    TestFacadeConcrete::DestroyFacade();
    Collect();
    EXPECT_EQ(gManagersAlive, 0);
}

TEST_F(ExtensionPatternTest, TheParametersPrintAndEveryUnsetFieldIsReported) {
    TestFacadeConcrete::sFill.m_uTestCount = GameParam::kUnsetInteger;
    TestFacadeConcrete::sFill.m_strTestImage = "loading";
    TestFacadeConcrete::sFill.m_bTestSwitch = GameParam::kUnsetBool;
    game.debug.Clear();
    TestFacadeConcrete::CreateFacade();
    std::vector<std::string> prints;
    // Keeps the heading and the field lines only, so other prints made during creation don't
    // matter.
    for (const std::string& p : game.debug.prints)
        if (p.find("Printing") != std::string::npos || p.find("m_Parameters") != std::string::npos) prints.push_back(p);
    char line[3][128];
    snprintf(line[0], sizeof line[0], "\t %-50s = [%s]", "m_Parameters.m_uTestCount", "<not set>");
    snprintf(line[1], sizeof line[1], "\t %-50s = [%s]", "m_Parameters.m_strTestImage", "loading");
    snprintf(line[2], sizeof line[2], "\t %-50s = [%s]", "m_Parameters.m_bTestSwitch", "<not set>");
    EXPECT_EQ(prints, (std::vector<std::string>{"\nPrinting TestGameParameters:", line[0], line[1], line[2]}));
    // Both unset fields, in order: the check goes on after the first.
    EXPECT_EQ(Reports(), (std::vector<std::string>{
                             "TestGameParameters: [m_Parameters.m_uTestCount] not set | "
                             "GameParam::Valid(m_Parameters.m_uTestCount)",
                             "TestGameParameters: [m_Parameters.m_bTestSwitch] not set | "
                             "GameParam::Valid(m_Parameters.m_bTestSwitch)",
                         }));
}

TEST_F(ExtensionPatternTest, PrintedValuesByKind) {
    struct Case {
        std::string expected;
        void (*print)();
    };
    const Case cases[] = {
        {"[8]", [] { GameParam::PrintValue("n", uint32_t{8}); }},
        {"[<not set>]", [] { GameParam::PrintValue("n", GameParam::kUnsetInteger); }},
        {"[true]", [] { GameParam::PrintValue("b", GameParamBool{1}); }},
        {"[false]", [] { GameParam::PrintValue("b", GameParamBool{0}); }},
        {"[<not set>]", [] { GameParam::PrintValue("b", GameParam::kUnsetBool); }},
        {"[]", [] { GameParam::PrintValue("t", static_cast<const char*>("")); }},
        {"[<null>]", [] { GameParam::PrintValue("t", static_cast<const char*>(nullptr)); }},
        {"[<not set>]", [] { GameParam::PrintValue("t", GameParam::kUnsetText); }},
    };
    // Compares only the end of each line, because the padded name stands before the value; for
    // "[8]" that is the last three characters.
    for (const Case& c : cases) {
        game.debug.prints.clear();
        c.print();
        ASSERT_EQ(game.debug.prints.size(), 1u);
        const std::string& printed = game.debug.prints[0];
        EXPECT_EQ(printed.substr(printed.size() - c.expected.size()), c.expected) << printed;
    }
}

TEST_F(ExtensionPatternTest, CreatingTwiceReportsFromTheCreateAndThenFromTheConstructor) {
    TestFacadeConcrete::CreateFacade();
    TestFacadeConcrete* first = TestFacadeConcrete::Peek();
    // Discards whatever the first creation reported, so the next list holds the second creation's
    // reports alone.
    Reports();
    TestFacadeConcrete::CreateFacade();
    EXPECT_EQ(Reports(), (std::vector<std::string>{
                             "Can't create an instance when one exists. | TestFacadeConcrete::GetInstance() == NULL",
                             "Singleton being constructed when it already exists. | s_pInstance == NULL",
                         }));
    // The second overwrote the pointer; both go, the first with its report.
    TestFacadeConcrete* second = TestFacadeConcrete::Peek();
    ASSERT_NE(second, first);
    // Deleted directly, because the singleton pointer now names the second facade and
    // DestroyFacade would take that one.
    delete first;
    EXPECT_EQ(Reports(), (std::vector<std::string>{
                             "Singleton being destructed when it isn't the singleton instance. | s_pInstance == this",
                         }));
    TestFacadeConcrete::DestroyFacade();
    EXPECT_EQ(TestFacadeConcrete::Peek(), nullptr);
}

TEST_F(ExtensionPatternTest, DestroyingOrAskingForNoneReports) {
    TestFacadeConcrete::DestroyFacade();
    EXPECT_EQ(TestFacadeConcrete::GetInstance(), nullptr);
    EXPECT_EQ(Reports(), (std::vector<std::string>{
                             "Can't destroy an instance that doesn't exist. | TestFacadeConcrete::GetInstance() != NULL",
                             "Instance of TestFacade has not been created. | TestFacadeConcrete::GetInstance() != NULL",
                         }));
}

TEST_F(ExtensionPatternTest, AFailedAllocationConstructsNothing) {
    // The facade is allocated from this heap, so its constructor never runs and the singleton
    // pointer stays null. The heap is restored straight away for later allocations.
    game.persistentHeap.failAll = true;
    TestFacadeConcrete::CreateFacade();
    game.persistentHeap.failAll = false;
    EXPECT_EQ(TestFacadeConcrete::Peek(), nullptr);
}

TEST_F(ExtensionPatternTest, TheLobbyHandleIsTheFacades) {
    // There is no handle yet at this point; it appears once the SDK reaches Connected to ISP.
    EXPECT_EQ(GetExtensionLobbyApi(), nullptr);
    sdk->SetQuibState(QUIB_STATE_CONNECTED_TO_ISP);
    EXPECT_NE(GetExtensionLobbyApi(), nullptr);
    EXPECT_EQ(GetExtensionLobbyApi(), sdk->GetLobbyApi());
}

}  // namespace
}  // namespace QuibTest
