// The dictionary over one text buffer: every read and write is a call into
// pellnet's tag-field functions with the buffer and its capacity; a negative
// result becomes a report through the debug strategy.
#include "quib/core/dictionary/dictionary_concrete.h"

#include <cstring>

#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_strategy.h"

namespace Quib {


namespace {

// Keeps named fields as one terminated text in a buffer of m_uSize bytes that writes do not
// enlarge. The buffer is either allocated from a memory strategy or borrowed from the caller, and
// a non-null m_pMemoryStrategy marks the allocated case for FreeOwned and SetBuffer. Getters
// search Text() anew at each call, so no value is cached. The setters except SetStructure pass a
// write step to Replace, which supplies the text and capacity and sends the result through
// ReportWrite. A dictionary whose allocation failed reads as empty.
MemoryStrategy* OrStateStrategy(MemoryStrategy* strategy) {
    return strategy ? strategy : GetStateMemoryStrategy();
}

int32_t ReportWrite(int32_t result, const char* file, int line) {
    if (result == TAGFIELD_ERR_NOSPACE)
        ReportFailure(kSeverityAssertion, "iTagErr >= 0", file, line, "Tagfield not large enough");
    else if (result < 0)
        ReportFailure(kSeverityAssertion, "iTagErr >= 0", file, line, "Tagfield value refused (%d)", int(result));
    return result;
}

// Adds the resolved strategy as the last constructor argument, so a constructor reached from here
// must end in a MemoryStrategy*. The object itself and, where it allocates one, its buffer come
// from the same strategy.
template <typename T, typename... Args>
T* CreateIn(MemoryStrategy* strategy, Args&&... args) {
    strategy = OrStateStrategy(strategy);
    return AutoRelease(new (__FILE__, __LINE__, 0, strategy) T(static_cast<Args&&>(args)..., strategy));
}

}  // namespace

DictionaryConcrete* DictionaryConcrete::Create(uint32_t capacity, MemoryStrategy* strategy) {
    return CreateIn<DictionaryConcrete>(strategy, capacity);
}

DictionaryConcrete* DictionaryConcrete::CreateFromText(uint32_t capacity, const char* text, MemoryStrategy* strategy) {
    return CreateIn<DictionaryConcrete>(strategy, capacity, text);
}

// The text is used in place, not copied, so it must outlive the dictionary. Its capacity is its
// present length plus one: over "abc" that is 4 bytes, which leaves no room for growth until
// something is deleted.
DictionaryConcrete* DictionaryConcrete::CreateOverText(char* text, MemoryStrategy* strategy) {
    return CreateIn<DictionaryConcrete>(strategy, text);
}

// Also uses the caller's memory, but starts by emptying it; text already in the buffer is lost.
DictionaryConcrete* DictionaryConcrete::CreateOverBuffer(char* buffer, uint32_t capacity, MemoryStrategy* strategy) {
    return CreateIn<DictionaryConcrete>(strategy, buffer, capacity);
}

DictionaryConcrete::DictionaryConcrete(uint32_t capacity, MemoryStrategy* strategy) {
    AllocateOwned(capacity, strategy);
}

DictionaryConcrete::DictionaryConcrete(uint32_t capacity, const char* text, MemoryStrategy* strategy) {
    AllocateOwned(capacity, strategy);
    const int32_t iTagErr = TagFieldDupl(m_pData, int32_t(m_uSize), text ? text : "");
    if (iTagErr < 0) ReportFailure(kSeverityAssertion, "iTagErr >= 0", __FILE__, __LINE__, "Tagfield too small.");
}

DictionaryConcrete::DictionaryConcrete(char* text, MemoryStrategy*)
    : m_uSize(text ? uint32_t(std::strlen(text) + 1) : 0), m_pData(text) {}

DictionaryConcrete::DictionaryConcrete(char* buffer, uint32_t capacity, MemoryStrategy*)
    : m_uSize(buffer ? capacity : 0), m_pData(buffer) {
    if (m_pData && m_uSize) m_pData[0] = 0;
}

DictionaryConcrete::DictionaryConcrete(const DictionaryConcrete& other, MemoryStrategy* strategy) : Dictionary() {
    // The copy gets the other's full capacity and not just its text length, so it has the same
    // room for later writes.
    AllocateOwned(other.m_uSize, strategy);
    const int32_t iTagErr = TagFieldDupl(m_pData, int32_t(m_uSize), other.Text());
    if (iTagErr < 0) ReportFailure(kSeverityAssertion, "iTagErr >= 0", __FILE__, __LINE__, "Tagfield too small.");
}

DictionaryConcrete& DictionaryConcrete::operator=(const DictionaryConcrete& other) {
    Assign(other, GetDefaultMemoryStrategy());
    return *this;
}

DictionaryConcrete::~DictionaryConcrete() { FreeOwned(); }

// Overwrites m_pData without freeing it, so it is called only on a new object or after FreeOwned.
// A capacity of 0 counts as a failed allocation; both leave a null buffer of size 0.
void DictionaryConcrete::AllocateOwned(uint32_t capacity, MemoryStrategy* strategy) {
    strategy = OrStateStrategy(strategy);
    void* block = strategy && capacity ? AllocateFrom(strategy, capacity, __FILE__, __LINE__, 0) : nullptr;
    if (!block) {
        ReportFailure(kSeverityAssertion, "m_pData != NULL", __FILE__, __LINE__, "Could not allocate a tagfield of %u bytes.",
                        unsigned(capacity));
        m_pData = nullptr;
        m_uSize = 0;
        m_pMemoryStrategy = nullptr;
        return;
    }
    m_pData = static_cast<char*>(block);
    m_pData[0] = 0;
    m_uSize = capacity;
    m_pMemoryStrategy = strategy;
}

// A borrowed buffer has no strategy and is just let go. m_uSize keeps its old value, which Assign
// then replaces through AllocateOwned.
void DictionaryConcrete::FreeOwned() {
    if (m_pMemoryStrategy && m_pData) m_pMemoryStrategy->MemoryDeallocate(m_pData);
    m_pData = nullptr;
    m_pMemoryStrategy = nullptr;
}

const char* DictionaryConcrete::Text() const { return m_pData ? m_pData : ""; }

// The write step receives a text and its capacity, appends the key's field, and answers the length
// of the whole resulting text or a negative error. A replaced key therefore moves to the end of
// the text.
template <typename Write>
int32_t DictionaryConcrete::Replace(const char* key, Write&& write) {
    if (!m_pData) return ReportWrite(TAGFIELD_ERR_NOSPACE, __FILE__, __LINE__);
    // Appending a new key changes nothing unless it fits.
    if (!KeyExists(key)) return ReportWrite(write(m_pData, int32_t(m_uSize)), __FILE__, __LINE__);
    // Replacing one: delete and append in a scratch copy, commit on success.
    MemoryStrategy* strategy = GetMemoryStrategy();
    char* scratch = strategy ? static_cast<char*>(AllocateFrom(strategy, m_uSize, __FILE__, __LINE__, 0)) : nullptr;
    if (!scratch) {
        ReportFailure(kSeverityAssertion, "scratch != NULL", __FILE__, __LINE__, "Could not allocate a tagfield of %u bytes.",
                        unsigned(m_uSize));
        return TAGFIELD_ERR_NOSPACE;
    }
    std::memcpy(scratch, m_pData, GetSize());
    // Deleting first frees the old field's space for the new one. With a capacity of 32, a text of
    // 28 characters and an old field of 10, a new field of 12 makes 18 + 12 + 1 = 31 bytes and
    // fits; appending before deleting would need 41.
    TagFieldDelete(scratch, key);
    const int32_t result = write(scratch, int32_t(m_uSize));
    // Up to here m_pData is untouched, so a refused value leaves the old field in place. A result
    // of 30 copies 31 bytes, the last being the terminator.
    if (result >= 0) std::memcpy(m_pData, scratch, size_t(result) + 1);
    strategy->MemoryDeallocate(scratch);
    return ReportWrite(result, __FILE__, __LINE__);
}

int32_t DictionaryConcrete::GetInteger(const char* key, int32_t defaultValue) {
    return pellnet::ReadWireValue(TagFieldFind(Text(), key), defaultValue);
}

int32_t DictionaryConcrete::GetStructure(const char* key, int32_t* values, uint32_t count) {
    return TagFieldGetStructure(TagFieldFind(Text(), key), values, int32_t(count * 4), "l*");
}

float DictionaryConcrete::GetFloat(const char* key, float defaultValue) {
    return pellnet::ReadWireFloat(TagFieldFind(Text(), key), defaultValue);
}

int32_t DictionaryConcrete::GetString(const char* key, const char* defaultValue, char* buffer, int32_t size) {
    const int32_t iResult = TagFieldGetString(TagFieldFind(Text(), key), buffer, size, defaultValue);
    if (iResult < 0) ReportFailure(kSeverityAssertion, "iResult >= 0", __FILE__, __LINE__, "String buffer too small.");
    return iResult;
}

int32_t DictionaryConcrete::GetDelimited(const char* key, const char* defaultValue, char* buffer, int32_t size,
                                         int32_t index, int32_t delimiter) {
    const int32_t iResult =
        TagFieldGetDelim(TagFieldFind(Text(), key), buffer, size, defaultValue, index, char(delimiter));
    // A missing item without a default is how callers find the end of a list.
    if (iResult < 0 && iResult != TAGFIELD_ERR_NOTFOUND)
        ReportFailure(kSeverityAssertion, "iResult >= 0", __FILE__, __LINE__, "String buffer too small.");
    return iResult;
}

int32_t DictionaryConcrete::GetBinary(const char* key, void* buffer, int32_t size) {
    const int32_t iTagErr = GetBinaryOptional(key, buffer, size);
    if (iTagErr < 0) ReportFailure(kSeverityAssertion, "iTagErr >= 0", __FILE__, __LINE__, "Tagfield not large enough");
    return iTagErr;
}

int32_t DictionaryConcrete::GetBinaryOptional(const char* key, void* buffer, int32_t size) {
    return TagFieldGetBinary(TagFieldFind(Text(), key), buffer, size);
}

uint32_t DictionaryConcrete::GetEpoch(const char* key, uint32_t defaultSeconds) {
    const char* field = TagFieldFind(Text(), key);
    return field ? pellnet::ReadWireEpoch(field, defaultSeconds) : defaultSeconds;
}

uint32_t DictionaryConcrete::GetFlags(const char* key, uint32_t defaultValue) {
    return pellnet::ReadWireFlags(TagFieldFind(Text(), key), defaultValue);
}

// Answers an independent copy: writes to it do not reach this dictionary unless SetDictionary
// stores it back. Its capacity is exactly the nested text plus terminator, 21 bytes for 20
// characters, so added fields do not fit.
Dictionary* DictionaryConcrete::GetDictionary(const char* key) {
    // Asks for the length only, with no buffer. The library is called directly because GetString
    // would report a negative answer, which here just counts as length 0.
    int32_t length = TagFieldGetString(TagFieldFind(Text(), key), nullptr, 0, nullptr);
    if (length < 0) length = 0;
    DictionaryConcrete* nested = Create(uint32_t(length) + 1, nullptr);
    if (!nested || length == 0) return nested;
    MemoryStrategy* strategy = GetMemoryStrategy();
    char* text = strategy ? static_cast<char*>(AllocateFrom(strategy, uint32_t(length) + 1, __FILE__, __LINE__, 0))
                          : nullptr;
    if (!text) {
        ReportFailure(kSeverityAssertion, "text != NULL", __FILE__, __LINE__, "Could not allocate a tagfield of %u bytes.",
                        unsigned(length) + 1);
        return nested;
    }
    GetString(key, "", text, length + 1);
    // This dictionary borrows text, so its destructor does not free it; the block goes back
    // through strategy below, after Merge has copied the fields into nested.
    DictionaryConcrete over(text, nullptr);
    nested->Merge(&over);
    strategy->MemoryDeallocate(text);
    return nested;
}

void DictionaryConcrete::SetInteger(const char* key, int32_t value) {
    Replace(key, [&](char* text, int32_t capacity) { return TagFieldSetNumber(text, capacity, key, value); });
}

int32_t DictionaryConcrete::SetStructure(const char* key, const int32_t* values, uint32_t count) {
    // Writes straight into the buffer without Replace's delete and scratch copy; a caller that
    // wants a single field for the key calls Delete first.
    return ReportWrite(TagFieldSetStructure(m_pData, int32_t(m_uSize), key, values, int32_t(count * 4), "l*"),
                       __FILE__, __LINE__);
}

void DictionaryConcrete::SetFloat(const char* key, float value) {
    Replace(key, [&](char* text, int32_t capacity) { return TagFieldSetFloat(text, capacity, key, value); });
}

void DictionaryConcrete::SetString(const char* key, const char* value) {
    Replace(key, [&](char* text, int32_t capacity) { return TagFieldSetString(text, capacity, key, value); });
}

int32_t DictionaryConcrete::SetBinary7(const char* key, const void* data, int32_t size) {
    return Replace(key,
                   [&](char* text, int32_t capacity) { return TagFieldSetBinary7(text, capacity, key, data, size); });
}

void DictionaryConcrete::SetEpoch(const char* key, uint32_t seconds) {
    Replace(key, [&](char* text, int32_t capacity) { return TagFieldSetEpoch(text, capacity, key, seconds); });
}

int32_t DictionaryConcrete::SetBinary(const char* key, const void* data, int32_t size) {
    return Replace(key,
                   [&](char* text, int32_t capacity) { return TagFieldSetBinary(text, capacity, key, data, size); });
}

void DictionaryConcrete::SetFlags(const char* key, uint32_t value) {
    Replace(key, [&](char* text, int32_t capacity) { return TagFieldSetFlags(text, capacity, key, value); });
}

void DictionaryConcrete::SetRaw(const char* key, const char* value) {
    Replace(key, [&](char* text, int32_t capacity) { return TagFieldSetRaw(text, capacity, key, value); });
}

void DictionaryConcrete::SetDictionary(const char* key, Dictionary* other) {
    // The other's text is stored as a string, which GetDictionary decodes again. A null other
    // stores an empty string and reads back as an empty dictionary.
    const char* nested = other ? other->GetData() : "";
    Replace(key, [&](char* text, int32_t capacity) { return TagFieldSetString(text, capacity, key, nested); });
}

int32_t DictionaryConcrete::Delete(const char* key) { return m_pData ? TagFieldDelete(m_pData, key) : 0; }

void DictionaryConcrete::Clear() {
    if (m_pData && m_uSize) m_pData[0] = 0;
}

bool DictionaryConcrete::KeyExists(const char* key) { return TagFieldFind(Text(), key) != nullptr; }

void DictionaryConcrete::Merge(Dictionary* other) {
    if (!other || other == this) return;
    const int32_t result = m_pData ? TagFieldMerge(m_pData, int32_t(m_uSize), other->GetData()) : TAGFIELD_ERR_NOSPACE;
    ReportWrite(result, __FILE__, __LINE__);
}

// Counts the bytes in use, not the capacity in m_uSize: 6 for a text of 5 characters and 1 for a
// missing buffer.
uint32_t DictionaryConcrete::GetSize() { return uint32_t(std::strlen(Text())) + 1; }

const char* DictionaryConcrete::GetData() { return Text(); }

int32_t DictionaryConcrete::GetStringLength(const char* key) { return GetString(key, nullptr, nullptr, 0); }

void DictionaryConcrete::Assign(const DictionaryConcrete& other, MemoryStrategy* strategy) {
    // Has to precede FreeOwned, which would otherwise release the text about to be copied.
    if (&other == this) return;
    // The old text is gone before the new buffer is known to exist, so a failed allocation leaves
    // the dictionary empty.
    FreeOwned();
    AllocateOwned(other.m_uSize, strategy);
    if (!m_pData) return;
    const int32_t iTagErr = TagFieldDupl(m_pData, int32_t(m_uSize), other.Text());
    if (iTagErr < 0) ReportFailure(kSeverityAssertion, "iTagErr >= 0", __FILE__, __LINE__, "Not enough space in allocated tagfield.");
}

// A borrowing dictionary switches to text without copying and keeps its m_uSize, so text must have
// at least that many bytes behind it; an owning one copies the fields into its own buffer.
void DictionaryConcrete::SetBuffer(char* text) {
    // In the owning case, going on with the same pointer would empty the source before it is
    // copied.
    if (text == m_pData) return;
    if (!m_pMemoryStrategy) {
        m_pData = text;
        return;
    }
    m_pData[0] = 0;
    const int32_t iTagErr = TagFieldDupl(m_pData, int32_t(m_uSize), text ? text : "");
    if (iTagErr < 0) ReportFailure(kSeverityAssertion, "iTagErr >= 0", __FILE__, __LINE__, "Tagfield too small.");
}

// A borrowing dictionary has no strategy of its own, so its scratch copies come from the facade's.
MemoryStrategy* DictionaryConcrete::GetMemoryStrategy() {
    return m_pMemoryStrategy ? m_pMemoryStrategy : GetStateMemoryStrategy();
}

void DictionaryConcrete::Dump() {
    PrintText("BEGIN DICTIONARY DUMP: Size(%u)", unsigned(GetSize()));
    char key[64];
    const char* field = nullptr;
    // TagFieldNext returns the position to continue from and hands out the current field's value
    // through field; null ends the walk.
    for (const char* cursor = TagFieldNext(Text(), key, sizeof(key), &field); cursor;
         cursor = TagFieldNext(cursor, key, sizeof(key), &field)) {
        char value[1024];
        const int32_t iErr = TagFieldGetString(field, value, sizeof(value), "");
        if (iErr < 0) ReportFailure(kSeverityAssertion, "iErr >= 0", __FILE__, __LINE__, "strTagValue too small");
        PrintText("%s=%s", key, value);
    }
    PrintText("END DICTIONARY DUMP");
}

}  // namespace Quib
