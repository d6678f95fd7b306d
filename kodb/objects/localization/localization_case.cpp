// Letter case by language and country. ASCII letters convert directly;
// other characters go through a table whose rows may be limited to one
// product, language or country (0 matches any), searched from the first
// row. Printf-style conversion directives are copied unchanged.
#include <cstring>

#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_utf8.h"
#include "kodb/objects/localization/localization_interface.h"

namespace Vy::Kodb {

namespace {

// One case pair with the conditions it applies under. A character with no other case carries the
// same value in lower and upper, so both directions return it unchanged.
struct CaseRow {
    int32_t product;
    int32_t language;
    int32_t country;
    int32_t lower;
    int32_t upper;
};

constexpr int32_t kFre = LOCALIZATION_LANGUAGE_FRE;
constexpr int32_t kFr = LOCALIZATION_COUNTRY_FR;

// French for France: accented letters, lower and capital, to plain capitals.
constexpr CaseRow kCaseRows[] = {
    {0, kFre, kFr, 0xE0, 'A'},   {0, kFre, kFr, 0xE1, 'A'},   {0, kFre, kFr, 0xE2, 'A'},   {0, kFre, kFr, 0xE3, 'A'},
    {0, kFre, kFr, 0xE4, 'A'},   {0, kFre, kFr, 0xE5, 'A'},   {0, kFre, kFr, 0xE7, 'C'},   {0, kFre, kFr, 0xE8, 'E'},
    {0, kFre, kFr, 0xE9, 'E'},   {0, kFre, kFr, 0xEA, 'E'},   {0, kFre, kFr, 0xEB, 'E'},   {0, kFre, kFr, 0xEC, 'I'},
    {0, kFre, kFr, 0xED, 'I'},   {0, kFre, kFr, 0xEE, 'I'},   {0, kFre, kFr, 0xEF, 'I'},   {0, kFre, kFr, 0xF1, 'N'},
    {0, kFre, kFr, 0xF2, 'O'},   {0, kFre, kFr, 0xF3, 'O'},   {0, kFre, kFr, 0xF4, 'O'},   {0, kFre, kFr, 0xF6, 'O'},
    {0, kFre, kFr, 0xF8, 'O'},   {0, kFre, kFr, 0xF9, 'U'},   {0, kFre, kFr, 0xFA, 'U'},   {0, kFre, kFr, 0xFB, 'U'},
    {0, kFre, kFr, 0xFC, 'U'},   {0, kFre, kFr, 0xFD, 'Y'},   {0, kFre, kFr, 0x105, 'A'},  {0, kFre, kFr, 0x10D, 'C'},
    {0, kFre, kFr, 0x119, 'E'},  {0, kFre, kFr, 0x142, 'L'},  {0, kFre, kFr, 0x144, 'N'},  {0, kFre, kFr, 0x161, 'S'},
    {0, kFre, kFr, 0x17C, 'Z'},
    {0, kFre, kFr, 0xC0, 'A'},   {0, kFre, kFr, 0xC1, 'A'},   {0, kFre, kFr, 0xC2, 'A'},   {0, kFre, kFr, 0xC3, 'A'},
    {0, kFre, kFr, 0xC4, 'A'},   {0, kFre, kFr, 0xC5, 'A'},   {0, kFre, kFr, 0xC7, 'C'},   {0, kFre, kFr, 0xC8, 'E'},
    {0, kFre, kFr, 0xC9, 'E'},   {0, kFre, kFr, 0xCA, 'E'},   {0, kFre, kFr, 0xCB, 'E'},   {0, kFre, kFr, 0xCC, 'I'},
    {0, kFre, kFr, 0xCD, 'I'},   {0, kFre, kFr, 0xCE, 'I'},   {0, kFre, kFr, 0xCF, 'I'},   {0, kFre, kFr, 0xD1, 'N'},
    {0, kFre, kFr, 0xD2, 'O'},   {0, kFre, kFr, 0xD3, 'O'},   {0, kFre, kFr, 0xD4, 'O'},   {0, kFre, kFr, 0xD6, 'O'},
    {0, kFre, kFr, 0xD8, 'O'},   {0, kFre, kFr, 0xD9, 'U'},   {0, kFre, kFr, 0xDA, 'U'},   {0, kFre, kFr, 0xDB, 'U'},
    {0, kFre, kFr, 0xDC, 'U'},   {0, kFre, kFr, 0xDD, 'Y'},   {0, kFre, kFr, 0x104, 'A'},  {0, kFre, kFr, 0x10C, 'C'},
    {0, kFre, kFr, 0x141, 'L'},  {0, kFre, kFr, 0x143, 'N'},  {0, kFre, kFr, 0x160, 'S'},  {0, kFre, kFr, 0x17B, 'Z'},
    // Everywhere: signs that stay as they are, then lower and capital pairs.
    {0, 0, 0, 0xA0, 0xA0},       {0, 0, 0, 0xA1, 0xA1},       {0, 0, 0, 0xA3, 0xA3},       {0, 0, 0, 0xAA, 0xAA},
    {0, 0, 0, 0xB0, 0xB0},       {0, 0, 0, 0xBA, 0xBA},       {0, 0, 0, 0xBF, 0xBF},
    {0, 0, 0, 0xE6, 0xC6},       {0, 0, 0, 0xE0, 0xC0},       {0, 0, 0, 0xE1, 0xC1},       {0, 0, 0, 0xE2, 0xC2},
    {0, 0, 0, 0xE3, 0xC3},       {0, 0, 0, 0xE4, 0xC4},       {0, 0, 0, 0xE5, 0xC5},       {0, 0, 0, 0xE7, 0xC7},
    {0, 0, 0, 0xE8, 0xC8},       {0, 0, 0, 0xE9, 0xC9},       {0, 0, 0, 0xEA, 0xCA},       {0, 0, 0, 0xEB, 0xCB},
    {0, 0, 0, 0xEC, 0xCC},       {0, 0, 0, 0xED, 0xCD},       {0, 0, 0, 0xEE, 0xCE},       {0, 0, 0, 0xEF, 0xCF},
    {0, 0, 0, 0xF1, 0xD1},       {0, 0, 0, 0xF2, 0xD2},       {0, 0, 0, 0xF3, 0xD3},       {0, 0, 0, 0xF4, 0xD4},
    {0, 0, 0, 0xF5, 0xD5},       {0, 0, 0, 0xF6, 0xD6},       {0, 0, 0, 0xF8, 0xD8},       {0, 0, 0, 0xF9, 0xD9},
    {0, 0, 0, 0xFA, 0xDA},       {0, 0, 0, 0xFB, 0xDB},       {0, 0, 0, 0xFC, 0xDC},       {0, 0, 0, 0xFD, 0xDD},
    {0, 0, 0, 0x105, 0x104},     {0, 0, 0, 0x10D, 0x10C},     {0, 0, 0, 0x119, 0x118},     {0, 0, 0, 0x142, 0x141},
    {0, 0, 0, 0x144, 0x143},     {0, 0, 0, 0x153, 0x152},     {0, 0, 0, 0x161, 0x160},     {0, 0, 0, 0x171, 0x170},
    {0, 0, 0, 0x17C, 0x17B},
    {0, 0, 0, 0x2013, 0x2013},   {0, 0, 0, 0x2019, 0x2019},   {0, 0, 0, 0x201C, 0x201C},   {0, 0, 0, 0x201D, 0x201D},
    {0, 0, 0, 0x2026, 0x2026},   {0, 0, 0, 0x2122, 0x2122},
};
// Fixes the number of rows, so a row lost or doubled in an edit stops the build; change the number
// together with the table. It does not check the order, which matters because the first matching
// row wins.
static_assert(sizeof kCaseRows / sizeof kCaseRows[0] == 115);

// German for Germany: sharp s to "SS".
constexpr int32_t kExpansion[6] = {0, LOCALIZATION_LANGUAGE_GER, LOCALIZATION_COUNTRY_DE, 0xDF, 'S', 'S'};

// Zero is a wildcard in the first argument only: Matches(0, 8) is true, Matches(8, 0) is false. A
// caller with no language set therefore gets just the rows that hold everywhere.
bool Matches(int32_t wanted, int32_t actual) { return wanted == 0 || wanted == actual; }

// Returns the first row that fits the place and holds c on either side. The rows for French in
// France must stay ahead of the general ones: 0xE9 gives 'E' there and 0xC9 elsewhere, and with
// the order turned round the French rows for it would not be reached.
const CaseRow* FindRow(int c, int32_t product, int32_t language, int32_t country) {
    for (const CaseRow& row : kCaseRows) {
        if (!Matches(row.product, product) || !Matches(row.language, language) || !Matches(row.country, country))
            continue;
        // Both sides are compared so that a character already in the wanted case finds its row
        // too: raising 0xC9 meets the general pair 0xE9/0xC9 and yields 0xC9 again.
        if (row.lower == c || row.upper == c) return &row;
    }
    return nullptr;
}

}  // namespace

// Writes the UTF-8 bytes of one code point and returns how many there are, 1 to 4, or 0 for a null
// buffer. No terminator is added, and the buffer must have room for four bytes.
int LocalizationInterface_c::ConvertIntToUTF8Bytes(int iChar, char* pBuffer) {
    DBO_ASSERT(pBuffer != nullptr, "LocalizationInterface_c::ConvertIntToUTF8Bytes() pBuffer can not be NULL");
    DBO_ASSERT(iChar > 0, "Can not convert a negative iChar to UTF8 bytes.");
    if (pBuffer == nullptr) return 0;
    const uint32_t c = uint32_t(iChar);
    if (c < 0x80) {
        pBuffer[0] = char(c);
        return 1;
    }
    // Two bytes carry 5 and 6 bits: 0xE9 becomes 0xC3 0xA9.
    if (c < 0x800) {
        pBuffer[0] = char(0xC0 | (c >> 6));
        pBuffer[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    // Three bytes carry 4, 6 and 6 bits: 0x2019 becomes 0xE2 0x80 0x99.
    if (c <= 0xFFFF) {
        pBuffer[0] = char(0xE0 | (c >> 12));
        pBuffer[1] = char(0x80 | ((c >> 6) & 0x3F));
        pBuffer[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    pBuffer[0] = char(0xF0 | ((c >> 18) & 0x07));
    pBuffer[1] = char(0x80 | ((c >> 12) & 0x3F));
    pBuffer[2] = char(0x80 | ((c >> 6) & 0x3F));
    pBuffer[3] = char(0x80 | (c & 0x3F));
    return 4;
}

// Tries the ASCII rule, the table and the expansion in that order, and falls back to c itself, so
// a character without a rule is kept. The bytes in out are not terminated; outBytes gives their
// number.
int LocalizationInterface_c::CharToUpper(int c, LOCALIZATION_PRODUCTS_e product, LOCALIZATION_LANGUAGES_e language,
                                         LOCALIZATION_COUNTRIES_e country, char* out, int* outBytes) {
    *outBytes = 0;
    if (c >= 'a' && c <= 'z') {
        *outBytes = ConvertIntToUTF8Bytes(c - 'a' + 'A', out);
        return -LOCALIZATION_ERROR_SUCCESS;
    }
    // ASCII must not reach the table, whose French rows hold plain capitals on the upper side and
    // would match them.
    if (c < 0x80) {
        *outBytes = ConvertIntToUTF8Bytes(c, out);
        return -LOCALIZATION_ERROR_SUCCESS;
    }
    if (const CaseRow* row = FindRow(c, product, language, country)) {
        *outBytes = ConvertIntToUTF8Bytes(row->upper, out);
        return -LOCALIZATION_ERROR_SUCCESS;
    }
    // Looked at after the table, which has no row for 0xDF. The result is two letters of one byte
    // each, as long as the two-byte sharp s it replaces; for any other language or country the
    // sharp s stays.
    if (Matches(kExpansion[0], product) && Matches(kExpansion[1], language) && Matches(kExpansion[2], country) &&
        kExpansion[3] == c) {
        *outBytes = ConvertIntToUTF8Bytes(kExpansion[4], out);
        *outBytes += ConvertIntToUTF8Bytes(kExpansion[5], out + *outBytes);
        return -LOCALIZATION_ERROR_SUCCESS;
    }
    *outBytes = ConvertIntToUTF8Bytes(c, out);
    return -LOCALIZATION_ERROR_SUCCESS;
}

// Mirrors CharToUpper with the lower side of the row. The expansion has no way back: "SS" is
// lowered letter by letter to "ss", not to a sharp s.
int LocalizationInterface_c::CharToLower(int c, LOCALIZATION_PRODUCTS_e product, LOCALIZATION_LANGUAGES_e language,
                                         LOCALIZATION_COUNTRIES_e country, char* out, int* outBytes) {
    *outBytes = 0;
    // Has to come before the table: 'E' is the upper side of several French rows, and a lookup
    // would turn it into the accented letter of the first of them.
    if (c >= 'A' && c <= 'Z') {
        *outBytes = ConvertIntToUTF8Bytes(c - 'A' + 'a', out);
        return -LOCALIZATION_ERROR_SUCCESS;
    }
    if (c < 0x80) {
        *outBytes = ConvertIntToUTF8Bytes(c, out);
        return -LOCALIZATION_ERROR_SUCCESS;
    }
    const CaseRow* row = FindRow(c, product, language, country);
    *outBytes = ConvertIntToUTF8Bytes(row != nullptr ? row->lower : c, out);
    return -LOCALIZATION_ERROR_SUCCESS;
}

namespace {

// The states of a conversion directive: 0 after "%", 1 after a flag,
// 2 in the width, 3 in the precision, 4 after the point, 5 after a length,
// 7 complete; -1 rejects the character.
int NextState(int state, int count, char c) {
    // Follows one directive a character at a time. "%-5d" runs through 0, 1, 2 and 7, and "%.2f"
    // through 0, 4, 3 and 7. A numbered marker such as "%1d" passes as well, its number being read
    // as a width.
    switch (c) {
        case '#':
        case '+':
        case '-':
            return state == 0 ? 1 : -1;
        case '*':
            return state <= 1 ? 2 : -1;
        case '.':
            return state <= 2 ? 4 : -1;
        case 'h':
        case 'l':
        case 'L':
            return state <= 3 ? 5 : -1;
        case '%':
            // The count tells the opening "%" from a second one: the first keeps state 0, the
            // second completes "%%".
            if (state == 0 && count == 0) return 0;
            return state == 0 && count == 1 ? 7 : -1;
        default:
            break;
    }
    if (c >= '0' && c <= '9') {
        // A first digit opens the width; after the point (state 4) it opens the precision instead.
        if (state <= 1) return 2;
        if (state == 2 || state == 3) return state;
        if (state == 4) return 3;
        return -1;
    }
    // A bare point needs a digit before the type letter, so state 4 is refused. The test for 0 is
    // needed because strchr also finds the terminator of its string. A space is not in the list,
    // which keeps the "% s" in "100% sure" ordinary text.
    if (std::strchr("EGXcdefginopsux", c) != nullptr && c != 0) return state <= 3 || state == 5 ? 7 : -1;
    return -1;
}

}  // namespace

// Builds the converted text in a temporary buffer and assigns it to *text at the end. The loop
// copies directives byte by byte as it recognizes them; if one turns out not to be a directive, it
// goes back to the "%" and converts the same stretch as text.
int LocalizationInterface_c::InternalCommonToUpperLower(qv::core::String* text, LOCALIZATION_PRODUCTS_e product,
                                                        LOCALIZATION_LANGUAGES_e language,
                                                        LOCALIZATION_COUNTRIES_e country, LOCALIZATION_CASES_e mode) {
    DBO_ASSERT(text != nullptr, "text");
    if (text == nullptr || (mode != LOCALIZATION_CASE_UPPER && mode != LOCALIZATION_CASE_LOWER))
        return -LOCALIZATION_ERROR_SUCCESS;
    // Points into *text, so the string must not be changed before the loop is done.
    const char* source = text->c_str();
    const size_t length = std::strlen(source);
    // Every character grows by at most its own size ("ss" for a two-byte
    // sharp s, three bytes for a two-byte letter at most): twice plus one.
    const size_t capacity = 2 * length + 1;
    char* out = static_cast<char*>(DBoAlloc(capacity, "LocalizationInterface_c::ToUpper/Lower() temporary string."));
    if (out == nullptr) return -LOCALIZATION_ERROR_FAIL;
    size_t written = 0;
    bool inDirective = false;
    // Marks the "%" that was just rejected, so that the next pass takes it as text. Without it the
    // same directive would be started and rejected forever.
    bool plainPercent = false;
    int state = 0;
    int count = 0;
    size_t directiveOut = 0;
    size_t directiveIn = 0;
    size_t i = 0;
    [[maybe_unused]] bool overflow = false;
    // Runs one step past the last character when a directive is still open. For "5%" the
    // terminator at index 2 rejects the directive, the loop returns to index 1 and the "%" is
    // written as text.
    while (i <= length) {
        const char c = source[i];
        if (i == length && !inDirective) break;
        if (!inDirective && !plainPercent && c == '%') {
            inDirective = true;
            state = 0;
            count = 0;
            // Both positions are kept because the output already written for a directive has to be
            // withdrawn along with the input.
            directiveOut = written;
            directiveIn = i;
        }
        // Holds for one character only, so a later "%" is examined afresh: in "%-%d" the first is
        // text and "%d" is still found.
        plainPercent = false;
        if (inDirective) {
            const int next = c == 0 ? -1 : NextState(state, count, c);
            if (next < 0) {
                // Not a directive: its "%" and what follows are text.
                written = directiveOut;
                i = directiveIn;
                inDirective = false;
                plainPercent = true;
                continue;
            }
            // Copied without conversion, since "%d" raised to "%D" would no longer be the same
            // directive.
            if (written + 1 < capacity) out[written++] = c;
            ++count;
            state = next;
            if (state == 7) inDirective = false;
            ++i;
            continue;
        }
        int size = 1;
        // size receives the length of the source character. The input moves on by it, while the
        // output moves by the number of converted bytes, which may differ.
        const int32_t codePoint = DBoReadCodePoint(source + i, &size);
        char converted[8];
        int bytes = 0;
        if (mode == LOCALIZATION_CASE_UPPER)
            CharToUpper(codePoint, product, language, country, converted, &bytes);
        else
            CharToLower(codePoint, product, language, country, converted, &bytes);
        DBO_ASSERT(bytes <= 4, "LocalizationInterface_c::ToUpper/Lower() Memory stomp! When changing case of individual "
                               "character, we exceeded maximum expected character size.");
        // The strict comparison keeps one byte for the terminator. A character that does not fit
        // is left out whole, so no partial sequence is written.
        if (written + size_t(bytes) < capacity) {
            std::memcpy(out + written, converted, size_t(bytes));
            written += size_t(bytes);
        } else {
            overflow = true;
        }
        i += size_t(size);
    }
    DBO_ASSERT(!overflow, "LocalizationInterface_c::ToUpper/Lower() Memory stomp! Changing case grew the string more "
                          "than expected.");
    out[written] = 0;
    *text = out;
    DBoFree(out);
    return -LOCALIZATION_ERROR_SUCCESS;
}

int LocalizationInterface_c::ToUpper(qv::core::String* text) const {
    return InternalCommonToUpperLower(text, m_Product, m_Language, m_Country, LOCALIZATION_CASE_UPPER);
}
int LocalizationInterface_c::ToLower(qv::core::String* text) const {
    return InternalCommonToUpperLower(text, m_Product, m_Language, m_Country, LOCALIZATION_CASE_LOWER);
}
// Takes product, language and country from the arguments and leaves the object's own settings out
// of it.
int LocalizationInterface_c::ToUpper(qv::core::String* text, LOCALIZATION_PRODUCTS_e product,
                                     LOCALIZATION_LANGUAGES_e language, LOCALIZATION_COUNTRIES_e country) {
    return InternalCommonToUpperLower(text, product, language, country, LOCALIZATION_CASE_UPPER);
}
int LocalizationInterface_c::ToLower(qv::core::String* text, LOCALIZATION_PRODUCTS_e product,
                                     LOCALIZATION_LANGUAGES_e language, LOCALIZATION_COUNTRIES_e country) {
    return InternalCommonToUpperLower(text, product, language, country, LOCALIZATION_CASE_LOWER);
}

// DEFAULT stands for the case stored by SetCase() and has to be replaced before the test below. If
// what remains is neither upper nor lower, the text is left as it is and the call still succeeds.
int LocalizationInterface_c::ApplyCase(qv::core::String* text, LOCALIZATION_CASES_e mode) const {
    if (mode == LOCALIZATION_CASE_DEFAULT) mode = m_Case;
    if (mode == LOCALIZATION_CASE_UPPER || mode == LOCALIZATION_CASE_LOWER)
        return InternalCommonToUpperLower(text, m_Product, m_Language, m_Country, mode);
    return -LOCALIZATION_ERROR_SUCCESS;
}

}  // namespace Vy::Kodb
