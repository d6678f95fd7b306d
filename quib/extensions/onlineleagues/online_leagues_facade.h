// The online-leagues facade: a singleton that lives as long as the SDK
// facade, holds the manager while the SDK is Unsuspending or above, and marks
// the next match report as an online-league game.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/extensions/common/extension_manager_observer.h"
#include "quib/extensions/onlineleagues/online_leagues_manager.h"
#include "quib/lobby/lobby_message_observer.h"

namespace Quib {

class OnlineLeaguesFacade : public Module {
  public:
    ~OnlineLeaguesFacade() override = default;
    virtual OnlineLeaguesManager* GetOnlineLeaguesManager() = 0;
    // Marks the next report (and that one only) with the league.
    virtual void SetGameReportLeagueId(const char* leagueId) = 0;
    virtual OnlineLeaguesManager* GetManager() = 0;
};

class OnlineLeaguesFacadeConcrete final : public OnlineLeaguesFacade,
                                          public ExtensionManagerObserver,
                                          public GameSessionReportObserver {
  public:
    static constexpr uint32_t kLeagueIdSize = 24;

    static void CreateFacade();
    static void DestroyFacade();
    // Reports a missing instance.
    static OnlineLeaguesFacadeConcrete* GetInstance();
    // The instance or null, without a report.
    static OnlineLeaguesFacadeConcrete* GetInstanceIfAny();

    OnlineLeaguesFacadeConcrete();
    ~OnlineLeaguesFacadeConcrete() override;

    OnlineLeaguesManager* GetOnlineLeaguesManager() override { return m_pManager; }
    void SetGameReportLeagueId(const char* leagueId) override;
    OnlineLeaguesManager* GetManager() override { return m_pManager; }

    void GameSessionReporting(Dictionary* report) override;

    const char* GetReportLeagueId() const { return m_strLeagueId; }

  protected:
    void CreateManager() override;
    void ReleaseManager() override;

  private:
    static inline OnlineLeaguesFacadeConcrete* s_pInstance = nullptr;
    RefPtr<OnlineLeaguesManagerConcrete> m_pManager;
    char m_strLeagueId[kLeagueIdSize] = {};
};

}  // namespace Quib
