// The table-of-contents reader. Every read goes through ReadField or a
// bounded name scan, both limited by the end of the table of contents.
#include "engine/bigfile/big.h"

#include <cstring>

#include "engine/bigfile/big_format.h"
#include "engine/core/debug/assert.h"

namespace qv::core {
namespace {

// Reads the table of contents of an archive image in memory and returns pointers into it, copying
// only in GetEntryName. SetFile has to succeed first: it validates the header and stores the
// bounds and field widths that the lookups rely on. Tables with names have entries of varying
// length and are walked from the front by WalkEntries, while hash16 tables have fixed-size records
// that are indexed directly. Both routes meet in EntryData, which checks an entry against the data
// size. Numbers are big-endian, so the bytes 01 02 read as 258.
uint32_t ReadField(const uint8_t* p, unsigned width) {
    uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v;
}

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
// Folds ASCII letters only, so the result does not depend on the locale.
char LowerCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Both strings must have at least this many characters; the caller compares the lengths first.
bool SameNameIgnoringCase(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (LowerCase(a[i]) != LowerCase(b[i])) return false;
    return true;
}

// Reads without a size check, so call it only once GetHeaderSize has returned non-zero for the
// same image.
uint32_t EntryCount(const uint8_t* image, int type) {
    return type == BFTYPE_24 ? ReadField(image + 4, 2) : ReadField(image + 8, 4);
}

}  // namespace

int Big::GetHeaderType(const void* image, size_t size) {
    const auto* p = static_cast<const uint8_t*>(image);
    if (p == nullptr || size < 2) return BFTYPE_UNKNOWN;
    if (size >= 4 && std::memcmp(p, "Viv4", 4) == 0) return BFTYPE_HASH16;
    // Three bytes are compared because the fourth varies: SetFile takes the field width from it.
    if (size >= 4 && std::memcmp(p, "BIG", 3) == 0) return BFTYPE_N;
    if (ReadField(p, 2) == bigformat::kMagic24) return BFTYPE_24;
    return BFTYPE_UNKNOWN;
}

// Returns 0 for an unknown type or an image too short for its fixed fields. The result is the size
// the header claims, which SetFile still has to compare with the bytes at hand.
uint32_t Big::GetHeaderSize(const void* image, size_t size) {
    const auto* p = static_cast<const uint8_t*>(image);
    switch (GetHeaderType(image, size)) {
        case BFTYPE_N:
        case BFTYPE_HASH16:
            return size >= bigformat::kFixedHeaderBytes ? ReadField(p + 12, 4) : 0;
        case BFTYPE_24:
            // The stored length leaves out the first four bytes: a stored 100 means a header of
            // 104.
            return size >= bigformat::kFixedHeaderBytes24 ? ReadField(p + 2, 2) + 4 : 0;
        default:
            return 0;
    }
}

// The object is reset first and its fields are filled in only after the last check, so a failed
// call leaves it empty rather than holding the previous file. Header and data are borrowed and
// must outlive the lookups. With a null header, the table is read from the start of the data; with
// null data, names and sizes can still be looked up but no entry bytes.
bool Big::SetFile(const void* data, size_t dataSize, const void* header, size_t headerSize) {
    *this = Big();
    if (header == nullptr) {
        header = data;
        headerSize = dataSize;
    }
    const auto* h = static_cast<const uint8_t*>(header);
    QV_ASSERT_MSG(h != nullptr, "mBigFileHeader != NULL");
    const int type = GetHeaderType(h, headerSize);
    QV_ASSERT_MSG(type != BFTYPE_UNKNOWN, "Unrecognized bigfile format 0x%08x", static_cast<unsigned>(type));
    const uint32_t size = GetHeaderSize(h, headerSize);
    // From here on the whole table is known to lie inside the header buffer.
    if (type == BFTYPE_UNKNOWN || size == 0 || size > headerSize) return false;

    const uint32_t entriesStart = type == BFTYPE_24 ? bigformat::kFixedHeaderBytes24 : bigformat::kFixedHeaderBytes;
    // Without this, the subtraction from tocEnd below could wrap to a huge value.
    if (size < entriesStart) return false;
    unsigned offsetWidth = bigformat::kFieldBytes24;
    unsigned sizeWidth = bigformat::kFieldBytes24;
    if (type == BFTYPE_N) {
        // One letter sets the width of both the offset and the size field; a width of 0 means the
        // letter is not supported.
        offsetWidth = bigformat::WidthFromLetter(h[3]);
        sizeWidth = offsetWidth;
        if (offsetWidth == 0) return false;
    }

    // The trailer is looked for only where it cannot overlap the fixed fields.
    int version = 0;
    uint32_t tocEnd = size;
    if (size >= entriesStart + bigformat::kTrailerBytes) {
        const uint8_t* t = h + size - bigformat::kTrailerBytes;
        // A letter and three digits, such as A123, gives version 123. The table then ends before
        // these bytes, so that the walk does not take them for an entry.
        if (IsLetter(t[0]) && IsDigit(t[1]) && IsDigit(t[2]) && IsDigit(t[3])) {
            version = 100 * (t[1] - '0') + 10 * (t[2] - '0') + (t[3] - '0');
            tocEnd = size - bigformat::kTrailerBytes;
        }
    }

    // A count that the table cannot hold is refused; each named entry takes
    // at least its two fields and a terminator.
    const uint32_t count = EntryCount(h, type);
    const uint64_t minimumEntry =
        type == BFTYPE_HASH16 ? bigformat::kHash16EntryBytes : uint64_t{offsetWidth} + sizeWidth + 1;
    // The product is 64-bit because in 32 bits a count of 0x80000000 times an even entry size
    // would wrap to 0 and pass.
    if (uint64_t{count} * minimumEntry > tocEnd - entriesStart) return false;

    const auto* d = static_cast<const uint8_t*>(data);
    // Separately supplied data must begin with a header of its own. Only the entry counts are
    // compared, not the names or offsets.
    if (d != nullptr && d != h) {
        const int dataType = GetHeaderType(d, dataSize);
        const bool countsMatch = dataType != BFTYPE_UNKNOWN && GetHeaderSize(d, dataSize) != 0 &&
                                 EntryCount(d, dataType) == count;
        QV_ASSERT_MSG(countsMatch, "BigFile headers do not match");
        if (!countsMatch) return false;
    }

    mBigFileData = d;
    mDataSize = d != nullptr ? dataSize : 0;
    mBigFileHeader = h;
    mType = type;
    mHeaderSize = size;
    mTocEnd = tocEnd;
    mEntriesStart = entriesStart;
    mCount = count;
    mVersion = version;
    mOffsetWidth = offsetWidth;
    mSizeWidth = sizeWidth;
    return true;
}

// Finds an entry by name or, when name is null, by index. The result points into the table itself,
// and a miss returns null with offset and size set to 0. Hash16 tables are refused, as their
// records are not laid out as fields followed by a name.
const char* Big::LocateEntry(const char* name, int index, uint32_t* offset, uint32_t* size, Cursor* cursor) const {
    QV_ASSERT_MSG(mBigFileHeader != nullptr, "mBigFileHeader != NULL");
    QV_ASSERT_MSG(mType != BFTYPE_HASH16, "Use the Big::FindFileBy... functions with hash16 headers");
    if (offset != nullptr) *offset = 0;
    if (size != nullptr) *size = 0;
    if (mBigFileHeader == nullptr || (mType != BFTYPE_N && mType != BFTYPE_24)) return nullptr;
    return WalkEntries(name, index, offset, size, cursor);
}

const char* Big::WalkEntries(const char* name, int index, uint32_t* offset, uint32_t* size, Cursor* cursor) const {
    uint32_t pos = mEntriesStart;
    int i = 0;
    // A cursor saves walking from the front: with index 5 and a cursor at entry 3, only two
    // entries are skipped. It must come from an earlier hit in this same table, because only its
    // range is checked. A target before the cursor starts again at the first entry.
    if (cursor != nullptr && mType == BFTYPE_N && cursor->index > 0 && cursor->index <= index &&
        cursor->position >= mEntriesStart && cursor->position < mTocEnd) {
        pos = cursor->position;
        i = cursor->index;
    }
    const size_t nameLength = name != nullptr ? std::strlen(name) : 0;
    const unsigned fieldBytes = mOffsetWidth + mSizeWidth;

    while (pos < mTocEnd) {
        // There must be room for both fields and at least one name byte, which also keeps the scan
        // length below above zero.
        if (mTocEnd - pos <= fieldBytes) return nullptr;
        const char* entryName = reinterpret_cast<const char*>(mBigFileHeader + pos + fieldBytes);
        // The scan stops at the end of the table, so a returned name is known to be terminated
        // inside it.
        const void* terminator = std::memchr(entryName, 0, mTocEnd - pos - fieldBytes);
        if (terminator == nullptr) return nullptr;
        const size_t entryLength = static_cast<size_t>(static_cast<const char*>(terminator) - entryName);

        // Comparing lengths first keeps "ab" from matching "abc" and keeps the comparison inside
        // both strings. In a search by name, index plays no part here.
        const bool hit = name != nullptr
                             ? entryLength == nameLength && SameNameIgnoringCase(entryName, name, nameLength)
                             : i == index;
        if (hit) {
            if (offset != nullptr) *offset = ReadField(mBigFileHeader + pos, mOffsetWidth);
            if (size != nullptr) *size = ReadField(mBigFileHeader + pos + mOffsetWidth, mSizeWidth);
            if (cursor != nullptr) *cursor = Cursor{pos, i};
            return entryName;
        }
        // With two 4-byte fields, an entry named "a.bin" takes 8 + 5 + 1 = 14 bytes.
        pos += fieldBytes + static_cast<uint32_t>(entryLength) + 1;
        ++i;
    }
    return nullptr;
}

bool Big::FindFileByName(const char* name, uint32_t* offset, uint32_t* size, uint32_t* storedSize, int* index) const {
    // Names are not compared, so different names with the same hash find the same entry.
    return FindFileByHash(bigformat::HashName(name), offset, size, storedSize, index);
}

// Scans the records in order. On entry, index gives the first record to test, and on return the
// one found, so a caller looking for a further duplicate passes the found index plus one. A miss
// stores -1, which a later call treats as 0.
bool Big::FindFileByHash(uint32_t hash, uint32_t* offset, uint32_t* size, uint32_t* storedSize, int* index) const {
    QV_ASSERT_MSG(mType == BFTYPE_HASH16, "GetHeaderType(mBigFileHeader) == BFTYPE_HASH16");
    const int start = (index != nullptr && *index > 0) ? *index : 0;
    if (mType == BFTYPE_HASH16) {
        for (uint32_t i = static_cast<uint32_t>(start); i < mCount; ++i) {
            const uint8_t* e = mBigFileHeader + mEntriesStart + i * bigformat::kHash16EntryBytes;
            if (ReadField(e + 12, 4) != hash) continue;
            const uint32_t stored = ReadField(e + 4, 4);
            const uint32_t unpacked = ReadField(e + 8, 4);
            if (offset != nullptr) *offset = ReadField(e, 4);
            // An unpacked size of 0 means the stored size applies to both: 0 and 500 give 500 and
            // 500, while 2000 and 500 give a size of 2000 with 500 bytes stored.
            if (size != nullptr) *size = unpacked != 0 ? unpacked : stored;
            if (storedSize != nullptr) *storedSize = stored;
            if (index != nullptr) *index = static_cast<int>(i);
            return true;
        }
    }
    if (offset != nullptr) *offset = 0;
    if (size != nullptr) *size = 0;
    if (storedSize != nullptr) *storedSize = 0;
    if (index != nullptr) *index = -1;
    return false;
}

bool Big::FindFileByIndex(int index, uint32_t* offset, uint32_t* size, uint32_t* storedSize) const {
    QV_ASSERT_MSG(mType == BFTYPE_HASH16, "GetHeaderType(mBigFileHeader) == BFTYPE_HASH16");
    QV_ASSERT_MSG(index >= 0 && static_cast<uint32_t>(index) < mCount, "entryNum < GetCount()");
    if (offset != nullptr) *offset = 0;
    if (size != nullptr) *size = 0;
    if (storedSize != nullptr) *storedSize = 0;
    if (mType != BFTYPE_HASH16 || index < 0 || static_cast<uint32_t>(index) >= mCount) return false;
    const uint8_t* e = mBigFileHeader + mEntriesStart + static_cast<uint32_t>(index) * bigformat::kHash16EntryBytes;
    const uint32_t stored = ReadField(e + 4, 4);
    const uint32_t unpacked = ReadField(e + 8, 4);
    if (offset != nullptr) *offset = ReadField(e, 4);
    if (size != nullptr) *size = unpacked != 0 ? unpacked : stored;
    if (storedSize != nullptr) *storedSize = stored;
    return true;
}

// Returns 0 for a bad index, which looks the same as an entry whose hash is 0.
uint32_t Big::GetHashValueByIndex(int index) const {
    QV_ASSERT_MSG(mType == BFTYPE_HASH16, "GetHeaderType(mBigFileHeader) == BFTYPE_HASH16");
    QV_ASSERT_MSG(index >= 0 && static_cast<uint32_t>(index) < mCount, "entryNum < GetCount()");
    if (mType != BFTYPE_HASH16 || index < 0 || static_cast<uint32_t>(index) >= mCount) return 0;
    return ReadField(mBigFileHeader + mEntriesStart + static_cast<uint32_t>(index) * bigformat::kHash16EntryBytes + 12,
                     4);
}

const uint8_t* Big::EntryData(uint32_t offset, uint32_t storedSize, uint32_t* storedSizeOut) const {
    if (storedSizeOut != nullptr) *storedSizeOut = 0;
    // The lookups leave offset 0 on a miss, so 0 is taken to mean that there is no entry.
    if (offset == 0 || mBigFileData == nullptr) return nullptr;
    // The sum is 64-bit: in 32 bits, offset 0xFFFFFFF0 plus 0x20 would wrap to 0x10 and pass.
    if (uint64_t{offset} + storedSize > mDataSize) return nullptr;
    if (storedSizeOut != nullptr) *storedSizeOut = storedSize;
    return mBigFileData + offset;
}

// The bytes are returned as stored, so storedSize, not the unpacked size, tells how many may be
// read.
const uint8_t* Big::GetEntryData(int index, uint32_t* storedSize) const {
    uint32_t offset = 0;
    uint32_t stored = 0;
    if (mType == BFTYPE_HASH16) {
        // Tested here so that a bad index returns null without tripping the assertion in
        // FindFileByIndex.
        if (index < 0 || static_cast<uint32_t>(index) >= mCount) return EntryData(0, 0, storedSize);
        FindFileByIndex(index, &offset, nullptr, &stored);
    } else if (LocateEntry(nullptr, index, &offset, &stored) == nullptr) {
        return EntryData(0, 0, storedSize);
    }
    return EntryData(offset, stored, storedSize);
}

const uint8_t* Big::GetEntryDataByName(const char* name, uint32_t* storedSize) const {
    uint32_t offset = 0;
    uint32_t stored = 0;
    // The results can be ignored, since a miss leaves offset at 0 and EntryData turns that into
    // null.
    if (mType == BFTYPE_HASH16) FindFileByName(name, &offset, nullptr, &stored);
    else LocateEntry(name, 0, &offset, &stored);
    return EntryData(offset, stored, storedSize);
}

const char* Big::GetEntryName(int index, char* buffer, size_t bufferSize) const {
    // The buffer holds an empty string if the lookup fails.
    if (buffer != nullptr && bufferSize > 0) buffer[0] = 0;
    const char* name = LocateEntry(nullptr, index, nullptr, nullptr);
    if (name == nullptr || buffer == nullptr || bufferSize == 0) return nullptr;
    const size_t length = std::strlen(name);
    // A long name is cut to leave room for the terminator: "music" in a 4-byte buffer becomes
    // "mus".
    const size_t copied = length < bufferSize ? length : bufferSize - 1;
    std::memcpy(buffer, name, copied);
    buffer[copied] = 0;
    return buffer;
}

}  // namespace qv::core
