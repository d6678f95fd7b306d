/*
 * Cuts a text of pairs apart in the caller's own buffer and builds a bounded message line, both
 * without allocating.
 */
#include "quibinterface/common/game_setup_texts.h"

#include "quib/core/util/safe_string.h"

namespace GameSetupTexts {

bool NextPair(char*& cursor, const char*& key, const char*& value) {
    if (cursor == nullptr || *cursor == '\0') return false;
    char* pair = cursor;
    char* bar = pair;
    while (*bar != '\0' && *bar != '|') ++bar;
    // For "a=1|b" the first call yields "a" and "1" and leaves the cursor on "b". The second
    // yields "b" with an empty value and a null cursor, which ends the walk.
    cursor = *bar == '|' ? bar + 1 : nullptr;
    *bar = '\0';
    char* equals = pair;
    while (*equals != '\0' && *equals != '=') ++equals;
    key = pair;
    value = "";
    if (*equals == '=') {
        *equals = '\0';
        value = equals + 1;
    }
    return true;
}

void FormatPeerMessage(const char* sender, bool local, int32_t index, const char* text, uint32_t length, char* out,
                       uint32_t size) {
    if (out == nullptr || size == 0) return;
    Quib::Snprintf(out, size, "%s|%d|%d|", sender != nullptr ? sender : "", local ? 1 : 0, static_cast<int>(index));
    const uint32_t used = uint32_t(Quib::StringLength(out));
    // Relies on Snprintf terminating within `size`. With size 16 and the prefix "bob|1|2|", used
    // is 8 and room is 7.
    const uint32_t room = size - 1 - used;
    uint32_t taken = 0;
    while (text != nullptr && taken < length && taken < room && text[taken] != '\0') {
        out[used + taken] = text[taken];
        ++taken;
    }
    out[used + taken] = '\0';
}

}  // namespace GameSetupTexts
