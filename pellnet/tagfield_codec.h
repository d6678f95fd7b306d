// Value encodings of tag-field texts: how strings, binary data, numbers,
// dates and structures become value tokens and back. Encoders take a null
// output to only measure, so writers can check room before touching a text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pellnet::tagfield {

// A string as a value token: bare when it is safe to be, else quoted with
// %HH for '"', '%' and control bytes.
size_t EncodeString(const char* value, char* out);
// A raw value is accepted when it reads back as exactly one value token.
bool IsWellFormedRaw(const char* value);

size_t EncodeBase64(const uint8_t* data, size_t size, char* out);
size_t EncodeBinary7(const uint8_t* data, size_t size, char* out);
// Values of the two binary forms start with these; readers tell them apart.
inline constexpr char kBase64Prefix = '$';
inline constexpr char kBinary7Prefix = '^';

// Parses an integer: optional sign, then "0x" and hex digits or decimal
// digits; saturates at the int64 range. False when there is no digit.
bool ParseInteger(const char* text, int64_t* value);

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);
void CivilFromDays(int64_t days, int64_t* year, unsigned* month, unsigned* day);
size_t FormatEpoch(uint32_t seconds, char* out);  // out: at least 21 bytes
bool ParseEpoch(const char* text, uint32_t* seconds);

// One element of a structure format: its size in bytes (1, 2 or 4), walking
// "b", "w", "l" letters and '*' repeats. Next() gives 0 when the format or
// the bytes are used up, -1 on an unknown letter.
class StructureFormat {
  public:
    StructureFormat(const char* format, size_t totalBytes);
    int Next();

  private:
    const char* m_p;
    size_t m_left;
    int m_repeat = 0;  // element size repeated by '*', 0 when none
};
bool IsValidStructureFormat(const char* format);

}  // namespace pellnet::tagfield
