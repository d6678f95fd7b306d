// Fuzzes the GUID text parser: any input must parse or fail cleanly, and a
// parsed GUID must print the canonical form that reads back to itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/memory/guid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // terminated copy
    QvGUID parsed;
    if (!QvGUID::Parse(text.c_str(), parsed)) {
        if (!(parsed == QvGUID())) abort();  // a failed parse leaves the value alone
        return 0;
    }
    char printed[QvGUID::kTextSize];
    parsed.ToString(printed, sizeof printed);
    if (strlen(printed) != QvGUID::kTextSize - 1) abort();
    QvGUID again;
    if (!QvGUID::Parse(printed, again) || !(again == parsed)) abort();
    return 0;
}
