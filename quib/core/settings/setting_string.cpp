// Text settings and the e-mail address check; see setting_string.h.
#include "quib/core/settings/setting_string.h"

#include "pellnet/pellnet_api.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/settings/setting_manager_link.h"
#include "quib/core/util/safe_string.h"

namespace Quib {

SettingStringConcrete* SettingStringConcrete::Create(const char* identifier, uint32_t capacity, uint32_t maxLength,
                                                     const char* defaultText, int32_t persistence, int32_t tag) {
    auto* setting = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
        SettingStringConcrete(identifier, capacity, maxLength, defaultText, persistence, tag);
    if (!QUIB_CHECK(setting != NULL, kNullObjectMessage)) return nullptr;
    AutoRelease(setting);
    AddSettingToManager(setting);
    return setting;
}

SettingStringConcrete* SettingStringConcrete::Create(const char* identifier, uint32_t capacity,
                                                     const char* defaultText, int32_t persistence, int32_t tag) {
    return Create(identifier, capacity, capacity, defaultText, persistence, tag);
}

char* SettingStringConcrete::AllocateBlock(uint32_t capacity) {
    char* block = static_cast<char*>(
        AllocateFrom(GetDefaultMemoryStrategy(), 3 * (static_cast<size_t>(capacity) + 1), __FILE__, __LINE__, 0));
    QUIB_CHECK(block != NULL, kNullObjectMessage);
    return block;
}

SettingStringConcrete::SettingStringConcrete(const char* identifier, uint32_t capacity, uint32_t maxLength,
                                             const char* defaultText, int32_t persistence, int32_t tag)
    : m_Abstract(this, identifier, persistence),
      m_pBlock(AllocateBlock(capacity)),
      m_Value(defaultText, m_pBlock, m_pBlock != nullptr ? capacity + 1 : 0),
      m_Default(defaultText, m_pBlock != nullptr ? m_pBlock + capacity + 1 : nullptr,
                m_pBlock != nullptr ? capacity + 1 : 0),
      m_Stored(defaultText, m_pBlock != nullptr ? m_pBlock + 2 * (capacity + 1) : nullptr,
               m_pBlock != nullptr ? capacity + 1 : 0),
      m_uMaxLength(maxLength),
      m_iTag(tag) {}

SettingStringConcrete::~SettingStringConcrete() {
    if (m_pBlock != nullptr) GetDefaultMemoryStrategy()->MemoryDeallocate(m_pBlock);
}

void SettingStringConcrete::ResetToDefault() { SetValue(GetDefault()); }

void SettingStringConcrete::SetValue(const char* value) {
    if (!QUIB_CHECK(value != NULL, kNullObjectMessage) || m_Value.Compare(value) == 0) return;
    m_Value.Set(value);
    Notify(SETTING_EVENT_VALUE_CHANGED);
}

void SettingStringConcrete::SetDefault(const char* value) {
    if (!QUIB_CHECK(value != NULL, kNullObjectMessage) || m_Default.Compare(value) == 0) return;
    m_Default.Set(value);
    Notify(SETTING_EVENT_DEFAULT_CHANGED);
}

bool SettingStringConcrete::IsValueValid(const char* value) {
    return m_pValidator == nullptr || m_pValidator->IsValueValid(value);
}

void SettingStringConcrete::Notify(int32_t type) {
    if (type == SETTING_EVENT_SAVED && m_Value.Compare(m_Stored.GetString()) != 0) {
        LogTelemetryEvent(PELL_FOURCC('S', 'E', 'T', 'T'), PELL_FOURCC('O', 'S', 'E', 'T'), GetIdentifier());
        m_Stored.Set(m_Value.GetString());
    } else if (type == SETTING_EVENT_LOADED) {
        m_Stored.Set(m_Value.GetString());
    }
    m_Abstract.NotifyObservers(type);
}

bool EmailValidator::IsValueValid(const char* value) {
    if (value == nullptr) return false;
    const size_t length = StringLength(value);
    if (length == 0) return true;
    if (length <= 4 || length > m_uMaxLength) return false;
    size_t at = length;  // none yet
    size_t lastDot = length;
    for (size_t i = 0; i < length; ++i) {
        const char c = value[i];
        const bool first = i == 0;
        const bool last = i + 1 == length;
        if (c == '+') {
            if (at != length) return false;
        } else if (c == '.') {
            if (first || last || (at != length && i == at + 1) || value[i - 1] == '.') return false;
            lastDot = i;
        } else if (c == '@') {
            if (first || last || at != length || value[i - 1] == '.') return false;
            at = i;
        }
    }
    return at != length && lastDot != length && lastDot > at;
}

}  // namespace Quib
