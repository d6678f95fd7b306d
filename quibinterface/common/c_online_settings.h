// COnlineSettings: reads, edits, validates and saves the SDK's settings for
// the settings screens, and forwards the news ticker's filter options. A
// snapshot taken at Initialize is what NeedSave and RestorePrevious compare
// with. Changes of observed settings reach the scripts as one
// "EVENT_SETTINGS_UPDATE" per frame. Game's thread only.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/core/operation/operation.h"
#include "quib/core/settings/lobby_setting_storage.h"
#include "quib/core/settings/setting.h"
#include "quibinterface/common/adaptors/i_online_settings.h"

class COnlineSettings final : public IOnlineSettings,
                              public Quib::SettingSaveCallback,
                              public Quib::SettingObserver,
                              public Quib::ProcessObserver {
  public:
    // Texts that the scripts hand in or compare.
    static constexpr uint32_t kTextSize = 256;

    COnlineSettings() = default;
    ~COnlineSettings() override;

    // IOnlineSettings
    void Initialize() override;
    void SetValue(const char* name, IGetDataValue* value) override;
    void GetValue(const char* name, ISetDataValue* out) override;
    void Save() override;
    bool NeedSave() override;
    void RestoreDefaultValues(IGetStringVector* names) override;
    void RestorePrevious() override;
    bool IsValueValid(const char* name, IGetDataValue* value) override;
    bool IsEnabled(const char* name) override;
    bool IsDefault(const char* name) override;
    bool AreTickerFilterOptionsAvailable() override;
    void GetTickerFilterOptions(ISetDataCollectionVector* out) override;
    void SetFilterOption(int32_t option) override;
    void ClearFilterOption(int32_t option) override;
    bool IsFilterOptionSet(int32_t option) override;
    void AddSettingObserver(const char* name) override;
    void RemoveSettingObserver(const char* name) override;
    bool CanDisplayTelemetryToggle() override;
    void Terminate() override;

    // SettingSaveCallback: 0 saved, 1 failed, 2 cancelled.
    void SettingSaveComplete(Quib::Operation* operation, int32_t error) override;
    // SettingObserver
    void SettingEvent(Quib::Setting* setting, int32_t type) override;
    // ProcessObserver: the end of each frame.
    void ProcessComplete() override;

    bool IsInitialized() const { return m_bInitialized; }

  private:

    Quib::RefPtr<Quib::Operation> m_pSaveOperation;
    Quib::RefPtr<Quib::Dictionary> m_pSnapshot;
    bool m_bUpdatePending = false;
    bool m_bInitialized = false;
};
