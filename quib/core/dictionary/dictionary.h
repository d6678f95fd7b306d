// The SDK's dictionary interface: named values (numbers, strings, dates,
// binary data, structures, nested dictionaries) kept as a pellnet tag-field
// text. Reads of an absent key give the caller's default. The operations are
// virtual in this order, which other modules and the host rely on.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/base/ref_ptr.h"

namespace Quib {

class Dictionary : public Base {
  public:
    ~Dictionary() override = default;
    virtual int32_t GetInteger(const char* key, int32_t defaultValue) = 0;
    // Reads `count` 32-bit integers; the network library's result.
    virtual int32_t GetStructure(const char* key, int32_t* values, uint32_t count) = 0;
    virtual float GetFloat(const char* key, float defaultValue) = 0;
    // The length written, negative on failure.
    virtual int32_t GetString(const char* key, const char* defaultValue, char* buffer, int32_t size) = 0;
    // Item `index` of the value split at `delimiter`.
    virtual int32_t GetDelimited(const char* key, const char* defaultValue, char* buffer, int32_t size,
                                 int32_t index, int32_t delimiter) = 0;
    virtual int32_t GetBinary(const char* key, void* buffer, int32_t size) = 0;
    virtual uint32_t GetEpoch(const char* key, uint32_t defaultSeconds) = 0;
    // As GetBinary, without reporting a failure.
    virtual int32_t GetBinaryOptional(const char* key, void* buffer, int32_t size) = 0;
    virtual uint32_t GetFlags(const char* key, uint32_t defaultValue) = 0;
    // A new dictionary holding the nested text stored as the key's string.
    virtual Dictionary* GetDictionary(const char* key) = 0;
    virtual void SetInteger(const char* key, int32_t value) = 0;
    // Appends without removing an earlier field of the key.
    virtual int32_t SetStructure(const char* key, const int32_t* values, uint32_t count) = 0;
    virtual void SetFloat(const char* key, float value) = 0;
    virtual void SetString(const char* key, const char* value) = 0;
    virtual int32_t SetBinary7(const char* key, const void* data, int32_t size) = 0;
    virtual void SetEpoch(const char* key, uint32_t seconds) = 0;
    virtual int32_t SetBinary(const char* key, const void* data, int32_t size) = 0;
    virtual void SetFlags(const char* key, uint32_t value) = 0;
    // A value already in tag-field form.
    virtual void SetRaw(const char* key, const char* value) = 0;
    virtual void SetDictionary(const char* key, Dictionary* other) = 0;
    virtual int32_t Delete(const char* key) = 0;
    virtual void Clear() = 0;
    virtual bool KeyExists(const char* key) = 0;
    virtual void Merge(Dictionary* other) = 0;
    // Bytes in use: text length + 1.
    virtual uint32_t GetSize() = 0;
    virtual const char* GetData() = 0;
};

}  // namespace Quib
