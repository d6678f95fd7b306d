// Integer settings; see setting_integer.h.
#include "quib/core/settings/setting_integer.h"

#include "pellnet/pellnet_api.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/settings/setting_manager_link.h"
#include "quib/core/util/safe_string.h"

namespace Quib {

// Creates integer settings and keeps their value, default and list of choices. Create adds the new
// setting to the setting manager, and from then on each change goes through Notify, which keeps
// the stored-value baseline for telemetry before it passes the event to the observers. The list is
// optional: with a maximum count of 0 none is allocated, and a value then counts as valid only if
// a validator accepts it.
SettingIntegerConcrete* SettingIntegerConcrete::Create(const char* identifier, uint32_t maxCount, uint32_t count,
                                                       const int32_t* values, int32_t value, int32_t defaultValue,
                                                       int32_t persistence, int32_t tag) {
    auto* setting = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
        SettingIntegerConcrete(identifier, maxCount, count, values, value, defaultValue, persistence, tag);
    if (!QUIB_CHECK(setting != NULL, kNullObjectMessage)) return nullptr;
    AutoRelease(setting);
    AddSettingToManager(setting);
    return setting;
}

SettingIntegerConcrete::SettingIntegerConcrete(const char* identifier, uint32_t maxCount, uint32_t count,
                                               const int32_t* values, int32_t value, int32_t defaultValue,
                                               int32_t persistence, int32_t tag)
    : m_Abstract(this, identifier, persistence), m_iTag(tag), m_uMaxCount(maxCount) {
    // No observer can be registered yet, so the events sent from here reach nobody.
    SetValues(count, values, value, defaultValue);
    // The initial value is the baseline, so a first save without a change logs no telemetry.
    m_iStoredValue = m_iValue;
}

SettingIntegerConcrete::~SettingIntegerConcrete() {
    if (m_aValues != nullptr) GetDefaultMemoryStrategy()->MemoryDeallocate(m_aValues);
}

void SettingIntegerConcrete::SetValues(uint32_t count, const int32_t* values, int32_t value, int32_t defaultValue) {
    if (m_uMaxCount != 0) {
        if (QUIB_CHECK_AS(count > 0 && count <= m_uMaxCount && values != NULL,
                          "uCount > 0 && uCount <= m_uMaxCount && aValues != NULL",
                          "Invalid setting integer value parameters.")) {
            // Allocated once at the full maximum, so a later call can bring a longer list without
            // a new allocation: with a maximum of 5, a list of 2 may be followed by one of 5.
            if (m_aValues == nullptr)
                m_aValues = static_cast<int32_t*>(AllocateFrom(GetDefaultMemoryStrategy(), 
                    sizeof(int32_t) * m_uMaxCount, __FILE__, __LINE__, 0));
            if (m_aValues != nullptr) {
                for (uint32_t i = 0; i < count; ++i) m_aValues[i] = values[i];
                m_uCount = count;
            }
        }
    }
    QUIB_CHECK_AS(IsValueValid(value), "IsValueValid(iValue)", "Setting integer not valid.");
    // Compared before the assignment, but announced only once the default is set too, so observers
    // find both new values in place.
    const bool changed = value != m_iValue;
    m_iValue = value;
    QUIB_CHECK_AS(IsValueValid(defaultValue), "IsValueValid(iDefault)", "Setting integer default not valid.");
    m_iDefault = defaultValue;
    if (changed) Notify(SETTING_EVENT_VALUE_CHANGED);
    Notify(SETTING_EVENT_DEFAULT_CHANGED);
}

void SettingIntegerConcrete::SetValue(int32_t value) {
    if (value == m_iValue) return;
    QUIB_CHECK_AS(IsValueValid(value), "IsValueValid(iValue)", "Setting integer not valid.");
    m_iValue = value;
    Notify(SETTING_EVENT_VALUE_CHANGED);
}

void SettingIntegerConcrete::SetDefault(int32_t value) {
    if (value == m_iDefault) return;
    QUIB_CHECK_AS(IsValueValid(value), "IsValueValid(iDefault)", "Setting integer default not valid.");
    m_iDefault = value;
    Notify(SETTING_EVENT_DEFAULT_CHANGED);
}

bool SettingIntegerConcrete::IsValueValid(int32_t value) {
    // A validator replaces the list check altogether; the value need not be in the list.
    if (m_pValidator != nullptr) return m_pValidator->IsValueValid(value);
    if (m_uMaxCount == 0 || m_aValues == nullptr) return false;
    for (uint32_t i = 0; i < m_uCount; ++i)
        if (m_aValues[i] == value) return true;
    return false;
}

int32_t SettingIntegerConcrete::GetValueAt(uint32_t index) {
    if (!QUIB_CHECK_AS(m_uMaxCount == 0 || index < m_uMaxCount, "m_uMaxCount == 0 || uIndex < m_uMaxCount",
                       "Invalid setting integer value index."))
        return m_iDefault;
    // Without a list, as with a maximum count of 0, the default stands in for the entry.
    return m_aValues != nullptr ? m_aValues[index] : m_iDefault;
}

uint32_t SettingIntegerConcrete::CurrentIndex() const {
    for (uint32_t i = 0; i < m_uCount; ++i)
        if (m_aValues[i] == m_iValue) return i;
    return m_uCount;
}

void SettingIntegerConcrete::Next() {
    if (!QUIB_CHECK_AS(m_aValues != NULL, "m_aValues != NULL", "Values not assigned") || m_uCount == 0) return;
    const uint32_t index = CurrentIndex();
    QUIB_CHECK_AS(index < m_uCount, "uCurrentIndex < m_uCount", "Current value is not valid");
    // Wraps at the end: in a list of 3, index 2 gives 3 < 3, which is false, so the first value
    // follows. A current value missing from the list has index m_uCount and also leads to the
    // first.
    m_iValue = m_aValues[index + 1 < m_uCount ? index + 1 : 0];
    Notify(SETTING_EVENT_VALUE_CHANGED);
}

void SettingIntegerConcrete::Previous() {
    if (!QUIB_CHECK_AS(m_aValues != NULL, "m_aValues != NULL", "Values not assigned") || m_uCount == 0) return;
    const uint32_t index = CurrentIndex();
    QUIB_CHECK_AS(index < m_uCount, "uCurrentIndex < m_uCount", "Current value is not valid");
    // Index 0 wraps to the last value, and so does a current value that is not in the list.
    m_iValue = m_aValues[index > 0 && index < m_uCount ? index - 1 : m_uCount - 1];
    Notify(SETTING_EVENT_VALUE_CHANGED);
}

void SettingIntegerConcrete::Notify(int32_t type) {
    // Logged only when the value differs from the one last loaded or saved: going from 0 to 1 and
    // back between two saves logs nothing.
    if (type == SETTING_EVENT_SAVED && m_iValue != m_iStoredValue) {
        char text[16];
        Snprintf(text, sizeof text, "%s.%d", GetIdentifier(), m_iValue);
        LogTelemetryEvent(PELL_FOURCC('S', 'E', 'T', 'T'), PELL_FOURCC('O', 'S', 'E', 'T'), text);
        m_iStoredValue = m_iValue;
    } else if (type == SETTING_EVENT_LOADED) {
        // The loaded value becomes the baseline, so loading does not count as a change at the next
        // save.
        m_iStoredValue = m_iValue;
    }
    m_Abstract.NotifyObservers(type);
}

}  // namespace Quib
