// The table-of-contents reader on small hand-made tables: each layout's
// fields, the version trailer, name and hash look-ups, and hostile tables.
#include "engine/bigfile/big.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/bigfile/big_format.h"
#include "tests/engine/codec/qpak_test_support.h"
#include "tests/support/needs_assertions.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qv::core::Big;

// Builds small archive tables byte by byte and checks what Big reads back from them. The builders
// turn a list of Entry records into an image of one layout, with count and header size filled in,
// and the tests hand that image to SetFile before they look anything up. Expected values come from
// the same list, so builder and reader must agree on each field. The hostile cases take a good
// image and overwrite a few bytes at known positions. SetFile gets a pointer and a size, so each
// test keeps its vector alive while it queries.
struct Entry {
    uint32_t offset;
    uint32_t size;
    std::string name;
    uint32_t unpacked = 0;   // "Viv4" only
};

// Writes the most significant byte first: v = 0x1234 with width 3 shifts by 16, 8 and 0 and
// appends 00 12 34. Bits above the width are dropped silently, so values must fit their field.
void Put(Bytes& b, uint64_t v, unsigned width) {
    for (unsigned i = 0; i < width; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * (width - 1 - i))));
}

// A "BIG" table with the given fourth character, and an optional trailer.
Bytes BigTable(char letter, const std::vector<Entry>& entries, const char* trailer = nullptr) {
    const unsigned w = qv::core::bigformat::WidthFromLetter(static_cast<uint8_t>(letter));
    Bytes b{'B', 'I', 'G', static_cast<uint8_t>(letter), 0, 0, 0, 0};
    Put(b, entries.size(), 4);
    Put(b, 0, 4);   // header size, patched below
    for (const Entry& e : entries) {
        Put(b, e.offset, w);
        Put(b, e.size, w);
        b.insert(b.end(), e.name.begin(), e.name.end());
        b.push_back(0);
    }
    // Eight raw bytes are copied because the zeros in a trailer would end a C string early, so the
    // literal must hold all eight. This comes before the size is taken, which makes the header
    // size cover the trailer.
    if (trailer != nullptr) b.insert(b.end(), trailer, trailer + 8);
    const size_t size = b.size();
    for (int i = 0; i < 4; ++i) b[12 + i] = static_cast<uint8_t>(size >> (8 * (3 - i)));
    return b;
}

Bytes Table24(const std::vector<Entry>& entries) {
    Bytes b{0xC0, 0xFB, 0, 0};
    Put(b, entries.size(), 2);
    for (const Entry& e : entries) {
        Put(b, e.offset, 3);
        Put(b, e.size, 3);
        b.insert(b.end(), e.name.begin(), e.name.end());
        b.push_back(0);
    }
    // The stored size leaves out the first four bytes. kEntries gives 6 + 3 * 6 + 32 = 56 bytes,
    // so 52 is written here and the reader has to add the 4 back.
    b[2] = static_cast<uint8_t>((b.size() - 4) >> 8);
    b[3] = static_cast<uint8_t>(b.size() - 4);
    return b;
}

// An entry takes a fixed 16 bytes and carries a hash in place of its name, so the header size is
// known up front: 16 + 16 * 3 = 64 for three entries.
Bytes Hash16Table(const std::vector<Entry>& entries) {
    Bytes b{'V', 'i', 'v', '4', 0, 0, 0, 0};
    Put(b, entries.size(), 4);
    Put(b, 16 + 16 * entries.size(), 4);
    for (const Entry& e : entries) {
        Put(b, e.offset, 4);
        Put(b, e.size, 4);
        Put(b, e.unpacked, 4);
        Put(b, qv::core::bigformat::HashName(e.name.c_str()), 4);
    }
    return b;
}

// The numbers fit in three bytes, as the '3' and short24 layouts need, and include a size of zero.
// 0x100 does not fit in one byte, so the version test needs entries of its own.
const std::vector<Entry> kEntries = {
    {0x100, 10, "Textures/a.tga"}, {0x200, 0, "empty"}, {0xFFFF, 0x1234, "data/b.bin"}};

TEST(Big, FieldWidthsReadTheSameEntries) {
    for (char letter : {'F', '4', '3'}) {
        const Bytes table = BigTable(letter, kEntries);
        Big big;
        ASSERT_TRUE(big.SetFile(table.data(), table.size())) << letter;
        EXPECT_EQ(big.GetType(), qv::core::BFTYPE_N);
        EXPECT_EQ(big.GetCount(), 3u);
        for (int i = 0; i < 3; ++i) {
            // Both start at 1 so that the zero size of entry 1 has to be written by the call; a
            // start at 0 would let a missing write pass.
            uint32_t offset = 1, size = 1;
            const char* name = big.LocateEntry(nullptr, i, &offset, &size);
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name, kEntries[i].name) << letter;
            EXPECT_EQ(offset, kEntries[i].offset) << letter;
            EXPECT_EQ(size, kEntries[i].size) << letter;
        }
    }
}

TEST(Big, VersionTrailer) {
    // One-byte fields, so that the trailer's bytes could also pass for an entry.
    const std::vector<Entry> small = {{0x10, 1, "a"}, {0x20, 2, "b"}, {0x30, 3, "c"}};
    // The header size covers the trailer, so a walk that ignored it would go on and read offset
    // 'L', size '2' and the name 31.
    const Bytes versioned = BigTable('1', small, "L231\0\0\0\0");
    Big big;
    ASSERT_TRUE(big.SetFile(versioned.data(), versioned.size()));
    EXPECT_EQ(big.GetVersion(), 231);
    // The table ends before the trailer: no fourth entry is read out of it.
    EXPECT_EQ(big.LocateEntry(nullptr, 3, nullptr, nullptr), nullptr);

    const Bytes plain = BigTable('1', small, "L23x\0\0\0\0");
    // The same Big is loaded again, so the version must also drop from the 231 of the previous
    // table to 0.
    ASSERT_TRUE(big.SetFile(plain.data(), plain.size()));
    EXPECT_EQ(big.GetVersion(), 0);
    // Without a trailer the walk runs to the header size, as the format says.
    uint32_t offset = 0, size = 0;
    // The eight bytes now read as a fourth entry although the count says three: 'L' is the offset,
    // '2' the size, and 3x, up to the first zero, the name.
    EXPECT_STREQ(big.LocateEntry(nullptr, 3, &offset, &size), "3x");
    EXPECT_EQ(offset, uint32_t{'L'});
    EXPECT_EQ(size, uint32_t{'2'});
}

TEST(Big, NamesMatchIgnoringCaseButHashesDoNot) {
    const Bytes table = BigTable('F', kEntries);
    Big big;
    ASSERT_TRUE(big.SetFile(table.data(), table.size()));
    uint32_t offset = 0, size = 0;
    EXPECT_NE(big.LocateEntry("textures/A.TGA", 0, &offset, &size), nullptr);
    EXPECT_EQ(offset, 0x100u);
    // One character short: a prefix is no match. The miss must also clear the 0x100 that the hit
    // above left in offset.
    EXPECT_EQ(big.LocateEntry("textures/A.TG", 0, &offset, &size), nullptr);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(size, 0u);

    const Bytes hashed = Hash16Table(kEntries);
    ASSERT_TRUE(big.SetFile(hashed.data(), hashed.size()));
    EXPECT_TRUE(big.FindFileByName("Textures/a.tga", &offset, &size, nullptr));
    EXPECT_FALSE(big.FindFileByName("textures/A.TGA", &offset, &size, nullptr));
    EXPECT_NE(qv::core::bigformat::HashName("Textures/a.tga"), qv::core::bigformat::HashName("textures/A.TGA"));
    // The hash starts at 5381 and, for each character, multiplies by 33 and adds it. The empty
    // name keeps 5381, and a gives 177573 + 97 = 177670.
    EXPECT_EQ(qv::core::bigformat::HashName(""), 5381u);
    EXPECT_EQ(qv::core::bigformat::HashName("a"), 5381u * 33 + 'a');
}

TEST(Big, Hash16Sizes) {
    const Bytes table = Hash16Table({{0x40, 100, "stored"}, {0x80, 60, "packed", 500}, {0xC0, 7, "stored"}});
    Big big;
    ASSERT_TRUE(big.SetFile(table.data(), table.size()));
    uint32_t offset, size, stored;
    int index = 0;
    ASSERT_TRUE(big.FindFileByName("stored", &offset, &size, &stored, &index));
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(stored, 100u);
    EXPECT_EQ(index, 0);
    // The index is both start and result: it is still 0 from the last hit, and the search moves on
    // to entry 1. The size is the unpacked 500, while stored is the 60 bytes held in the archive.
    ASSERT_TRUE(big.FindFileByName("packed", &offset, &size, &stored, &index));
    EXPECT_EQ(size, 500u);
    EXPECT_EQ(stored, 60u);
    EXPECT_EQ(index, 1);
    // A start index finds the later entry of a repeated hash.
    index = 1;
    ASSERT_TRUE(big.FindFileByName("stored", &offset, &size, &stored, &index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(offset, 0xC0u);
    // 3 equals the count, so nothing is left to search. The miss has to overwrite the values of
    // entry 2 still held in the outputs.
    index = 3;
    EXPECT_FALSE(big.FindFileByName("stored", &offset, &size, &stored, &index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(offset | size | stored, 0u);

    EXPECT_EQ(big.GetHashValueByIndex(1), qv::core::bigformat::HashName("packed"));
    ASSERT_TRUE(big.FindFileByIndex(1, &offset, &size, &stored));
    EXPECT_EQ(offset, 0x80u);
}

TEST(Big, Short24Layout) {
    Bytes header{0xC0, 0xFB, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(Big::GetHeaderSize(header.data(), header.size()), 0x104u);

    const Bytes table = Table24(kEntries);
    Big big;
    ASSERT_TRUE(big.SetFile(table.data(), table.size()));
    EXPECT_EQ(big.GetType(), qv::core::BFTYPE_24);
    EXPECT_EQ(big.GetCount(), 3u);
    uint32_t offset, size;
    ASSERT_NE(big.LocateEntry("DATA/B.BIN", 0, &offset, &size), nullptr);
    EXPECT_EQ(offset, 0xFFFFu);
    EXPECT_EQ(size, 0x1234u);
}

TEST(Big, HeaderTypes) {
    struct Case {
        Bytes image;
        int type;
    };
    // The type comes from the first bytes alone and does not promise a usable table: BIG? is
    // BFTYPE_N, yet SetFile refuses a letter such as X for its width. C0 FB is known from two
    // bytes, BI is too short, and BIgF fails on its case.
    const Case cases[] = {
        {{'V', 'i', 'v', '4'}, qv::core::BFTYPE_HASH16},
        {{'B', 'I', 'G', '?'}, qv::core::BFTYPE_N},
        {{0xC0, 0xFB}, qv::core::BFTYPE_24},
        {{'B', 'I', 'g', 'F'}, qv::core::BFTYPE_UNKNOWN},
        {{'B', 'I'}, qv::core::BFTYPE_UNKNOWN},
        {{}, qv::core::BFTYPE_UNKNOWN},
    };
    for (const Case& c : cases) EXPECT_EQ(Big::GetHeaderType(c.image.data(), c.image.size()), c.type);
}

TEST(Big, SequentialWalkWithCursor) {
    const Bytes table = BigTable('F', kEntries);
    Big big;
    ASSERT_TRUE(big.SetFile(table.data(), table.size()));
    // The cursor remembers the last entry found, so a later call can go on from there instead of
    // walking the variable-length names from the start.
    Big::Cursor cursor;
    for (int i = 0; i < 3; ++i) {
        uint32_t offset;
        EXPECT_EQ(std::string(big.LocateEntry(nullptr, i, &offset, nullptr, &cursor)), kEntries[i].name);
        EXPECT_EQ(cursor.index, i);
    }
    EXPECT_EQ(big.LocateEntry(nullptr, 3, nullptr, nullptr, &cursor), nullptr);
    EXPECT_EQ(cursor.index, 2);   // unchanged by a miss
    // A cursor past the wanted index is not used.
    uint32_t offset;
    EXPECT_EQ(std::string(big.LocateEntry(nullptr, 0, &offset, nullptr, &cursor)), kEntries[0].name);
}

TEST(Big, EntryDataStaysInsideTheImage) {
    // Against the final 84 bytes, 80 + 4 ends exactly at the end and is allowed. Offset 0 is
    // refused although its four bytes exist, 82 + 4 = 86 runs over, and 1 << 30 starts far
    // outside.
    Bytes image = BigTable('F', {{80, 4, "in"}, {0, 4, "zero"}, {82, 4, "past"}, {1u << 30, 4, "far"}});
    ASSERT_LT(image.size(), 80u);
    image.resize(84, 0);
    std::memcpy(image.data() + 80, "DATA", 4);
    Big big;
    ASSERT_TRUE(big.SetFile(image.data(), image.size()));
    uint32_t stored = 9;
    const uint8_t* data = big.GetEntryDataByName("IN", &stored);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, "DATA", 4), 0);
    EXPECT_EQ(stored, 4u);
    EXPECT_EQ(big.GetEntryData(1), nullptr);
    EXPECT_EQ(big.GetEntryData(2), nullptr);
    EXPECT_EQ(big.GetEntryData(3, &stored), nullptr);
    EXPECT_EQ(stored, 0u);
    EXPECT_EQ(big.GetEntryData(4), nullptr);

    char name[6];
    EXPECT_STREQ(big.GetEntryName(1, name, sizeof name), "zero");
    EXPECT_STREQ(big.GetEntryName(0, name, 2), "i");
    // The buffer still holds i from the call above, so the empty string afterwards shows that a
    // miss clears it.
    EXPECT_EQ(big.GetEntryName(9, name, sizeof name), nullptr);
    EXPECT_STREQ(name, "");
}

TEST(Big, HostileTablesAreRefusedOrBounded) {
    const Bytes good = BigTable('F', kEntries, "V100\0\0\0\0");
    struct Case {
        const char* what;
        Bytes image;
    };
    std::vector<Case> cases;
    Bytes b = good;
    b[11] = 200;   // count that cannot fit
    cases.push_back({"count too large", b});
    b = good;
    b[15] += 1;    // header size past the image
    cases.push_back({"header size past image", b});
    b = good;
    b[3] = 'X';
    cases.push_back({"unsupported width", b});
    b = good;
    b[12] = b[13] = b[14] = 0, b[15] = 8;
    cases.push_back({"header size inside the fixed fields", b});
    b = Hash16Table(kEntries);
    // Four entries need 16 + 16 * 4 = 80 bytes, and the table has 64.
    b[11] = 4;
    cases.push_back({"hash16 count too large", b});
    b = Table24(kEntries);
    // An entry takes at least 6 bytes of fields and a terminator, so 200 of them need 1400 bytes;
    // the whole table has 56.
    b[5] = 200;
    cases.push_back({"short24 count too large", b});
    for (const Case& c : cases) {
        Big big;
        EXPECT_FALSE(big.SetFile(c.image.data(), c.image.size())) << c.what;
    }

    // Every cut of a good table is refused or answers only from inside it
    // (AddressSanitizer checks the second half).
    for (size_t cut = 0; cut <= good.size(); ++cut) {
        // Each cut gets a vector of its own, so a read past it leaves the allocation instead of
        // landing unnoticed in the rest of the good table.
        Bytes part(good.begin(), good.begin() + static_cast<long>(cut));
        Big big;
        qpaktest::AssertCounter quiet;
        if (!big.SetFile(part.data(), part.size())) continue;
        // Index 3 is one past the last entry, where the walk meets the trailer. The answers are
        // ignored, since only the bytes touched matter here.
        for (int i = 0; i < 4; ++i) big.LocateEntry(nullptr, i, nullptr, nullptr);
        big.LocateEntry("data/b.bin", 0, nullptr, nullptr);
    }
}

TEST(Big, NameWithoutTerminatorEndsTheWalk) {
    Bytes table = BigTable('F', {{64, 4, "first"}, {72, 4, "second"}});
    table.back() = 'x';   // the last name runs into the end of the table
    Big big;
    ASSERT_TRUE(big.SetFile(table.data(), table.size()));
    EXPECT_NE(big.LocateEntry("first", 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(big.LocateEntry("secondx", 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(big.LocateEntry(nullptr, 1, nullptr, nullptr), nullptr);
}

TEST(Big, ContractViolationsAreReported) {
    ZQ_NEEDS_ASSERTIONS();
    qpaktest::AssertCounter asserts;
    Big big;
    // The count is 0 and the last four bytes give 16, the true size, so only the first four
    // letters are wrong.
    const Bytes junk = {'J', 'U', 'N', 'K', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16};
    EXPECT_FALSE(big.SetFile(junk.data(), junk.size()));
    EXPECT_EQ(asserts.Last(), "Unrecognized bigfile format 0x00000003");

    const Bytes one = BigTable('F', {kEntries[0]});
    const Bytes two = BigTable('F', kEntries);
    // The second pointer and size bring another table that must agree with the first: one entry
    // against three is refused, the same image twice is accepted.
    EXPECT_FALSE(big.SetFile(one.data(), one.size(), two.data(), two.size()));
    EXPECT_EQ(asserts.Last(), "BigFile headers do not match");
    EXPECT_TRUE(big.SetFile(two.data(), two.size(), two.data(), two.size()));

    const Bytes hashed = Hash16Table(kEntries);
    ASSERT_TRUE(big.SetFile(hashed.data(), hashed.size()));
    // A hash table has no names to walk, so the call reports the misuse and returns null. The hash
    // look-up below refuses a table with names in the same way.
    EXPECT_EQ(big.LocateEntry("empty", 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(asserts.Last(), "Use the Big::FindFileBy... functions with hash16 headers");
    ASSERT_TRUE(big.SetFile(two.data(), two.size()));
    EXPECT_FALSE(big.FindFileByHash(0, nullptr, nullptr, nullptr));
    EXPECT_EQ(asserts.Last(), "GetHeaderType(mBigFileHeader) == BFTYPE_HASH16");
}

}  // namespace
