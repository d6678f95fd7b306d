// String objects.
#include "kiv/script/natives/string/kiv_string_object.h"

#include "kiv/script/value/kiv_string_value.h"

// Ties a script object to one counted string value and lets member lookup try the string natives
// before the object's own members. The constructor takes the reference the destructor gives back,
// first swapping a null value for a new empty string. StringObjectValue tests the type index
// before its cast.
KivStringObject::KivStringObject(KivString* value) : KivObject(KivVFT_StringObject, 8), mpValue(value) {
    if (mpValue == nullptr) mpValue = KivString::Create();
    KivAddRef(mpValue);
}

KivStringObject::~KivStringObject() { KivRelease(mpValue); }

KivStringObject* KivStringObject::Create(const VyStringC& text) {
    KivString* value = KivString::Create(text);
    if (value == nullptr) return nullptr;
    return new KivStringObject(value);
}

KivValue* KivStringObject::GetMember(const VyStringC& name) {
    if (KivValue* member = KivStringNatives::GetMember(this, name)) return member;
    return KivObject::GetMember(name);
}

KivString* KivStringNatives::StringObjectValue(KivValue* stringObject) {
    return stringObject != nullptr && stringObject->getVtblIndex() == KivVFT_StringObject
               ? static_cast<KivStringObject*>(stringObject)->GetValue()
               : nullptr;
}
