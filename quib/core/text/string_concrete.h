// String and StringConcrete: a reference-counted text in a buffer of fixed
// size. Every copy into it is terminated and stays inside the buffer; a text
// that does not fit is reported and cut. The buffer is the string's own
// (allocated with flags 1 from its strategy) or a caller's.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"

namespace Quib {

class MemoryStrategy;

class String : public Base {
  public:
    ~String() override = default;
    // 0 when equal.
    virtual int Compare(const char* text) = 0;
    virtual bool IsEmpty() = 0;
    virtual uint32_t GetLength() = 0;
    virtual const char* GetString() = 0;
    virtual char* GetBuffer() = 0;
};

class StringConcrete : public String {
  public:
    // An empty text in a new buffer of capacity + 1 bytes.
    StringConcrete(uint32_t capacity, MemoryStrategy* strategy);
    // A copy in a new buffer of exactly length + 1 bytes.
    StringConcrete(const char* text, MemoryStrategy* strategy);
    // A copy in a new buffer of capacity + 1 bytes, cut when longer.
    StringConcrete(const char* text, uint32_t capacity, MemoryStrategy* strategy);
    // No allocation: the text is copied into the caller's buffer, cut to
    // size - 1 characters.
    StringConcrete(const char* text, char* buffer, uint32_t bufferSize);
    ~StringConcrete() override;

    int Compare(const char* text) override;
    bool IsEmpty() override { return m_pBuffer == nullptr || m_pBuffer[0] == '\0'; }
    uint32_t GetLength() override;
    const char* GetString() override { return m_pBuffer != nullptr ? m_pBuffer : ""; }
    char* GetBuffer() override { return m_pBuffer; }

    void Set(const char* text);
    void Append(const char* text);
    // The formatter's result; the text is cut to the buffer.
    int Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The value of `key` in a tag-field text, or the default.
    int32_t SetFromTagField(const char* text, const char* key, const char* defaultText);
    // Removes trailing blanks, tabs, line feeds and carriage returns.
    void TrimRight();

    uint32_t GetBufferSize() const { return m_uBufferSize; }

  private:
    void Allocate(uint32_t size);

    char* m_pBuffer = nullptr;
    // Bytes including the terminator.
    uint32_t m_uBufferSize = 0;
    // Null when the buffer is the caller's.
    MemoryStrategy* m_pMemoryStrategy = nullptr;
};

}  // namespace Quib
