// The pattern every extension's binding half follows, on a small extension
// built with the shared pieces: its facade registers with the binding
// layer, its adaptor appears when the binding layer creates its adaptors
// and is visible to the scripts in Front End only, leaving Front End
// terminates its service, and the facade's destruction takes it all down.
#include <string>
#include <vector>

#include "quibinterface/extensions/common/extension_adaptor.h"
#include "quibinterface/extensions/common/extension_binding_facade.h"
#include "tests/quibinterface/support/sdk_binding_fixture.h"

namespace {

using namespace Quib;

std::vector<std::string> gCalls;

class ITest : public QuibServiceBase {
  public:
    virtual void Initialize(const char* text) = 0;
};

class CTest final : public ITest {
  public:
    ~CTest() override { Terminate(); }
    void Terminate() override { gCalls.push_back("Terminate"); }
    void Initialize(const char* text) override { gCalls.push_back(std::string("Initialize(") + text + ")"); }
};

class TestAdaptor final : public ExtensionAdaptor<TestAdaptor, ITest> {
  public:
    static constexpr const char kServiceInterfaceName[] = "ITest";
    TestAdaptor() : ExtensionAdaptor(2) {}
    const char* GetExtObjectName() override { return "QUIB_TestAdaptor"; }
    void RegisterMethods() override;
};

KivValue* InitializeAdaptor(KivValue*, int32_t count) {
    if (ITest* service = TestAdaptor::GetInstance()->m_pService) service->Initialize(GetParamString(count, 0));
    return KivExtObject::GetUndefinedValue();
}

constexpr AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", TestAdaptor::TerminateAdaptor},
};

void TestAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }

class QuibTestFacadeConcrete final : public ExtensionBindingFacade<QuibTestFacadeConcrete, CTest, TestAdaptor> {
  public:
    static void CreateFacade() { CreateSingleton(__FILE__, __LINE__); }
    static void DestroyFacade() { DestroySingleton(); }
    static QuibTestFacadeConcrete* GetInstance() { return GetSingleton(); }
    ~QuibTestFacadeConcrete() override { gCalls.push_back("~QuibTestFacadeConcrete"); }
};

class ExtensionBindingTest : public zqtest::SdkBindingTest {
  protected:
    void SetUp() override {
        SdkBindingTest::SetUp();
        gCalls.clear();
    }
    void TearDown() override {
        QuibTestFacadeConcrete::DestroyFacade();
        EXPECT_EQ(TestAdaptor::s_pInstance, nullptr);
        SdkBindingTest::TearDown();
    }
    void CallTest(const std::string& method, const std::string& argument = "") {
        Run((argument.empty() ? "push 0" : "push " + argument + ", 1") + ", \"QUIB_TestAdaptor\"\ngetvariable\npush \"" +
            method + "\"\ncallmethod\npop\n");
    }
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> out;
        out.swap(gCalls);
        return out;
    }
};

TEST_F(ExtensionBindingTest, TheAdaptorIsVisibleInFrontEndOnlyAndLeavingItTerminatesTheService) {
    QuibTestFacadeConcrete::CreateFacade();
    ASSERT_NE(QuibTestFacadeConcrete::GetInstance(), nullptr);
    EXPECT_EQ(binding->GetExtensionCount(), 1u);
    binding->RegisterAdaptors(&target);
    ASSERT_NE(TestAdaptor::s_pInstance, nullptr);
    EXPECT_EQ(TestAdaptor::s_pInstance->m_pService, &QuibTestFacadeConcrete::GetInstance()->GetService());
    // The extension's adaptor follows the built-in ones in the list.
    EXPECT_EQ(binding->GetAdaptorAt(binding->GetAdaptorCount() - 1), TestAdaptor::s_pInstance);

    for (int32_t state : {QUIB_STATE_DISCONNECTED, QUIB_STATE_CONNECTED_TO_LOBBY, QUIB_STATE_SUSPENDED,
                          QUIB_STATE_UNSUSPENDING, QUIB_STATE_PASSIVE}) {
        SetState(state);
        EXPECT_EQ(Published().find("QUIB_TestAdaptor"), std::string::npos) << state;
    }
    SetState(QUIB_STATE_FRONT_END);
    EXPECT_NE(Published().find("QUIB_TestAdaptor"), std::string::npos);
    CallTest("InitializeAdaptor", "\"alice\"");
    CallTest("TerminateAdaptor");
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Initialize(alice)", "Terminate"}));

    SetState(QUIB_STATE_PASSIVE);
    EXPECT_EQ(Published().find("QUIB_TestAdaptor"), std::string::npos);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Terminate"}));
}

TEST_F(ExtensionBindingTest, DestroyingTheFacadeTakesTheAdaptorOffAndUnregistersTheExtension) {
    QuibTestFacadeConcrete::CreateFacade();
    binding->RegisterAdaptors(&target);
    SetState(QUIB_STATE_FRONT_END);
    const uint32_t adaptors = binding->GetAdaptorCount();
    TakeCalls();
    game.debug.prints.clear();
    QuibTestFacadeConcrete::DestroyFacade();
    EXPECT_EQ(QuibTestFacadeConcrete::GetInstance(), nullptr);
    EXPECT_EQ(binding->GetAdaptorCount(), adaptors - 1);
    EXPECT_EQ(binding->GetExtensionCount(), 0u);
    EXPECT_EQ(Published().find("QUIB_TestAdaptor"), std::string::npos);
    // The trace first, the unregistration's terminate, the service's own.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"~QuibTestFacadeConcrete", "Terminate", "Terminate"}));
    EXPECT_TRUE(game.debug.Printed("Extension::~Extension()"));
    // The runtime let the adaptor go with the service's reference.
    EXPECT_EQ(TestAdaptor::s_pInstance, nullptr);
}

TEST_F(ExtensionBindingTest, AFacadeWhoseAdaptorWasNeverMadeOnlyUnregisters) {
    const size_t blocks = game.persistentHeap.Outstanding();
    QuibTestFacadeConcrete::CreateFacade();
    EXPECT_EQ(game.persistentHeap.Outstanding(), blocks + 1);
    EXPECT_TRUE(game.debug.Printed("Extension::Extension()"));
    QuibTestFacadeConcrete::DestroyFacade();
    EXPECT_EQ(binding->GetExtensionCount(), 0u);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"~QuibTestFacadeConcrete", "Terminate"}));
    EXPECT_EQ(game.persistentHeap.Outstanding(), blocks);
    EXPECT_TRUE(game.debug.reports.empty());
    // Destroying none and asking for none are quiet.
    QuibTestFacadeConcrete::DestroyFacade();
    EXPECT_EQ(QuibTestFacadeConcrete::GetInstance(), nullptr);
    EXPECT_TRUE(game.debug.reports.empty());
}

TEST_F(ExtensionBindingTest, TerminatingWithoutAServiceAndASecondAdaptorAreReported) {
    KivValue* result = TestAdaptor::TerminateAdaptor(nullptr, 0);
    EXPECT_TRUE(result->isUndefined());
    ASSERT_EQ(game.debug.reports.size(), 1u);
    EXPECT_EQ(game.debug.reports[0].message, "Attempt to terminate ITest when it isn't active.");
    EXPECT_EQ(game.debug.reports[0].expression, "s_pInstance->m_pITest != NULL");
    game.debug.reports.clear();

    QuibTestFacadeConcrete::CreateFacade();
    binding->RegisterAdaptors(&target);
    TestAdaptor* first = TestAdaptor::GetInstance();
    TestAdaptor* second = new TestAdaptor();
    ASSERT_EQ(game.debug.reports.size(), 1u);
    EXPECT_EQ(game.debug.reports[0].message, "Attempt to create singleton when it is already active.");
    EXPECT_EQ(game.debug.reports[0].expression, "s_pInstance == NULL");
    // Releasing the stray one reports that it is not the instance.
    game.debug.reports.clear();
    TestAdaptor::s_pInstance = first;
    second->AddRef();
    second->Release();
    ASSERT_EQ(game.debug.reports.size(), 1u);
    EXPECT_EQ(game.debug.reports[0].message, "Attempt to destroy singleton when it isn't active.");
}

}  // namespace
