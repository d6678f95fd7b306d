// QvGUID: a 128-bit identifier with text conversion, ordering and increment.
// Comparison and increment treat it as four unsigned 32-bit words: word 0 is
// part 1, word 1 holds parts 2 (low half) and 3, words 2 and 3 hold bytes 0-3
// and 4-7 of part 4 in little-endian order.
//
// The text form is the zero-padded canonical one,
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", which the parser reads back.
#pragma once

#include <cstddef>
#include <cstdint>

struct QvGUID {
    // Characters of the text form including the terminator.
    static constexpr size_t kTextSize = 39;

    uint32_t part1 = 0;
    uint16_t part2 = 0;
    uint16_t part3 = 0;
    uint8_t part4[8] = {};

    QvGUID() = default;
    explicit QvGUID(const QvGUID* ptr);
    // Reads a text (see Parse); a text that is not a GUID gives the zero GUID.
    explicit QvGUID(const char* text);

    // An optional "{", then 32 hexadecimal digits: 8 for part 1, 4 for part 2,
    // 4 for part 3 and 8 pairs for part 4. Any "-" between digits is skipped,
    // except inside a pair. Text after the last pair is ignored. False (and
    // `out` unchanged) when the text is null, short or holds a non-digit.
    static bool Parse(const char* text, QvGUID& out);

    // Writes the text form into `buffer` (at least kTextSize characters) and
    // returns it; a smaller buffer is reported and gets an empty text.
    char* ToString(char* buffer, size_t size) const;

    bool operator==(const QvGUID& other) const;
    bool operator<(const QvGUID& other) const;
    // Adds 1 to word 3, carrying into words 2, 1 and 0.
    QvGUID& operator++();
};
