/*
 * Builds script values from a service's typed calls. Each typed setter first makes a script value,
 * then passes it to a checked store: into an object by name, into an array by index, into an
 * object within an array by both, or into a single held slot. BeginCollection must come first,
 * since it sets up the pointer that the setters and EndCollection work on. EndCollection returns
 * that pointer without clearing it, so the next begin is what separates one call's result from the
 * next.
 */
#include "quibinterface/trell_api_helper/set_data_collections.h"

#include "kiv/script/natives/array/kiv_array.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_object.h"
#include "quibinterface/trell_api_helper/collection_check.h"
#include "quibinterface/trell_api_helper/shown_text.h"
#include "quibinterface/trell_api_helper/value_makers.h"

// CSetDataCollection

void CSetDataCollection::BeginCollection() { mKivObject = MakeObjectValue(); }

KivValue* CSetDataCollection::EndCollection() {
    return mKivObject != nullptr ? static_cast<KivValue*>(mKivObject) : KivExtObject::GetUndefinedValue();
}

void CSetDataCollection::SetMember(const char* name, KivValue* value) {
    if (!TRELL_CHECK(mKivObject != nullptr, "mKivValue != NULL", "CSetDataCollection::SetMember")) return;
    // A null name is skipped without a report, unlike a missing object.
    if (name == nullptr) return;
    mKivObject->Set(VyStringC(name), value);
}

void CSetDataCollection::SetBool(const char* name, bool value) { SetMember(name, MakeBoolValue(value)); }
void CSetDataCollection::SetInt32(const char* name, int32_t value) { SetMember(name, MakeIntValue(value)); }
void CSetDataCollection::SetFloat(const char* name, float value) { SetMember(name, MakeFloatValue(value)); }
void CSetDataCollection::SetUTF8String(const char* name, const char* text) { SetMember(name, MakeStringValue(ShownText(text))); }

// CSetVectorBase

void CSetVectorBase::BeginCollection() { mKivArray = MakeArrayValue(); }

KivValue* CSetVectorBase::EndCollection() {
    return mKivArray != nullptr ? static_cast<KivValue*>(mKivArray) : KivExtObject::GetUndefinedValue();
}

bool CSetVectorBase::CheckArray(const char* function) const {
    return TRELL_CHECK(mKivArray != nullptr, "mKivArray", function);
}

// Tests against the current length, so entries must exist before their members are set. After
// SetNumEntries(2), indexes 0 and 1 pass, while 2 is reported and its member skipped.
bool CSetVectorBase::CheckIndex(int32_t index, const char* function) const {
    if (!CheckArray(function)) return false;
    if (!TRELL_CHECK(index >= 0, "entry_index >= 0", function)) return false;
    return TRELL_CHECK(index < mKivArray->GetLength(), "entry_index < mKivArray->length()", function);
}

// Stores grow the array so that the index is inside it.
void CSetVectorBase::Store(int32_t index, KivValue* value, const char* function) {
    if (!CheckArray(function)) return;
    // Only the lower bound is tested, since SetAt grows the array: index 4 is accepted even when
    // the array is empty. This is why the scalar vectors need no SetNumEntries.
    if (!TRELL_CHECK(index >= 0, "entry_index >= 0", function)) return;
    mKivArray->SetAt(index, value);
}

// CSetDataCollectionVector

void CSetDataCollectionVector::SetNumEntries(int32_t count) {
    constexpr const char* kFunction = "CSetDataCollectionVector::SetNumEntries";
    if (!TRELL_CHECK(count >= 0, "num_entries >= 0", kFunction)) return;
    if (!CheckArray(kFunction)) return;
    // Every call puts new objects at 0 to count - 1, so a repeated call discards members already
    // set there. A smaller count does not shorten the array.
    for (int32_t i = 0; i < count; ++i) {
        KivObject* entry = MakeObjectValue();
        // Entries made so far stay. If the third of five fails, the length is 2, and CheckIndex
        // turns away later writes to indexes 2 to 4.
        if (entry == nullptr) return;
        mKivArray->SetAt(i, entry);
    }
}

void CSetDataCollectionVector::SetMember(int32_t index, const char* name, KivValue* value, const char* function) {
    if (!CheckIndex(index, function) || name == nullptr) return;
    KivValue* entry = mKivArray->GetAt(index);
    // The native hash is fetched just below, so an entry that has none must be turned away first.
    if (entry == nullptr || entry->isUndefined() || !entry->ContainsNativeHashVirtual()) return;
    entry->GetNativeHashVirtual()->Set(VyStringC(name), value);
}

void CSetDataCollectionVector::SetBool(int32_t index, const char* name, bool value) {
    SetMember(index, name, MakeBoolValue(value), "CSetDataCollectionVector::SetBool");
}
void CSetDataCollectionVector::SetInt32(int32_t index, const char* name, int32_t value) {
    SetMember(index, name, MakeIntValue(value), "CSetDataCollectionVector::SetInt32");
}
void CSetDataCollectionVector::SetFloat(int32_t index, const char* name, float value) {
    SetMember(index, name, MakeFloatValue(value), "CSetDataCollectionVector::SetFloat");
}
void CSetDataCollectionVector::SetUTF8String(int32_t index, const char* name, const char* text) {
    SetMember(index, name, MakeStringValue(ShownText(text)), "CSetDataCollectionVector::SetUTF8String");
}

// The scalar vectors

void CSetStringVector::SetString(int32_t index, const char* text) {
    Store(index, MakeStringValue(ShownText(text)), "CSetStringVector::SetString");
}
void CSetInt32Vector::SetInt32(int32_t index, int32_t value) {
    Store(index, MakeIntValue(value), "CSetInt32Vector::SetInt32");
}
void CSetBoolVector::SetBool(int32_t index, bool value) { Store(index, MakeBoolValue(value), "CSetBoolVector::SetBool"); }
void CSetFloatVector::SetFloat(int32_t index, float value) {
    Store(index, MakeFloatValue(value), "CSetFloatVector::SetFloat");
}

// CSetDataValue

void CSetDataValue::Hold(KivValue* value, const char* function) {
    // A second value replaces the first, which nobody else holds.
    if (!TRELL_CHECK(mValue == nullptr, "mValue == NULL", function)) {
        // The collection never took a reference of its own, so one is added first for the Release
        // to give back; that Release is what lets the unheld value go.
        mValue->AddRef();
        mValue->Release();
    }
    // The last call wins: SetInt32(1) followed by SetBool(true) ends as true.
    mValue = value;
}

void CSetDataValue::SetBool(bool value) { Hold(MakeBoolValue(value), "CSetDataValue::SetBool"); }
void CSetDataValue::SetInt32(int32_t value) { Hold(MakeIntValue(value), "CSetDataValue::SetInt32"); }
void CSetDataValue::SetFloat(float value) { Hold(MakeFloatValue(value), "CSetDataValue::SetFloat"); }
void CSetDataValue::SetUTF8String(const char* text) { Hold(MakeStringValue(ShownText(text)), "CSetDataValue::SetUTF8String"); }

KivValue* CSetDataValue::EndCollection() {
    if (!TRELL_CHECK(mValue != nullptr, "mValue != NULL", "CSetDataValue::EndCollection"))
        return KivExtObject::GetUndefinedValue();
    // The pointer stays set after this return. The next BeginCollection must null it before any
    // setter runs, or Hold would release a value already handed out as a result.
    return mValue;
}
