// The lobby setup: when the SDK rises to Unsuspending, every module that
// registered a step (the lobby's category download, the settings, a
// rematch ...) runs it; the setup succeeds when every step has succeeded and
// fails at the first failed step. Registrations are used up by one setup.
// Game thread only.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/container/memory_pool.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/observer/observable.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/settings/lobby_setting_storage.h"

namespace Quib {

class LobbySetupConcrete final : public LobbySetup, public LobbySetupCallback {
  public:
    // One registered step and the operation of its run.
    class Entry : public Base {
      public:
        enum State : int32_t { PENDING = 0, SUCCEEDED = 1, FAILED = 2 };
        explicit Entry(LobbySetupParticipant* strategy) : m_pStrategy(strategy) {}
        RefPtr<LobbySetupParticipant> m_pStrategy;
        RefPtr<Operation> m_pOperation;
        State m_eState = PENDING;
    };

    explicit LobbySetupConcrete(MemoryStrategy* memory);
    ~LobbySetupConcrete() override;

    // LobbySetup
    void AddLobbySetupObserver(LobbySetupObserver* observer) override { m_Observers.AddObserver(observer); }
    void RemoveLobbySetupObserver(LobbySetupObserver* observer) override { m_Observers.RemoveObserver(observer); }
    int32_t StartLobbySetup(UnsuspendObserver* observer) override;
    void RegisterLobbySetupStrategy(LobbySetupParticipant* participant) override;
    void UnregisterLobbySetupStrategy(LobbySetupParticipant* participant);

    // The setup's operation, or null when none was started.
    Operation* Start(UnsuspendObserver* callback);
    // A step has finished (LobbySetupCallback).
    void LobbySetupStrategyComplete(Operation* operation, bool success) override;
    // Called by the setup operation when it ends.
    void Complete(bool success);
    List<Entry>& GetEntries() { return m_Entries; }
    bool IsRunning() const { return m_pCallback != nullptr; }

  private:
    uint32_t m_uCapacity;
    ObserverList<LobbySetupObserver> m_Observers;
    MemoryPool m_EntryPool;
    List<Entry> m_Entries;
    UnsuspendObserver* m_pCallback = nullptr;
};

// Adds a step to the facade's lobby setup, when there is one.
void RegisterWithLobbySetup(LobbySetupParticipant* participant);
void UnregisterFromLobbySetup(LobbySetupParticipant* participant);

}  // namespace Quib
