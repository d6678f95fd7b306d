// Settings: named values of the user (an integer chosen from a list, or a
// text) that observers hear about and that the lobby server stores between
// runs. SettingAbstract is the part every concrete setting carries: its
// identifier, switch, persistence and observers.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/observer/observable.h"

namespace Quib {

class Setting;

enum SettingType : int32_t { SETTING_TYPE_STRING = 0, SETTING_TYPE_INTEGER = 1 };

enum SettingEventType : int32_t {
    SETTING_EVENT_ENABLED = 1,
    SETTING_EVENT_DISABLED = 2,
    SETTING_EVENT_VALUE_CHANGED = 3,
    SETTING_EVENT_DEFAULT_CHANGED = 4,
    SETTING_EVENT_LOADED = 6,
    SETTING_EVENT_SAVED = 7,
};

class SettingObserver {
  public:
    virtual void SettingEvent(Setting* setting, int32_t type) = 0;
    virtual ~SettingObserver() = default;
};

class Setting : public Base {
  public:
    ~Setting() override = default;
    virtual const char* GetIdentifier() = 0;
    virtual int32_t GetType() = 0;
    virtual bool IsEnabled() = 0;
    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual bool IsPersistent() = 0;
    virtual void ResetToDefault() = 0;

    virtual void AddObserver(SettingObserver* observer) = 0;
    virtual void RemoveObserver(SettingObserver* observer) = 0;
    // Tells the observers of an event; a load records the stored value, a
    // save that changed it is logged to telemetry.
    virtual void Notify(int32_t type) = 0;
};

// Checks a value; the SDK's own is the e-mail address check.
class SettingValidator : public Base {
  public:
    ~SettingValidator() override = default;
    virtual bool IsValueValid(const char* value) = 0;
};

class SettingAbstract {
  public:
    static constexpr uint32_t IDENTIFIER_LENGTH_MAX = 16;

    // A longer identifier is reported and cut to 15 characters. Persistent
    // when the selector is 1.
    SettingAbstract(Setting* setting, const char* identifier, int32_t persistence);

    const char* GetIdentifier() const { return m_strIdentifier; }
    bool IsEnabled() const { return m_bEnabled; }
    // Notify type 1 / 2 only when the switch changes.
    void Enable();
    void Disable();
    bool IsPersistent() const { return m_iPersistence == 1; }
    // Traces the event and tells every observer in slot order.
    void NotifyObservers(int32_t type);

    ObserverList<SettingObserver>& GetObservers() { return m_Observers; }

  private:
    Setting* m_pSetting;
    char m_strIdentifier[IDENTIFIER_LENGTH_MAX] = {};
    bool m_bEnabled = true;
    int32_t m_iPersistence;
    ObserverList<SettingObserver> m_Observers;
};

}  // namespace Quib
