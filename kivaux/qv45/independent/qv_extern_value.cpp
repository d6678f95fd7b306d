#include "kivaux/qv45/independent/qv_extern_value.h"

#include <cstring>

#include "kiv/script/runtime/kiv_value_factory.h"
#include "kiv/script/value/kiv_value.h"
#include "kivaux/core/core_memory.h"

namespace Vy::kivaux::runtime {

QvExternValue::QvExternValue(const char* name) : QvExternValue(KivValueFactory::GetUndefined(), name) {}

QvExternValue::QvExternValue(KivValue* value, const char* name) {
    mpName = static_cast<char*>(CoreAlloc(kNameSize, "extern value"));
    if (mpName != nullptr) {
        const size_t length = name != nullptr ? strnlen(name, kNameSize - 1) : 0;
        if (length > 0) std::memcpy(mpName, name, length);
        mpName[length] = '\0';
    }
    SetValue(value);
}

QvExternValue::~QvExternValue() {
    CoreFree(mpName, kNameSize);
    KivRelease(mpValue);
    mpValue = nullptr;
}

void QvExternValue::SetValue(KivValue* value) {
    KivAddRef(value);
    KivRelease(mpValue);
    mpValue = value;
}

}  // namespace Vy::kivaux::runtime
