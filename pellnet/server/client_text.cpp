// The rule for client texts; see client_text.h.
#include "pellnet/server/client_text.h"

#include "pellnet/pellnet_api.h"

namespace pelld {
namespace {

// The length of the UTF-8 character at text[i], 0 when it is no valid one
// (a stray continuation byte, a sequence cut short, an overlong form, a
// surrogate or a value past U+10FFFF).
size_t Utf8Length(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return k < text.size() ? uint8_t(text[k]) : 0; };
    const uint8_t lead = byte(i);
    if (lead < 0x80) return 1;
    size_t length;
    uint32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07;
    } else {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        value = value << 6 | (byte(i + k) & 0x3F);
    }
    const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

bool Separator(char c) { return c == ',' || c == ';' || c == '=' || c == '"'; }

}  // namespace

const char* ClientTextFault(const std::string& text, TextKind kind, size_t most) {
    if (text.size() > most) return "longer than the field holds";
    if (text.empty()) return kind == TextKind::kMessage ? nullptr : "empty";
    if (kind == TextKind::kAccountName && text[0] == '@') return "begins with '@'";
    const bool words = kind == TextKind::kTitle;
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8Length(text, i);
        if (length == 0) return "not valid UTF-8";
        const uint8_t c = uint8_t(text[i]);
        if (length == 1) {
            if (c < 0x20 || c == 0x7F) return "holds a control character";
            if (c == ' ' && kind != TextKind::kMessage) {
                if (!words) return "holds a blank";
                if (i == 0 || i + 1 == text.size() || text[i + 1] == ' ') return "holds a blank at an end or two in a row";
            }
            if (kind != TextKind::kMessage && Separator(char(c))) return "holds a separator (, ; = \")";
        }
        i += length;
    }
    return nullptr;
}

uint32_t ClientTextCode(const std::string& text, TextKind kind, size_t most) {
    if (text.size() > most) return PELL_FOURCC('s', 'i', 'z', 'e');
    if (text.empty() && kind != TextKind::kMessage) return PELL_FOURCC('m', 'i', 's', 's');
    return PELL_FOURCC('p', 'a', 'r', 'm');
}

}  // namespace pelld
