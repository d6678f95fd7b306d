// The statistics manager: downloads a ranking set's description from the
// lobby server and keeps the resulting leaderboard tree. Each lobby setup
// downloads the set "PS2" as one of its steps.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/settings/lobby_setting_storage.h"
#include "quib/ranking/leaderboard_info.h"

namespace Quib {

class LeaderboardInfoDownloadCallback : public OperationTarget {
  public:
    enum Failure : int32_t { kRequestFailed = 0, kTimeout = 1 };
    virtual void LeaderboardInfoDownloadSuccess(LeaderboardInfo* info) = 0;
    virtual void LeaderboardInfoDownloadFailure(int32_t code) = 0;
    virtual ~LeaderboardInfoDownloadCallback() = default;
};

class StatsManager : public Module {
  public:
    ~StatsManager() override = default;
    virtual LeaderboardInfo* GetLeaderboardInfo() = 0;
    virtual Operation* DownloadLeaderboardInfo(const char* setName, LeaderboardInfoDownloadCallback* callback) = 0;
};

class StatsManagerConcrete final : public StatsManager,
                                   public LeaderboardInfoDownloadCallback {
  public:
    static constexpr const char* kSetupSetName = "PS2";

    // Joins the lobby setup when one is given.
    explicit StatsManagerConcrete(LobbySetup* setup);
    ~StatsManagerConcrete() override;

    LeaderboardInfo* GetLeaderboardInfo() override { return m_pInfo; }
    Operation* DownloadLeaderboardInfo(const char* setName, LeaderboardInfoDownloadCallback* callback) override;

    // The lobby setup's step.
    Operation* StartSetupStep(LobbySetupCallback* callback);
    void LeaderboardInfoDownloadSuccess(LeaderboardInfo* info) override;
    void LeaderboardInfoDownloadFailure(int32_t code) override;

  private:
    // The participant the lobby setup holds; it forwards to the manager.
    class SetupStep final : public LobbySetupParticipant {
      public:
        explicit SetupStep(StatsManagerConcrete* manager) : m_pManager(manager) {}
        Operation* Start(LobbySetupCallback* callback) override {
            return m_pManager != nullptr ? m_pManager->StartSetupStep(callback) : nullptr;
        }
        void Detach() { m_pManager = nullptr; }

      private:
        StatsManagerConcrete* m_pManager;
    };

    LobbySetupCallback* m_pLobbySetupCallback = nullptr;
    RefPtr<Operation> m_pLobbySetupOperation;
    RefPtr<LeaderboardInfo> m_pInfo;
    RefPtr<SetupStep> m_pSetupStep;
};

// Makes the SDK's Unsuspending state create the statistics manager.
void InstallStatsManager();

}  // namespace Quib
