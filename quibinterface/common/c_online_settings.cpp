// The online settings service. Setting names that do not exist are reported
// and the call does nothing more.
#include "quibinterface/common/c_online_settings.h"

#include "quib/content/ticker/ticker.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/facade/facade.h"
#include "quib/core/logger/logger.h"
#include "quib/core/settings/setting_integer.h"
#include "quib/core/settings/setting_manager.h"
#include "quib/core/settings/setting_string.h"
#include "quib/core/util/safe_string.h"
#include "quibinterface/trell_api_helper/data_collections.h"

using namespace Quib;

namespace {

// Null covers a missing facade as well as a missing manager. The manager is looked up on each call
// rather than kept, so it may come or go between calls.
SettingManager* AvailableSettingManager() {
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || !facade->IsSettingManagerAvailable()) return nullptr;
    return facade->GetSettingManager();
}

// The named setting; reported when the name matches none.
Setting* FindSetting(const char* name) {
    // A missing manager and a null name end in the same null as an unknown name, so callers test
    // one result. They are reported in the same way, a null name being printed as empty text.
    SettingManager* manager = AvailableSettingManager();
    Setting* setting = manager != nullptr && name != nullptr ? manager->GetSetting(name) : nullptr;
    QUIB_CHECK_AS(setting != nullptr, "false", "Cannot find setting %s", name != nullptr ? name : "");
    return setting;
}

Ticker* AvailableTicker() {
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || !facade->IsTickerAvailable()) return nullptr;
    return static_cast<Ticker*>(facade->GetTicker());
}

}  // namespace

COnlineSettings::~COnlineSettings() { Terminate(); }


void COnlineSettings::Initialize() {
    // A second Initialize takes a new snapshot without joining the frame twice.
    if (m_bInitialized) Terminate();
    m_bUpdatePending = false;
    SettingManager* manager = AvailableSettingManager();
    // This snapshot is the baseline for NeedSave and RestorePrevious; without a manager it stays
    // null, and then NeedSave answers false and RestorePrevious does nothing.
    m_pSnapshot = manager != nullptr ? manager->GetSnapshot() : nullptr;
    // Joining the process observers is what gets ProcessComplete called, and with it the delayed
    // update event.
    if (Facade* facade = Facade::GetInstance()) facade->GetProcessObservers().AddObserver(this);
    m_bInitialized = true;
}

void COnlineSettings::Terminate() {
    // Makes a repeated call harmless, such as the destructor's after an explicit Terminate, and
    // skips the removal if Initialize never ran.
    if (!m_bInitialized) return;
    if (Facade* facade = Facade::GetInstance()) facade->GetProcessObservers().RemoveObserver(this);
    if (m_pSaveOperation != nullptr) {
        // The member is emptied before Cancel, while the local reference keeps the operation alive
        // until Cancel returns.
        RefPtr<Operation> operation = m_pSaveOperation;
        m_pSaveOperation = nullptr;
        operation->Cancel();
    }
    m_pSnapshot = nullptr;
    m_bUpdatePending = false;
    m_bInitialized = false;
}

void COnlineSettings::SetValue(const char* name, IGetDataValue* value) {
    Setting* setting = FindSetting(name);
    if (setting == nullptr || value == nullptr) return;
    // The setting's own type picks how the script value is read: as text for a string setting, as
    // a 32-bit integer for every other type. The casts rely on that type being right, as nothing
    // else checks them.
    if (setting->GetType() == SETTING_TYPE_STRING) {
        char text[kTextSize] = {};
        value->GetUTF8String(text, kTextSize);
        static_cast<SettingString*>(setting)->SetValue(text);
    } else {
        static_cast<SettingInteger*>(setting)->SetValue(value->GetInt32());
    }
}

void COnlineSettings::GetValue(const char* name, ISetDataValue* out) {
    Setting* setting = FindSetting(name);
    if (setting == nullptr || out == nullptr) return;
    if (setting->GetType() == SETTING_TYPE_STRING)
        out->SetUTF8String(static_cast<SettingString*>(setting)->GetValue());
    else
        out->SetInt32(static_cast<SettingInteger*>(setting)->GetValue());
}

void COnlineSettings::Save() {
    SettingManager* manager = AvailableSettingManager();
    if (manager == nullptr) return;
    m_pSaveOperation = manager->SaveSettings(this);
}

// The error code doubles as the index into the event names: 0 sends the success event, 1 the
// failure event and 2 the cancel event. Any other code sends nothing, but the operation is still
// released.
void COnlineSettings::SettingSaveComplete(Operation*, int32_t error) {
    static constexpr const char* kEvents[] = {"EVENT_SAVE_SETTINGS_SUCCESS", "EVENT_SAVE_SETTINGS_FAILURE",
                                              "EVENT_SAVE_SETTINGS_CANCEL"};
    if (error >= 0 && error < 3) SendEvent(kEvents[error]);
    m_pSaveOperation = nullptr;
}

bool COnlineSettings::NeedSave() {
    SettingManager* manager = AvailableSettingManager();
    if (manager == nullptr || m_pSnapshot == nullptr) return false;
    // CompareSnapshot's answer is inverted: a save is needed when the current settings no longer
    // match the snapshot taken by Initialize.
    return !manager->CompareSnapshot(m_pSnapshot);
}

void COnlineSettings::RestoreDefaultValues(IGetStringVector* names) {
    if (names == nullptr) return;
    const int32_t count = names->GetNumEntries();
    for (int32_t i = 0; i < count; ++i) {
        char name[kTextSize] = {};
        names->GetString(i, name, kTextSize);
        // An unknown name is reported by FindSetting and skipped, so the names after it are still
        // reset.
        if (Setting* setting = FindSetting(name)) setting->ResetToDefault();
    }
}

// Puts the settings back to the snapshot taken by Initialize. The snapshot stays held, so this can
// be done again after further changes.
void COnlineSettings::RestorePrevious() {
    SettingManager* manager = AvailableSettingManager();
    if (manager != nullptr && m_pSnapshot != nullptr) manager->RestoreSnapshot(m_pSnapshot, false);
}

// Reads the value in the same way as SetValue, but only asks the setting about it and changes
// nothing. An unknown setting or a null value counts as not valid.
bool COnlineSettings::IsValueValid(const char* name, IGetDataValue* value) {
    Setting* setting = FindSetting(name);
    if (setting == nullptr || value == nullptr) return false;
    if (setting->GetType() == SETTING_TYPE_STRING) {
        char text[kTextSize] = {};
        value->GetUTF8String(text, kTextSize);
        return static_cast<SettingString*>(setting)->IsValueValid(text);
    }
    return static_cast<SettingInteger*>(setting)->IsValueValid(value->GetInt32());
}

bool COnlineSettings::IsEnabled(const char* name) {
    Setting* setting = FindSetting(name);
    return setting != nullptr && setting->IsEnabled();
}

bool COnlineSettings::IsDefault(const char* name) {
    Setting* setting = FindSetting(name);
    if (setting == nullptr) return false;
    if (setting->GetType() == SETTING_TYPE_STRING) {
        auto* text = static_cast<SettingString*>(setting);
        char value[kTextSize] = {};
        char fallback[kTextSize] = {};
        StringnCopyTerminated(value, text->GetValue(), kTextSize);
        StringnCopyTerminated(fallback, text->GetDefault(), kTextSize);
        // Compares the characters of the two copies, not the pointers the setting returned.
        return StringCompare(value, fallback) == 0;
    }
    auto* number = static_cast<SettingInteger*>(setting);
    return number->GetValue() == number->GetDefault();
}

// From here on the named setting's events arrive in SettingEvent, which turns value changes into
// one update event for the scripts.
void COnlineSettings::AddSettingObserver(const char* name) {
    if (Setting* setting = FindSetting(name)) setting->AddObserver(this);
}

void COnlineSettings::RemoveSettingObserver(const char* name) {
    // Returning early when the manager is gone keeps FindSetting from reporting every name as
    // missing, for example while things are being shut down.
    if (AvailableSettingManager() == nullptr) return;
    if (Setting* setting = FindSetting(name)) setting->RemoveObserver(this);
}

void COnlineSettings::SettingEvent(Setting*, int32_t type) {
    // Only marks the change; ProcessComplete sends the event. Three settings changed before the
    // next ProcessComplete therefore give the scripts one event, not three.
    if (type == SETTING_EVENT_VALUE_CHANGED) m_bUpdatePending = true;
}

void COnlineSettings::ProcessComplete() {
    if (!m_bUpdatePending) return;
    // Cleared before the event goes out, so a setting changed by a script while handling it marks
    // a new update for the next pass instead of being lost.
    m_bUpdatePending = false;
    SendEvent("EVENT_SETTINGS_UPDATE");
}

bool COnlineSettings::CanDisplayTelemetryToggle() {
    Facade* facade = Facade::GetInstance();
    Logger* logger = facade != nullptr ? facade->GetLogger() : nullptr;
    // A missing facade or logger hides the toggle, just as a logger that has it disabled does.
    const bool canDisplay = logger != nullptr && logger->GetUserToggleEnabled();
    PrintText("CanDisplayTelemetryToggle returning [%s]", canDisplay ? "true" : "false");
    return canDisplay;
}

bool COnlineSettings::AreTickerFilterOptionsAvailable() {
    Ticker* ticker = AvailableTicker();
    return ticker != nullptr && ticker->AreFilterOptionsAvailable();
}

void COnlineSettings::GetTickerFilterOptions(ISetDataCollectionVector* out) {
    Ticker* ticker = AvailableTicker();
    List<TickerFilterOption>* options = ticker != nullptr ? ticker->GetFilterOptions() : nullptr;
    // Without a ticker or an option list the function returns before touching the output, so the
    // collection keeps whatever it held.
    if (options == nullptr || out == nullptr) return;
    const int32_t count = static_cast<int32_t>(options->GetNumberOfElements());
    // The collection is sized before the loop, which then fills one row per option by index; an
    // empty list leaves it with zero entries.
    out->SetNumEntries(count);
    for (int32_t i = 0; i < count; ++i) {
        TickerFilterOption* option = options->GetElementAt(static_cast<uint32_t>(i));
        out->SetInt32(i, "type", option->GetType());
        out->SetInt32(i, "value", option->GetBit());
        out->SetUTF8String(i, "name", option->GetNameKey());
        out->SetUTF8String(i, "help", option->GetHelpKey());
    }
}

void COnlineSettings::SetFilterOption(int32_t option) {
    // Without a ticker the request is dropped silently; it is not kept for later.
    if (Ticker* ticker = AvailableTicker()) ticker->SetFilterOption(option);
}

void COnlineSettings::ClearFilterOption(int32_t option) {
    if (Ticker* ticker = AvailableTicker()) ticker->ClearFilterOption(option);
}

bool COnlineSettings::IsFilterOptionSet(int32_t option) {
    Ticker* ticker = AvailableTicker();
    // No ticker reads the same as an option that is not set.
    return ticker != nullptr && ticker->IsFilterOptionSet(option);
}
