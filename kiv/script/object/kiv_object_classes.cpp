#include "kiv/script/object/kiv_object_classes.h"

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_nesting.h"
#include "kiv/script/value/kiv_object.h"

namespace {

KivArrayHooks sArrayHooks = {};
const char* const kInterfacesName = "__INTERFACEs__";

}  // namespace

void KivSetArrayHooks(const KivArrayHooks& hooks) { sArrayHooks = hooks; }
const KivArrayHooks& KivGetArrayHooks() { return sArrayHooks; }

namespace KivClasses {

void SetInterfaces(KivObject* object, KivValue* array, int32_t count) {
    if (object == nullptr) return;
    object->Set(VyStringC(kInterfacesName), array);
    object->SetInterfaceCount(count);
}

KivValue* GetInterfaces(KivObject* object, int32_t& count) {
    count = object != nullptr ? object->GetInterfaceCount() : 0;
    if (count == 0) return nullptr;
    KivValue* array = object->Lookup(VyStringC(kInterfacesName));
    return array != nullptr && array->isArray() ? array : nullptr;
}

bool IsInstanceOf(KivObject* object, KivValue* prototype) {
    if (object == nullptr) return false;
    KivValue* v = object->GetHash().Get__Proto__();
    for (int32_t steps = 0; v != nullptr && steps < kKivMaxNesting; ++steps) {
        if (v == prototype) return true;
        KivNativeHash* hash = v->GetNativeHashVirtual();
        if (hash == nullptr) break;
        v = hash->Get__Proto__();
    }
    int32_t count = 0;
    KivValue* interfaces = GetInterfaces(object, count);
    if (count == 0) return false;
    KIV_ASSERT_AS(interfaces != nullptr, "pTmp != NULL");
    if (interfaces == nullptr || sArrayHooks.get == nullptr) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (sArrayHooks.get(interfaces, i) == prototype) return true;
    }
    return false;
}

}  // namespace KivClasses
