// An ordered list of dictionaries read as one: a read is answered by the
// first dictionary, in the order they were added, that holds the key. Writes
// are ignored. The facade keeps its server configuration files in one
// ('core', 'kova', 'webo', 'tick', 'clnt').
#pragma once

#include "quib/core/container/list.h"
#include "quib/core/dictionary/dictionary.h"

namespace Quib {

// One entry: a four-character identifier and the dictionary it names.
class DictionaryCollectionEntry : public Base {
  public:
    DictionaryCollectionEntry(uint32_t key, Dictionary* dictionary) : m_uKey(key), m_pDictionary(dictionary) {}
    uint32_t m_uKey;
    RefPtr<Dictionary> m_pDictionary;
};

class DictionaryCollection : public Dictionary {
  public:
    // Room for `capacity` entries; entries are allocated from `strategy`
    // (null: the facade's state memory strategy).
    DictionaryCollection(uint32_t capacity, MemoryStrategy* strategy);
    ~DictionaryCollection() override;
    DictionaryCollection(const DictionaryCollection&) = delete;
    DictionaryCollection& operator=(const DictionaryCollection&) = delete;

    // Replaces the dictionary of the first entry with `key`, else appends.
    void SetDictionary(uint32_t key, Dictionary* dictionary);
    // Removes the first entry with `key`, keeping the order of the others.
    void RemoveDictionary(uint32_t key);
    uint32_t GetCount() const { return m_uCount; }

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
    void SetInteger(const char*, int32_t) override {}
    int32_t SetStructure(const char*, const int32_t*, uint32_t) override { return 0; }
    void SetFloat(const char*, float) override {}
    void SetString(const char*, const char*) override {}
    int32_t SetBinary7(const char*, const void*, int32_t) override { return 0; }
    void SetEpoch(const char*, uint32_t) override {}
    int32_t SetBinary(const char*, const void*, int32_t) override { return 0; }
    void SetFlags(const char*, uint32_t) override {}
    void SetRaw(const char*, const char*) override {}
    void SetDictionary(const char*, Dictionary*) override {}
    int32_t Delete(const char*) override { return 0; }
    // Removes every entry.
    void Clear() override;
    bool KeyExists(const char* key) override;
    void Merge(Dictionary*) override {}
    uint32_t GetSize() override;
    const char* GetData() override;

  private:
    // The dictionary that answers for `key`, or null.
    Dictionary* Answering(const char* key);

    List<DictionaryCollectionEntry> m_Dictionaries;  // in the order they were added
    uint32_t m_uCount = 0;
    MemoryStrategy* m_pMemoryStrategy = nullptr;
};

}  // namespace Quib
