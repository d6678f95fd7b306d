// The rule for client texts; see client_text.h.
#include "pellnet/server/client_text.h"

#include <algorithm>
#include <iterator>

#include "pellnet/pellnet_api.h"

namespace pelld {
namespace {

// One UTF-8 character: its length in bytes, 0 when it is no valid one (a
// stray continuation byte, a sequence cut short, an overlong form, a
// surrogate or a value past U+10FFFF), and its code point.
struct Utf8Char {
    size_t length = 0;
    uint32_t value = 0;
};

Utf8Char DecodeUtf8(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return k < text.size() ? uint8_t(text[k]) : 0; };
    const uint8_t lead = byte(i);
    if (lead < 0x80) return {1, lead};
    size_t length;
    uint32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07;
    } else {
        return {};
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {};
        value = value << 6 | (byte(i + k) & 0x3F);
    }
    const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
    return {length, value};
}

bool Separator(char c) { return c == ',' || c == ';' || c == '=' || c == '"'; }

// The characters past ASCII that look like nothing or like a blank, or
// steer how the text around them shows: the controls (Cc), format
// characters (Cf), spaces (Zs) and line and paragraph separators (Zl, Zp)
// of Unicode 15. Sorted, inclusive ranges.
struct Range {
    uint32_t first, last;
    bool lineBreak;  // a line or paragraph separator (their kin is a control byte)
};
constexpr Range kInvisible[] = {
    {0x0080, 0x009F, true},   {0x00A0, 0x00A0, false},  {0x00AD, 0x00AD, false},  {0x0600, 0x0605, false},
    {0x061C, 0x061C, false},  {0x06DD, 0x06DD, false},  {0x070F, 0x070F, false},  {0x0890, 0x0891, false},
    {0x08E2, 0x08E2, false},  {0x1680, 0x1680, false},  {0x180E, 0x180E, false},  {0x2000, 0x200F, false},
    {0x2028, 0x2029, true},   {0x202A, 0x202F, false},  {0x205F, 0x2064, false},  {0x2066, 0x206F, false},
    {0x3000, 0x3000, false},  {0xFEFF, 0xFEFF, false},  {0xFFF9, 0xFFFB, false},  {0x110BD, 0x110BD, false},
    {0x110CD, 0x110CD, false}, {0x13430, 0x1343F, false}, {0x1BCA0, 0x1BCA3, false}, {0x1D173, 0x1D17A, false},
    {0xE0001, 0xE0001, false}, {0xE0020, 0xE007F, false},
};

const Range* InvisibleRange(uint32_t value) {
    const Range* end = std::end(kInvisible);
    const Range* found =
        std::lower_bound(std::begin(kInvisible), end, value, [](const Range& r, uint32_t v) { return r.last < v; });
    return found != end && found->first <= value ? found : nullptr;
}

}  // namespace

const char* ClientTextFault(const std::string& text, TextKind kind, size_t most) {
    if (text.size() > most) return kTooLongFault;
    if (text.empty()) return kind == TextKind::kMessage ? nullptr : "is empty";
    if (kind == TextKind::kAccountName && text[0] == '@') return "begins with '@'";
    const bool words = kind == TextKind::kTitle;
    for (size_t i = 0; i < text.size();) {
        const Utf8Char character = DecodeUtf8(text, i);
        if (character.length == 0) return "is not valid UTF-8";
        const uint32_t c = character.value;
        if (character.length == 1) {
            if (c < 0x20 || c == 0x7F) return "holds a control character";
            if (c == ' ' && kind != TextKind::kMessage) {
                if (!words) return "holds a blank";
                if (i == 0 || i + 1 == text.size() || text[i + 1] == ' ') return "holds a blank at an end or two in a row";
            }
            if (kind != TextKind::kMessage && Separator(char(c))) return "holds a separator (, ; = \")";
        } else if (const Range* invisible = InvisibleRange(c)) {
            // A message may hold what shapes words of any script (joiners,
            // marks), but no control or line break, as it holds no such byte.
            if (kind != TextKind::kMessage) return "holds an invisible, blank or control character";
            if (invisible->lineBreak) return "holds a control character";
        }
        i += character.length;
    }
    return nullptr;
}

std::string ClientTextRefusal(const std::string& field, const char* fault) {
    return "the " + field + " " + fault;
}

uint32_t ClientTextCode(const std::string& text, TextKind kind, size_t most) {
    if (text.size() > most) return PELL_FOURCC('s', 'i', 'z', 'e');
    if (text.empty() && kind != TextKind::kMessage) return PELL_FOURCC('m', 'i', 's', 's');
    return PELL_FOURCC('p', 'a', 'r', 'm');
}

}  // namespace pelld
