// The shown form of a server's text; see shown_text.h.
#include "quibinterface/trell_api_helper/shown_text.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The size of the well-formed, non-control character at `p`, or 0 when the
// byte at `p` is bad. Never reads past the terminator: a continuation byte
// is never 0.
int32_t GoodCharacterSize(const uint8_t* p) {
    const uint8_t lead = p[0];
    if (lead < 0x20 || lead == 0x7F) return 0;
    if (lead < 0x80) return 1;
    int32_t size;
    uint32_t code;
    uint32_t lowest;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2, code = lead & 0x1Fu, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3, code = lead & 0x0Fu, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4, code = lead & 0x07u, lowest = 0x10000;
    } else {
        return 0;
    }
    for (int32_t i = 1; i < size; ++i) {
        if (!IsContinuation(p[i])) return 0;
        code = (code << 6) | (p[i] & 0x3Fu);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    if (code >= 0x80 && code <= 0x9F) return 0;  // C1 controls
    return size;
}

// Walks the text once, handing `emit` each run of good bytes and each
// replacement; answers whether anything was replaced.
template <class Emit>
bool WalkShown(const char* text, Emit emit) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* run = p;  // the good bytes not yet emitted
    bool changed = false;
    while (*p != 0) {
        const int32_t size = GoodCharacterSize(p);
        if (size > 0) {
            p += size;
            continue;
        }
        changed = true;
        emit(reinterpret_cast<const char*>(run), int32_t(p - run));
        emit(kReplacement, int32_t(sizeof kReplacement - 1));
        run = ++p;
    }
    emit(reinterpret_cast<const char*>(run), int32_t(p - run));
    return changed;
}

}  // namespace

VyStringC ShownText(const char* text) {
    if (text == nullptr) return VyStringC("");
    // Built through the builder: a shown form past the string's maximum is
    // refused whole, with the string's one report, and comes back empty.
    VyTextBuilder shown;
    WalkShown(text, [&](const char* bytes, int32_t count) { shown.Add(bytes, count); });
    return shown.Text();
}

int32_t ShownTextCopy(const char* text, char* out, int32_t size) {
    int32_t length = 0;   // of the whole shown form
    int32_t written = 0;  // bytes in `out`, whole characters only
    bool full = out == nullptr || size <= 0;
    WalkShown(text != nullptr ? text : "", [&](const char* bytes, int32_t count) {
        // A run holds whole good characters (or one replacement).
        for (int32_t i = 0; i < count;) {
            const auto lead = uint8_t(bytes[i]);
            const int32_t whole = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            if (!full && written + whole < size) {
                memcpy(out + written, bytes + i, size_t(whole));
                written += whole;
            } else {
                full = true;
            }
            i += whole;
        }
        length += count;
    });
    if (out != nullptr && size > 0) out[written] = '\0';
    return length;
}
