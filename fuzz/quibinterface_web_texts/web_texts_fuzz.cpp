// Feeds arbitrary bytes to what the web offer screens and custom controls
// parse: the user's entries through every validation type, article titles
// through the cut, list entries through the joiner, and a control's
// properties text through the property readers. Every answer must stay
// inside its buffer and end there, and a valid text must match its type.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quibinterface/common/c_web_offer.h"
#include "quibinterface/common/renderer/qv45/control_properties.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using zqfuzz::Check;

bool AllDigits(const std::string& text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* c = text.c_str();  // stops at the first zero byte, as the scripts' texts do
    const std::string visible(c);
    CWebOffer service;

    for (int32_t type = 0; type <= 4; ++type) {
        const bool valid = service.ValidateString(type, c);
        if (valid) Check(visible.size() >= 3);
        if (valid && type == 0) Check(AllDigits(visible));
        if (valid && type >= 1 && type <= 3) Check(visible[0] != ' ' && visible[0] != '\t');
        if (valid && type == 4) Check(visible.find('@') != std::string::npos);
    }

    char title[CWebOffer::kArticleTitleSize + 4];
    std::memset(title, 0x7F, sizeof title);
    CWebOffer::CutArticleTitle(c, title, sizeof title);
    Check(std::memchr(title, 0, sizeof title) != nullptr);
    if (visible.size() < CWebOffer::kArticleTitleSize) Check(visible == title);

    char list[32] = "";
    for (int i = 0; i < 4; ++i) {
        CWebOffer::AppendListEntry(list, sizeof list, i % 2 == 0 ? "^" : "", c);
        Check(std::strlen(list) < sizeof list);
    }

    std::string properties(visible);
    for (char& ch : properties) {
        if (ch == '&') ch = '\t';
    }
    char value[64];
    std::memset(value, 0x7F, sizeof value);
    GetControlProperty(properties.c_str(), "_image", value, sizeof value);
    Check(std::memchr(value, 0, sizeof value) != nullptr);
    (void)GetControlNumber(properties.c_str(), "_instance", -1);
    return 0;
}
