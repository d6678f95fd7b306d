// The settings storage of the setting manager on the lobby server: loads and
// saves the user's settings through the network library's settings family,
// one request at a time across all storage operations. Before every save the
// "ALERTS" flags are derived from the stored contact settings.
// Game thread only.
#pragma once

#include <cstdint>

#include "pellnet/settingapi.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/settings/lobby_setting_storage.h"

namespace Quib {

class LobbySettingStorageConcrete final : public LobbySettingStorage {
  public:
    LobbySettingStorageConcrete();
    ~LobbySettingStorageConcrete() override;

    Operation* Load(LobbySettingStorageCallback* callback) override;
    void GetSetting(Setting* setting) override;
    void SetSetting(Setting* setting) override;
    Operation* Save(SettingSaveCallback* callback) override;

    LobbySettingRefT* GetHandle() const { return m_pHandle; }
    // The "ALERTS" flags of the stored "EMAIL", "SMS" and "O_EGstat".
    static uint32_t AlertFlags(bool hasEmail, bool hasSms, bool gameStatus);

  private:
    LobbySettingRefT* m_pHandle;
};

class LobbySettingStorageStrategy final : public OperationStrategy {
  public:
    enum Mode : int32_t { LOAD = 0, SAVE = 1 };
    enum State : int32_t { NOT_STARTED = 0, IN_PROGRESS = 1, DONE = 2, FAILED = 3, CANCELLED = 4 };

    LobbySettingStorageStrategy(LobbySettingRefT* handle, Mode mode, SettingSaveCallback* saveCallback,
                                LobbySettingStorageCallback* loadCallback);
    bool OperationProcess(Operation* operation) override;
    void OperationCancel(Operation* operation) override;
    State GetState() const { return m_eState; }
    // Whether a settings request is out (one at a time).
    static bool IsRequestActive();

  private:
    static void OnResult(LobbySettingRefT* handle, int32_t result, void* context);
    void UpdateAlerts();

    LobbySettingRefT* m_pHandle;
    Mode m_eMode;
    State m_eState = NOT_STARTED;
    OperationTargetLink<SettingSaveCallback> m_pSaveCallback{this, nullptr};
    OperationTargetLink<LobbySettingStorageCallback> m_pLoadCallback{this, nullptr};
};

}  // namespace Quib
