// Variables loaded for a movie arrive as "name=value&..." text from the
// host (a file or a server): any text must be split, unescaped and assigned
// without reading outside it, and every pair with a name must land in the
// target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/support/kiv_value_runtime_start.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/interp/kiv_variables.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_string_value.h"

namespace {

std::string sText;

void Start() {
    static const bool started = [] {
        KivSetInterpreterValueSizes();
        KivBuiltinFactory factory = {};
        factory.createObject = [](int32_t type) -> KivValue* {
            KivValue* made = KivCreateInterpreterObject(type);
            return made != nullptr ? made : new KivObject(type, 8);
        };
        KivValueStatics::SetBuiltinFactory(factory);
        if (!zqfuzz::StartKivValueRuntime(8)) return false;
        gKivFuncs.pfnLoadVariables = [](const char*) -> KivValue* { return KivString::Create(sText.c_str()); };
        return gKivActionInterpreter.Create(KivInterpreterSizes());
    }();
    if (!started) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    Start();
    if (size > (1u << 14)) return 0;
    sText.assign(reinterpret_cast<const char*>(bytes), size);
    KivObject* target = new KivObject(KivVFT_Object, 8);
    target->AddRef();
    KivPaths::LoadVariables(target, nullptr, "fuzz");
    // A pair "n=v" before any pair without "=" is stored under its name
    // (when the name is a plain one and not cut by an embedded zero).
    const std::string text = sText.substr(0, sText.find('\0'));
    const size_t equals = text.find('=');
    const size_t amp = text.find('&');
    if (equals != std::string::npos && (amp == std::string::npos || equals < amp) && equals > 0) {
        bool plain = true;
        for (size_t i = 0; i < equals; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            plain = plain && c >= '0' && c != ':' && c != '%' && c != '+';
        }
        if (plain && target->Lookup(VyStringC(text.substr(0, equals).c_str())) == nullptr &&
            text.substr(0, equals) != "__proto__" && text.substr(0, equals) != "prototype") {
            std::abort();
        }
    }
    target->DestroyGCPointers();
    target->Release();
    KivDelayedRelease::Flush();
    KivGarbageCollect();
    return 0;
}
