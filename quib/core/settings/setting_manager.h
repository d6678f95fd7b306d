// The setting manager: owns the list of settings, creates the SDK's default
// settings, loads stored values when the lobby setup runs, saves on request,
// and takes and restores snapshots as dictionaries. It lives in the
// Unsuspending module group. Game's thread only.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/settings/lobby_setting_storage.h"
#include "quib/core/settings/quick_message.h"
#include "quib/core/settings/setting.h"
#include "quib/core/settings/setting_integer.h"
#include "quib/core/settings/setting_string.h"

namespace Quib {

class Dictionary;

class SettingManager : public Base {
  public:
    ~SettingManager() override = default;
    // The first setting with exactly this identifier, or null.
    virtual Setting* GetSetting(const char* identifier) = 0;
    virtual Operation* SaveSettings(SettingSaveCallback* callback) = 0;
    // A new dictionary (handed to the collector): one key per setting.
    virtual Dictionary* GetSnapshot() = 0;
    virtual void RestoreSnapshot(Dictionary* dictionary, bool flag) = 0;
    virtual bool CompareSnapshot(Dictionary* dictionary) = 0;
    virtual void RemoveSetting(const char* identifier) = 0;
};

class SettingManagerConcrete final : public SettingManager {
  public:
    static constexpr uint32_t kBaseSettingCount = 38;
    static constexpr uint32_t kQuickMessageCount = 9;
    static constexpr uint32_t kSnapshotSize = 2048;
    static constexpr uint32_t kSnapshotTextSize = 256;

    // The storage may be null (no lobby storage: nothing is loaded or saved).
    explicit SettingManagerConcrete(LobbySettingStorage* storage);
    // Reports every setting still listed.
    ~SettingManagerConcrete() override;

    Setting* GetSetting(const char* identifier) override;
    Operation* SaveSettings(SettingSaveCallback* callback) override;
    Dictionary* GetSnapshot() override;
    void RestoreSnapshot(Dictionary* dictionary, bool flag) override;
    bool CompareSnapshot(Dictionary* dictionary) override;
    void RemoveSetting(const char* identifier) override;

    // A duplicate identifier is reported and refused.
    void AddSetting(Setting* setting);
    uint32_t GetNumberOfSettings() const { return m_SettingList.GetNumberOfElements(); }

    // The start and stop steps of the Unsuspending group.
    void CreateDefaultSettings();
    void DestroyDefaultSettings();

    // The two participants the lobby setup runs: stored values, then the
    // server's quick messages. Each runs once; later starts answer null.
    LobbySetupParticipant* GetStorageParticipant() { return m_pStorageParticipant; }
    LobbySetupParticipant* GetQuickMessageParticipant() { return m_pQuickMessageParticipant; }

    // The participants' results.
    void LoadStoredSettings();
    void SetQuickMessageDefaults(const char* text);

  private:
    RefPtr<LobbySettingStorage> m_pStorage;
    List<Setting> m_SettingList;
    RefPtr<SettingStringConcrete> m_apQuickMessages[kQuickMessageCount];
    RefPtr<LobbySetupParticipant> m_pStorageParticipant;
    RefPtr<LobbySetupParticipant> m_pQuickMessageParticipant;
};

}  // namespace Quib
