// Value encodings of tag-field texts (see tagfield_codec.h).
#include "pellnet/tagfield_codec.h"

#include <cstring>

#include "pellnet/tagfield_scan.h"

namespace pellnet::tagfield {

namespace {

// Indexed by a nibble of 0 to 15; escapes are written with upper-case digits.
const char kHex[] = "0123456789ABCDEF";
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes that may stand bare in a value without changing how it reads; '=' is
// left out too so that no value even looks like a field to a careless reader.
bool IsBareSafe(unsigned char c) { return c > ' ' && c != 0x7F && c != '"' && c != '='; }

// A space stays as it is, because the quotes already keep the token together. '%' must be escaped
// here since %HH is decoded inside quotes, while in a bare value it stands for itself. Bytes from
// 0x80 up pass unchanged.
bool NeedsQuoteEscape(unsigned char c) { return c < ' ' || c == 0x7F || c == '"' || c == '%'; }

// Stricter than the string rules: '%' is the escape mark of this form, and bytes from 0x80 up are
// escaped to keep the text 7-bit. Leaving out blanks, '"' and '=' keeps the result one bare token
// that needs no quotes.
bool IsBinary7Literal(unsigned char c) { return c > ' ' && c < 0x7F && c != '"' && c != '%' && c != '='; }

// Measuring and writing run through the same calls, so the length measured with a null output is
// exactly the length written later.
void Put(char* out, size_t& n, char c) {
    if (out) out[n] = c;
    ++n;
}

// The byte must be unsigned, or the shift could give a negative index. 0x0A becomes %0A.
void PutEscaped(char* out, size_t& n, unsigned char c) {
    Put(out, n, '%');
    Put(out, n, kHex[c >> 4]);
    Put(out, n, kHex[c & 15]);
}

}  // namespace

// Answers the token length and writes no terminator. The text a"b becomes "a%22b" with its quotes,
// 7 bytes; the worst case is three bytes for each input byte plus two quotes.
size_t EncodeString(const char* value, char* out) {
    // An empty string is not bare: it is written as two quotes.
    bool bare = *value != 0;
    for (const char* p = value; *p && bare; ++p) bare = IsBareSafe(static_cast<unsigned char>(*p));
    size_t n = 0;
    if (bare) {
        for (const char* p = value; *p; ++p) Put(out, n, *p);
        return n;
    }
    Put(out, n, '"');
    for (const char* p = value; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (NeedsQuoteEscape(c))
            PutEscaped(out, n, c);
        else
            Put(out, n, char(c));
    }
    Put(out, n, '"');
    return n;
}

// Looks only at the token's shape and does not check the %HH escapes inside quotes.
bool IsWellFormedRaw(const char* value) {
    if (*value != '"') {
        for (const char* p = value; *p; ++p)
            if (IsBlank(static_cast<unsigned char>(*p))) return false;
        return true;
    }
    // A quote inside a quoted token is written %22, so the first one after the opening quote must
    // close the token and be the last byte. Text behind it could otherwise read as another field.
    const char* close = std::strchr(value + 1, '"');
    return close && close[1] == 0;
}

// Without padding the byte count follows from the length: three bytes give four characters, a rest
// of one gives two and a rest of two gives three. The bytes 4D 61 become $TWE.
size_t EncodeBase64(const uint8_t* data, size_t size, char* out) {
    size_t n = 0;
    Put(out, n, kBase64Prefix);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        for (int s = 18; s >= 0; s -= 6) Put(out, n, kBase64[(v >> s) & 63]);
    }
    size_t rest = size - i;
    if (rest) {
        // The missing low bytes count as zero bits; DecodeBase64 drops these surplus bits again.
        uint32_t v = uint32_t(data[i]) << 16 | (rest == 2 ? uint32_t(data[i + 1]) << 8 : 0);
        Put(out, n, kBase64[(v >> 18) & 63]);
        Put(out, n, kBase64[(v >> 12) & 63]);
        if (rest == 2) Put(out, n, kBase64[(v >> 6) & 63]);
    }
    return n;
}

// The bytes of "a b" become ^a%20b. With size 0 only the prefix is written, which reads back as
// zero bytes.
size_t EncodeBinary7(const uint8_t* data, size_t size, char* out) {
    size_t n = 0;
    Put(out, n, kBinary7Prefix);
    for (size_t i = 0; i < size; ++i) {
        if (IsBinary7Literal(data[i]))
            Put(out, n, char(data[i]));
        else
            PutEscaped(out, n, data[i]);
    }
    return n;
}

// Leading blanks are not skipped, and parsing stops at the first byte that is no digit, so "12px"
// gives 12. On false *value is left alone, which lets callers preset it.
bool ParseInteger(const char* text, int64_t* value) {
    const char* p = text;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    int base = 10;
    // The prefix counts only with a hex digit behind it; a lone "0x" is read as the decimal 0
    // followed by ignored text.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigitValue(static_cast<unsigned char>(p[2])) >= 0) {
        base = 16;
        p += 2;
    }
    // Up to this bound v * 16 + 15 still fits in an int64, so the step below cannot overflow in
    // either base. Beyond it the value sticks at INT64_MAX, which can also be negated without
    // overflow.
    const int64_t limit = INT64_MAX / 16;
    int64_t v = 0;
    bool any = false;
    for (;; ++p) {
        int d = HexDigitValue(static_cast<unsigned char>(*p));
        if (d < 0 || d >= base) break;
        any = true;
        v = v > limit ? INT64_MAX : v * base + d;
    }
    if (!any) return false;
    *value = negative ? -v : v;
    return true;
}

// Counts years from March, so that the leap day is the last day of a year and needs no special
// case. January and February therefore belong to the year before. 1970-01-01 gives year 1969, era
// 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // The shift by 399 makes the division round down for negative years, which keeps yoe in 0 to
    // 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // March becomes month 0. The months from March repeat the lengths 31, 30, 31, 30, 31, which is
    // 153 days in five months, so the division yields the days before each month.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// Exact inverse of DaysFromCivil, with the same March-based years; ParseEpoch relies on the round
// trip.
void CivilFromDays(int64_t z, int64_t* year, unsigned* month, unsigned* day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out of doe before dividing by 365; the last term keeps the final day of
    // the 400-year era in year 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March here, so 10 and 11 are January and February, and the civil year is
    // one higher for them. Day 0 gives doy 306, mp 10 and thus 1 January.
    const unsigned mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = int64_t(yoe) + era * 400 + (*month <= 2);
}

// Fills from the right and pads with zeros: 7 at width 2 gives 07. Digits beyond the width are
// dropped.
static void PutDigits(char* out, size_t& n, unsigned value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[n + size_t(i)] = char('0' + value % 10);
        value /= 10;
    }
    n += size_t(width);
}

// Unlike the encoders this one needs a real buffer and terminates it: 20 characters and the zero.
// A 32-bit time ends in 2106, so four year digits are enough.
size_t FormatEpoch(uint32_t seconds, char* out) {
    int64_t year;
    unsigned month, day;
    CivilFromDays(seconds / 86400, &year, &month, &day);
    unsigned rest = seconds % 86400;
    size_t n = 0;
    PutDigits(out, n, unsigned(year), 4);
    out[n++] = '-';
    PutDigits(out, n, month, 2);
    out[n++] = '-';
    PutDigits(out, n, day, 2);
    out[n++] = 'T';
    PutDigits(out, n, rest / 3600, 2);
    out[n++] = ':';
    PutDigits(out, n, rest / 60 % 60, 2);
    out[n++] = ':';
    PutDigits(out, n, rest % 60, 2);
    out[n++] = 'Z';
    out[n] = 0;
    return n;
}

// Reads exactly `width` decimal digits.
static bool ReadDigits(const char*& p, int width, unsigned* value) {
    unsigned v = 0;
    for (int i = 0; i < width; ++i, ++p) {
        // The terminator is no digit either, so a short text fails here before anything behind it
        // is read.
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + unsigned(*p - '0');
    }
    *value = v;
    return true;
}

// Accepts plain seconds or the form of FormatEpoch. A text of digits alone is always seconds, so
// 20240131 is not taken as a date. *seconds is set only on success.
bool ParseEpoch(const char* text, uint32_t* seconds) {
    const char* p = text;
    bool allDigits = *p != 0;
    for (const char* q = p; *q; ++q) allDigits = allDigits && *q >= '0' && *q <= '9';
    if (allDigits) {
        int64_t v;
        if (!ParseInteger(text, &v) || v > int64_t(UINT32_MAX)) return false;
        *seconds = uint32_t(v);
        return true;
    }
    unsigned year, month, day, hour, minute, second;
    // The order matters: each test runs only after the one before it matched, so p never moves
    // beyond the terminator.
    if (!ReadDigits(p, 4, &year) || *p++ != '-' || !ReadDigits(p, 2, &month) || *p++ != '-' ||
        !ReadDigits(p, 2, &day) || *p++ != 'T' || !ReadDigits(p, 2, &hour) || *p++ != ':' ||
        !ReadDigits(p, 2, &minute) || *p++ != ':' || !ReadDigits(p, 2, &second))
        return false;
    // The Z may be missing, but fractions, offsets or other text behind the seconds are refused.
    if (*p == 'Z') ++p;
    if (*p) return false;
    // February allows 29 here whatever the year; the conversion back and forth below settles leap
    // years.
    static const unsigned kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] || hour > 23 || minute > 59 ||
        second > 59)
        return false;
    // 29 February 2023 converts to the day number of 1 March, so the date that comes back differs.
    const int64_t days = DaysFromCivil(year, month, day);
    int64_t check_year;
    unsigned check_month, check_day;
    CivilFromDays(days, &check_year, &check_month, &check_day);
    if (check_month != month || check_day != day) return false;  // 29 February of a common year
    const int64_t total = days * 86400 + int64_t(hour) * 3600 + minute * 60 + second;
    // Dates before 1970 give a negative total; those past the 32-bit range are refused, not
    // clamped.
    if (total < 0 || total > int64_t(UINT32_MAX)) return false;
    *seconds = uint32_t(total);
    return true;
}

static int ElementSize(char letter) {
    switch (letter) {
        case 'b': return 1;
        case 'w': return 2;
        case 'l': return 4;
        default: return -1;
    }
}

// A '*' needs a letter directly before it. An empty format is valid and describes no elements.
bool IsValidStructureFormat(const char* format) {
    if (!format) return false;
    for (const char* p = format; *p; ++p) {
        if (*p == '*') {
            if (p == format || p[-1] == '*') return false;
        } else if (ElementSize(*p) < 0) {
            return false;
        }
    }
    return true;
}

// Keeps the pointer, not a copy: the format text must outlive this object.
StructureFormat::StructureFormat(const char* format, size_t totalBytes) : m_p(format), m_left(totalBytes) {}

// "wb*" over 5 bytes gives 2, 1, 1, 1 and then 0. Letters behind a '*' are never reached, since
// the repeat ends only with the bytes.
int StructureFormat::Next() {
    int size = m_repeat;
    if (!size) {
        if (!*m_p) return 0;
        size = ElementSize(*m_p++);
        if (size < 0) return -1;
        // The '*' is consumed together with its letter, so this element is already the first of
        // the repeat.
        if (*m_p == '*') {
            m_repeat = size;
            ++m_p;
        }
    }
    // An element that does not fit ends the walk. Its letter may be consumed by then, so callers
    // must stop at the first 0 and not ask again.
    if (m_left < size_t(size)) return 0;
    m_left -= size_t(size);
    return size;
}

}  // namespace pellnet::tagfield
