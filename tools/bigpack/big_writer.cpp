// Archive image building: sizes first, then the table, then the data.
#include "tools/bigpack/big_writer.h"

#include <algorithm>
#include <cctype>

#include "engine/bigfile/big_format.h"
#include "engine/codec/qpak_buffer.h"
#include "engine/codec/qpak_deflate.h"
#include "tools/bigpack/heap_allocator.h"

namespace tools {
namespace {

using qv::core::bigformat::kTrailerBytes;

// The bytes to be written for one entry: `bytes` points either at the caller's data or at this
// object's own `packed`. Because of the second case, an object must not be moved or copied once it
// is filled in.
struct Stored {
    const std::vector<uint8_t>* bytes;
    std::vector<uint8_t> packed;
    uint32_t rawSize;
    bool isPacked;
};

// Writes the highest byte first: 0x1234 in width 3 becomes 00 12 34. Higher bits are dropped
// without notice and `out` must already be long enough, so ranges are checked before the image is
// built.
void PutField(std::vector<uint8_t>& out, size_t at, uint64_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

// Width 3 takes values up to 0xFFFFFF. The test for 8 comes first because shifting a 64-bit value
// by 64 is undefined.
bool FitsWidth(uint64_t value, unsigned width) { return width >= 8 || value < (uint64_t{1} << (8 * width)); }

bool ValidVersion(const std::string& v) {
    // The length test comes first so that the four indexes exist. The casts are needed because the
    // character functions are undefined for negative values.
    return v.size() == 4 && std::isalpha(static_cast<unsigned char>(v[0])) &&
           std::isdigit(static_cast<unsigned char>(v[1])) && std::isdigit(static_cast<unsigned char>(v[2])) &&
           std::isdigit(static_cast<unsigned char>(v[3]));
}

}  // namespace

// Upper or lower case is accepted; for an unknown name *layout keeps its value.
bool ParseBigLayout(const std::string& text, BigLayout* layout) {
    std::string t = text;
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (t == "BIGF") *layout = BigLayout::kBigF;
    else if (t == "BIG4") *layout = BigLayout::kBig4;
    else if (t == "BIG3") *layout = BigLayout::kBig3;
    else if (t == "C0FB") *layout = BigLayout::k24;
    else if (t == "VIV4") *layout = BigLayout::kHash16;
    else return false;
    return true;
}

bool QpakPack(const uint8_t* data, size_t size, int level, std::vector<uint8_t>* stream) {
    // Sizes up to 0x7FFFFFFF survive the 32-bit casts below.
    if (size > 0x7FFFFFFFu || (level != 1 && level != 9)) return false;
    HeapAllocator allocator;
    qv::core::codec::QpakDeflate deflate(&allocator, static_cast<unsigned>(level));
    // Room for the worst case lets a single FINISH call complete the stream; the buffer is cut to
    // the real length afterwards.
    stream->resize(qv::core::codec::QpakDeflate::GetMaxCompressedSize(size));
    deflate.SetInput(data, static_cast<uint32_t>(size));
    deflate.SetOutput(stream->data(), static_cast<uint32_t>(stream->size()));
    if (deflate.Exec(qv::core::codec::ICodec::FINISH) != qv::core::codec::ICodec::STATUS_END) return false;
    stream->resize(deflate.GetTotalOut());
    return true;
}

bool QpakUnpack(const uint8_t* stream, size_t size, std::vector<uint8_t>* data) {
    const qv::core::codec::QpakBuffer decoder;
    // The output is sized from the stream's header, and success means the decoder produced exactly
    // that many bytes. After a failure *data still has the declared size.
    const uint32_t declared = decoder.GetDecompressedSize(stream, size);
    data->resize(declared);
    return decoder.Decompress(data->data(), data->size(), stream, size) == static_cast<int64_t>(declared);
}

// All checks come before *image is touched, so a refusal leaves it unchanged and sets *error.
// Entries keep their order, and repeated names are not rejected.
bool WriteBigImage(const std::vector<BigEntrySource>& entries, const BigWriteOptions& options,
                   std::vector<uint8_t>* image, std::string* error) {
    if (!options.version.empty() && !ValidVersion(options.version)) {
        *error = "version must be a letter and three digits";
        return false;
    }
    const bool hashed = options.layout == BigLayout::kHash16;
    const bool short24 = options.layout == BigLayout::k24;
    // Bytes in each offset and size field of an entry.
    unsigned width = 4;
    char letter = 'F';
    if (options.layout == BigLayout::kBig4) letter = '4';
    if (options.layout == BigLayout::kBig3) letter = '3', width = 3;
    if (short24) width = 3;

    // Decide each entry's stored form.
    std::vector<Stored> stored(entries.size());
    const qv::core::codec::QpakBuffer probe;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& data = entries[i].data;
        // A name ends at its first zero byte in the table, so one inside it would cut it short.
        // The hashed layout stores no names and accepts an empty one.
        if (entries[i].name.find('\0') != std::string::npos || (!hashed && entries[i].name.empty())) {
            *error = "entry names must be non-empty texts";
            return false;
        }
        Stored& s = stored[i];
        s.bytes = &data;
        // The cast loses nothing where the value is used: it is written for packed entries, and
        // QpakPack refuses sizes over 0x7FFFFFFF.
        s.rawSize = static_cast<uint32_t>(data.size());
        s.isPacked = false;
        // A reader recognises Qpak by its header, so raw data that passes for it would be unpacked
        // by mistake. Such data is packed even at level 0, then with level 9.
        const bool looksPacked = probe.GetDecompressedSize(data.data(), data.size()) != 0;
        if (options.qpakLevel != 0 || looksPacked) {
            const int level = options.qpakLevel != 0 ? options.qpakLevel : 9;
            if (!QpakPack(data.data(), data.size(), level, &s.packed)) {
                *error = "cannot pack " + entries[i].name;
                return false;
            }
            // Equal size counts as no gain, so the entry stays raw; the lookalike is packed at any
            // size.
            if (s.packed.size() < data.size() || looksPacked) {
                s.isPacked = true;
                s.bytes = &s.packed;
            }
        }
    }

    // Table size.
    const size_t count = entries.size();
    // Fixed part plus entries. In BIG3 a lone entry "tiny" gives 16 + 2 * 3 + 4 + 1 = 27 bytes,
    // the last one ending the name.
    size_t tableBytes = hashed ? 16 + 16 * count : (short24 ? 6 : 16);
    if (!hashed)
        for (const auto& e : entries) tableBytes += 2 * width + e.name.size() + 1;
    const size_t headerSize = tableBytes + (options.version.empty() ? 0 : kTrailerBytes);
    // The header length of k24 is stored less 4 in two bytes, so its header may reach 65539 bytes.
    if ((short24 && (count > 0xFFFF || headerSize - 4 > 0xFFFF)) || headerSize > 0xFFFFFFFFu) {
        *error = "too many entries for this layout";
        return false;
    }

    // Data offsets.
    if (options.alignment < 4 || (options.alignment & (options.alignment - 1)) != 0) {
        *error = "the alignment must be a power of two, 4 or more";
        return false;
    }
    // With alignment 16 the mask is 15, and a 27-byte header puts the first data at (27 + 15) &
    // ~15 = 32. The mask has 64 bits so that ~mask keeps the upper half of an offset.
    const uint64_t mask = options.alignment - 1;
    std::vector<uint64_t> offsets(count);
    uint64_t at = (headerSize + mask) & ~mask;
    for (size_t i = 0; i < count; ++i) {
        offsets[i] = at;
        const uint64_t size = stored[i].bytes->size();
        if (!FitsWidth(at, width) || !FitsWidth(size, width)) {
            *error = "entry " + entries[i].name + " does not fit the layout's field width";
            return false;
        }
        // An empty entry does not advance this, so the next entry shares its offset.
        at = (at + size + mask) & ~mask;
    }

    // The zeros also serve as alignment padding, name endings and, outside k24, bytes 4 to 7, none
    // of which are written later.
    image->assign(at, 0);
    std::vector<uint8_t>& out = *image;
    size_t pos = 0;
    if (hashed) {
        std::copy_n("Viv4", 4, out.begin());
    } else if (short24) {
        PutField(out, 0, qv::core::bigformat::kMagic24, 2);
        PutField(out, 2, headerSize - 4, 2);
        PutField(out, 4, count, 2);
        pos = 6;
    } else {
        std::copy_n("BIG", 3, out.begin());
        out[3] = static_cast<uint8_t>(letter);
    }
    // The hashed and BIG layouts share these two fields; the header size includes the version
    // trailer.
    if (!short24) {
        PutField(out, 8, count, 4);
        PutField(out, 12, headerSize, 4);
        pos = 16;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint64_t size = stored[i].bytes->size();
        if (hashed) {
            PutField(out, pos, offsets[i], 4);
            PutField(out, pos + 4, size, 4);
            // A raw size of 0 marks an entry stored unpacked.
            PutField(out, pos + 8, stored[i].isPacked ? stored[i].rawSize : 0, 4);
            PutField(out, pos + 12, qv::core::bigformat::HashName(entries[i].name.c_str()), 4);
            pos += 16;
        } else {
            PutField(out, pos, offsets[i], width);
            PutField(out, pos + width, size, width);
            pos += 2 * width;
            std::copy(entries[i].name.begin(), entries[i].name.end(), out.begin() + static_cast<long>(pos));
            pos += entries[i].name.size() + 1;
        }
    }
    // After the loop `pos` equals tableBytes, the start of the trailer; what follows the four
    // characters stays zero.
    if (!options.version.empty()) std::copy(options.version.begin(), options.version.end(), out.begin() + static_cast<long>(pos));
    for (size_t i = 0; i < count; ++i)
        std::copy(stored[i].bytes->begin(), stored[i].bytes->end(), out.begin() + static_cast<long>(offsets[i]));
    return true;
}

}  // namespace tools
