// Script-information texts; overrides live in the web-offer heap.
#include "quib/weboffer/weboffer_script_string.h"

#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_strategy.h"

namespace Quib {

WebOfferScriptString::WebOfferScriptString(const char* defaultText)
    : m_pConstDefaultString(defaultText != nullptr ? defaultText : "") {}

WebOfferScriptString::~WebOfferScriptString() {
    SetOverride(nullptr);
    m_pConstDefaultString = nullptr;
}

const char* WebOfferScriptString::GetValue() const {
    if (m_pOverrideString != nullptr) return m_pOverrideString;
    QUIB_CHECK_AS(m_pConstDefaultString != nullptr || m_pOverrideString != nullptr,
                  "(m_pConstDefaultString != NULL) || (m_pOverrideString != NULL)",
                  "WebOfferScriptString: No good values for this string - might be using this object after it was "
                  "destructed?");
    return m_pConstDefaultString != nullptr ? m_pConstDefaultString : "";
}

const char* WebOfferScriptString::GetDefault() const {
    QUIB_CHECK_AS(m_pConstDefaultString != nullptr, "m_pConstDefaultString != NULL",
                  "WebOfferScriptString: No default value available for this string.");
    return m_pConstDefaultString != nullptr ? m_pConstDefaultString : "";
}

void WebOfferScriptString::SetOverride(const char* text) {
    MemoryStrategy* heap = GetWebOfferMemoryStrategy();
    if (m_pOverrideString != nullptr && heap != nullptr) heap->MemoryDeallocate(m_pOverrideString);
    m_pOverrideString = nullptr;
    if (text == nullptr || heap == nullptr) return;
    const size_t length = strlen(text);
    auto* copy = static_cast<char*>(heap->MemoryAllocate(length + 1, __FILE__, __LINE__, 0));
    if (!QUIB_CHECK(copy != NULL, "WebOfferScriptString: out of web-offer memory")) return;
    memcpy(copy, text, length + 1);
    m_pOverrideString = copy;
}

void WebOfferScriptString::Dump() {
    const char* def = m_pConstDefaultString != nullptr ? m_pConstDefaultString : "";
    const char* over = m_pOverrideString != nullptr ? m_pOverrideString : "";
    // Addresses are shown in their low 32 bits, as the log's columns expect.
    m_Debug.Print(2, "WebOfferScriptString: ConstDefault=[0x%08X][%32s] Override=[0x%08X][%32s]",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_pConstDefaultString)), def,
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_pOverrideString)), over);
}

}  // namespace Quib
