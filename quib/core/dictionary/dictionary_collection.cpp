// Reads across an ordered list of dictionaries; the first added that holds
// a key answers. Entries are counted references, so a dictionary lives as
// long as the collection or any other holder keeps it.
#include "quib/core/dictionary/dictionary_collection.h"

#include <algorithm>
#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/dictionary/dictionary_concrete.h"

namespace Quib {


namespace {

// At most size - 1 characters, always terminated; answers the length copied.
int32_t CopyTerminated(char* buffer, const char* text, int32_t size) {
    // Callers may pass a null text, which counts as empty, and the size check keeps size - 1 from
    // going negative; "hello" into 4 bytes gives "hel" and 3.
    if (!buffer || size <= 0) return 0;
    const size_t length = std::min(text ? std::strlen(text) : 0, size_t(size - 1));
    if (length) std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return int32_t(length);
}

}  // namespace

// The strategy choice is repeated because members are initialized in declaration order:
// m_Dictionaries comes before m_pMemoryStrategy, which is not set yet when the list needs it.
DictionaryCollection::DictionaryCollection(uint32_t capacity, MemoryStrategy* strategy)
    : m_Dictionaries(capacity, strategy ? strategy : GetStateMemoryStrategy()),
      m_pMemoryStrategy(strategy ? strategy : GetStateMemoryStrategy()) {}

DictionaryCollection::~DictionaryCollection() { Clear(); }

void DictionaryCollection::SetDictionary(uint32_t key, Dictionary* dictionary) {
    for (uint32_t i = 0; i < m_uCount; ++i) {
        DictionaryCollectionEntry* entry = m_Dictionaries.GetElementAt(i);
        if (entry->m_uKey == key) {
            // The entry keeps its place in the list, and with it its precedence over entries added
            // later.
            entry->m_pDictionary = dictionary;
            return;
        }
    }
    // The list takes its own reference; an entry a full list refuses (with
    // its report) goes with this local one.
    RefPtr<DictionaryCollectionEntry> entry =
        new (__FILE__, __LINE__, 0, m_pMemoryStrategy) DictionaryCollectionEntry(key, dictionary);
    if (entry != nullptr) m_uCount = m_Dictionaries.AddElement(entry);
}

void DictionaryCollection::RemoveDictionary(uint32_t key) {
    for (uint32_t i = 0; i < m_uCount; ++i) {
        if (m_Dictionaries.GetElementAt(i)->m_uKey != key) continue;
        m_uCount = m_Dictionaries.RemoveElementAt(i);
        return;
    }
}

// Drops the collection's references; the dictionaries' own contents stay as they are, unlike
// DictionaryConcrete::Clear, which empties the text.
void DictionaryCollection::Clear() {
    m_Dictionaries.RemoveAllElements();
    m_uCount = 0;
}

// Only the key's presence decides, not whether its value can be read. If the first two
// dictionaries hold the key with 3 and 5, GetInteger gives 3, and 5 once the first is removed.
// Entries with a null dictionary are passed over. The pointer carries no reference of its own, so
// it is good only while the entry or another holder keeps the dictionary.
Dictionary* DictionaryCollection::Answering(const char* key) {
    for (uint32_t i = 0; i < m_uCount; ++i) {
        Dictionary* dictionary = m_Dictionaries.GetElementAt(i)->m_pDictionary;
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
    // As in GetBinary and GetBinaryOptional, an absent key answers 0 and leaves the output
    // untouched, so a caller that reads it regardless sets it beforehand.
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
    // For an absent key, index and delimiter play no part: each index gives the whole default.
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
    // The caller gets an empty dictionary in place of the failed lookup: one byte holds just the
    // terminator, so reads give their defaults and there is no room for a field.
    return DictionaryConcrete::Create(1, nullptr);
}

uint32_t DictionaryCollection::GetSize() {
    PrintText("DictionaryCollection::GetSize: Cannot get size of a dictionary collection!");
    ReportFailure(kSeverityAssertion, "false", __FILE__, __LINE__, "DictionaryCollection::GetSize");
    return 0;
}

const char* DictionaryCollection::GetData() {
    ReportFailure(kSeverityAssertion, "false", __FILE__, __LINE__, "DictionaryCollection::GetData");
    // An empty text and not null, so that DictionaryConcrete::Merge or SetDictionary given a
    // collection still has a terminated text to read.
    return "";
}

}  // namespace Quib
