// The statistics manager; see stats_manager.h.
#include "quib/ranking/stats_manager.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/operation/operation_target.h"

namespace Quib {
namespace {

// Null when there is no game facade, so the allocations below can be handed a null strategy.
MemoryStrategy* DefaultStrategy() {
    GameFacade* game = GameFacade::GetInstance();
    return game != nullptr ? game->GetDefaultMemoryStrategy() : nullptr;
}

// Downloads one ranking set's description and builds its tree.
class InfoDownloadOperation final : public NetworkOperationStrategy {
  public:
    // m_iStatus keeps this value unless the fetch could not be started. OperationProcess treats a
    // different value as a failed request.
    static constexpr int32_t kNoError = 4;

    // The fetch starts here, before an Operation exists to carry a result. A failed start
    // therefore only sets m_iStatus to 0, and the first OperationProcess call is what tells the
    // callback.
    InfoDownloadOperation(const char* setName, LeaderboardInfoDownloadCallback* callback) : m_pCallback(this, callback) {
        m_pInfo = new (__FILE__, __LINE__, 0, DefaultStrategy()) LeaderboardInfoConcrete(setName);
        QUIB_CHECK(m_pInfo != NULL, "LeaderboardInfo create failed.");
        // The tests run in this order so that the fetch is reached only with a non-null handle.
        // `this` travels along as the context that OnAnswer casts back.
        if (m_pInfo == nullptr || m_pInfo->GetRankHandle() == nullptr ||
            LobbyRankCategoryFetch(m_pInfo->GetRankHandle(), setName, &OnAnswer, this) != 0) {
            QUIB_FAIL("iResult == 0", "Unable to perform a category fetch");
            m_iStatus = 0;
        }
    }
    // The pending fetch holds a raw pointer to this object. Without the cancel, OnAnswer could run
    // on a destroyed one.
    ~InfoDownloadOperation() override { Cancel(); }

    bool OperationProcess(Operation*) override {
        // While the fetch is pending this returns true. Once OnAnswer has cleared m_bRunning it
        // returns false without a report, because OnAnswer has already made one.
        if (m_iStatus == kNoError) return m_bRunning;
        Cancel();
        Report(false, LeaderboardInfoDownloadCallback::kRequestFailed);
        return false;
    }
    void OperationTimeout(Operation*) override {
        Cancel();
        Report(false, LeaderboardInfoDownloadCallback::kTimeout);
    }
    // A cancelled download ends silently: with the callback dropped, Report returns early whatever
    // comes later.
    void OperationCancel(Operation*) override {
        Cancel();
        m_pCallback = nullptr;
    }

  private:
    // m_bRunning guards the library call, so a timeout followed by the destructor withdraws the
    // fetch once, not twice.
    void Cancel() {
        if (m_bRunning && m_pInfo != nullptr) LobbyRankCancelCB(m_pInfo->GetRankHandle());
        m_bRunning = false;
    }
    // The callback is taken out of the member before it is called. A download thus reports at most
    // once, even if the receiver cancels the operation from inside the call.
    void Report(bool success, int32_t code) {
        LeaderboardInfoDownloadCallback* callback = m_pCallback;
        m_pCallback = nullptr;
        if (callback == nullptr) return;
        if (success)
            callback->LeaderboardInfoDownloadSuccess(m_pInfo);
        else
            callback->LeaderboardInfoDownloadFailure(code);
    }
    static void OnAnswer(LobbyRankRefT*, int32_t error, void* context) {
        auto* self = static_cast<InfoDownloadOperation*>(context);
        self->m_bRunning = false;
        if (error != 0) {
            self->Report(false, LeaderboardInfoDownloadCallback::kRequestFailed);
            return;
        }
        // The receiver may drop the last other reference to this object while Report runs, and the
        // tree it is being given is held by this object's m_pInfo. The local reference keeps both
        // alive until the call returns.
        RefPtr<InfoDownloadOperation> keep = self;
        LeaderboardInfoConcrete* info = self->m_pInfo;
        info->CreateMemory();
        if (List<LeaderboardCategory>* categories = info->GetCategories()) {
            const int32_t count = LobbyRankCategoryCount(info->GetRankHandle());
            // Builds one category for each index from 0 to count - 1, so a count of 3 gives 0, 1
            // and 2. An index whose allocation fails is left out, and later categories then sit at
            // a lower list position than their own index.
            for (int32_t c = 0; c < count; ++c) {
                auto* category = new (__FILE__, __LINE__, 0, info->GetMemoryStrategy()) LeaderboardCategoryConcrete(info, c);
                if (category != nullptr) categories->AddElement(category);
            }
        }
        self->Report(true, 0);
    }

    OperationTargetLink<LeaderboardInfoDownloadCallback> m_pCallback{this, nullptr};
    RefPtr<LeaderboardInfoConcrete> m_pInfo;
    int32_t m_iStatus = kNoError;
    bool m_bRunning = true;
};

// The lobby setup is optional. Without a facade or that module the manager gets null: it can still
// download on request but takes no part in a setup.
Module* CreateManager(MemoryStrategy* strategy, uint32_t) {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    LobbySetup* setup = facade != nullptr && facade->IsGroupModuleAvailable(GroupModuleId::LobbySetup)
                            ? static_cast<LobbySetup*>(facade->GetGroupModule(GroupModuleId::LobbySetup))
                            : nullptr;
    return AutoRelease(new (__FILE__, __LINE__, 0, strategy) StatsManagerConcrete(setup));
}

}  // namespace

StatsManagerConcrete::StatsManagerConcrete(LobbySetup* setup) {
    m_pSetupStep = new (__FILE__, __LINE__, 0, DefaultStrategy()) SetupStep(this);
    if (setup != nullptr && m_pSetupStep != nullptr) setup->RegisterLobbySetupStrategy(m_pSetupStep);
}

StatsManagerConcrete::~StatsManagerConcrete() {
    // Detaching comes first because the lobby setup may hold the step longer than the manager
    // lives. A detached step returns null from Start instead of calling a destroyed manager.
    if (m_pSetupStep != nullptr) m_pSetupStep->Detach();
    m_pInfo = nullptr;
    if (m_pLobbySetupOperation != nullptr) {
        // A setup step is still under way. Its members are cleared before the callback runs, and
        // the local reference keeps the operation valid through both the callback and the Cancel.
        // The setup hears a failure, so it is not left waiting for this step.
        RefPtr<Operation> operation = m_pLobbySetupOperation;
        LobbySetupCallback* callback = m_pLobbySetupCallback;
        m_pLobbySetupCallback = nullptr;
        m_pLobbySetupOperation = nullptr;
        if (QUIB_CHECK(callback != NULL, "Callback has already been cleared")) callback->LobbySetupStrategyComplete(operation, false);
        operation->Cancel();
    }
}

// The strategy's constructor has already begun the fetch by the time an operation is requested.
// Without an operation manager the result is null, and the strategy's destructor withdraws the
// fetch.
Operation* StatsManagerConcrete::DownloadLeaderboardInfo(const char* setName, LeaderboardInfoDownloadCallback* callback) {
    auto* strategy = new (__FILE__, __LINE__, 0, DefaultStrategy()) InfoDownloadOperation(setName, callback);
    if (strategy == nullptr) return nullptr;
    AutoRelease(strategy);
    OperationManager* manager = GetOperationManager();
    return manager != nullptr ? manager->CreateOperation(0, strategy, nullptr) : nullptr;
}

Operation* StatsManagerConcrete::StartSetupStep(LobbySetupCallback* callback) {
    QUIB_CHECK(m_pLobbySetupCallback == NULL, "m_pLobbySetupCallback == NULL");
    if (!QUIB_CHECK(m_pLobbySetupOperation == NULL, "m_pLobbySetupOperation == NULL")) {
        // The earlier download would report to this manager after it is gone.
        RefPtr<Operation> earlier = m_pLobbySetupOperation;
        m_pLobbySetupOperation = nullptr;
        earlier->Cancel();
    }
    m_pLobbySetupCallback = callback;
    // Passing `this` is what brings the resulting tree into m_pInfo. A download started with
    // another callback leaves m_pInfo as it is.
    m_pLobbySetupOperation = DownloadLeaderboardInfo(kSetupSetName, this);
    return m_pLobbySetupOperation;
}

// Both setup members are cleared before the callback, so a new setup step started from inside it
// passes the checks in StartSetupStep. m_pInfo is set first as well, so GetLeaderboardInfo already
// returns the new tree when the setup hears of success.
void StatsManagerConcrete::LeaderboardInfoDownloadSuccess(LeaderboardInfo* info) {
    RefPtr<Operation> operation = m_pLobbySetupOperation;
    LobbySetupCallback* callback = m_pLobbySetupCallback;
    m_pLobbySetupCallback = nullptr;
    m_pLobbySetupOperation = nullptr;
    m_pInfo = info;
    if (callback != nullptr) callback->LobbySetupStrategyComplete(operation, true);
}

// m_pInfo is not touched, so the tree of an earlier successful setup stays available. The failure
// code goes no further; the setup learns only `false`.
void StatsManagerConcrete::LeaderboardInfoDownloadFailure(int32_t) {
    RefPtr<Operation> operation = m_pLobbySetupOperation;
    LobbySetupCallback* callback = m_pLobbySetupCallback;
    m_pLobbySetupCallback = nullptr;
    m_pLobbySetupOperation = nullptr;
    if (callback != nullptr) callback->LobbySetupStrategyComplete(operation, false);
}

void InstallStatsManager() {
    GroupModuleFactory factory;
    factory.create = &CreateManager;
    SetGroupModuleFactory(GroupModuleId::StatsManager, factory);
}

}  // namespace Quib
