// The common part of every setting; see setting.h.
#include "quib/core/settings/setting.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

// Implements the identifier, on/off switch and observer list that a concrete setting embeds.
// Enable and Disable go through NotifyObservers, which passes observers the owning Setting and not
// this helper. The observer list gets its capacity at construction: four slots plus the additional
// count from the game parameters, or 2 + 4 = 6 without parameters.
uint32_t ObserverCapacity() {
    const CoreGameParameters* parameters = GetCoreGameParameters();
    const uint32_t additional =
        parameters != nullptr ? parameters->m_Client.m_uSettingsParametersAdditionalSettingObservers : 2;
    return additional + 4;
}

}  // namespace

SettingAbstract::SettingAbstract(Setting* setting, const char* identifier, int32_t persistence)
    : m_pSetting(setting), m_iPersistence(persistence), m_Observers(ObserverCapacity(), GetDefaultMemoryStrategy()) {
    // A null identifier leaves the zero-filled array, so the name is then empty.
    if (!QUIB_CHECK(identifier != NULL, kNullObjectMessage)) return;
    QUIB_CHECK_AS(StringLength(identifier) < IDENTIFIER_LENGTH_MAX,
                  "QUIB::StringLength(strIdentifier) < IDENTIFIER_LENGTH_MAX",
                  "SettingAbstract: Setting identifier [%s] exceeds max setting identifier length of [%u]", identifier,
                  IDENTIFIER_LENGTH_MAX);
    StringnCopyTerminated(m_strIdentifier, identifier, IDENTIFIER_LENGTH_MAX);
}

void SettingAbstract::Enable() {
    if (m_bEnabled) return;
    // The flag changes before the notification, so an observer that asks IsEnabled sees the new
    // state.
    m_bEnabled = true;
    NotifyObservers(SETTING_EVENT_ENABLED);
}

void SettingAbstract::Disable() {
    if (!m_bEnabled) return;
    m_bEnabled = false;
    NotifyObservers(SETTING_EVENT_DISABLED);
}

void SettingAbstract::NotifyObservers(int32_t type) {
    // An observer may drop the last outside reference during the pass; a
    // setting still being made has none yet and must not gain one here.
    RefPtr<Setting> keep = m_pSetting->GetReferenceCount() > 0 ? m_pSetting : nullptr;
    Observable::TraceEvent("SettingObserver", "SettingEvent");
    // A local copy lets the lambda capture the owner's pointer by value.
    Setting* setting = m_pSetting;
    m_Observers.Notify([setting, type](SettingObserver* o) { o->SettingEvent(setting, type); });
}

}  // namespace Quib
