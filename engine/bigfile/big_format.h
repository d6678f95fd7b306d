// The byte layouts of archive ("big") tables of contents, shared by the
// reader and the packers. All numeric fields are big-endian.
//
//   "BIG"+c : count at 8, header size at 12, entries from 16: offset (w
//             bytes), size (min(w, 4) bytes), zero-terminated name; w is
//             c - '0', or 4 for 'F'.
//   0xC0FB  : header size - 4 at 2, count at 4 (16-bit), entries from 6:
//             offset (3), size (3), zero-terminated name.
//   "Viv4"  : count at 8, header size at 12, 16-byte entries from 16:
//             offset, stored size, uncompressed size (0: stored as is),
//             name hash.
// The last 8 bytes of any header may be a version trailer: a letter and
// three digits, after which the table of contents ends 8 bytes early.
#pragma once

#include <cstdint>

namespace qv::core::bigformat {

constexpr uint32_t kFixedHeaderBytes = 16;      // "BIG" and "Viv4"
constexpr uint32_t kFixedHeaderBytes24 = 6;     // 0xC0FB
constexpr uint32_t kHash16EntryBytes = 16;
constexpr uint32_t kTrailerBytes = 8;
constexpr uint32_t kMagic24 = 0xC0FB;
constexpr uint32_t kFieldBytes24 = 3;
constexpr uint32_t kNameHashSeed = 5381;

// Field width of a "BIG" header's fourth character, or 0 when unsupported.
inline unsigned WidthFromLetter(uint8_t c) {
    if (c == 'F') return 4;
    if (c >= '1' && c <= '4') return c - '0';
    return 0;
}

// The name hash of "Viv4" tables: h = h * 33 + byte over the name as given.
inline uint32_t HashName(const char* name) {
    uint32_t h = kNameHashSeed;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) h = h * 33 + *p;
    return h;
}

}  // namespace qv::core::bigformat
