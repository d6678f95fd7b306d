/*
 * Checks and converts script values for a service. The helpers at the top do the shared work:
 * CheckTyped gates the typed reads, MemberOf finds a named member and CopyText fills the caller's
 * buffer. BeginCollection must run first, because it sets the raw pointer that the reads use.
 * Member and single-value reads of a bool or number refuse a value of the wrong type, while the
 * scalar vectors check only the array and the index and then convert whatever the element is.
 */
#include "quibinterface/trell_api_helper/get_data_collections.h"

#include <cstring>

#include "kiv/script/natives/array/kiv_array.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_value.h"
#include "quibinterface/trell_api_helper/collection_check.h"
#include "quibinterface/trell_api_helper/value_makers.h"

namespace {

// The expression texts of one typed read, by the name the value goes by.
struct TypedCheck {
    // These texts only label a report. The tests themselves are written out in CheckTyped, so a
    // changed test needs its text changed here as well.
    const char* present;
    const char* defined;
    const char* type;
};

constexpr TypedCheck kBoolMember = {"pValue", "pValue->getIsDefined()", "pValue->isBoolean()"};
constexpr TypedCheck kIntMember = {"pValue", "pValue->getIsDefined()", "pValue->isInteger() || pValue->isFloat()"};
constexpr TypedCheck kFloatMember = {"pValue", "pValue->getIsDefined()", "pValue->isFloat() || pValue->isInteger()"};
constexpr TypedCheck kBoolValue = {"mKivValue", "mKivValue->getIsDefined()", "mKivValue->isBoolean()"};
constexpr TypedCheck kNumberValue = {"mKivValue", "mKivValue->getIsDefined()",
                                     "mKivValue->isInteger() || mKivValue->isFloat()"};

// Integer and float reads share kNumber: either form of script number passes and is then
// converted, so a member holding the integer 3 reads as 3.0 through GetFloat.
enum class Kind { kBool, kNumber };

// Whether `value` is present, defined and of the kind; each failure reported.
bool CheckTyped(const KivValue* value, Kind kind, const TypedCheck& texts, const char* function) {
    // The order matters: the null test must precede the calls on the value. The first failure
    // returns, so one bad value gives one report from here.
    if (!TRELL_CHECK(value != nullptr, texts.present, function)) return false;
    if (!TRELL_CHECK(value->getIsDefined(), texts.defined, function)) return false;
    const bool typed = kind == Kind::kBool ? value->isBoolean() : value->isInteger() || value->isFloat();
    return TRELL_CHECK(typed, texts.type, function);
}

// The && keeps toBool from running on a value that failed its checks. A false result can therefore
// mean a stored false or a failed check.
bool ReadBool(const KivValue* value, const TypedCheck& texts, const char* function) {
    return CheckTyped(value, Kind::kBool, texts, function) && value->toBool();
}
int32_t ReadInt(const KivValue* value, const TypedCheck& texts, const char* function) {
    return CheckTyped(value, Kind::kNumber, texts, function) ? value->toInteger() : 0;
}
float ReadFloat(const KivValue* value, const TypedCheck& texts, const char* function) {
    return CheckTyped(value, Kind::kNumber, texts, function) ? value->toFloat() : 0.0f;
}

// The member `name` of `object`, or null when missing or undefined.
KivValue* MemberOf(KivValue* object, const char* name) {
    // A null object is normal here: it is what a failed begin or a rejected index leaves behind.
    // Nothing is reported at this point; a typed read reports the null it gets back.
    if (object == nullptr || name == nullptr) return nullptr;
    KivValue* found = KivValue::LookupMember(object, VyStringC(name));
    // An undefined member is folded into null, so callers see it exactly as they see an absent
    // one.
    return found != nullptr && !found->isUndefined() ? found : nullptr;
}

// A text copy with an empty result where the value is missing.
void CopyText(const KivValue* value, char* buffer, uint32_t capacity) {
    // No type is tested, so a value that is not a string goes to the copy helper too. Only null
    // takes the other branch.
    if (value != nullptr) {
        CopyKivValueStringToUTF8(value, buffer, capacity);
    } else if (buffer != nullptr && capacity != 0) {
        // With capacity 0 there is no room even for the terminator, so the buffer is left
        // untouched.
        buffer[0] = '\0';
    }
}

}  // namespace

// CGetDataCollection

void CGetDataCollection::BeginCollection(KivValue* in_value) {
    constexpr const char* kFunction = "CGetDataCollection::BeginCollection";
    // Cleared before the checks, so that a failed begin on a reused collection can't leave reads
    // working on the value of an earlier call.
    mKivValue = nullptr;
    if (!TRELL_CHECK(in_value != nullptr, "in_value", kFunction)) return;
    if (!TRELL_CHECK(in_value->getIsDefined(), "in_value->getIsDefined()", kFunction)) return;
    mKivValue = in_value;
}

KivValue* CGetDataCollection::Member(const char* name) const { return MemberOf(mKivValue, name); }

bool CGetDataCollection::GetBool(const char* name) {
    return ReadBool(Member(name), kBoolMember, "CGetDataCollection::GetBool");
}
int32_t CGetDataCollection::GetInt32(const char* name) {
    return ReadInt(Member(name), kIntMember, "CGetDataCollection::GetInt32");
}
float CGetDataCollection::GetFloat(const char* name) {
    return ReadFloat(Member(name), kFloatMember, "CGetDataCollection::GetFloat");
}
void CGetDataCollection::GetUTF8String(const char* name, char* buffer, uint32_t capacity) {
    CopyText(Member(name), buffer, capacity);
}
// Absence is an ordinary answer here and is not reported, so an optional member can be probed
// before a typed read that would report it.
bool CGetDataCollection::HasValue(const char* name) { return Member(name) != nullptr; }

// CGetVectorBase

void CGetVectorBase::BeginCollection(KivValue* in_value, const char* function) {
    mKivArray = nullptr;
    if (!TRELL_CHECK(in_value != nullptr, "in_value", function)) return;
    if (!TRELL_CHECK(in_value->getIsDefined(), "in_value->getIsDefined()", function)) return;
    if (!TRELL_CHECK(in_value->isArray(), "in_value->isArray()", function)) return;
    // The static_cast does no checking of its own; the isArray test above is what makes it valid.
    mKivArray = static_cast<KivArray*>(in_value);
}

// A missing array counts as 0 entries, so a service's loop over the entries simply does not run.
int32_t CGetVectorBase::Count(const char* function) const {
    return TRELL_CHECK(mKivArray != nullptr, "mKivArray", function) ? mKivArray->GetLength() : 0;
}

KivValue* CGetVectorBase::Element(int32_t index, const char* function) const {
    if (!TRELL_CHECK(mKivArray != nullptr, "mKivArray", function)) return nullptr;
    if (!TRELL_CHECK(index >= 0, "entry_index >= 0", function)) return nullptr;
    // With a length of 3, indexes 0 to 2 pass, while 3 is reported and gives null. The array test
    // must come first because this line calls GetLength.
    if (!TRELL_CHECK(index < mKivArray->GetLength(), "entry_index < mKivArray->length()", function)) return nullptr;
    return mKivArray->GetAt(index);
}

// CGetDataCollectionVector

void CGetDataCollectionVector::BeginCollection(KivValue* in_value) {
    CGetVectorBase::BeginCollection(in_value, "CGetDataCollectionVector::BeginCollection");
}
KivValue* CGetDataCollectionVector::EndCollection() {
    return mKivArray != nullptr ? static_cast<KivValue*>(mKivArray) : KivExtObject::GetUndefinedValue();
}

// A rejected index is reported by Element and becomes null, which MemberOf passes on. A typed read
// then reports the missing value as well, so one bad index gives two reports there but only one
// from GetUTF8String.
KivValue* CGetDataCollectionVector::Member(int32_t index, const char* name, const char* function) const {
    return MemberOf(Element(index, function), name);
}

bool CGetDataCollectionVector::GetBool(int32_t index, const char* name) {
    constexpr const char* kFunction = "CGetDataCollectionVector::GetBool";
    return ReadBool(Member(index, name, kFunction), kBoolMember, kFunction);
}
int32_t CGetDataCollectionVector::GetInt32(int32_t index, const char* name) {
    constexpr const char* kFunction = "CGetDataCollectionVector::GetInt32";
    return ReadInt(Member(index, name, kFunction), kIntMember, kFunction);
}
float CGetDataCollectionVector::GetFloat(int32_t index, const char* name) {
    constexpr const char* kFunction = "CGetDataCollectionVector::GetFloat";
    return ReadFloat(Member(index, name, kFunction), kIntMember, kFunction);
}
void CGetDataCollectionVector::GetUTF8String(int32_t index, const char* name, char* buffer, uint32_t capacity) {
    CopyText(Member(index, name, "CGetDataCollectionVector::GetUTF8String"), buffer, capacity);
}

// CGetStringVector: elements are read as texts by conversion.

void CGetStringVector::BeginCollection(KivValue* in_value) {
    CGetVectorBase::BeginCollection(in_value, "CGetStringVector::BeginCollection");
}
KivValue* CGetStringVector::EndCollection() { return MakeEmptyStringValue(); }

void CGetStringVector::GetString(int32_t index, char* buffer, uint32_t capacity) {
    if (buffer == nullptr || capacity == 0) return;
    // Terminated before the lookup, so the early return for a bad index leaves an empty text
    // rather than the buffer's old content.
    buffer[0] = '\0';
    const KivValue* element = Element(index, "CGetStringVector::GetString");
    if (element == nullptr) return;
    element->toString(buffer, capacity);
}

void CGetStringVector::GetString(int32_t index, char* buffer) {
    if (buffer == nullptr) return;
    buffer[0] = '\0';
    const KivValue* element = Element(index, "CGetStringVector::GetString");
    if (element == nullptr) return;
    // The text is converted into a string object first because there is no capacity to pass on;
    // its length then decides how much is copied.
    VyStringC text;
    element->toString(text);
    // The extra byte is the terminator: a text of length 3 copies 4 bytes.
    std::memcpy(buffer, text.c_str(), static_cast<size_t>(text.GetLength()) + 1);
}

// The other get vectors

void CGetInt32Vector::BeginCollection(KivValue* in_value) {
    CGetVectorBase::BeginCollection(in_value, "CGetInt32Vector::BeginCollection");
}
// Does not hand back the array, and neither do the string and float vectors; the bool and object
// vectors do.
KivValue* CGetInt32Vector::EndCollection() { return MakeEmptyStringValue(); }
int32_t CGetInt32Vector::GetInt32(int32_t index) {
    constexpr const char* kFunction = "CGetInt32Vector::GetInt32";
    const KivValue* element = Element(index, kFunction);
    // Elements are converted without a type check, unlike the members read through ReadInt. A 0
    // may thus be a real element or a rejected index.
    return element != nullptr ? element->toInteger() : 0;
}

void CGetBoolVector::BeginCollection(KivValue* in_value) {
    CGetVectorBase::BeginCollection(in_value, "CGetBoolVector::BeginCollection");
}
KivValue* CGetBoolVector::EndCollection() {
    return mKivArray != nullptr ? static_cast<KivValue*>(mKivArray) : KivExtObject::GetUndefinedValue();
}
bool CGetBoolVector::GetBool(int32_t index) {
    const KivValue* element = Element(index, "CGetBoolVector::GetBool");
    return element != nullptr && element->toBool();
}

void CGetFloatVector::BeginCollection(KivValue* in_value) {
    CGetVectorBase::BeginCollection(in_value, "CGetFloatVector::BeginCollection");
}
KivValue* CGetFloatVector::EndCollection() { return MakeEmptyStringValue(); }
float CGetFloatVector::GetFloat(int32_t index) {
    const KivValue* element = Element(index, "CGetFloatVector::GetFloat");
    return element != nullptr ? element->toFloat() : 0.0f;
}

// CGetDataValue

void CGetDataValue::BeginCollection(KivValue* in_value) {
    // Stored before the check, so a null begin also drops the previous call's value. An undefined
    // value is kept, and the bool and number reads reject it later through CheckTyped.
    mKivValue = in_value;
    if (!TRELL_CHECK(in_value != nullptr, "in_value", "CGetDataValue::BeginCollection")) return;
    // The code records the form the script used, not what the reads accept: an integer 5 is
    // recorded as DATA_VALUE_INT32, yet GetFloat still gives 5.0 for it.
    if (in_value->isBoolean()) {
        mType = DATA_VALUE_BOOL;
    } else if (in_value->isInteger()) {
        mType = DATA_VALUE_INT32;
    } else if (in_value->isFloat()) {
        mType = DATA_VALUE_FLOAT;
    } else if (in_value->isString()) {
        mType = DATA_VALUE_STRING;
    }
}
KivValue* CGetDataValue::EndCollection() { return MakeEmptyStringValue(); }

bool CGetDataValue::GetBool() { return ReadBool(mKivValue, kBoolValue, "CGetDataValue::GetBool"); }
int32_t CGetDataValue::GetInt32() { return ReadInt(mKivValue, kNumberValue, "CGetDataValue::GetInt32"); }
float CGetDataValue::GetFloat() { return ReadFloat(mKivValue, kNumberValue, "CGetDataValue::GetFloat"); }
void CGetDataValue::GetUTF8String(char* buffer, uint32_t capacity) { CopyText(mKivValue, buffer, capacity); }
