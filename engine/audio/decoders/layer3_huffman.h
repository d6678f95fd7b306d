// Huffman decoding forms of the Layer III core.
//
// A big-value table is an array of signed 16-bit entries whose first 256
// entries are indexed by the next 8 bits of the stream. A non-negative entry
// is (code length << 8) | (x << 4) | y for a code of at most 8 bits. A
// negative entry -k marks a longer code: 8 bits are consumed and the walk
// goes on at index k in tree form, where -d is a branch (a 0 bit continues
// at the next entry, a 1 bit d + 1 entries further) and a non-negative entry
// is the leaf x * 16 + y. The count-1 tables are direct lookups of the next
// 6 (table A) or 4 (table B) bits: (code length << 8) | v w x y.
#pragma once

#include <cstdint>

namespace qv::audio::core::layer3 {

// Pair lookup: indexed by the next kPairLookupBits bits, an entry decodes a
// whole pair with its sign bits when both fit and neither value is 15:
// (x + 15) << 9 | (y + 15) << 4 | bits consumed, with the signs applied.
// 0: the pair needs the big-value form.
constexpr int kPairLookupBits = 10;
constexpr int PairLookupLength(uint16_t entry) { return entry & 15; }
constexpr int PairLookupX(uint16_t entry) { return (entry >> 9) - 15; }
constexpr int PairLookupY(uint16_t entry) { return ((entry >> 4) & 31) - 15; }

struct HuffmanTable {
    const int16_t* entries;  // null: the table codes no bits (tables 0, 4 and 14)
    int linbits;
    const uint16_t* pairs;   // the pair lookup of the same code list
};

// Tables 0 to 31 by table_select.
const HuffmanTable& BigValueTable(int tableSelect);
// 64 entries for table A, 16 for table B.
const int16_t* Count1Table(int count1TableSelect);

// Quad lookup: indexed by the next kPairLookupBits bits, an entry decodes a
// count-1 quad with its sign bits: bits consumed in bits 0-3, then value v,
// w, x, y two bits each from bit 4 on (0 zero, 1 plus one, 2 minus one).
const uint16_t* Count1Lookup(int count1TableSelect);
constexpr int QuadLookupLength(uint16_t entry) { return entry & 15; }
constexpr int QuadLookupValue(uint16_t entry, int k) { return (entry >> (4 + 2 * k)) & 3; }

// The code lists the forms are built from (row-major x, y; count-1 tables by
// the value v w x y).
extern const uint16_t kCodes1[4], kCodes2[9], kCodes3[9], kCodes5[16], kCodes6[16], kCodes7[36], kCodes8[36],
    kCodes9[36], kCodes10[64], kCodes11[64], kCodes12[64], kCodes13[256], kCodes15[256], kCodes16[256],
    kCodes24[256], kCodesQuadA[16];
extern const uint8_t kLengths1[4], kLengths2[9], kLengths3[9], kLengths5[16], kLengths6[16], kLengths7[36],
    kLengths8[36], kLengths9[36], kLengths10[64], kLengths11[64], kLengths12[64], kLengths13[256], kLengths15[256],
    kLengths16[256], kLengths24[256], kLengthsQuadA[16];

struct CodeList {
    const uint16_t* codes;
    const uint8_t* lengths;
    int dimension;  // values per axis
};
// The distinct code lists in table order (1, 2, 3, 5 ... 13, 15, 16, 24).
int CodeListCount();
const CodeList& GetCodeList(int index);

}  // namespace qv::audio::core::layer3
