/*
 * Walks a text of known length once, from front to back, and reports its tags to a
 * DescriptionEvents handler as they are met. Run skips text between tags and hands each "<" to
 * Tag, which builds on Word, Value and the skip helpers; they all advance the shared position mAt.
 * Nesting is not checked here, so matching Close to Open is left to the handler. The result is 1
 * at the end of the text, or the negated line number once a tag is malformed or the handler
 * returns false.
 */
#include "kodb/objects/dbo_description_scan.h"

#include <cstring>

namespace Vy::Kodb {
namespace {

constexpr unsigned kMaxToken = 127;
constexpr int kMaxAttributes = 16;

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
// A bare value runs over the characters of numbers, names and lists; like
// the format's own reader it also takes a "/" or ">" that follows it.
bool InBareValue(char c) { return c == '#' || (c >= ',' && c <= 'Z') || (c >= '_' && c <= 'z'); }

class Scanner {
  public:
    Scanner(const char* text, unsigned length) : mText(text), mLength(length) {}
    int Run(DescriptionEvents* events);

  private:
    bool More() const { return mAt < mLength; }
    // A run of lower-case letters into `out`; false when empty or too long.
    bool Word(char* out);
    bool Value(char* out);
    void SkipPast(char end);
    // Tokens of a tag are separated by spaces, also after "<" and "</".
    void SkipSpaces() {
        while (More() && mText[mAt] == ' ') ++mAt;
    }
    bool Tag(DescriptionEvents* events);

    const char* mText;
    unsigned mLength;
    unsigned mAt = 0;
    // Slot 0 holds the element name, and attribute i uses slots 1 + 2i and 2 + 2i, so the
    // sixteenth ends in slot 32. The next tag overwrites them, so pointers given to Open keep
    // their text only until then.
    char mTokens[2 * kMaxAttributes + 1][kMaxToken + 1] = {};
};

bool Scanner::Word(char* out) {
    unsigned n = 0;
    while (More() && IsLower(mText[mAt])) {
        if (n == kMaxToken) return false;
        out[n++] = mText[mAt++];
    }
    out[n] = 0;
    return n > 0;
}

bool Scanner::Value(char* out) {
    unsigned n = 0;
    if (More() && mText[mAt] == '"') {
        ++mAt;
        while (More() && mText[mAt] != '"') {
            const char c = mText[mAt];
            if (c == '\n' || c == '\r' || n == kMaxToken) return false;
            out[n++] = c;
            ++mAt;
        }
        if (!More()) return false;
        ++mAt;
        out[n] = 0;
        // An empty quoted value fails the tag, just as an empty bare one does.
        return n > 0;
    }
    // A space has to end a bare value before the tag's end can be seen: "a=1 >" yields "1", but
    // "a=1>" yields "1>" and leaves the tag open.
    while (More() && InBareValue(mText[mAt])) {
        if (n == kMaxToken) return false;
        out[n++] = mText[mAt++];
    }
    out[n] = 0;
    return n > 0;
}

void Scanner::SkipPast(char end) {
    while (More() && mText[mAt] != end) ++mAt;
    if (More()) ++mAt;
}

// One tag after its "<" (and the spaces after it).
bool Scanner::Tag(DescriptionEvents* events) {
    const bool closing = More() && mText[mAt] == '/';
    if (closing) {
        ++mAt;
        SkipSpaces();
    }
    char* element = mTokens[0];
    if (!Word(element)) return false;
    if (closing) {
        // Anything after the name is ignored, and a missing ">" at the end of the text is
        // accepted.
        SkipPast('>');
        return events->Close(element);
    }
    // One entry more than the pairs need, so a null key ends the list even with sixteen
    // attributes.
    const char* attributes[2 * kMaxAttributes + 1] = {};
    int count = 0;
    for (;;) {
        SkipSpaces();
        if (!More()) return false;
        if (mText[mAt] == '>') {
            ++mAt;
            return events->Open(element, attributes, false);
        }
        if (mText[mAt] == '/' && mAt + 1 < mLength && mText[mAt + 1] == '>') {
            mAt += 2;
            return events->Open(element, attributes, true);
        }
        // Must come before the slots are picked, since a seventeenth key would index slot 33, past
        // the array.
        if (count == kMaxAttributes) return false;
        char* key = mTokens[1 + 2 * count];
        char* value = mTokens[2 + 2 * count];
        if (!Word(key) || !More() || mText[mAt] != '=') return false;
        ++mAt;
        if (!Value(value)) return false;
        attributes[2 * count] = key;
        attributes[2 * count + 1] = value;
        ++count;
    }
}

int Scanner::Run(DescriptionEvents* events) {
    int line = 1;
    while (More()) {
        const char c = mText[mAt++];
        if (c == '\n') {
            ++line;
            continue;
        }
        if (c != '<') continue;
        SkipSpaces();
        // Comments and declarations end at the first ">", even one inside their text.
        if (More() && (mText[mAt] == '!' || mText[mAt] == '?')) {
            SkipPast('>');
            continue;
        }
        if (!Tag(events)) return -line;
    }
    return 1;
}

}  // namespace

int ScanDescription(const char* text, unsigned length, DescriptionEvents* events) {
    Scanner scanner(text, length);
    return scanner.Run(events);
}

}  // namespace Vy::Kodb
