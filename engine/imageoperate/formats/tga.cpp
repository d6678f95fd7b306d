// TGA files: uncompressed and run-length-encoded, true-colour, grey and
// colour-mapped, one image per file. Reading keeps the stored pixel layout
// (24-bit pixels as blue, green, red; 16-bit as A1R5G5B5); writing stores
// L8, A1R5G5B5, R8G8B8 and A8R8G8B8 images top-down.
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/imageoperate/byte_order.h"
#include "engine/imageoperate/convert/convert.h"
#include "engine/imageoperate/formats/format_about.h"
#include "engine/imageoperate/formats/module_common.h"
#include "engine/imageoperate/formats/modules.h"

namespace qv::graphics::imageoperate {
namespace {

// Reads and writes TGA images a row at a time, converting between the file's little-endian pixels
// and the target byte order. On the reading side Open creates a TgaState, ReadMeta fills it from
// the header and describes the image, Read decodes the rows by that stored header, and Close frees
// it. ReadMeta therefore has to come before Read, which does not parse the header again. On the
// writing side Write does all the work in one call, and TgaEncodeRow compresses each row on its
// own.
constexpr uint32_t kHeaderSize = 18;

// Decoded form of the header, not an image of its bytes: the file packs the fields into 18 bytes
// with a 16-bit field at offset 3, where a compiler would insert padding. ParseHeader therefore
// fills it field by field.
struct TgaHeader {
    uint8_t idLength;
    uint8_t colorMapType;
    uint8_t imageType;
    uint16_t firstEntryIndex;
    uint16_t colorMapLength;
    uint8_t colorMapEntrySize;
    int16_t xOrigin;
    int16_t yOrigin;
    uint16_t width;
    uint16_t height;
    uint8_t pixelDepth;
    // Bit 0x20 means the rows are stored top to bottom, bit 0x10 that pixels run from right to
    // left.
    uint8_t imageDescriptor;
};

struct TgaState {
    TgaHeader header;
    // Used as a flag, 1 when the rows are run-length packets and 0 otherwise; it does not hold a
    // length.
    int32_t runLength;
};

const TgaAbout gTgaAbout;
const IFormatAbout* About() { return &gTgaAbout; }

TgaHeader ParseHeader(const uint8_t* b) {
    TgaHeader h;
    h.idLength = b[0];
    h.colorMapType = b[1];
    h.imageType = b[2];
    h.firstEntryIndex = static_cast<uint16_t>(LoadLittleEndian(b + 3, 2));
    h.colorMapLength = static_cast<uint16_t>(LoadLittleEndian(b + 5, 2));
    h.colorMapEntrySize = b[7];
    h.xOrigin = static_cast<int16_t>(LoadLittleEndian(b + 8, 2));
    h.yOrigin = static_cast<int16_t>(LoadLittleEndian(b + 10, 2));
    h.width = static_cast<uint16_t>(LoadLittleEndian(b + 12, 2));
    h.height = static_cast<uint16_t>(LoadLittleEndian(b + 14, 2));
    h.pixelDepth = b[16];
    h.imageDescriptor = b[17];
    return h;
}

bool ReadHeader(IFileStream* file, TgaHeader* header) {
    uint8_t bytes[kHeaderSize];
    if (file->Seek(0, IFileStream::kSeekBegin) != 0 || !io::ReadExact(file, bytes, kHeaderSize)) return false;
    *header = ParseHeader(bytes);
    return true;
}

// Bytes of one stored pixel value (depth 15 counts as 16); 0 for depths the
// packets cannot carry.
uint32_t PixelValueBytes(uint32_t depth) {
    switch (depth) {
        case 8:
            return 1;
        case 15:
        case 16:
            return 2;
        case 24:
            return 3;
        case 32:
            return 4;
        default:
            return 0;
    }
}

// Bytes of one colour-map entry in the file, with 15 bits stored in 2 bytes. A result of 0 marks
// an entry size that is not supported and makes ReadPalette read nothing.
uint32_t EntryBytes(uint32_t entrySize) {
    switch (entrySize) {
        case 15:
        case 16:
            return 2;
        case 24:
            return 3;
        case 32:
            return 4;
        default:
            return 0;
    }
}

// Judges the header by whether its fields make sense together, as it does not begin with a
// signature. Impossible values give 0, unusual but possible ones 60, and ordinary ones 100.
int Identify(IFileStream* file) {
    TgaHeader h;
    if (!ReadHeader(file, &h)) return 0;
    const uint32_t type = h.imageType;
    if (h.colorMapType > 1) return 0;
    // Types 9 to 11 are the run-length forms of 1 to 3, with bit 8 added.
    if (!((type >= 1 && type <= 3) || (type >= 9 && type <= 11))) return 0;
    const uint32_t d = h.pixelDepth;
    if (d != 8 && d != 15 && d != 16 && d != 24 && d != 32) return 0;
    // As unsigned numbers, negative origins become large, for instance -1 becomes 65535, and so
    // count as implausible in the same comparison.
    const uint16_t x = static_cast<uint16_t>(h.xOrigin);
    const uint16_t y = static_cast<uint16_t>(h.yOrigin);
    const bool plausible = h.width > 0 && h.width <= 4096 && h.height > 0 && h.height <= 2048 &&
                           h.firstEntryIndex <= 255 && h.colorMapLength <= 256 && h.colorMapEntrySize <= 32 &&
                           x <= 4096 && y <= 2048;
    return plausible ? 100 : 60;
}

int Open(IFileStream* file, ReaderHandle* handle) {
    io::OpenReaderHandle(file, handle, 0);
    handle->moduleState = io::Allocate(sizeof(TgaState));
    if (handle->moduleState == nullptr) return -1;
    // Gives Read a defined header even before ReadMeta has filled it in.
    std::memset(handle->moduleState, 0, sizeof(TgaState));
    return 0;
}

int FrameCount(ReaderHandle*, int* count) {
    *count = 1;
    return 0;
}

int ReadMeta(ReaderHandle* handle, int frame, Image::Descriptor* descriptor, Meta* meta) {
    if (frame != 0) return IMAGEIO_FRAME_OUT_OF_RANGE;
    IFileStream* file = handle->stream;
    QV_ASSERT_MSG(file != 0, "TGA: File stream is null");
    TgaState* state = static_cast<TgaState*>(handle->moduleState);
    if (file == nullptr || state == nullptr) return -1;
    TgaHeader& h = state->header;
    if (!ReadHeader(file, &h)) return -1;
    // Type 10 has bit 8 and gives 1; type 2 gives 0.
    state->runLength = (h.imageType & 8) != 0;
    int32_t x = h.xOrigin;
    int32_t y = h.yOrigin;
    if ((h.imageDescriptor & 0x20) == 0) y = -y;
    if ((h.imageDescriptor & 0x10) != 0) x = -x;

    const uint32_t depth = h.pixelDepth;
    // Stays 0 for depths from 25 to 31, which none of the cases below covers.
    uint32_t format = 0;
    if (depth == 15 || depth == 16 ||
        (depth == 8 && h.colorMapType != 0 && (h.colorMapEntrySize == 15 || h.colorMapEntrySize == 16)))
        format = Image::FORMAT_A1R5G5B5;
    else if (depth <= 24)
        format = Image::FORMAT_R8G8B8;
    else if (depth >= 32)
        format = Image::FORMAT_A8R8G8B8;
    // These two tests come last because they override the choice made by depth. An 8-bit grey
    // image first gets R8G8B8 from the test for up to 24 bits and becomes L8 here. Masking with 7
    // treats types 9 and 11 like 1 and 3.
    if ((h.imageType & 7) == 1) format = Image::FORMAT_P8;
    if ((h.imageType & 7) == 3) format = Image::FORMAT_L8;

    // Remains 0 without a colour map, for depths of 15 and more, and for entry sizes other than
    // 15, 16, 24 and 32.
    uint32_t paletteFormat = 0;
    if (depth < 15 && h.colorMapType != 0) {
        if (h.colorMapEntrySize == 15 || h.colorMapEntrySize == 16)
            paletteFormat = Image::FORMAT_A1R5G5B5;
        else if (h.colorMapEntrySize == 24)
            paletteFormat = Image::FORMAT_R8G8B8;
        else if (h.colorMapEntrySize == 32)
            paletteFormat = Image::FORMAT_A8R8G8B8;
    }

    Image::Descriptor d(h.width, h.height, format);
    d.SetNumPaletteEntries(h.colorMapLength);
    d.SetPaletteFormat(paletteFormat);
    *descriptor = d;

    if (meta != nullptr) {
        // The size is the sum of the two elements added below; a further element needs its size
        // added here as well.
        MetaBuilder builder(meta, MetaRecord::kOffsetSize + MetaRecord::kInt32Size);
        MetaRecord::SetOffset(builder.GetNextElementHeader(MetaRecord::kOffsetSize), x, y);
        MetaRecord::SetInt32(builder.GetNextElementHeader(MetaRecord::kInt32Size), Meta::METANAME_COMPRESSION,
                             Meta::TYPE_INT32, state->runLength ? Meta::COMPRESSION_RLE : 0);
        builder.Finish();
    }
    return 0;
}

// Reads the colour map into the image's palette; the bytes read, or -1 when
// the map does not fit the palette or the file ends inside it.
int ReadPalette(Image* image, const TgaHeader& h, IFileStream* file) {
    QV_ASSERT_MSG(image->GetPalette() != 0, "Image palette pointer is null");
    const uint32_t entryBytes = EntryBytes(h.colorMapEntrySize);
    if (h.pixelDepth >= 15 || h.colorMapType == 0 || entryBytes == 0) return 0;
    // A map of 256 entries with 24 bits takes 768 bytes. The count comes from the file, so it is
    // compared with the palette's real size before anything is read.
    const uint32_t bytes = h.colorMapLength * entryBytes;
    if (image->GetPalette() == nullptr || image->GetPaletteFormat() == 0 || bytes > image->GetPaletteSize())
        return -1;
    if (!io::ReadExact(file, image->GetPalette(), bytes)) return -1;
    return static_cast<int>(bytes);
}

void MirrorRow(uint8_t* row, uint32_t width, uint32_t pixelBytes) {
    // Swaps pixels pairwise from both ends towards the middle. With an odd width the middle pixel
    // stays: 5 pixels need 2 swaps.
    for (uint32_t i = 0; i < width / 2; ++i) {
        uint8_t* a = row + i * pixelBytes;
        uint8_t* b = row + (width - 1 - i) * pixelBytes;
        for (uint32_t k = 0; k < pixelBytes; ++k) {
            const uint8_t t = a[k];
            a[k] = b[k];
            b[k] = t;
        }
    }
}

// One run-length row; false when the data ended. Surplus pixels of a packet
// that runs past the row's end are dropped.
bool ReadRunLengthRow(IFileStream* file, uint8_t* row, uint32_t width, uint32_t depth) {
    // Both sizes agree for the depths PixelValueBytes knows; 15 bits give 2 in either case. For
    // others valueBytes is 0, and a run packet then moves the position on without storing pixels.
    const uint32_t valueBytes = PixelValueBytes(depth);
    const uint32_t storedBytes = ((depth + 7) & ~7u) / 8;
    uint32_t filled = 0;
    while (filled < width) {
        uint8_t packet;
        if (file->Read(&packet, 1) == 0) return false;
        // The low 7 bits hold the count less one, the top bit the kind: 0x82 repeats one value 3
        // times, 0x02 is followed by 3 separate pixels.
        const uint32_t count = (packet & 0x7F) + 1u;
        // Limits what is stored to the row. With a width of 10, 8 pixels filled and a packet of 5,
        // inRow is 2; filled then grows to 13, which ends the loop.
        const uint32_t inRow = count < width - filled ? count : width - filled;
        if (packet & 0x80) {
            uint8_t value[4] = {};
            if (valueBytes != 0) {
                // The value is read once and copied, so a run that is cut short at the row's end
                // leaves no surplus bytes in the stream.
                if (!io::ReadExact(file, value, valueBytes)) return false;
                for (uint32_t i = 0; i < inRow; ++i) std::memcpy(row + (filled + i) * valueBytes, value, valueBytes);
            }
        } else if (storedBytes != 0) {
            if (!io::ReadExact(file, row + filled * storedBytes, inRow * storedBytes)) return false;
            // Drop what does not fit the row.
            for (uint32_t i = inRow; i < count; ++i) {
                uint8_t skip[4];
                if (!io::ReadExact(file, skip, storedBytes)) return false;
            }
        }
        filled += count;
    }
    return true;
}

int Read(ReaderHandle* handle, int, Image* image) {
    TgaState* state = static_cast<TgaState*>(handle->moduleState);
    IFileStream* file = handle->stream;
    if (state == nullptr || file == nullptr) return -1;
    const TgaHeader& h = state->header;
    // The colour map follows the header and the id field, whose length varies from 0 to 255.
    const uint32_t mapStart = kHeaderSize + h.idLength;
    if (file->Seek(mapStart, IFileStream::kSeekBegin) != 0) return -1;
    const uint32_t width = image->GetWidth();
    const uint32_t height = image->GetHeight();
    const uint32_t depth = h.pixelDepth;
    const uint32_t pitch = image->GetPitch(0);
    // Rounds the depth up to whole bytes, so 15 bits count as 16 and a row of 10 such pixels takes
    // 20 bytes.
    const uint32_t rowBytes = ((depth + 7) & ~7u) * width / 8;
    // The stored rows must fit the image's rows.
    if (rowBytes > pitch || pitch * (height - 1) + rowBytes > io::Level0Bytes(*image)) return -1;

    int paletteBytes = 0;
    // Read from the header, not from the image. A result of 0 means that no palette bytes were
    // read, while -1 ends the call before the image is locked.
    if (h.colorMapType != 0) {
        paletteBytes = ReadPalette(image, h, file);
        if (paletteBytes < 0) return -1;
    }
    if (file->Seek(mapStart + static_cast<uint32_t>(paletteBytes), IFileStream::kSeekBegin) != 0) return -1;

    Image::LockInfo lock;
    if (image->Lock(Image::LOCK_WRITE, lock, 0) != 0) return -1;
    const bool topDown = (h.imageDescriptor & 0x20) != 0;
    // A depth of 15 needs its own case, since 15 / 8 would give 1 and tear the 2-byte pixels
    // apart.
    const uint32_t mirrorBytes = depth == 15 ? 2 : depth / 8;
    bool dataLeft = true;
    for (uint32_t r = 0; r < height && dataLeft; ++r) {
        // Stored rows are taken in file order and placed from the bottom up unless the header says
        // top-down: with a height of 4, stored row 0 goes to image row 3.
        uint8_t* row = lock.pixelData + (topDown ? r : height - 1 - r) * pitch;
        if (state->runLength)
            dataLeft = ReadRunLengthRow(file, row, width, depth);
        else
            dataLeft = io::ReadExact(file, row, rowBytes);
        // Mirroring has to wait until the row is complete, because packets fill it from left to
        // right.
        if (dataLeft && (h.imageDescriptor & 0x10) != 0 && mirrorBytes != 0) MirrorRow(row, width, mirrorBytes);
    }
    // Reached after short data too, so the lock is always released before the failure is returned.
    // Rows decoded until then remain in the image.
    image->Unlock(lock);
    if (!dataLeft) return -1;
    // The rows hold the file's little-endian bytes, and the descriptor has to say so before the
    // conversion to the target order.
    image->GetMutableDescriptor().SetEndianness(Image::ENDIAN_LITTLE);
    return Convert::EndianSwapPixelBuffer(*image, Image::ENDIAN_TARGET) < 0 ? -1 : 0;
}

int Close(ReaderHandle* handle) {
    io::Free(handle->moduleState);
    handle->moduleState = nullptr;
    return 0;
}

// --- Writing ----------------------------------------------------------------------

int WriteOpen(IFileStream* file, int framecount, WriterHandle* handle) {
    QV_ASSERT_MSG(framecount == 1 || framecount == -1, "TGA: Framecount out of range");
    return io::OpenWriterHandle(file, handle);
}

// Pixels equal to the one at p, counting at most min(m, 128).
uint32_t Run(const uint8_t* row, uint32_t p, uint32_t m, uint32_t bytes) {
    // The cap of 128 is the most a packet can express, its count less one having 7 bits.
    const uint32_t limit = m < 128 ? m : 128;
    uint32_t count = 1;
    while (count < limit && std::memcmp(row + (p + count) * bytes, row + p * bytes, bytes) == 0) ++count;
    // With m at 0 no pixel is compared and the result is 0. TgaEncodeRow depends on this when a
    // run reaches the end of the row and it asks for the run after it.
    return limit == 0 ? 0 : count;
}

}  // namespace

// Run-length encodes a row of `width` pixels of `depth` bits into `out`
// (room for 3 x the row's bytes + 16); returns the encoded bytes.
uint32_t TgaEncodeRow(uint8_t* out, const uint8_t* row, uint32_t width, uint32_t depth) {
    const uint32_t bytes = depth == 15 ? 2 : depth / 8;
    uint8_t* start = out;
    uint32_t p = 0;
    uint32_t n = width;
    while (n > 0) {
        // c is the run at the current pixel, d the one directly behind it.
        const uint32_t c = Run(row, p, n, bytes);
        const uint32_t d = Run(row, p + c, n - c, bytes);
        // Three equal pixels always become a run packet. Two do so if the pixels are larger than a
        // byte or another run follows; otherwise a packet for two 8-bit pixels would save nothing
        // and only split the literal data. The row A A B C D in 8 bits has c = 2 and d = 1, so it
        // becomes one literal packet: 0x04 and five bytes.
        if (c >= 3 || (c >= 2 && (d >= 2 || depth > 8))) {
            *out++ = static_cast<uint8_t>((c - 1) | 0x80);
            // The value is stored once after the count byte; five equal pixels give 0x84 and one
            // pixel.
            std::memcpy(out, row + p * bytes, bytes);
            out += bytes;
            p += c;
            n -= c;
            continue;
        }
        // The first pixel is already known not to start a worthwhile run, so k begins at 1, and
        // each round of the outer loop uses up at least one pixel.
        uint32_t k = 1;
        while (k < n && k < 128) {
            const uint32_t r = Run(row, p + k, n - k, bytes);
            // Stops the literal packet in front of the next run, so that the outer loop can encode
            // it.
            if (r >= 3 || (r >= 2 && depth > 8)) break;
            ++k;
        }
        // If at most 3 pixels would be left, they join this packet even when they form a run. In
        // the 8-bit row A B C C C the scan stops at k = 2, and n - 3 is also 2, so all five pixels
        // go out as literals.
        if (n > 3 ? k >= n - 3 : true) k = n;
        // Needed after the line above, which can exceed the limit: with n = 130 and k = 128, k
        // becomes 130 and is cut back to 128. The other 2 pixels are handled in the next round.
        if (k > 128) k = 128;
        *out++ = static_cast<uint8_t>(k - 1);
        std::memcpy(out, row + p * bytes, k * bytes);
        out += k * bytes;
        p += k;
        n -= k;
    }
    return static_cast<uint32_t>(out - start);
}

namespace {

int Write(WriterHandle* handle, Image* image, const Meta* meta) {
    const uint32_t format = image->GetFormat();
    if (format != Image::FORMAT_L8 && format != Image::FORMAT_A1R5G5B5 && format != Image::FORMAT_A8R8G8B8 &&
        format != Image::FORMAT_R8G8B8)
        return IMAGEIO_FORMAT_NOT_WRITABLE;
    IFileStream* file = handle->stream;
    // The defaults apply when the metadata has no such element: no compression and an origin of 0,
    // 0.
    int32_t compression = 0, x = 0, y = 0;
    MetaRecord::GetInt32(meta, Meta::METANAME_COMPRESSION, &compression);
    MetaRecord::GetOffset(meta, &x, &y);
    const bool runLength = compression == Meta::COMPRESSION_RLE;
    const uint32_t depth = image->GetDepth();
    const uint32_t paletteEntries = image->GetNumPaletteEntries();

    uint8_t header[kHeaderSize] = {};
    header[1] = paletteEntries != 0 ? 1 : 0;
    header[2] = depth <= 8 ? 1 : 2;
    // Grey images first receive type 1 because of their depth, so this has to come after the
    // general choice.
    if (format == Image::FORMAT_L8) {
        header[2] = 3;
        header[1] = 0;
    }
    // Adding 8 turns type 2 into 10 and 3 into 11, the bit that ReadMeta tests.
    if (runLength) header[2] = static_cast<uint8_t>(header[2] + 8);
    StoreLittleEndian(header + 5, static_cast<int>(paletteEntries), 2);
    header[7] = 32;
    StoreLittleEndian(header + 8, x, 2);
    StoreLittleEndian(header + 10, -y, 2);
    StoreLittleEndian(header + 12, static_cast<int>(image->GetWidth()), 2);
    StoreLittleEndian(header + 14, static_cast<int>(image->GetHeight()), 2);
    header[16] = static_cast<uint8_t>(depth);
    const uint8_t alphaBits = format == Image::FORMAT_A1R5G5B5 ? 1 : (format == Image::FORMAT_A8R8G8B8 ? 8 : 0);
    // The low bits give the number of alpha bits per pixel. 0x20 marks the rows as top-down,
    // matching the loop below, which writes them in memory order.
    header[17] = static_cast<uint8_t>(alphaBits | 0x20);
    if (file->Write(header, kHeaderSize) != kHeaderSize) return -1;
    const uint32_t paletteBytes =
        image->GetPaletteFormat() != 0 ? image->GetPaletteEntryDepth() * paletteEntries / 8 : 0;
    if (paletteBytes != 0 && image->GetPalette() != nullptr) {
        // Writes no more than the palette really holds, even if the entry count asks for more.
        const uint32_t available = image->GetPaletteSize();
        file->Write(image->GetPalette(), paletteBytes < available ? paletteBytes : available);
    }

    // Comes after the header, which does not depend on the pixel order. Once it has succeeded,
    // failures only set result, so that the scratch row is freed and the image swapped back at the
    // end.
    if (Convert::EndianSwapPixelBuffer(*image, Image::ENDIAN_LITTLE) < 0) return -1;
    const uint32_t width = image->GetWidth();
    // Length of the pixels alone; the pitch may be larger, and the padding is not written.
    const uint32_t rowBytes = depth * width / 8;
    const uint32_t pitch = image->GetPitch(0);
    uint8_t* scratch = nullptr;
    int result = 0;
    if (runLength) {
        // The room TgaEncodeRow asks for. One buffer serves all rows, as each is written before
        // the next is encoded.
        scratch = static_cast<uint8_t*>(io::Allocate(3 * rowBytes + 16));
        if (scratch == nullptr) result = -1;
    }
    Image::LockInfo lock;
    if (result == 0 && image->Lock(Image::LOCK_READ, lock, 0) != 0) result = -1;
    if (result == 0) {
        // Rows are encoded separately, so no packet crosses from one row into the next.
        for (uint32_t r = 0; r < image->GetHeight(); ++r) {
            const uint8_t* row = lock.pixelData + r * pitch;
            if (runLength)
                file->Write(scratch, TgaEncodeRow(scratch, row, width, depth));
            else
                file->Write(row, rowBytes);
        }
        image->Unlock(lock);
    }
    io::Free(scratch);
    // Restores the caller's image to the target byte order, whatever the result.
    Convert::EndianSwapPixelBuffer(*image, Image::ENDIAN_TARGET);
    return result;
}

int WriterClose(WriterHandle*) { return 0; }

// The entries are matched by position, so their order has to follow the members of the table
// types.
constexpr ReaderVTable kReader = {Open, FrameCount, ReadMeta, Read, Close, About, Identify};
constexpr WriterVTable kWriter = {WriteOpen, Write, WriterClose, About};

}  // namespace

const ReaderVTable& TgaReaderTable() { return kReader; }
const WriterVTable& TgaWriterTable() { return kWriter; }

}  // namespace qv::graphics::imageoperate
