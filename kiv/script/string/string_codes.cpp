// Texts of the predefined script names by code.
#include "kiv/script/string/string_codes.h"

const char* KivStringCodeText(int code) {
    return code >= 0 && code < SC_NumStringCodes ? kKivStringCodeTexts[code] : nullptr;
}
