// Exception records over the plain memory hooks.
#include "engine/core/debug/records/exception.h"

#include <cstring>

#include "engine/core/memory/memory_hooks.h"
#include "engine/core/memory/text_utils.h"

namespace qv::core::debug {
namespace {

// Room for the number's digits, the blanks and the brackets.
constexpr size_t kDescriptionSpare = 32;

char* CopyText(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t length = strlen(text) + 1;
    auto* copy = static_cast<char*>(QvHookAlloc(length, __FILE__, __LINE__));
    if (copy != nullptr) memcpy(copy, text, length);
    return copy;
}

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

Exception::Exception(const char* text1, const char* text2, int number, const char* text3)
    : m_text1(CopyText(text1)), m_text2(CopyText(text2)), m_text3(CopyText(text3)), m_number(number) {}

Exception::Exception(const Exception& other) { CopyFrom(other); }

Exception& Exception::operator=(const Exception& other) {
    if (this != &other) {
        FreeTexts();
        CopyFrom(other);
    }
    return *this;
}

Exception::~Exception() { FreeTexts(); }

void Exception::CopyFrom(const Exception& other) {
    m_text1 = CopyText(other.m_text1);
    m_text2 = CopyText(other.m_text2);
    m_text3 = CopyText(other.m_text3);
    m_number = other.m_number;
    m_description = nullptr;
}

void Exception::FreeTexts() {
    QvHookFree(m_description);
    QvHookFree(m_text1);
    QvHookFree(m_text2);
    QvHookFree(m_text3);
    m_description = m_text1 = m_text2 = m_text3 = nullptr;
}

const char* Exception::GetText() const { return m_text1 != nullptr ? m_text1 : "Exception: Unknown Error."; }

const char* Exception::GetDescription() {
    QvHookFree(m_description);
    const char* text1 = OrEmpty(m_text1);
    const char* text3 = OrEmpty(m_text3);
    const size_t size = strlen(text1) + strlen(text3) + kDescriptionSpare;
    m_description = static_cast<char*>(QvHookAlloc(size, __FILE__, __LINE__));
    if (m_description != nullptr) qvSafeSnprintf(m_description, size, "%s (%d) %s", text1, m_number, text3);
    return m_description;
}

}  // namespace qv::core::debug
