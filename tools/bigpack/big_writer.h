// Builds archive ("big") images in each table-of-contents layout, with entry
// data stored as given or packed as Qpak streams. The packer of the command
// line tool, and the maker of archive fixtures for tests.
//
// Entry data follows the table of contents in the order given, each entry
// aligned to 4 bytes. A packed entry is kept packed only when that is
// smaller, except that raw data which itself begins like a Qpak stream is
// always packed, so that a reader's detection cannot mistake it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

enum class BigLayout { kBigF, kBig4, kBig3, k24, kHash16 };

struct BigEntrySource {
    std::string name;
    std::vector<uint8_t> data;
};

struct BigWriteOptions {
    BigLayout layout = BigLayout::kBigF;
    int qpakLevel = 0;      // 0 stores every entry as given; 1 or 9 packs
    std::string version;    // empty, or a letter and three digits ("L231")
    uint32_t alignment = 4;  // of every entry's data: a power of two, 4 or more
};

// The archive image, or false with a reason in `error`.
bool WriteBigImage(const std::vector<BigEntrySource>& entries, const BigWriteOptions& options,
                   std::vector<uint8_t>* image, std::string* error);

// Parses "BIGF", "BIG4", "BIG3", "C0FB" or "Viv4" (any case).
bool ParseBigLayout(const std::string& text, BigLayout* layout);

// Packs `data` as one Qpak stream at level 1 or 9.
bool QpakPack(const uint8_t* data, size_t size, int level, std::vector<uint8_t>* stream);
// Unpacks a complete Qpak stream; false when it is malformed.
bool QpakUnpack(const uint8_t* stream, size_t size, std::vector<uint8_t>* data);

}  // namespace tools
