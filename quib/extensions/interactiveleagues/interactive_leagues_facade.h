// The interactive-leagues facade: a singleton that lives as long as the SDK
// facade, holds the manager while the SDK is Unsuspending or above, and adds
// the interactive-league fields to the next match report.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/extensions/common/extension_manager_observer.h"
#include "quib/extensions/interactiveleagues/interactive_leagues_manager.h"
#include "quib/lobby/lobby_message_observer.h"

namespace Quib {

class InteractiveLeaguesFacade : public Module {
  public:
    ~InteractiveLeaguesFacade() override = default;
    virtual InteractiveLeaguesManager* GetInteractiveLeaguesManager() = 0;
    // The fields of the next report (and that one only); each text is cut
    // to 15 characters.
    virtual void SetGameReportInfo(const char* scheduleId, const char* gameId, const char* myUserName,
                                   const char* myTeam, const char* otherUserName, const char* otherTeam) = 0;
    virtual InteractiveLeaguesManager* GetManager() = 0;
};

class InteractiveLeaguesFacadeConcrete final : public InteractiveLeaguesFacade,
                                               public ExtensionManagerObserver,
                                               public GameSessionReportObserver {
  public:
    static constexpr uint32_t kFieldSize = 16;

    static void CreateFacade();
    static void DestroyFacade();
    static InteractiveLeaguesFacadeConcrete* GetInstance();
    static InteractiveLeaguesFacadeConcrete* GetInstanceIfAny();

    InteractiveLeaguesFacadeConcrete();
    ~InteractiveLeaguesFacadeConcrete() override;

    InteractiveLeaguesManager* GetInteractiveLeaguesManager() override { return m_pManager; }
    void SetGameReportInfo(const char* scheduleId, const char* gameId, const char* myUserName, const char* myTeam,
                           const char* otherUserName, const char* otherTeam) override;
    InteractiveLeaguesManager* GetManager() override { return m_pManager; }

    void GameSessionReporting(Dictionary* report) override;

  protected:
    void CreateManager() override;
    void ReleaseManager() override;

  private:
    static inline InteractiveLeaguesFacadeConcrete* s_pInstance = nullptr;
    RefPtr<InteractiveLeaguesManagerConcrete> m_pManager;
    char m_strScheduleId[kFieldSize] = {};
    char m_strGameId[kFieldSize] = {};
    char m_strMyUserName[kFieldSize] = {};
    char m_strMyTeam[kFieldSize] = {};
    char m_strOtherUserName[kFieldSize] = {};
    char m_strOtherTeam[kFieldSize] = {};
};

}  // namespace Quib
