// The readers of tag-field texts: finding a field and decoding its value as
// a number, string, list item, float, flag word, date, binary or structure.
// They never write beyond the size they are given.
#include <charconv>
#include <cstring>
#include <ctime>

#include "pellnet/tagfield.h"
#include "pellnet/tagfield_codec.h"
#include "pellnet/tagfield_scan.h"

using namespace pellnet::tagfield;

namespace {

// Collects bytes into a caller's text buffer: writes what fits, always
// terminates, and counts everything.
class TextSink {
  public:
    // The buffer is borrowed. With a null buffer the sink only counts, which is how the readers
    // answer a length without writing.
    TextSink(char* buffer, int32_t size) : m_buffer(buffer), m_size(size) {}
    // One byte stays reserved for the terminator. Counting goes on past the end so that Finish can
    // tell a cut text from one that fits.
    void Put(int c) {
        if (m_buffer && m_count < int64_t(m_size) - 1) m_buffer[m_count] = char(c);
        ++m_count;
    }
    // Takes back the count only; the byte may already be in the buffer, where the terminator of
    // Finish overwrites it. Needs at least one Put before.
    void DropLast() { --m_count; }
    // Must be called once all bytes are in, as nothing is terminated before. With size 4, "abc"
    // answers 3, while "abcd" leaves "abc" and answers TAGFIELD_ERR_NOSPACE.
    int32_t Finish() {
        if (!m_buffer) return int32_t(m_count);
        // There is no room even for a terminator, so the buffer is not touched.
        if (m_size <= 0) return TAGFIELD_ERR_NOSPACE;
        const bool fits = m_count < int64_t(m_size);
        m_buffer[fits ? m_count : m_size - 1] = 0;
        return fits ? int32_t(m_count) : TAGFIELD_ERR_NOSPACE;
    }

  private:
    char* m_buffer;
    int32_t m_size;
    int64_t m_count = 0;
};

// Copies without decoding, so a caller's default is plain text and not a value token. A null text
// counts as empty.
int32_t CopyText(const char* text, char* buffer, int32_t size) {
    TextSink sink(buffer, size);
    if (text)
        for (const char* p = text; *p; ++p) sink.Put(static_cast<unsigned char>(*p));
    return sink.Finish();
}

// The decoded value in a small local buffer, cut at its size; enough for
// every number and date form.
struct ShortValue {
    // Holds 63 decoded bytes; a longer value is cut without notice, since the result of Finish is
    // dropped.
    char text[64];
    explicit ShortValue(const char* field) {
        TextSink sink(text, sizeof(text));
        ValueReader reader(field);
        for (int c; (c = reader.Next()) >= 0;) sink.Put(c);
        sink.Finish();
    }
};

// A value read with a few bytes of lookahead.
class Lookahead {
  public:
    explicit Lookahead(const char* field) : m_reader(field) {}
    // The index must stay below 3, the size of the window. Bytes are fetched only when asked for,
    // and the negative end mark is stored like a byte.
    int Peek(int i) {
        while (m_count <= i) m_window[m_count++] = m_reader.Next();
        return m_window[i];
    }
    int Take() {
        int c = Peek(0);
        // Moves both remaining entries even if fewer are filled; only the first m_count of them
        // are ever used.
        std::memmove(m_window, m_window + 1, sizeof(int) * 2);
        --m_count;
        return c;
    }

  private:
    ValueReader m_reader;
    int m_window[3] = {};
    int m_count = 0;
};

// Collects decoded bytes into a caller's byte buffer.
class ByteSink {
  public:
    ByteSink(void* data, int32_t size) : m_data(static_cast<uint8_t*>(data)), m_size(size) {}
    // Unlike TextSink this uses the whole size, because binary data has no terminator.
    void Put(int c) {
        if (m_data && m_count < m_size) m_data[m_count] = uint8_t(c);
        ++m_count;
    }
    int32_t Finish() const {
        // Too many bytes are an error only when there was a buffer. The first m_size bytes have
        // been written even then.
        if (m_data && m_count > m_size) return TAGFIELD_ERR_NOSPACE;
        return int32_t(m_count);
    }

  private:
    uint8_t* m_data;
    int64_t m_size;
    int64_t m_count = 0;
};

// Takes '-' and '_' for 62 and 63 besides the '+' and '/' that EncodeBase64 writes, so the
// URL-safe alphabet reads too.
int Base64Value(int c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

// Shifts in six bits per character and puts out a byte whenever eight are there. "TWE" is 19, 22,
// 4: after W 12 bits are held and give 4D, after E 10 bits give 61, and the last 2 bits are
// dropped. A '=' ends the data, so padded input reads too.
int32_t DecodeBase64(Lookahead& in, ByteSink& out) {
    uint32_t bits = 0;
    int bitCount = 0, chars = 0;
    for (int c; (c = in.Take()) >= 0 && c != '=';) {
        int v = Base64Value(c);
        // Bytes decoded before the bad character are already in the caller's buffer.
        if (v < 0) return TAGFIELD_ERR_BADVALUE;
        ++chars;
        // At most 12 bits are pending at a time; the mask only removes bits that were already put
        // out.
        bits = (bits << 6 | uint32_t(v)) & 0xFFFFFF;
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out.Put(int(bits >> bitCount & 0xFF));
        }
    }
    // One left-over character carries 6 bits, too few for a byte, so no encoder can have ended
    // there.
    if (chars % 4 == 1) return TAGFIELD_ERR_BADVALUE;
    return out.Finish();
}

// Undoes EncodeBinary7: ^a%20b gives 61 20 62. A '%' without two hex digits behind it is kept as
// an ordinary byte.
int32_t DecodeBinary7(Lookahead& in, ByteSink& out) {
    for (int c; (c = in.Take()) >= 0;) {
        if (c == '%') {
            // The end mark is negative and would turn into byte 255 in the cast; it is passed as 0
            // instead, which is no hex digit. Peeking leaves both bytes in place in case this is
            // no escape.
            int hi = HexDigitValue(static_cast<unsigned char>(in.Peek(0) < 0 ? 0 : in.Peek(0)));
            int lo = HexDigitValue(static_cast<unsigned char>(in.Peek(1) < 0 ? 0 : in.Peek(1)));
            if (hi >= 0 && lo >= 0) {
                in.Take();
                in.Take();
                c = hi << 4 | lo;
            }
        }
        out.Put(c);
    }
    return out.Finish();
}

}  // namespace

extern "C" {

// The pointer leads into pText and is still encoded; it is valid only as long as the text is
// unchanged. With repeated keys the first one wins.
const char* TagFieldFind(const char* pText, const char* pKey) {
    if (!pText || !pKey || !*pKey) return nullptr;
    const size_t keyLength = std::strlen(pKey);
    const char* cursor = pText;
    Field field;
    while (NextField(cursor, field))
        if (KeyMatches(field, pKey, keyLength)) return field.value;
    return nullptr;
}

const char* TagFieldNext(const char* pCursor, char* pKey, int32_t iKeySize, const char** pField) {
    if (!pCursor) return nullptr;
    Field field;
    // Tokens without '=' have no value and are passed over.
    do {
        if (!NextField(pCursor, field)) return nullptr;
    } while (!field.value);
    TextSink sink(pKey, iKeySize);
    // Stops one byte before the value, which leaves out the '='. A key that is too long is cut
    // without an error.
    for (const char* p = field.start; p + 1 < field.value; ++p) sink.Put(static_cast<unsigned char>(*p));
    sink.Finish();
    if (pField) *pField = field.value;
    return pCursor;
}

int32_t TagFieldGetNumber(const char* pField, int32_t iDefault) {
    if (!pField) return iDefault;
    int64_t v;
    // The temporary lives until the end of this condition, long enough for the parse. v is int64,
    // so 5000000000 arrives whole and is clamped below to 2147483647.
    if (!ParseInteger(ShortValue(pField).text, &v)) return iDefault;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

namespace {

// Whether `key` is an item of `pattern` (see TagFieldGetCount); its number
// (clamped to 32 bits) into *index.
bool ItemOfKey(const char* key, const char* pattern, int64_t* index) {
    // A pattern without "%d" matches no key.
    const char* mark = strstr(pattern, "%d");
    if (mark == nullptr) return false;
    const char* p = pattern;
    if (*p == '?') {
        if (*key < 'A' || *key > 'Z') return false;
        ++p;
        ++key;
    }
    const size_t prefix = size_t(mark - p);
    if (strncmp(key, p, prefix) != 0) return false;
    key += prefix;
    // A leading zero is refused, so each number has one spelling: PERS_0 and PERS_7 match, PERS_07
    // does not.
    if (*key < '0' || *key > '9' || (key[0] == '0' && key[1] >= '0' && key[1] <= '9')) return false;
    int64_t number = 0;
    // Stops growing once it reaches the 32-bit limit, so a long run of digits cannot overflow the
    // int64.
    for (; *key >= '0' && *key <= '9'; ++key) number = number < INT32_MAX ? number * 10 + (*key - '0') : INT32_MAX;
    const char* rest = mark + 2;
    const size_t restLength = strlen(rest);
    // For "T%d.*" the rest is ".*": the '.' must match and anything may follow it, as in T3.NAME.
    // Without the '*' the key has to end where the pattern does.
    const bool anyTail = restLength > 0 && rest[restLength - 1] == '*';
    const size_t fixed = anyTail ? restLength - 1 : restLength;
    if (strncmp(key, rest, fixed) != 0) return false;
    if (!anyTail && key[fixed] != '\0') return false;
    *index = number;
    return true;
}

}  // namespace

// With VIEWS=9, the items V0.NAME and V2.NAME and the pattern "V%d.*", the answer is 3. Item 1 is
// missing but lies within the count, so callers must still cope with gaps.
int32_t TagFieldGetCount(const char* pText, const char* pKey, int32_t iCap, const char* pItem) {
    if (pText == nullptr || pKey == nullptr || iCap <= 0) return 0;
    int32_t count = TagFieldGetNumber(TagFieldFind(pText, pKey), 0);
    if (count <= 0) return 0;
    // Capping comes before the walk, so items at or above iCap cannot extend the reach.
    if (count > iCap) count = iCap;
    if (pItem != nullptr) {
        // The list reaches as far as its last item that came: a count past
        // it names items that never came, however many other fields did.
        int64_t reach = 0;
        // Longer keys are cut to 63 bytes before they are matched.
        char key[64];
        const char* value = nullptr;
        for (const char* cursor = TagFieldNext(pText, key, sizeof key, &value); cursor != nullptr;
             cursor = TagFieldNext(cursor, key, sizeof key, &value)) {
            int64_t index = 0;
            // An item numbered at or above the count is ignored, not taken as proof of a longer
            // list. As index stays below a 32-bit count, reach fits the cast below.
            if (value != nullptr && ItemOfKey(key, pItem, &index) && index < count && index + 1 > reach)
                reach = index + 1;
        }
        count = int32_t(reach);
    }
    return count;
}

uint32_t TagFieldGetFlags(const char* pField, uint32_t uDefault) {
    if (!pField) return uDefault;
    int64_t v;
    if (!ParseInteger(ShortValue(pField).text, &v)) return uDefault;
    if (v > int64_t(UINT32_MAX)) return UINT32_MAX;
    // Negative numbers keep their 32-bit pattern: -1 gives 0xFFFFFFFF, and anything below
    // INT32_MIN gives 0x80000000.
    if (v < 0) return uint32_t(int32_t(v < INT32_MIN ? INT32_MIN : v));
    return uint32_t(v);
}

float TagFieldGetFloat(const char* pField, float fDefault) {
    if (!pField) return fDefault;
    // Named, not a temporary, because begin and end point into its text.
    const ShortValue value(pField);
    // std::from_chars does not accept a leading '+', so it is stepped over here.
    const char* begin = value.text + (value.text[0] == '+');
    float f;
    const auto [end, error] = std::from_chars(begin, begin + std::strlen(begin), f);
    // A number out of float range gives the default too. Text behind the number is ignored.
    return error == std::errc() && end != begin ? f : fDefault;
}

uint32_t TagFieldGetEpoch(const char* pField, uint32_t uDefault) {
    // uDefault plays no part here: a caller that must tell a missing date from a present one has
    // to check for NULL first.
    if (!pField) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        return uint32_t(now.tv_sec);
    }
    uint32_t seconds;
    return ParseEpoch(ShortValue(pField).text, &seconds) ? seconds : uDefault;
}

int32_t TagFieldGetString(const char* pField, char* pBuffer, int32_t iSize, const char* pDefault) {
    // The default is copied verbatim, while a value that is present goes through the decoder
    // below.
    if (!pField) return CopyText(pDefault, pBuffer, iSize);
    TextSink sink(pBuffer, iSize);
    ValueReader reader(pField);
    for (int c; (c = reader.Next()) >= 0;) sink.Put(c);
    return sink.Finish();
}

int32_t TagFieldGetDelim(const char* pText, char* pBuffer, int32_t iSize, const char* pDefault,
                         int32_t iIndex, char cDelim) {
    // Even when the answer is an error the buffer is left as an empty, terminated text.
    const auto absent = [&] {
        if (pDefault) return CopyText(pDefault, pBuffer, iSize);
        CopyText("", pBuffer, iSize);
        return int32_t(TAGFIELD_ERR_NOTFOUND);
    };
    if (!pText || iIndex < 0) return absent();
    const int delim = static_cast<unsigned char>(cDelim);
    // With a blank as delimiter the reader must not stop at blanks, or the list would end after
    // its first item.
    ValueReader reader(pText, IsBlank(static_cast<unsigned char>(cDelim)));
    int c = reader.Next();
    if (c < 0) return absent();  // an empty value has no items
    // Skips iIndex delimiters; the loop step then reads the first byte of the wanted item. In "a,"
    // item 1 exists and is empty, while item 2 meets the end and is absent.
    for (int32_t item = 0; item < iIndex; c = reader.Next()) {
        if (c < 0) return absent();
        if (c == delim) ++item;
    }
    TextSink sink(pBuffer, iSize);
    int last = -1;
    for (; c >= 0 && c != delim; c = reader.Next()) {
        sink.Put(c);
        last = c;
    }
    // The CR is taken back before Finish judges the size, so a line that fits without it is not
    // reported as cut.
    if (delim == '\n' && last == '\r') sink.DropLast();
    return sink.Finish();
}

int32_t TagFieldGetBinary(const char* pField, void* pData, int32_t iSize) {
    if (!pField) return 0;
    if (iSize < 0) return TAGFIELD_ERR_BADARG;
    Lookahead in(pField);
    ByteSink out(pData, iSize);
    // Only peeks, so that a value with neither prefix keeps its first byte in the plain copy at
    // the end.
    if (in.Peek(0) == kBase64Prefix) {
        in.Take();
        return DecodeBase64(in, out);
    }
    if (in.Peek(0) == kBinary7Prefix) {
        in.Take();
        return DecodeBinary7(in, out);
    }
    for (int c; (c = in.Take()) >= 0;) out.Put(c);
    return out.Finish();
}

int32_t TagFieldGetStructure(const char* pField, void* pData, int32_t iSize, const char* pFormat) {
    // Checked before the buffer is cleared, so a bad call changes nothing. A null buffer is
    // allowed only with size 0.
    if ((!pData && iSize) || iSize < 0 || !IsValidStructureFormat(pFormat)) return TAGFIELD_ERR_BADARG;
    uint8_t* data = static_cast<uint8_t*>(pData);
    if (iSize) std::memset(data, 0, size_t(iSize));
    if (!pField) return 0;
    ValueReader reader(pField);
    StructureFormat format(pFormat, size_t(iSize));
    int32_t offset = 0;
    int c = reader.Next();
    // Ends with whichever runs out first: text, format or bytes. Elements without an item keep the
    // zeros from the memset and are not counted in the answer.
    for (int size; c >= 0 && (size = format.Next()) > 0;) {
        // Room for the longest int64 in decimal, sign included.
        char item[24];
        TextSink sink(item, sizeof(item));
        for (; c >= 0 && c != ','; c = reader.Next()) sink.Put(c);
        sink.Finish();
        // Steps over the comma, so "1,,3" with "b*" stores 1, 0, 3 and a trailing comma adds no
        // element.
        if (c == ',') c = reader.Next();
        // An empty or unreadable item stores 0, because ParseInteger leaves v alone then.
        int64_t v = 0;
        ParseInteger(item, &v);
        // Numbers are not clamped: the low bits are stored, so 300 in a 'b' gives 44 and -1 in a
        // 'w' gives 0xFFFF. memcpy is used because the offset need not be aligned, as with the 'l'
        // in "bl".
        if (size == 4) {
            const int32_t x = int32_t(uint32_t(uint64_t(v)));
            std::memcpy(data + offset, &x, 4);
        } else if (size == 2) {
            const uint16_t x = uint16_t(uint64_t(v));
            std::memcpy(data + offset, &x, 2);
        } else {
            data[offset] = uint8_t(uint64_t(v));
        }
        offset += size;
    }
    return offset;
}

}  // extern "C"
