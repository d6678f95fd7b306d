// The tokenizer of tag-field texts, shared by every reader and writer: it
// splits a text into fields and decodes one value byte by byte. One grammar
// for all, so that what a writer produces is exactly what a reader sees:
//   token  = key '=' value | word        (tokens separated by blanks)
//   key    = 1*(byte except blank, '=', '"')
//   value  = '"' *(byte except '"') ['"'] *(byte except blank) | *(byte except blank)
//   word   = a token that is not a field; a word starting with '"' runs to its
//            closing quote, so quoted text never yields fields.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pellnet::tagfield {

inline bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool IsKeyByte(unsigned char c) { return c > ' ' && c != '=' && c != '"' && c != 0x7F; }

struct Field {
    const char* start = nullptr;  // first byte of the token
    const char* value = nullptr;  // first byte after '=', or null for a word
    const char* end = nullptr;    // first byte after the token (a blank or the terminator)
    bool openQuote = false;       // a quote opened in this token runs to the end of the text
    size_t KeyLength() const { return value ? size_t(value - 1 - start) : 0; }
};

// Reads the next token at or after `cursor` and moves the cursor behind it;
// false at the end of the text.
bool NextField(const char*& cursor, Field& field);
// End of the value token that starts at `value`.
const char* ValueEnd(const char* value, bool* openQuote);
bool KeyMatches(const Field& field, const char* key, size_t keyLength);
// Keys that writers accept: what the grammar reads back as the same key.
bool IsValidKey(const char* key, size_t* length);

struct TextShape {
    size_t length = 0;
    bool openQuote = false;  // the last token never closes its quote
};
TextShape ScanText(const char* text);

// Decoded bytes of one value. A quoted value ends at its closing quote and
// turns %HH into a byte; a bare value ends at a blank. In plain-list mode a
// bare value runs to the end of the text (blanks included).
class ValueReader {
  public:
    explicit ValueReader(const char* value, bool plainList = false);
    // The next byte (0..255), or -1 at the end of the value.
    int Next();

  private:
    const char* m_p;
    bool m_quoted;
    bool m_plainList;
};

int HexDigitValue(unsigned char c);

}  // namespace pellnet::tagfield
