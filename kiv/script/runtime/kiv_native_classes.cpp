// Native class wiring and construction by class name.
#include "kiv/script/runtime/kiv_native_classes.h"

#include <cmath>

#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/natives/array/kiv_array.h"
#include "kiv/script/natives/common/kiv_native_args.h"
#include "kiv/script/natives/common/kiv_native_methods.h"
#include "kiv/script/natives/date/kiv_date.h"
#include "kiv/script/natives/input/kiv_input_objects.h"
#include "kiv/script/natives/math/kiv_math_object.h"
#include "kiv/script/natives/media/kiv_media_objects.h"
#include "kiv/script/natives/string/kiv_string_object.h"
#include "kiv/script/natives/xml/kiv_xml.h"
#include "kiv/script/object/kiv_object_classes.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_sizes.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

KivValue* CreateBuiltin(int32_t type) {
    switch (type) {
        case KivVFT_Math: return new KivMathObj();
        case KivVFT_Key: return new KivKey();
        case KivVFT_Mouse: return new KivMouse();
        case KivVFT_Stage: return new KivStage();
        default: {
            // _global and the extension registry belong to the interpreter.
            if (KivValue* object = KivCreateInterpreterObject(type)) return object;
            return new KivObject(type, 8);
        }
    }
}

// `new Array(...)`: one non-negative integral number gives that length;
// otherwise the arguments are the elements.
KivValue* ConstructArray(int32_t count) {
    KivArray* array = KivArray::Create();
    if (array == nullptr) return nullptr;
    KivValue* first = KivNative::Arg(count, 0);
    if (count == 1 && (first->isInteger() || first->isFloat())) {
        const float f = first->toFloat();
        if (f >= 0.0f && std::floor(f) == f && (first->isInteger() || f < 2147483648.0f)) {
            const int32_t length = first->toInteger();
            if (length > 0) array->SetAt(length - 1, KivValueStatics::Undefined());
            return array;
        }
    }
    for (int32_t i = 0; i < count; ++i) array->SetAt(i, KivNative::Arg(count, i));
    return array;
}

KivValue* ConstructColour(KivValue* thisValue, int32_t count) {
    KivValue* target = KivNative::Arg(count, 0);
    if (target != nullptr && target->isString()) {
        const KivInterpreterHooks& hooks = KivGetInterpreterHooks();
        const VyStringC path = KivNative::ArgText(count, 0);
        target = hooks.lookupVariable != nullptr ? hooks.lookupVariable(thisValue, path) : nullptr;
    }
    return new KivScriptColour(target);
}

}  // namespace

namespace KivNativeClasses {

void RegisterSizes() {
    KivSetValueTypeSize(KivVFT_Array, sizeof(KivArray));
    KivSetValueTypeSize(KivVFT_StringObject, sizeof(KivStringObject));
    KivSetValueTypeSize(KivVFT_Math, sizeof(KivMathObj));
    KivSetValueTypeSize(KivVFT_Key, sizeof(KivKey));
    KivSetValueTypeSize(KivVFT_Mouse, sizeof(KivMouse));
    KivSetValueTypeSize(KivVFT_Stage, sizeof(KivStage));
    KivSetValueTypeSize(KivVFT_LoadVars, sizeof(KivLoadVars));
    KivSetValueTypeSize(KivVFT_Error, sizeof(KivError));
    KivSetValueTypeSize(KivVFT_Date, sizeof(KivDate));
    KivSetValueTypeSize(KivVFT_XmlNode, sizeof(KivXmlNode));
    KivSetValueTypeSize(KivVFT_Xml, sizeof(KivXml));
    KivSetValueTypeSize(KivVFT_XmlAttributes, sizeof(KivXmlAttributes));
    KivSetValueTypeSize(KivVFT_ScriptColour, sizeof(KivScriptColour));
    KivSetValueTypeSize(KivVFT_Sound, sizeof(KivSound));
    KivSetValueTypeSize(KivVFT_TextFormat, sizeof(KivTextFormat));
}

// The interpreter builds and walks Arrays (argument lists, enumerations,
// initialised arrays) through these.
KivArrayHooks ArrayHooks() {
    KivArrayHooks hooks = {};
    hooks.create = []() -> KivValue* { return KivArray::Create(); };
    hooks.length = [](KivValue* array) { return static_cast<KivArray*>(array)->GetLength(); };
    hooks.get = [](KivValue* array, int32_t index) -> KivValue* {
        auto* a = static_cast<KivArray*>(array);
        return index >= 0 && index < a->GetLength() ? a->GetAt(index) : nullptr;
    };
    hooks.set = [](KivValue* array, int32_t index, KivValue* value) { static_cast<KivArray*>(array)->SetAt(index, value); };
    return hooks;
}

namespace {
KivValue* (*sEmptyHandleMaker)() = nullptr;
}  // namespace

void SetEmptyHandleMaker(KivValue* (*make)()) { sEmptyHandleMaker = make; }

void Install() {
    KivSetArrayHooks(ArrayHooks());
    KivSetTypeTextFunction(KivVFT_Array, KivArrayNatives::TypeText);
    KivSetTypeTextFunction(KivVFT_Date, KivDateNatives::TypeText);
    KivSetTypeTextFunction(KivVFT_Error, KivInputNatives::ErrorText);
    KivSetStringMemberFunction(KivStringNatives::GetMember);
    KivSetStringObjectValueFunction(KivStringNatives::StringObjectValue);
    KivSetNativeConstructor(Construct);
    KivBuiltinFactory factory = {};
    factory.createObject = CreateBuiltin;
    factory.createEmptyHandle = sEmptyHandleMaker;
    KivValueStatics::SetBuiltinFactory(factory);
}

void ReleaseStatics() { KivNativeMethodTable::ReleaseAll(); }

KivValue* Construct(const VyStringC& className, KivValue* thisValue, int32_t count) {
    KivValue* object = nullptr;
    if (className.EqualNoCase("Array")) {
        object = ConstructArray(count);
    } else if (className.EqualNoCase("String")) {
        object = KivStringObject::Create(count == 1 ? KivNative::ArgText(count, 0) : VyStringC());
    } else if (className.EqualNoCase("Date")) {
        object = KivDate::CreateFromArguments(count);
    } else if (className.EqualNoCase("TextFormat")) {
        object = KivTextFormat::CreateFromArguments(count);
    } else if (className.EqualNoCase("Sound")) {
        object = new KivSound(thisValue);
    } else if (className.EqualNoCase("Color")) {
        object = ConstructColour(thisValue, count);
    } else if (className.EqualNoCase("XML")) {
        object = KivXml::CreateFromArguments(count);
    } else if (className.EqualNoCase("LoadVars")) {
        object = new KivLoadVars();
    } else if (className.EqualNoCase("Error")) {
        object = KivError::CreateFromArguments(count);
    } else {
        return nullptr;
    }
    KivAddRef(object);
    return object;
}

}  // namespace KivNativeClasses
