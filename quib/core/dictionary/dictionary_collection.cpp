// Reads across an ordered list of dictionaries; the first added that holds
// a key answers. Entries are counted references, so a dictionary lives as
// long as the collection or any other holder keeps it.
#include "quib/core/dictionary/dictionary_collection.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/dictionary/dictionary_concrete.h"

namespace Quib {

using EntryRef = RefPtr<DictionaryCollectionEntry>;

namespace {

// At most size - 1 characters, always terminated; answers the length copied.
int32_t CopyTerminated(char* buffer, const char* text, int32_t size) {
    if (!buffer || size <= 0) return 0;
    const size_t length = std::min(text ? std::strlen(text) : 0, size_t(size - 1));
    if (length) std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return int32_t(length);
}

}  // namespace

DictionaryCollection::DictionaryCollection(uint32_t capacity, MemoryStrategy* strategy)
    : m_pMemoryStrategy(strategy ? strategy : GetStateMemoryStrategy()) {
    void* block = m_pMemoryStrategy && capacity
                      ? m_pMemoryStrategy->MemoryAllocate(uint32_t(capacity * sizeof(EntryRef)), __FILE__, __LINE__, 0)
                      : nullptr;
    if (!block) return;
    m_pEntries = static_cast<EntryRef*>(block);
    for (uint32_t i = 0; i < capacity; ++i) new (&m_pEntries[i]) EntryRef();
    m_uCapacity = capacity;
}

DictionaryCollection::~DictionaryCollection() {
    Clear();
    if (!m_pEntries) return;
    for (uint32_t i = 0; i < m_uCapacity; ++i) m_pEntries[i].~EntryRef();
    m_pMemoryStrategy->MemoryDeallocate(m_pEntries);
}

void DictionaryCollection::SetDictionary(uint32_t key, Dictionary* dictionary) {
    for (uint32_t i = 0; i < m_uCount; ++i) {
        if (m_pEntries[i]->m_uKey == key) {
            m_pEntries[i]->m_pDictionary = dictionary;
            return;
        }
    }
    if (m_uCount >= m_uCapacity) {
        ReportFailure(kSeverityAssertion, "m_uSize < m_uCapacity", __FILE__, __LINE__, "You cannot insert into a list that is full.");
        return;
    }
    DictionaryCollectionEntry* entry = AutoRelease(
        new (__FILE__, __LINE__, 0, m_pMemoryStrategy) DictionaryCollectionEntry(key, dictionary));
    if (entry) m_pEntries[m_uCount++] = entry;
}

void DictionaryCollection::RemoveDictionary(uint32_t key) {
    for (uint32_t i = 0; i < m_uCount; ++i) {
        if (m_pEntries[i]->m_uKey != key) continue;
        for (uint32_t j = i; j + 1 < m_uCount; ++j) m_pEntries[j] = m_pEntries[j + 1];
        m_pEntries[--m_uCount] = nullptr;
        return;
    }
}

void DictionaryCollection::Clear() {
    while (m_uCount) m_pEntries[--m_uCount] = nullptr;
}

Dictionary* DictionaryCollection::Answering(const char* key) {
    for (uint32_t i = 0; i < m_uCount; ++i) {
        Dictionary* dictionary = m_pEntries[i]->m_pDictionary;
        if (dictionary && dictionary->KeyExists(key)) return dictionary;
    }
    return nullptr;
}

bool DictionaryCollection::KeyExists(const char* key) { return Answering(key) != nullptr; }

int32_t DictionaryCollection::GetInteger(const char* key, int32_t defaultValue) {
    Dictionary* d = Answering(key);
    return d ? d->GetInteger(key, defaultValue) : defaultValue;
}

int32_t DictionaryCollection::GetStructure(const char* key, int32_t* values, uint32_t count) {
    Dictionary* d = Answering(key);
    return d ? d->GetStructure(key, values, count) : 0;
}

float DictionaryCollection::GetFloat(const char* key, float defaultValue) {
    Dictionary* d = Answering(key);
    return d ? d->GetFloat(key, defaultValue) : defaultValue;
}

int32_t DictionaryCollection::GetString(const char* key, const char* defaultValue, char* buffer, int32_t size) {
    Dictionary* d = Answering(key);
    return d ? d->GetString(key, defaultValue, buffer, size) : CopyTerminated(buffer, defaultValue, size);
}

int32_t DictionaryCollection::GetDelimited(const char* key, const char* defaultValue, char* buffer, int32_t size,
                                           int32_t index, int32_t delimiter) {
    Dictionary* d = Answering(key);
    return d ? d->GetDelimited(key, defaultValue, buffer, size, index, delimiter)
             : CopyTerminated(buffer, defaultValue, size);
}

int32_t DictionaryCollection::GetBinary(const char* key, void* buffer, int32_t size) {
    Dictionary* d = Answering(key);
    return d ? d->GetBinary(key, buffer, size) : 0;
}

uint32_t DictionaryCollection::GetEpoch(const char* key, uint32_t defaultSeconds) {
    Dictionary* d = Answering(key);
    return d ? d->GetEpoch(key, defaultSeconds) : defaultSeconds;
}

int32_t DictionaryCollection::GetBinaryOptional(const char* key, void* buffer, int32_t size) {
    Dictionary* d = Answering(key);
    return d ? d->GetBinaryOptional(key, buffer, size) : 0;
}

uint32_t DictionaryCollection::GetFlags(const char* key, uint32_t defaultValue) {
    Dictionary* d = Answering(key);
    return d ? d->GetFlags(key, defaultValue) : defaultValue;
}

Dictionary* DictionaryCollection::GetDictionary(const char* key) {
    if (Dictionary* d = Answering(key)) return d->GetDictionary(key);
    PrintText("DictionaryCollection::GetDictionary: Could not find dictionary [%s]", key ? key : "");
    ReportFailure(kSeverityAssertion, "false", __FILE__, __LINE__, "DictionaryCollection::GetDictionary");
    return DictionaryConcrete::Create(1, nullptr);
}

uint32_t DictionaryCollection::GetSize() {
    PrintText("DictionaryCollection::GetSize: Cannot get size of a dictionary collection!");
    ReportFailure(kSeverityAssertion, "false", __FILE__, __LINE__, "DictionaryCollection::GetSize");
    return 0;
}

const char* DictionaryCollection::GetData() {
    ReportFailure(kSeverityAssertion, "false", __FILE__, __LINE__, "DictionaryCollection::GetData");
    return "";
}

}  // namespace Quib
