// The dictionary over one text buffer. The buffer is either owned (allocated
// from m_pMemoryStrategy and freed with the dictionary) or a caller's (then
// m_pMemoryStrategy is null and the dictionary never frees it). Every
// setter but SetStructure removes the key first so a key occurs once; a
// write that fails leaves the previous text exactly as it was.
#pragma once

#include "quib/core/dictionary/dictionary.h"

namespace Quib {

class DictionaryConcrete : public Dictionary {
  public:
    // Heap forms, handed to the garbage collector. A null strategy means the
    // facade's state memory strategy.
    static DictionaryConcrete* Create(uint32_t capacity, MemoryStrategy* strategy);
    static DictionaryConcrete* CreateFromText(uint32_t capacity, const char* text, MemoryStrategy* strategy);
    static DictionaryConcrete* CreateOverText(char* text, MemoryStrategy* strategy);
    static DictionaryConcrete* CreateOverBuffer(char* buffer, uint32_t capacity, MemoryStrategy* strategy);

    // The same forms for dictionaries on the stack or inside other objects.
    DictionaryConcrete(uint32_t capacity, MemoryStrategy* strategy);
    DictionaryConcrete(uint32_t capacity, const char* text, MemoryStrategy* strategy);
    DictionaryConcrete(char* text, MemoryStrategy* strategy);
    DictionaryConcrete(char* buffer, uint32_t capacity, MemoryStrategy* strategy);
    // An owned copy of another's text, in a buffer of the other's capacity.
    DictionaryConcrete(const DictionaryConcrete& other, MemoryStrategy* strategy);
    DictionaryConcrete(const DictionaryConcrete&) = delete;
    // Assign with the SDK's default memory strategy.
    DictionaryConcrete& operator=(const DictionaryConcrete& other);
    ~DictionaryConcrete() override;

    int32_t GetInteger(const char* key, int32_t defaultValue) override;
    int32_t GetStructure(const char* key, int32_t* values, uint32_t count) override;
    float GetFloat(const char* key, float defaultValue) override;
    int32_t GetString(const char* key, const char* defaultValue, char* buffer, int32_t size) override;
    int32_t GetDelimited(const char* key, const char* defaultValue, char* buffer, int32_t size, int32_t index,
                         int32_t delimiter) override;
    int32_t GetBinary(const char* key, void* buffer, int32_t size) override;
    uint32_t GetEpoch(const char* key, uint32_t defaultSeconds) override;
    int32_t GetBinaryOptional(const char* key, void* buffer, int32_t size) override;
    uint32_t GetFlags(const char* key, uint32_t defaultValue) override;
    Dictionary* GetDictionary(const char* key) override;
    void SetInteger(const char* key, int32_t value) override;
    int32_t SetStructure(const char* key, const int32_t* values, uint32_t count) override;
    void SetFloat(const char* key, float value) override;
    void SetString(const char* key, const char* value) override;
    int32_t SetBinary7(const char* key, const void* data, int32_t size) override;
    void SetEpoch(const char* key, uint32_t seconds) override;
    int32_t SetBinary(const char* key, const void* data, int32_t size) override;
    void SetFlags(const char* key, uint32_t value) override;
    void SetRaw(const char* key, const char* value) override;
    void SetDictionary(const char* key, Dictionary* other) override;
    int32_t Delete(const char* key) override;
    void Clear() override;
    bool KeyExists(const char* key) override;
    void Merge(Dictionary* other) override;
    uint32_t GetSize() override;
    const char* GetData() override;
    // The length the key's string value needs.
    virtual int32_t GetStringLength(const char* key);

    // Takes the other's capacity and text into a new owned buffer.
    void Assign(const DictionaryConcrete& other, MemoryStrategy* strategy);
    // Owned buffer: copies `text` in. Caller's buffer: points at `text`.
    void SetBuffer(char* text);
    MemoryStrategy* GetMemoryStrategy();
    // Prints every key and value through the debug strategy.
    void Dump();
    uint32_t GetCapacity() const { return m_uSize; }

  private:
    void AllocateOwned(uint32_t capacity, MemoryStrategy* strategy);
    void FreeOwned();
    const char* Text() const;
    // Runs write(text, capacity) with the key removed first, committing only
    // when the write succeeds.
    template <typename Write>
    int32_t Replace(const char* key, Write&& write);

    uint32_t m_uSize = 0;                          // capacity of m_pData, terminator included
    char* m_pData = nullptr;
    MemoryStrategy* m_pMemoryStrategy = nullptr;  // owner of m_pData, null when not owned
};

}  // namespace Quib
