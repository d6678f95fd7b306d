// qv::core::Big: reads an archive's table of contents held in memory and
// answers where an entry lies and how large it is.
//
// The table is outside data. SetFile checks the header against the bytes it
// was given and refuses counts that cannot fit; every later field read and
// every name terminator is checked against the end of the table of contents,
// and a walk that would leave it ends as "not found". Nothing here allocates
// or reads files: callers hand in images (see big_table_loader.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::core {

enum BigFileType : int { BFTYPE_N = 0, BFTYPE_24 = 1, BFTYPE_HASH16 = 2, BFTYPE_UNKNOWN = 3 };

class Big {
  public:
    // Where a sequential walk of a "BIG" table stopped: the table offset of
    // the entry with index `index`. Index 0 means "start from the top".
    struct Cursor {
        uint32_t position = 0;
        int index = 0;
    };

    // Sets the data image (entry offsets count from it) and the header image
    // (null: the data image holds the table). False when the header is not a
    // table this reader accepts or the two images disagree on the count.
    bool SetFile(const void* data, size_t dataSize, const void* header = nullptr, size_t headerSize = 0);

    static int GetHeaderType(const void* image, size_t size);
    // Bytes from the start of the image to the end of its table, trailer
    // included; 0 when the image is not an archive or too short to say.
    static uint32_t GetHeaderSize(const void* image, size_t size);

    int GetType() const { return mType; }
    uint32_t GetCount() const { return mCount; }
    int GetVersion() const { return mVersion; }
    uint32_t GetHeaderSize() const { return mHeaderSize; }

    // "BIG" and 0xC0FB tables. With a name: the first entry of equal length
    // whose name matches ignoring case; without: the entry at `index`. Returns
    // the name in the table, or null with offset and size 0. The cursor, when
    // given, resumes a walk of a "BIG" table and is moved to the found entry.
    const char* LocateEntry(const char* name, int index, uint32_t* offset, uint32_t* size,
                            Cursor* cursor = nullptr) const;

    // "Viv4" tables. `index` (optional) gives the first entry to look at and
    // receives the found entry's index, -1 when none. `size` is the
    // uncompressed size when the entry has one, else the stored size.
    bool FindFileByName(const char* name, uint32_t* offset, uint32_t* size, uint32_t* storedSize,
                        int* index = nullptr) const;
    bool FindFileByHash(uint32_t hash, uint32_t* offset, uint32_t* size, uint32_t* storedSize,
                        int* index = nullptr) const;
    bool FindFileByIndex(int index, uint32_t* offset, uint32_t* size, uint32_t* storedSize) const;
    uint32_t GetHashValueByIndex(int index) const;

    // The entry's bytes in the data image; null when the entry is missing,
    // its offset is 0 or its stored bytes leave the data image.
    const uint8_t* GetEntryData(int index, uint32_t* storedSize = nullptr) const;
    const uint8_t* GetEntryDataByName(const char* name, uint32_t* storedSize = nullptr) const;
    // Copies the entry's name into `buffer` (cut to fit) and returns it; an
    // empty buffer and null when there is no such entry.
    const char* GetEntryName(int index, char* buffer, size_t bufferSize) const;

  private:
    const char* WalkEntries(const char* name, int index, uint32_t* offset, uint32_t* size, Cursor* cursor) const;
    const uint8_t* EntryData(uint32_t offset, uint32_t storedSize, uint32_t* storedSizeOut) const;

    const uint8_t* mBigFileData = nullptr;
    size_t mDataSize = 0;
    const uint8_t* mBigFileHeader = nullptr;
    int mType = BFTYPE_UNKNOWN;
    uint32_t mHeaderSize = 0;
    uint32_t mTocEnd = 0;        // end of the entries: header size less any trailer
    uint32_t mEntriesStart = 0;
    uint32_t mCount = 0;
    int mVersion = 0;
    unsigned mOffsetWidth = 0;   // "BIG" and 0xC0FB field widths
    unsigned mSizeWidth = 0;
};

}  // namespace qv::core
