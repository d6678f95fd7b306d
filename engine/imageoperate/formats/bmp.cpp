// BMP files: core (12-byte), information (40-byte, with or without bit-field
// masks), version 4 (108-byte) and version 5 (124-byte) headers,
// uncompressed or RLE8/RLE4, at 1, 4, 8, 16, 24 and 32 bits per pixel. P4 images keep their first pixel in
// the low nibble, BMP files in the high one. Writing always uses a version 4
// header, rows bottom-up.
#include <algorithm>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/imageoperate/byte_order.h"
#include "engine/imageoperate/convert/convert.h"
#include "engine/imageoperate/formats/format_about.h"
#include "engine/imageoperate/formats/module_common.h"
#include "engine/imageoperate/formats/modules.h"

namespace qv::graphics::imageoperate {
namespace {

constexpr uint32_t kFileHeaderSize = 14;
// The file header and the largest information header (version 5); a
// version 5 header is a version 4 one with colour-profile fields after it.
constexpr uint32_t kHeaderBufferSize = kFileHeaderSize + 124;

enum HeaderKind : int32_t { kInfo = 0, kCore = 1, kVersion4 = 2, kInfoMasks = 3 };

struct BmpState {
    int64_t position;  // behind the header
    int32_t kind;
    int32_t bitCount;
    int32_t colours;
    int32_t width;
    int32_t height;
    int32_t runLength;
    int32_t pixelsPerMetre;
    int32_t pixelOffset;
    uint32_t redMask, greenMask, blueMask, alphaMask;
    uint32_t format;
    uint32_t paletteFormat;
    int32_t bottomUp;
};

const BmpAbout gBmpAbout;
const IFormatAbout* About() { return &gBmpAbout; }

int Identify(IFileStream* file) {
    uint8_t h[18];
    if (file->Seek(0, IFileStream::kSeekBegin) != 0 || !io::ReadExact(file, h, 18)) return 0;
    if (h[0] != 'B' || h[1] != 'M') return 0;
    const uint64_t stored = LoadLittleEndian(h + 2, 4);
    return stored + 18 >= file->Size() ? 100 : 80;
}

int Open(IFileStream* file, ReaderHandle* handle) {
    io::OpenReaderHandle(file, handle, 0);
    handle->moduleState = io::Allocate(sizeof(BmpState));
    if (handle->moduleState == nullptr) return -1;
    std::memset(handle->moduleState, 0, sizeof(BmpState));
    return 0;
}

int FrameCount(ReaderHandle*, int* count) {
    *count = 1;
    return 0;
}

int ReadMeta(ReaderHandle* handle, int frame, Image::Descriptor* descriptor, Meta*) {
    if (frame > 0) return IMAGEIO_FRAME_OUT_OF_RANGE;
    IFileStream* file = handle->stream;
    QV_ASSERT_MSG(file != 0, "BMP: File stream is null");
    BmpState* s = static_cast<BmpState*>(handle->moduleState);
    if (file == nullptr || s == nullptr || file->Seek(0, IFileStream::kSeekBegin) != 0) return -1;
    uint8_t b[kHeaderBufferSize] = {};
    if (!io::ReadExact(file, b, 18)) return -1;
    const uint32_t headerSize = LoadLittleEndian(b + 14, 4);
    // Only the known headers fit the buffer and its layout.
    if (headerSize != 12 && headerSize != 40 && headerSize != 108 && headerSize != 124) return -1;
    if (!io::ReadExact(file, b + 18, headerSize - 4)) return -1;
    std::memset(s, 0, sizeof(BmpState));
    if (headerSize == 12) {
        s->width = static_cast<int32_t>(LoadLittleEndian(b + 18, 2));
        s->height = static_cast<int32_t>(LoadLittleEndian(b + 20, 2));
        s->bitCount = static_cast<int32_t>(LoadLittleEndian(b + 24, 2));
        s->colours = s->bitCount <= 8 ? 1 << s->bitCount : 0;
        s->kind = kCore;
    } else {
        const uint32_t compression = LoadLittleEndian(b + 30, 4);
        if (compression == 3 && headerSize == 40) {
            if (!io::ReadExact(file, b + 54, 12)) return -1;
            s->kind = kInfoMasks;
        } else {
            s->kind = headerSize >= 108 ? kVersion4 : kInfo;
        }
        s->width = static_cast<int32_t>(LoadLittleEndian(b + 18, 4));
        s->height = static_cast<int32_t>(LoadLittleEndian(b + 22, 4));
        s->bitCount = static_cast<int32_t>(LoadLittleEndian(b + 28, 2));
        s->colours = static_cast<int32_t>(LoadLittleEndian(b + 46, 4));
        s->pixelsPerMetre = static_cast<int32_t>(LoadLittleEndian(b + 38, 4));
        s->runLength = compression == 1 || compression == 2;
        // Without bit fields 16-bit pixels are 5-5-5, whatever masks a
        // version 4 or 5 header carries.
        if (s->bitCount == 16 && s->kind != kInfoMasks && compression == 0) s->bitCount = 15;
    }
    if ((s->kind == kVersion4 || s->kind == kInfoMasks) && s->bitCount != 15) {
        s->redMask = LoadLittleEndian(b + 54, 4);
        s->greenMask = LoadLittleEndian(b + 58, 4);
        s->blueMask = LoadLittleEndian(b + 62, 4);
        // The 16-bit 1-5-5-5 layout keeps its alpha bit as 32-bit pixels keep theirs.
        s->alphaMask = s->kind == kVersion4 && (s->bitCount == 32 || s->bitCount == 16) ? LoadLittleEndian(b + 66, 4) : 0;
    } else if (s->bitCount == 15) {
        s->redMask = 0x7C00, s->greenMask = 0x3E0, s->blueMask = 0x1F;
    } else if (s->bitCount == 32) {
        s->redMask = 0xFF0000, s->greenMask = 0xFF00, s->blueMask = 0xFF;
    }
    if (s->bitCount <= 8 && s->colours == 0) s->colours = 1 << s->bitCount;
    // The palette size is bounded before it sizes the default pixel offset.
    if (s->colours < 0 || s->colours > 0xFFFF) return -1;
    s->pixelOffset = static_cast<int32_t>(LoadLittleEndian(b + 10, 4));
    if (s->pixelOffset == 0) {
        const int32_t indexed = s->bitCount <= 8;
        switch (s->kind) {
            case kCore:
                s->pixelOffset = 26 + (indexed ? 3 * s->colours : 0);
                break;
            case kVersion4:
                s->pixelOffset = static_cast<int32_t>(kFileHeaderSize + headerSize);
                break;
            case kInfoMasks:
                s->pixelOffset = 66;
                break;
            default:
                s->pixelOffset = 54 + (indexed ? 4 * s->colours : 0);
                break;
        }
    }
    s->bottomUp = s->height >= 0;
    if (s->height < 0) s->height = s->height == INT32_MIN ? 0 : -s->height;
    // Sizes the image model cannot hold are refused.
    if (s->width <= 0 || s->width > 0xFFFF || s->height <= 0 || s->height > 0xFFFF) return -1;
    s->format = 0;
    s->paletteFormat = 0;
    if (s->bitCount <= 8 && s->colours > 0) {
        s->format = s->bitCount <= 4 ? Image::FORMAT_P4 : Image::FORMAT_P8;
        s->paletteFormat = Image::FORMAT_A8R8G8B8;
    } else if (s->bitCount == 15) {
        s->format = Image::FORMAT_A1R5G5B5;
    } else if (s->bitCount == 16) {
        s->format = s->greenMask == 0x3E0 ? Image::FORMAT_A1R5G5B5 : Image::FORMAT_R5G6B5;
    } else if (s->bitCount == 24) {
        s->format = Image::FORMAT_R8G8B8;
    } else if (s->bitCount == 32) {
        s->format = Image::FORMAT_A8R8G8B8;
    }
    descriptor->SetWidth(static_cast<uint32_t>(s->width));
    descriptor->SetHeight(static_cast<uint32_t>(s->height));
    descriptor->SetFormat(s->format);
    descriptor->SetPaletteFormat(s->paletteFormat);
    if (s->paletteFormat != 0) descriptor->SetNumPaletteEntries(static_cast<uint32_t>(s->colours));
    s->position = static_cast<int64_t>(file->Tell());
    return 0;
}

// Stores pixel i of a P4 row (first pixel in the low nibble).
void PutNibble(uint8_t* row, uint32_t i, uint8_t value) {
    uint8_t& byte = row[i / 2];
    byte = (i & 1) ? static_cast<uint8_t>((byte & 0x0F) | (value << 4)) : static_cast<uint8_t>((byte & 0xF0) | (value & 0x0F));
}

// Run-length pixels fill the rows in file order. An end of line moves to
// the next row wherever the row stands, so pixels a packet carries past the
// width (the padding runs many encoders write) are dropped and the next row
// starts in step; a delta moves right and down; an end of bitmap ends it.
// An end of line met at the start of a row, before any packet of it, ends
// nothing: rows written with padding after their end of line carry one.
class RunLengthReader {
  public:
    RunLengthReader(const Image::LockInfo& lock, uint32_t width, uint32_t height, bool bottomUp, int32_t bits)
        : mLock(lock), mWidth(width), mHeight(height), mBottomUp(bottomUp), mBits(bits) {}

    void Read(IFileStream* file) {
        while (mRow < mHeight) {
            uint8_t packet[2];
            if (!io::ReadExact(file, packet, 2)) return;
            if (packet[0] > 0) {
                for (uint32_t k = 0; k < packet[0]; ++k)
                    Put(mBits == 8 ? packet[1] : ((k & 1) ? packet[1] & 0x0F : packet[1] >> 4));
                mRowStarted = true;
                continue;
            }
            switch (packet[1]) {
                case kEndOfLine:
                    if (mRowStarted) NextRow();
                    break;
                case kEndOfBitmap:
                    return;
                case kDelta: {
                    uint8_t offset[2];
                    if (!io::ReadExact(file, offset, 2)) return;
                    mColumn += offset[0];
                    mRow += offset[1];
                    mRowStarted = true;
                    break;
                }
                default: {
                    const uint32_t count = packet[1];
                    const uint32_t bytes = (((count * static_cast<uint32_t>(mBits) + 7) / 8) + 1) & ~1u;
                    uint8_t data[256];
                    if (!io::ReadExact(file, data, bytes)) return;
                    for (uint32_t k = 0; k < count; ++k)
                        Put(mBits == 8 ? data[k] : ((k & 1) ? data[k / 2] & 0x0F : data[k / 2] >> 4));
                    mRowStarted = true;
                    break;
                }
            }
        }
    }

  private:
    static constexpr uint8_t kEndOfLine = 0, kEndOfBitmap = 1, kDelta = 2;

    // Stores the next pixel of the current row; none past the width.
    void Put(uint8_t value) {
        if (mColumn < mWidth && mRow < mHeight) {
            uint8_t* row = mLock.pixelData + (mBottomUp ? mHeight - 1 - mRow : mRow) * mLock.pitch;
            if (mBits == 8)
                row[mColumn] = value;
            else
                PutNibble(row, mColumn, value);
        }
        ++mColumn;
    }
    void NextRow() {
        ++mRow;
        mColumn = 0;
        mRowStarted = false;
    }

    const Image::LockInfo& mLock;
    const uint32_t mWidth, mHeight;
    const bool mBottomUp;
    const int32_t mBits;
    uint32_t mRow = 0;  // in file order
    uint32_t mColumn = 0;
    bool mRowStarted = false;
};

int Read(ReaderHandle* handle, int, Image* image) {
    IFileStream* file = handle->stream;
    const BmpState* s = static_cast<const BmpState*>(handle->moduleState);
    if (s == nullptr) return -1;
    Image::LockInfo lock;
    if (image->Lock(Image::LOCK_WRITE, lock, 0) != 0) return IMAGEIO_LOCK_FAILED;
    file->Seek(s->position, IFileStream::kSeekBegin);
    const uint32_t width = image->GetWidth();
    const uint32_t height = image->GetHeight();
    const int32_t bits = s->bitCount == 15 ? 16 : s->bitCount;
    uint8_t* palette = image->GetPalette();
    const uint32_t colours = static_cast<uint32_t>(s->colours);
    if (image->IsIndexed() && palette != nullptr) {
        // Only as many entries as the image's palette holds.
        const uint32_t room = image->GetPaletteSize() / 4;
        const uint32_t entries = colours < room ? colours : room;
        if (s->kind == kCore) {
            for (uint32_t i = 0; i < entries; ++i) {
                uint8_t bgr[3] = {};
                io::ReadExact(file, bgr, 3);
                palette[i * 4] = bgr[0], palette[i * 4 + 1] = bgr[1], palette[i * 4 + 2] = bgr[2], palette[i * 4 + 3] = 255;
            }
        } else {
            io::ReadExact(file, palette, entries * 4);
            bool allZero = true;
            for (uint32_t i = 0; i < entries; ++i) allZero = allZero && palette[i * 4 + 3] == 0;
            if (allZero)
                for (uint32_t i = 0; i < entries; ++i) palette[i * 4 + 3] = 255;
        }
    }
    file->Seek(s->pixelOffset, IFileStream::kSeekBegin);
    const uint32_t fileRowBytes = (width * static_cast<uint32_t>(bits) + 7) / 8;
    const uint32_t scratchBytes = ((width * static_cast<uint32_t>(bits) + 31) / 32) * 4 + 32;
    uint8_t* scratch = static_cast<uint8_t*>(io::Allocate(scratchBytes));
    const uint32_t pitch = lock.pitch;
    // What one row may write into the image.
    const uint32_t imageRowBytes =
        bits == 1 || bits == 4 ? (width + 1) / 2 : (bits == 8 ? width : fileRowBytes);
    const bool fits = imageRowBytes <= pitch && (s->runLength == 0 || bits == 4 || bits == 8);
    const bool readable = scratch != nullptr && fits;
    if (readable && s->runLength) RunLengthReader(lock, width, height, s->bottomUp != 0, bits).Read(file);
    // A row that cannot be read ends the reading: the rows read stay.
    for (uint32_t r = 0; r < height && readable && !s->runLength; ++r) {
        uint8_t* row = lock.pixelData + (s->bottomUp ? height - 1 - r : r) * pitch;
        if (!io::ReadExact(file, scratch, fileRowBytes)) break;
        if (bits == 1) {
            for (uint32_t i = 0; i < (width + 1) / 2; ++i) {
                const uint8_t byte = scratch[i / 4];
                const uint32_t shift = 6 - 2 * (i % 4);
                const uint8_t pair = static_cast<uint8_t>((byte >> shift) & 3);
                row[i] = static_cast<uint8_t>(((pair >> 1) & 1) | ((pair & 1) << 4));
            }
        } else if (bits == 4) {
            for (uint32_t i = 0; i < (width + 1) / 2; ++i)
                row[i] = static_cast<uint8_t>((scratch[i] >> 4) | (scratch[i] << 4));
        } else {
            std::memcpy(row, scratch, fileRowBytes);
        }
        // Rows are padded to 4 bytes.
        const uint32_t padding = (4 - fileRowBytes % 4) % 4;
        if (padding != 0) {
            uint8_t drop[4];
            file->Read(drop, padding);
        }
    }
    io::Free(scratch);
    image->Unlock(lock);
    if (!fits) return -1;
    image->GetMutableDescriptor().SetEndianness(Image::ENDIAN_LITTLE);
    if (Convert::EndianSwapPixelBuffer(*image, Image::ENDIAN_TARGET) < 0) return -1;
    if (s->alphaMask == 0 && (image->GetFormat() == Image::FORMAT_A8R8G8B8 || image->GetFormat() == Image::FORMAT_A1R5G5B5)) {
        if (image->Lock(Image::LOCK_WRITE, lock, 0) != 0) return IMAGEIO_LOCK_FAILED;
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* row = lock.pixelData + y * lock.pitch;
            for (uint32_t x = 0; x < width; ++x) {
                if (image->GetFormat() == Image::FORMAT_A8R8G8B8)
                    row[x * 4 + 3] = 255;
                else
                    row[x * 2 + 1] |= 0x80;
            }
        }
        image->Unlock(lock);
    }
    return 0;
}

int Close(ReaderHandle* handle) {
    io::Free(handle->moduleState);
    handle->moduleState = nullptr;
    return 0;
}

// --- Writing ------------------------------------------------------------------------

int WriteOpen(IFileStream* file, int framecount, WriterHandle* handle) {
    QV_ASSERT_MSG(framecount == 1 || framecount == -1, "BMP: Framecount out of range");
    return io::OpenWriterHandle(file, handle);
}

uint32_t UnitRun(const uint8_t* p, uint32_t m) {
    const uint32_t limit = m < 255 ? m : 255;
    uint32_t count = limit == 0 ? 0 : 1;
    while (count < limit && p[count] == p[0]) ++count;
    return count;
}

// Run-length encodes a row of pixels, one per byte of `row`; returns the
// bytes written, the end-of-line packet included. Counts are pixels: at 8
// bits a run repeats its byte and an absolute packet copies the bytes; at 4
// bits a run repeats its pixel in both nibbles and an absolute packet packs
// two pixels a byte, first in the high nibble. Absolute data is padded to an
// even number of bytes.
uint32_t EncodeRunLengthRow(uint8_t* out, const uint8_t* row, uint32_t n, uint32_t bits) {
    uint8_t* start = out;
    uint32_t p = 0;
    while (n > 0) {
        const uint32_t k = UnitRun(row + p, n);
        const uint32_t k2 = UnitRun(row + p + k, n - k);
        if (n < 3 || k + k2 > 3) {
            const uint32_t count = n < 3 ? ((n == 2 && row[p] == row[p + 1]) ? 2 : 1) : k;
            *out++ = static_cast<uint8_t>(count);
            *out++ = bits == 4 ? static_cast<uint8_t>(row[p] << 4 | row[p]) : row[p];
            p += count;
            n -= count;
            continue;
        }
        uint32_t j = 4;
        while (j < n && j < 254) {
            const uint32_t r = UnitRun(row + p + j, n - j);
            if (r >= 5 || (r >= 3 && UnitRun(row + p + j + r, n - j - r) >= 2)) break;
            j += 2;
        }
        if (j >= n - 2) j = n;
        if (j > 254) j = 254;
        *out++ = 0;
        *out++ = static_cast<uint8_t>(j);
        uint32_t bytes = j;
        if (bits == 4) {
            bytes = (j + 1) / 2;
            for (uint32_t i = 0; i < bytes; ++i)
                out[i] = static_cast<uint8_t>(row[p + 2 * i] << 4 | (2 * i + 1 < j ? row[p + 2 * i + 1] : 0));
        } else {
            std::memcpy(out, row + p, j);
        }
        out += bytes;
        if (bytes & 1) *out++ = 0;
        p += j;
        n -= j;
    }
    *out++ = 0;
    *out++ = 0;
    return static_cast<uint32_t>(out - start);
}

// Encodes one image row into `out` (`pixels` holds room for a row of one
// byte per pixel); returns its byte count before any padding. Run-length
// rows are not padded: the end-of-line packet is what ends them.
uint32_t EncodeRow(uint8_t* out, uint8_t* pixels, const uint8_t* row, uint32_t width, uint32_t bits, bool runLength) {
    const uint32_t bytes = (width * bits + 7) / 8;
    if (runLength && bits == 4) {
        for (uint32_t i = 0; i < width; ++i) pixels[i] = (i & 1) ? row[i / 2] >> 4 : row[i / 2] & 0x0F;
        return EncodeRunLengthRow(out, pixels, width, 4);
    }
    if (runLength) return EncodeRunLengthRow(out, row, bytes, 8);
    std::memcpy(out, row, bytes);
    if (bits == 4)
        for (uint32_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>((out[i] >> 4) | (out[i] << 4));
    return bytes;
}

// The bytes a row takes in the file.
uint32_t StoredRowBytes(uint32_t encoded, bool runLength) { return runLength ? encoded : (encoded + 3) & ~3u; }

int Write(WriterHandle* handle, Image* image, const Meta* meta) {
    const uint32_t format = image->GetFormat();
    if (!gBmpAbout.IsSupported(format)) return IMAGEIO_FORMAT_NOT_WRITABLE;
    if (handle->framesWritten > 1) return IMAGEIO_SINGLE_FRAME_ONLY;
    ++handle->framesWritten;
    IFileStream* file = handle->stream;
    Convert::EndianSwapPixelBuffer(*image, Image::ENDIAN_LITTLE);
    Image::LockInfo lock;
    if (image->Lock(Image::LOCK_READ, lock, 0) != 0) return -1;
    int32_t compression = 0;
    const bool runLength = image->IsIndexed() &&
                           MetaRecord::GetInt32(meta, Meta::METANAME_COMPRESSION, &compression) &&
                           compression == Meta::COMPRESSION_RLE;
    const uint32_t width = image->GetWidth();
    const uint32_t height = image->GetHeight();
    const uint32_t bits = image->GetDepth();
    const uint32_t rowBytes = (width * bits + 7) / 8;
    const uint32_t padded = (rowBytes + 3) & ~3u;
    // The encoded row, then a row of one byte per pixel for 4-bit run lengths
    // (an encoded row takes at most two bytes a pixel and its packets' headers).
    const uint32_t encodedRoom = std::max((padded + 4) * 3 + 32, 2 * width + 64);
    uint8_t* scratch = static_cast<uint8_t*>(io::Allocate(encodedRoom + width));
    if (scratch == nullptr) {
        image->Unlock(lock);
        return -1;
    }
    uint8_t* pixels = scratch + encodedRoom;
    // Run-length pixels end with an end-of-bitmap packet.
    uint32_t imageSize = runLength ? 2 : 0;
    for (uint32_t y = 0; y < height; ++y)
        imageSize += StoredRowBytes(EncodeRow(scratch, pixels, lock.pixelData + y * lock.pitch, width, bits, runLength),
                                    runLength);
    const uint32_t paletteBytes = image->IsIndexed() ? image->GetNumPaletteEntries() * 4 : 0;
    uint8_t h[kFileHeaderSize + 108] = {};
    h[0] = 'B';
    h[1] = 'M';
    StoreLittleEndian(h + 2, static_cast<int>(kFileHeaderSize + 108 + paletteBytes + imageSize), 4);
    StoreLittleEndian(h + 10, static_cast<int>(kFileHeaderSize + 108 + paletteBytes), 4);
    StoreLittleEndian(h + 14, 108, 4);
    StoreLittleEndian(h + 18, static_cast<int>(width), 4);
    StoreLittleEndian(h + 22, static_cast<int>(height), 4);
    StoreLittleEndian(h + 26, 1, 2);
    StoreLittleEndian(h + 28, static_cast<int>(bits), 2);
    uint32_t compressionCode = (format == Image::FORMAT_A1R5G5B5 || format == Image::FORMAT_R5G6B5) ? 3 : 0;
    if (runLength) compressionCode = bits == 4 ? 2 : 1;
    StoreLittleEndian(h + 30, static_cast<int>(compressionCode), 4);
    StoreLittleEndian(h + 34, static_cast<int>(imageSize), 4);
    StoreLittleEndian(h + 46, static_cast<int>(image->GetNumPaletteEntries()), 4);
    uint32_t masks[4] = {};
    if (format == Image::FORMAT_A1R5G5B5) masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
    if (format == Image::FORMAT_R5G6B5) masks[0] = 0xF800, masks[1] = 0x7E0, masks[2] = 0x1F;
    if (format == Image::FORMAT_R8G8B8) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (format == Image::FORMAT_A8R8G8B8) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0xFF000000;
    for (int i = 0; i < 4; ++i) StoreLittleEndian(h + 54 + 4 * i, static_cast<int>(masks[i]), 4);
    StoreLittleEndian(h + 70, 1, 4);
    file->Write(h, sizeof h);
    if (paletteBytes != 0 && image->GetPalette() != nullptr) {
        const uint32_t available = image->GetPaletteSize();
        file->Write(image->GetPalette(), paletteBytes < available ? paletteBytes : available);
    }
    for (uint32_t y = height; y-- > 0;) {
        const uint32_t bytes = EncodeRow(scratch, pixels, lock.pixelData + y * lock.pitch, width, bits, runLength);
        std::memset(scratch + bytes, 0, 3);  // row padding is zero
        file->Write(scratch, StoredRowBytes(bytes, runLength));
    }
    if (runLength) {
        const uint8_t endOfBitmap[2] = {0, 1};
        file->Write(endOfBitmap, 2);
    }
    io::Free(scratch);
    image->Unlock(lock);
    Convert::EndianSwapPixelBuffer(*image, Image::ENDIAN_TARGET);
    return 0;
}

int WriterClose(WriterHandle*) { return 0; }

constexpr ReaderVTable kReader = {Open, FrameCount, ReadMeta, Read, Close, About, Identify};
constexpr WriterVTable kWriter = {WriteOpen, Write, WriterClose, About};

}  // namespace

const ReaderVTable& BmpReaderTable() { return kReader; }
const WriterVTable& BmpWriterTable() { return kWriter; }

}  // namespace qv::graphics::imageoperate
