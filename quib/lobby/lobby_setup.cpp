// The lobby setup and its operation; see lobby_setup.h.
#include "quib/lobby/lobby_setup.h"

#include "pellnet/lobbyapi.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/facade/news_file_collection.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/operation/operation_manager.h"

namespace Quib {
namespace {

// Runs the registered steps once the ticker files are in.
class LobbySetupOperation final : public OperationStrategy {
  public:
    explicit LobbySetupOperation(LobbySetupConcrete* setup) : m_pSetup(this, setup) {
        // The downloads begin as soon as the operation is built, so the first processing can
        // already ask whether they are done. Without a facade or a collection nothing is started,
        // and state 1 passes straight on to the steps.
        if (NewsFileCollection* files = TickerFiles()) files->StartDownloads(GetDefaultMemoryStrategy());
    }
    ~LobbySetupOperation() override {
        // Steps that never reported count as failed.
        if (m_pSetup == nullptr) return;
        // Finish clears m_pSetup, so this loop is reached when the operation goes away without
        // having ended its setup. Clearing the entry's operation as well means that a later report
        // from that step matches nothing.
        List<LobbySetupConcrete::Entry>& entries = m_pSetup->GetEntries();
        for (uint32_t i = 0; i < entries.GetNumberOfElements(); ++i) {
            LobbySetupConcrete::Entry* entry = entries.GetElementAt(i);
            if (entry->m_eState == LobbySetupConcrete::Entry::PENDING) {
                entry->m_eState = LobbySetupConcrete::Entry::FAILED;
                entry->m_pOperation = nullptr;
            }
        }
    }

    // Returns true while there is more to wait for and false once the setup is over. State 1 polls
    // the ticker files and then starts the steps together; state 2 collects their results, which
    // LobbySetupStrategyComplete has written into the entries in the meantime.
    bool OperationProcess(Operation*) override {
        if (m_pSetup == nullptr) return false;
        List<LobbySetupConcrete::Entry>& entries = m_pSetup->GetEntries();
        if (m_iState == 1) {
            NewsFileCollection* files = TickerFiles();
            if (files != nullptr && !files->AreAllDownloaded()) return true;
            m_iState = 2;
            for (uint32_t i = 0; i < entries.GetNumberOfElements(); ++i) {
                RefPtr<LobbySetupConcrete::Entry> entry = entries.GetElementAt(i);
                // Reports are matched to entries by this pointer, so a step has to report after
                // Start has returned and the pointer is stored. The local RefPtr holds the entry
                // while the step's own code runs.
                entry->m_pOperation = entry->m_pStrategy->Start(m_pSetup);
            }
            // Results are judged from the next processing on. With no steps registered, that pass
            // finds an empty list and no failure, and the setup succeeds.
            return true;
        }
        bool failed = false;
        // Walking from the end lets entries be removed without skipping one, and testing the
        // unsigned index before the decrement keeps an empty list out of the loop. With SUCCEEDED,
        // PENDING, FAILED, index 2 sets failed and goes, index 1 stays and index 0 goes; one entry
        // is left, but the failure ends the setup.
        for (uint32_t i = entries.GetNumberOfElements(); i-- > 0;) {
            LobbySetupConcrete::Entry* entry = entries.GetElementAt(i);
            if (entry->m_eState == LobbySetupConcrete::Entry::PENDING) continue;
            if (entry->m_eState == LobbySetupConcrete::Entry::FAILED) failed = true;
            entries.RemoveElementAt(i);
        }
        if (!failed && entries.GetNumberOfElements() > 0) return true;
        Finish(!failed);
        return false;
    }

    void OperationTimeout(Operation*) override { QUIB_FAIL("false", "Lobby setup operation should never timout."); }

    void OperationCancel(Operation*) override {
        if (m_pSetup == nullptr) return;
        List<LobbySetupConcrete::Entry>& entries = m_pSetup->GetEntries();
        for (uint32_t i = 0; i < entries.GetNumberOfElements(); ++i) {
            // The entry lets go of the operation before Cancel, so a step that reports from inside
            // its cancellation finds no entry. The local reference keeps the operation alive for
            // the call.
            RefPtr<Operation> step = entries.GetElementAt(i)->m_pOperation;
            entries.GetElementAt(i)->m_pOperation = nullptr;
            if (step != nullptr) step->Cancel();
        }
        Finish(false);
    }

  private:
    static NewsFileCollection* TickerFiles() {
        FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
        return facade != nullptr ? facade->GetTickerFileCollection() : nullptr;
    }
    void Finish(bool success) {
        LobbySetupConcrete* setup = m_pSetup;
        // The link is cleared before Complete runs because the callback may register steps for the
        // next setup. If it were still set, the destructor of this operation would mark those new
        // PENDING entries as FAILED.
        m_pSetup = nullptr;
        if (setup != nullptr) setup->Complete(success);
    }

    OperationTargetLink<LobbySetupConcrete> m_pSetup;
    // 1 while waiting for the ticker files, 2 once the steps have been started.
    int32_t m_iState = 1;
};

uint32_t SetupCapacity() {
    const CoreGameParameters* parameters = GetCoreGameParameters();
    // Ten places are added to the configured extension count; without game parameters that gives 5
    // + 10 = 15. The result sizes the observer list, the entry pool and the entry list alike.
    return (parameters != nullptr ? parameters->m_Client.m_uFacadeParametersMaxExtentionCount : 5u) + 10u;
}

LobbySetupConcrete* FacadeLobbySetup() {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade == nullptr || !facade->IsGroupModuleAvailable(GroupModuleId::LobbySetup)) return nullptr;
    return static_cast<LobbySetupConcrete*>(facade->GetGroupModule(GroupModuleId::LobbySetup));
}

}  // namespace

void RegisterWithLobbySetup(LobbySetupParticipant* participant) {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade == nullptr || !facade->IsGroupModuleAvailable(GroupModuleId::LobbySetup)) return;
    // Registration goes through the LobbySetup interface, so it does not depend on which class
    // provides the module. When there is no such module the step is dropped without a report to
    // the participant.
    if (auto* setup = static_cast<LobbySetup*>(facade->GetGroupModule(GroupModuleId::LobbySetup)))
        setup->RegisterLobbySetupStrategy(participant);
}

void UnregisterFromLobbySetup(LobbySetupParticipant* participant) {
    (void)FacadeLobbySetup;
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade == nullptr || !facade->IsGroupModuleAvailable(GroupModuleId::LobbySetup)) return;
    // Only this module's setup keeps a list to take a step out of.
    if (auto* setup = dynamic_cast<LobbySetupConcrete*>(facade->GetGroupModule(GroupModuleId::LobbySetup)))
        setup->UnregisterLobbySetupStrategy(participant);
}

LobbySetupConcrete::LobbySetupConcrete(MemoryStrategy* memory)
    : m_uCapacity(SetupCapacity()),
      m_Observers(m_uCapacity, memory),
      m_EntryPool(sizeof(Entry), m_uCapacity, memory),
      m_Entries(m_uCapacity, memory) {}

// A setup that goes while it runs takes its steps' operations with it; its
// own operation, which links to it, ends at the next processing.
LobbySetupConcrete::~LobbySetupConcrete() {
    for (uint32_t i = 0; i < m_Entries.GetNumberOfElements(); ++i) {
        RefPtr<Operation> step = m_Entries.GetElementAt(i)->m_pOperation;
        m_Entries.GetElementAt(i)->m_pOperation = nullptr;
        if (step != nullptr) step->Cancel();
    }
    m_Entries.RemoveAllElements();
}

void LobbySetupConcrete::RegisterLobbySetupStrategy(LobbySetupParticipant* participant) {
    // m_pCallback is set from Start until Complete and so doubles as the running flag. The
    // operation walks m_Entries by index during that time, so the list must not gain steps; a
    // refused step is not kept for the next setup.
    if (!QUIB_CHECK_AS(m_pCallback == nullptr, "m_pCallback == NULL",
                       "Attempting to register LobbySetupStrategy during operation."))
        return;
    for (uint32_t i = 0; i < m_Entries.GetNumberOfElements(); ++i)
        if (m_Entries.GetElementAt(i)->m_pStrategy.Get() == participant)
            QUIB_FAIL("false", "Registering duplicate LobbySetupStrategy interface.");
    auto* entry = new (__FILE__, __LINE__, 0, &m_EntryPool) Entry(participant);
    // When no entry can be allocated, the step stays unregistered and the caller is not told.
    if (entry == nullptr) return;
    AutoRelease(entry);
    m_Entries.AddElement(entry);
}

void LobbySetupConcrete::UnregisterLobbySetupStrategy(LobbySetupParticipant* participant) {
    if (!QUIB_CHECK_AS(m_pCallback == nullptr, "m_pCallback == NULL",
                       "Attempting to unregister LobbySetupStrategy during operation."))
        return;
    for (uint32_t i = 0; i < m_Entries.GetNumberOfElements(); ++i) {
        if (m_Entries.GetElementAt(i)->m_pStrategy.Get() == participant) {
            m_Entries.RemoveElementAt(i);
            return;
        }
    }
}

int32_t LobbySetupConcrete::StartLobbySetup(UnsuspendObserver* observer) { return Start(observer) != nullptr ? 1 : 0; }

// Each refusal returns null without calling the callback, so the caller has to treat null as its
// own failure. Otherwise the outcome arrives later through Complete.
Operation* LobbySetupConcrete::Start(UnsuspendObserver* callback) {
    if (!QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Lobby setup operation called with NULL callback."))
        return nullptr;
    if (!QUIB_CHECK_AS(m_pCallback == nullptr, "m_pCallback == NULL", "Lobby setup operation called recursively."))
        return nullptr;
    m_pCallback = callback;
    auto* operation = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) LobbySetupOperation(this);
    OperationManager* manager = GetOperationManager();
    if (operation == nullptr || manager == nullptr) {
        if (operation != nullptr) AutoRelease(operation);
        // Undoes the running mark; if it stayed set, later registrations and starts would be
        // refused.
        m_pCallback = nullptr;
        return nullptr;
    }
    AutoRelease(operation);
    return manager->CreateOperation(0, operation, GetDefaultMemoryStrategy());
}

// Steps report to the setup module, which outlives every setup operation, so
// a step that reports after its setup ended finds no entry and changes
// nothing.
void LobbySetupConcrete::LobbySetupStrategyComplete(Operation* operation, bool success) {
    // Entries whose step has not started hold a null operation, so a null argument would match the
    // first of them.
    if (operation == nullptr) return;
    for (uint32_t i = 0; i < m_Entries.GetNumberOfElements(); ++i) {
        Entry* entry = m_Entries.GetElementAt(i);
        if (entry->m_pOperation.Get() == operation) {
            // This just records the result; the setup operation removes the entry and decides the
            // outcome when it is next processed. With the pointer cleared, a second report for the
            // same operation has no effect.
            entry->m_eState = success ? Entry::SUCCEEDED : Entry::FAILED;
            entry->m_pOperation = nullptr;
            return;
        }
    }
}

void LobbySetupConcrete::Complete(bool success) {
    // The registrations are used up before anyone is told. While the observers are notified
    // m_pCallback is still set, so a step registered from an observer is refused.
    m_Entries.RemoveAllElements();
    m_Observers.Notify([&](LobbySetupObserver* observer) {
        Observable::TraceEvent("LobbySetupObserver", "LobbySetupComplete");
        observer->LobbySetupComplete(success);
    });
    UnsuspendObserver* callback = m_pCallback;
    // Cleared before the call, so the callback can already register steps or start another setup
    // from inside UnsuspendSuccess or UnsuspendFailure.
    m_pCallback = nullptr;
    if (success) {
        if (callback != nullptr) callback->UnsuspendSuccess();
    } else {
        // A failed setup also drops the lobby connection, and does so before the callback hears of
        // the failure. This applies to a cancelled setup too, which ends through Finish(false).
        if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiDisconnect(lobby, PELL_FOURCC('t', 'i', 'm', 'e'));
        if (callback != nullptr) callback->UnsuspendFailure();
    }
}

}  // namespace Quib
