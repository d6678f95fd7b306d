// Member names and texts from movies reach the value layer as arbitrary
// bytes: names become members of script objects, texts are converted to
// numbers, booleans and texts. The input is a list of lines; a line's first
// byte picks the operation on one object, the rest is the name or text.
// Checked: a stored member is found under its name in any letter case, a
// removed one is gone, and conversions stay inside their buffers.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/support/kiv_value_runtime_start.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/string/string_pool.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_sizes.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

void Start() {
    static const bool started = [] {
        return zqfuzz::StartKivValueRuntime();
    }();
    if (!started) std::abort();
}

std::string Flipped(const std::string& text) {
    std::string out(text);
    for (char& c : out) c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                                          : static_cast<char>(std::toupper(c));
    return out;
}

void Convert(KivValue* value) {
    char small[4];
    for (int version : {6, 7}) {
        KivSetScriptVersion(version);
        (void)value->toInteger();
        (void)value->toFloat();
        (void)value->toBool();
        VyStringC text;
        value->toString(text);
        if (value->toString(small, sizeof small) != static_cast<size_t>(text.GetLength())) std::abort();
        if (std::strlen(small) >= sizeof small) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    KivObject* object = KivExtObject::CreateNewKivObject();
    object->AddRef();
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at < input.size()) {
        size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        const std::string line = input.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        const std::string rest = line.substr(1).c_str();  // names and texts end at a zero byte
        const VyStringC name(rest.c_str());
        switch (line[0] % 4) {
            case 0: {
                KivString* value = KivString::Create(rest.c_str());
                object->Set(name, value);
                if (name.GetLength() > 0 && object->Lookup(VyStringC(Flipped(rest).c_str())) != value) std::abort();
                break;
            }
            case 1:
                object->GetHash().Remove(name);
                if (object->Lookup(name) != nullptr) std::abort();
                break;
            case 2:
                (void)KivValue::LookupMember(object, name);
                break;
            default: {
                KivString* value = KivString::Create(rest.c_str());
                Convert(value);
                Convert(KivFloat::Create(std::strtof(rest.c_str(), nullptr)));
                break;
            }
        }
    }
    (void)object->EncodeMembers();
    object->DestroyGCPointers();
    object->Release();
    KivDelayedRelease::Flush();
    return 0;
}
