// StringConcrete; see string_concrete.h.
#include "quib/core/text/string_concrete.h"

#include <cstdarg>

#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/util/safe_string.h"

namespace Quib {

void StringConcrete::Allocate(uint32_t size) {
    if (!QUIB_CHECK(m_pMemoryStrategy != NULL, kNullObjectMessage)) return;
    m_pBuffer = static_cast<char*>(AllocateFrom(m_pMemoryStrategy, size, __FILE__, __LINE__, 1));
    if (!QUIB_CHECK(m_pBuffer != NULL, "String buffer could not be allocated.")) {
        m_pMemoryStrategy = nullptr;
        return;
    }
    m_uBufferSize = size;
    m_pBuffer[0] = '\0';
}

StringConcrete::StringConcrete(uint32_t capacity, MemoryStrategy* strategy) : m_pMemoryStrategy(strategy) {
    Allocate(capacity + 1);
}

StringConcrete::StringConcrete(const char* text, MemoryStrategy* strategy) : m_pMemoryStrategy(strategy) {
    QUIB_CHECK_AS(text != NULL, "strSource != NULL", "Constructing String from NULL pointer.");
    Allocate(static_cast<uint32_t>(text != nullptr ? StringLength(text) : 0) + 1);
    if (text != nullptr && m_pBuffer != nullptr) StringnCopyTerminated(m_pBuffer, text, m_uBufferSize);
}

StringConcrete::StringConcrete(const char* text, uint32_t capacity, MemoryStrategy* strategy)
    : m_pMemoryStrategy(strategy) {
    Allocate(capacity + 1);
    if (!QUIB_CHECK_AS(text != NULL, "strSource != NULL", "Constructing String from NULL pointer.") ||
        m_pBuffer == nullptr)
        return;
    QUIB_CHECK_AS(StringLength(text) < m_uBufferSize, "QUIB::StringLength(strSource) < m_uBufferSize",
                  "Constructing String with truncated initialization text.");
    StringnCopyTerminated(m_pBuffer, text, m_uBufferSize);
}

StringConcrete::StringConcrete(const char* text, char* buffer, uint32_t bufferSize)
    : m_pBuffer(buffer), m_uBufferSize(buffer != nullptr ? bufferSize : 0) {
    QUIB_CHECK(buffer != NULL && bufferSize > 0, kNullObjectMessage);
    if (m_uBufferSize == 0) {
        m_pBuffer = nullptr;
        return;
    }
    m_pBuffer[0] = '\0';
    if (text != nullptr) StringnCopyTerminated(m_pBuffer, text, m_uBufferSize);
}

StringConcrete::~StringConcrete() {
    if (m_pMemoryStrategy != nullptr && m_pBuffer != nullptr) m_pMemoryStrategy->MemoryDeallocate(m_pBuffer);
}

int StringConcrete::Compare(const char* text) {
    if (!QUIB_CHECK_AS(text != NULL, "strSource != NULL", "Comparing String with NULL pointer.")) return 1;
    return StringCompare(GetString(), text);
}

uint32_t StringConcrete::GetLength() { return static_cast<uint32_t>(StringLength(GetString())); }

void StringConcrete::Set(const char* text) {
    if (!QUIB_CHECK_AS(text != NULL, "strSource != NULL", "Setting String with NULL pointer.") || m_pBuffer == nullptr)
        return;
    QUIB_CHECK_AS(StringLength(text) < m_uBufferSize, "QUIB::StringLength(strSource) < m_uBufferSize",
                  "String is too long");
    if (text == m_pBuffer) return;
    // The source may lie inside the buffer (a tail of it): copy with overlap.
    const size_t length = StringLength(text);
    const size_t count = length < m_uBufferSize ? length : m_uBufferSize - 1;
    for (size_t i = 0; i < count; ++i) m_pBuffer[i] = text[i];
    m_pBuffer[count] = '\0';
}

void StringConcrete::Append(const char* text) {
    if (!QUIB_CHECK_AS(text != NULL, "strSource != NULL", "Appending String with NULL pointer.") ||
        m_pBuffer == nullptr)
        return;
    const size_t used = StringLength(m_pBuffer);
    const size_t added = StringLength(text);
    QUIB_CHECK_AS(used + added < m_uBufferSize,
                  "QUIB::StringLength(m_pBuffer) + QUIB::StringLength(strSource) < m_uBufferSize",
                  "String is too long");
    const size_t room = m_uBufferSize - 1 - used;
    const size_t count = added < room ? added : room;
    for (size_t i = 0; i < count; ++i) m_pBuffer[used + i] = text[i];
    m_pBuffer[used + count] = '\0';
}

int StringConcrete::Format(const char* format, ...) {
    if (!QUIB_CHECK_AS(format != NULL, "strFormat != NULL", "Formatting String with NULL format pointer.") ||
        m_pBuffer == nullptr)
        return -1;
    va_list args;
    va_start(args, format);
    // Formats into the whole buffer; the terminator is forced below.
    const int length = Vsnprintf(m_pBuffer, m_uBufferSize, format, args);
    va_end(args);
    QUIB_CHECK_AS(length < static_cast<int32_t>(m_uBufferSize), "iLen < static_cast<int32_t>(m_uBufferSize)",
                  "String is too long");
    m_pBuffer[m_uBufferSize - 1] = '\0';
    return length;
}

int32_t StringConcrete::SetFromTagField(const char* text, const char* key, const char* defaultText) {
    if (m_pBuffer == nullptr || text == nullptr || key == nullptr) return -1;
    return TagFieldGetString(TagFieldFind(text, key), m_pBuffer, static_cast<int32_t>(m_uBufferSize), defaultText);
}

void StringConcrete::TrimRight() {
    if (m_pBuffer == nullptr) return;
    size_t length = StringLength(m_pBuffer);
    while (length > 0) {
        const char c = m_pBuffer[length - 1];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
        --length;
    }
    m_pBuffer[length] = '\0';
}

}  // namespace Quib
