// Feeds arbitrary texts, as a localization database delivers them, to the
// letter-case conversion and the collation. The first byte picks the
// language rules and the case.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/system_allocator.h"
#include "engine/core/string/string.h"
#include "kodb/objects/localization/localization_interface.h"

namespace {

using namespace Vy::Kodb;

// Ignores every argument and prints nothing, so an assertion that fails on odd input adds no
// output from here.
bool Quiet(const char*, const char*, int, const char*, const char*, va_list) { return false; }

void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    Vy::SetAssertFailureHandler(Quiet);
    // Static, because the string class keeps using these two through the pointer set below, long
    // after this call returns; they must be in place before the first String is built.
    static qv::SystemAllocatorGeneric system;
    static qv::core::BasicStringCoreAllocator<char> strings(&system);
    qv::core::String::SetDefaultAllocator(&strings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    // An empty input has no selector byte to read.
    if (size == 0 || size > 4096) return 0;
    const uint8_t selector = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.c_str();  // a stored text ends at its first zero
    // Bit 0 picks language and country together, bit 1 the case: selector 3 gives French upper
    // case, 0 German lower case.
    const auto language = (selector & 1) != 0 ? LOCALIZATION_LANGUAGE_FRE : LOCALIZATION_LANGUAGE_GER;
    const auto country = (selector & 1) != 0 ? LOCALIZATION_COUNTRY_FR : LOCALIZATION_COUNTRY_DE;
    const auto mode = (selector & 2) != 0 ? LOCALIZATION_CASE_UPPER : LOCALIZATION_CASE_LOWER;
    // Converted in place, so text keeps the original to collate against.
    qv::core::String converted(text.c_str());
    LocalizationInterface_c::InternalCommonToUpperLower(&converted, LOCALIZATION_PRODUCT_NONE, language, country, mode);
    const int forward = LocalizationInterface_c::CompareUTF8StringsN(text.c_str(), converted.c_str(), 64);
    const int backward = LocalizationInterface_c::CompareUTF8StringsN(converted.c_str(), text.c_str(), 64);
    // Swapping the arguments must negate the result exactly: 1 against -1 passes, 2 against -1
    // aborts.
    if (forward != -backward) std::abort();
    if (LocalizationInterface_c::CompareUTF8Strings(text.c_str(), text.c_str()) != 0) std::abort();
    return 0;
}
