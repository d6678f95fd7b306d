// CRosters: the rosters service. It runs the rosters manager's check and
// download, one at a time, and tells the scripts their outcome and the
// download's progress (at most once a frame, when it changed) as events.
// Events stop when the service is terminated. Game's thread only.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/extensions/rosters/rosters_manager.h"
#include "quibinterface/extensions/rosters/i_rosters.h"

namespace Quib {
class Operation;
}

class CRosters final : public IRosters {
  public:
    CRosters() = default;
    ~CRosters() override;

    void Terminate() override;
    void Initialize() override { m_bInitialized = true; }
    void CheckRoster(const char* suffix) override;
    void DownloadRoster() override;
    void CancelDownloadRoster() override;
    const char* GetLockerUser(const char* suffix) override;

    bool IsInitialized() const { return m_bInitialized; }

  private:
    class CheckCompletion final : public Quib::RostersManagerCallback {
      public:
        explicit CheckCompletion(CRosters& owner) : m_Owner(owner) {}
        void Success() override { m_Owner.CheckEnded(true, 0); }
        void Failure(int32_t code) override { m_Owner.CheckEnded(false, code); }

      private:
        CRosters& m_Owner;
    };
    class DownloadCompletion final : public Quib::RostersManagerCallback {
      public:
        explicit DownloadCompletion(CRosters& owner) : m_Owner(owner) {}
        void Success() override { m_Owner.DownloadEnded(true, 0); }
        void Failure(int32_t code) override { m_Owner.DownloadEnded(false, code); }

      private:
        CRosters& m_Owner;
    };
    class Progress final : public Quib::ProcessObserver {
      public:
        explicit Progress(CRosters& owner) : m_Owner(owner) {}
        void ProcessComplete() override { m_Owner.ProcessComplete(); }

      private:
        CRosters& m_Owner;
    };

    void CheckEnded(bool success, int32_t code);
    void DownloadEnded(bool success, int32_t code);
    void ProcessComplete();
    void WatchProgress(bool watch);

    CheckCompletion m_CheckCompletion{*this};
    DownloadCompletion m_DownloadCompletion{*this};
    Progress m_Progress{*this};
    Quib::RefPtr<Quib::Operation> m_pCurrentOperation;
    uint32_t m_uLastProgress = 0;
    bool m_bInitialized = false;
    bool m_bWatchingProgress = false;
};
