// DDS files: 2D textures, cube maps and volume textures with their mipmap
// chains in the 46 pixel formats of the DDS table. Pixel data moves between
// file and image level by level without conversion; a P8 file carries a
// 256-entry palette stored red, green, blue, alpha.
#include <cstring>
#include <utility>

#include "engine/core/debug/assert.h"
#include "engine/imageoperate/byte_order.h"
#include "engine/imageoperate/convert/convert.h"
#include "engine/imageoperate/formats/dds_table.h"
#include "engine/imageoperate/formats/format_about.h"
#include "engine/imageoperate/formats/module_common.h"
#include "engine/imageoperate/formats/modules.h"
#include "engine/imageoperate/image_format_info.h"

namespace qv::graphics::imageoperate {
namespace {

// Reads and writes DDS files through two function tables, one for the reader and one for the
// writer. On the reading side, ReadMeta turns the header into an image descriptor, and Read then
// fills an image that already has that shape. Both seek back to the header themselves, so neither
// depends on where the stream was left. Writing builds the header from the image and its row in
// the format table, then emits palette and pixels. ReadFace and WriteFace walk levels, slices and
// rows in the same order, and cube maps repeat that walk once per face selected on the image.
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPaletteBytes = 1024;

// Header field offsets within the 124 bytes.
enum : uint32_t {
    // Offsets count from the end of the 4-byte magic, so kHeight at 8 is byte 12 of the file.
    kSize = 0,
    kFlags = 4,
    kHeight = 8,
    kWidth = 12,
    kPitch = 16,
    kDepth = 20,
    kMipCount = 24,
    // The pixel format block is eight 4-byte fields, 72 up to 104, which is why Write stores 32 as
    // its size.
    kPfSize = 72,
    kPfFlags = 76,
    kPfFourCC = 80,
    kPfBits = 84,
    kPfRed = 88,
    kPfGreen = 92,
    kPfBlue = 96,
    kPfAlpha = 100,
    kCaps = 104,
    kCaps2 = 108,
};

constexpr uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PIXELFORMAT = 0x1000,
                   DDSD_MIPMAPCOUNT = 0x20000, DDSD_DEPTH = 0x800000;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDSCAPS_ALPHA = 0x2, DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000;
// DDSCAPS2_ALLFACES is the cube map bit 0x200 plus the six face bits 0x400 to 0x8000.
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_ALLFACES = 0xFE00, DDSCAPS2_VOLUME = 0x200000;

const DdsAbout gDdsAbout;
const IFormatAbout* About() { return &gDdsAbout; }

uint32_t Field(const uint8_t* header, uint32_t offset) { return LoadLittleEndian(header + offset, 4); }
void SetField(uint8_t* header, uint32_t offset, uint32_t value) {
    StoreLittleEndian(header + offset, static_cast<int>(value), 4);
}

// Skips the magic by absolute seek. On success the stream stands at byte 128, where the palette or
// the first pixel row begins, and Read relies on that position.
bool ReadHeader(IFileStream* file, uint8_t* header) {
    return file->Seek(4, IFileStream::kSeekBegin) == 0 && io::ReadExact(file, header, kHeaderSize);
}

// Returns the image format of the first matching table row, or 0 when none matches, which ReadMeta
// reports as unsupported.
uint32_t LookUpFormat(const uint8_t* h) {
    const uint32_t flags = Field(h, kPfFlags), fourCC = Field(h, kPfFourCC);
    for (const DdsPixelFormatRow& row : gImageFormatDDSData) {
        // With the FOURCC flag set, the code alone decides and the bit count and masks are
        // ignored. Otherwise flags, bit count and all four masks must match exactly.
        if ((flags & DDPF_FOURCC) != 0 && fourCC == row.fourCC) return row.format;
        if (flags == row.flags && fourCC == row.fourCC && Field(h, kPfBits) == row.bitCount &&
            Field(h, kPfRed) == row.redMask && Field(h, kPfGreen) == row.greenMask &&
            Field(h, kPfBlue) == row.blueMask && Field(h, kPfAlpha) == row.alphaMask)
            return row.format;
    }
    return 0;
}

// Returns 0 when the magic does not match, 100 when the header is complete with plausible depth
// and mip counts, and 95 when only the magic fits.
int Identify(IFileStream* file) {
    uint8_t magic[4];
    if (file->Seek(0, IFileStream::kSeekBegin) != 0 || !io::ReadExact(file, magic, 4)) return 0;
    const uint32_t value = LoadBigEndian(magic, 4);
    if (value != 0x44445320 && value != 0x91910000) return 0;
    uint8_t header[kHeaderSize];
    if (io::ReadExact(file, header, kHeaderSize) && Field(header, kDepth) <= 128 && Field(header, kMipCount) <= 32)
        return 100;
    return 95;
}

int Open(IFileStream* file, ReaderHandle* handle) { return io::OpenReaderHandle(file, handle, 1); }

int FrameCount(ReaderHandle*, int* count) {
    *count = 1;
    return 0;
}

// Fills a local descriptor and copies it out only at the end, so a failed call leaves the caller's
// descriptor untouched.
int ReadMeta(ReaderHandle* handle, int frame, Image::Descriptor* descriptor, Meta*) {
    if (frame != 0) return IMAGEIO_FRAME_OUT_OF_RANGE;
    IFileStream* file = handle->stream;
    QV_ASSERT_MSG(file != 0, "DDS: File stream is null");
    uint8_t h[kHeaderSize];
    if (file == nullptr || !ReadHeader(file, h)) return -1;
    const uint32_t flags = Field(h, kFlags);
    if ((flags & (DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT)) == 0) return IMAGEIO_BAD_HEADER;
    Image::Descriptor d(Field(h, kWidth), Field(h, kHeight), 0);
    // Sizes beyond the descriptor's 16-bit fields cannot be held.
    if (Field(h, kWidth) > 0xFFFF || Field(h, kHeight) > 0xFFFF) return IMAGEIO_BAD_HEADER;
    if ((Field(h, kCaps) & DDSCAPS_COMPLEX) != 0 && (Field(h, kCaps2) & DDSCAPS2_ALLFACES) != 0)
        d.SetType(Image::CUBEMAP);
    // Tested after the cube map bits, so a header carrying both ends up as a volume.
    if ((flags & DDSD_DEPTH) != 0) {
        const uint32_t depth = Field(h, kDepth);
        if (depth == 0 || depth > 0xFFFF) return IMAGEIO_BAD_HEADER;
        d.SetType(Image::VOLUME);
        d.SetNumVolumeSlices(depth);
        if (depth == 1) d.SetType(Image::VOLUME);
    }
    // The count field is trusted only when its flag is set; without the flag the file has one
    // level, whatever the field holds. A flagged count of 0 is rejected below.
    const uint32_t levels = (flags & DDSD_MIPMAPCOUNT) != 0 ? Field(h, kMipCount) : 1;
    if (levels < 1 || levels > 15) return IMAGEIO_BAD_HEADER;
    d.SetNumMipmapLevels(levels);
    const uint32_t format = LookUpFormat(h);
    if (format == 0) {
        QV_PRINT(nullptr, "This image format is not yet supported.");
        return -1;
    }
    d.SetFormat(format);
    // 256 entries of 4 bytes give the 1024 palette bytes that Read demands before it loads a P8
    // file.
    if (format == Image::FORMAT_P8) {
        d.SetPaletteFormat(Image::FORMAT_A8R8G8B8);
        d.SetNumPaletteEntries(256);
    }
    *descriptor = d;
    return 0;
}

// The faces a cube map's caps2 bits name, in reading order.
uint32_t NextFace(uint32_t* bits) {
    // Each mask pairs the cube map bit with one face bit. Starting from 0xFE00, face 0 leaves
    // 0xF800, face 1 leaves 0xF000, and so on; face 5 clears everything, which ends the loop in
    // Read.
    static const uint32_t kMasks[6] = {0x600, 0xA00, 0x1200, 0x2200, 0x4200, 0x8200};
    for (uint32_t face = 0; face < 6; ++face) {
        if ((*bits & kMasks[face]) != 0) {
            *bits &= face == 5 ? 0 : ~kMasks[face];
            return face;
        }
    }
    return 6;
}

// Fills the currently selected face, largest level first, from the stream's current position. The
// caller must have chosen the face and positioned the stream.
void ReadFace(IFileStream* file, Image* image) {
    ImageFormatInfo::BlockDescription block;
    ImageFormatInfo::GetBlockDescription(&block, image->GetFormat());
    for (uint32_t level = 0; level < image->GetNumMipmapLevels(); ++level) {
        Image::LockInfo lock;
        if (image->Lock(Image::LOCK_WRITE, lock, level) != 0) return;
        // Sizes are counted in blocks, not pixels, so block-compressed formats work too: 16 blocks
        // of 8 bytes make a 128-byte row.
        const uint32_t across = ImageFormatInfo::GetBlocksAtLevel(image->GetWidth(), block.numHorizontalPixels, level);
        const uint32_t rows = ImageFormatInfo::GetBlocksAtLevel(image->GetHeight(), block.numVerticalPixels, level);
        const uint32_t slices = image->GetType() == Image::VOLUME ? lock.numSlices : 1;
        const uint32_t pitch = image->GetPitch(level);
        const uint32_t rowBytes = across * block.numBytesPerBlock;
        // Rows wider than the image's own pitch would overrun the level.
        const uint32_t bytes = rowBytes < pitch ? rowBytes : pitch;
        // File rows are packed back to back while image rows lie pitch bytes apart, so each row is
        // read separately and any padding in the image is skipped.
        for (uint32_t s = 0; s < slices; ++s)
            for (uint32_t r = 0; r < rows; ++r) file->Read(lock.pixelData + s * lock.slicePitch + r * pitch, bytes);
        image->Unlock(lock);
    }
}

// Expects an image already shaped by ReadMeta's descriptor. Dimensions, format and level count
// come from the image; the header supplies only the face bits.
int Read(ReaderHandle* handle, int, Image* image) {
    IFileStream* file = handle->stream;
    uint8_t h[kHeaderSize];
    if (!ReadHeader(file, h)) return -1;
    if (image->GetFormat() == Image::FORMAT_P8) {
        if (image->GetPalette() == nullptr || image->GetPaletteSize() < kPaletteBytes) return IMAGEIO_PALETTE_UNREADABLE;
        if (!io::ReadExact(file, image->GetPalette(), kPaletteBytes)) return IMAGEIO_PALETTE_UNREADABLE;
        // The file stores red first, but A8R8G8B8 entries keep blue in byte 0, so bytes 0 and 2
        // trade places.
        for (uint32_t i = 0; i < 256; ++i) std::swap(image->GetPalette()[i * 4], image->GetPalette()[i * 4 + 2]);
    }
    if (image->GetType() == Image::CUBEMAP) {
        uint32_t bits = Field(h, kCaps2);
        for (uint32_t face = NextFace(&bits); face < 6; face = bits != 0 ? NextFace(&bits) : 6) {
            image->SetCubeFace(face);
            ReadFace(file, image);
        }
        // The face selection is state on the image, so it is put back to the first face after
        // loading.
        image->SetCubeFace(0);
    } else {
        ReadFace(file, image);
    }
    // The bytes just loaded are little-endian. The image must be marked so before the swap, which
    // converts from the marked order to the target's.
    image->GetMutableDescriptor().SetEndianness(Image::ENDIAN_LITTLE);
    return Convert::EndianSwapPixelBuffer(*image, Image::ENDIAN_TARGET) < 0 ? -1 : 0;
}

int Close(ReaderHandle*) { return 0; }

int WriteOpen(IFileStream* file, int framecount, WriterHandle* handle) {
    QV_ASSERT_MSG(framecount == 1 || framecount == -1, "DDS: Framecount out of range");
    return io::OpenWriterHandle(file, handle);
}

void WriteFace(IFileStream* file, Image* image) {
    ImageFormatInfo::BlockDescription block;
    ImageFormatInfo::GetBlockDescription(&block, image->GetFormat());
    for (uint32_t level = 0; level < image->GetNumMipmapLevels(); ++level) {
        Image::LockInfo lock;
        if (image->Lock(Image::LOCK_READ, lock, level) != 0) return;
        const uint32_t across = ImageFormatInfo::GetBlocksAtLevel(image->GetWidth(), block.numHorizontalPixels, level);
        const uint32_t rows = ImageFormatInfo::GetBlocksAtLevel(image->GetHeight(), block.numVerticalPixels, level);
        const uint32_t slices = image->GetType() == Image::VOLUME ? lock.numSlices : 1;
        // A file row is the level's blocks and nothing more, whatever pitch
        // the image keeps its rows at, so the reader finds the next row.
        const uint32_t rowBytes = across * block.numBytesPerBlock;
        const uint32_t bytes = rowBytes < lock.pitch ? rowBytes : lock.pitch;
        for (uint32_t s = 0; s < slices; ++s)
            for (uint32_t r = 0; r < rows; ++r)
                file->Write(lock.pixelData + s * lock.slicePitch + r * lock.pitch, bytes);
        image->Unlock(lock);
    }
}

int Write(WriterHandle* handle, Image* image, const Meta*) {
    const DdsPixelFormatRow* row = nullptr;
    // The table row found here supplies the flags, code and masks for the header, so formats
    // absent from the table are refused before anything is written.
    for (const DdsPixelFormatRow& r : gImageFormatDDSData)
        if (r.format == image->GetFormat()) {
            row = &r;
            break;
        }
    if (row == nullptr) return IMAGEIO_FORMAT_NOT_WRITABLE;
    if (handle->framesWritten > 1) return IMAGEIO_SINGLE_FRAME_ONLY;
    ++handle->framesWritten;
    IFileStream* file = handle->stream;
    const uint32_t levels = image->GetNumMipmapLevels();
    const bool volume = image->GetType() == Image::VOLUME;
    const bool cube = image->GetType() == Image::CUBEMAP;
    // Starts zeroed so that header fields not set below are written as 0.
    uint8_t h[kHeaderSize] = {};
    SetField(h, kSize, kHeaderSize);
    // 0x1007 combines the caps, height, width and pixel format flags; 0x21007 adds the mip count
    // flag.
    SetField(h, kFlags, (levels >= 2 ? 0x21007u : 0x1007u) | (volume ? DDSD_DEPTH : 0));
    SetField(h, kHeight, image->GetHeight());
    SetField(h, kWidth, image->GetWidth());
    SetField(h, kPitch, image->GetPitch(0));
    SetField(h, kDepth, volume ? image->GetNumVolumeSlices() : 0);
    SetField(h, kMipCount, levels);
    SetField(h, kPfSize, 32);
    SetField(h, kPfFlags, row->flags);
    SetField(h, kPfFourCC, row->fourCC);
    SetField(h, kPfBits, row->bitCount);
    SetField(h, kPfRed, row->redMask);
    SetField(h, kPfGreen, row->greenMask);
    SetField(h, kPfBlue, row->blueMask);
    SetField(h, kPfAlpha, row->alphaMask);
    // The caps bits are combined: a mip-mapped cube map carries the complex
    // bit once, so it reads back as a cube map.
    uint32_t caps = ImageFormatInfo::SupportsAlpha(image->GetFormat()) ? DDSCAPS_ALPHA : 0;
    if (levels >= 2) caps |= DDSCAPS_COMPLEX | DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
    if (cube) caps |= DDSCAPS_COMPLEX;
    SetField(h, kCaps, caps);
    // Cubes claim all six faces, matching the loop below that writes faces 0 to 5 in the order
    // NextFace returns them.
    SetField(h, kCaps2, cube ? DDSCAPS2_ALLFACES : (volume ? DDSCAPS2_VOLUME : 0));
    if (file->Write("DDS ", 4) == 0 || file->Write(h, kHeaderSize) == 0) return -1;
    // Converts the caller's image in place, so the paths after this point must reach the swap back
    // at the end. That is why a palette failure sets result instead of returning.
    if (Convert::EndianSwapPixelBuffer(*image, Image::ENDIAN_LITTLE) < 0) return -1;
    int result = 0;
    const uint32_t paletteBits = image->GetNumPaletteEntries() * ImageFormatInfo::GetDepth(image->GetPaletteFormat());
    if (paletteBits >= 8 && image->GetPalette() != nullptr) {
        // For 256 entries of 32 bits, 8192 bits become 1024 bytes, then limited to what the
        // palette buffer holds.
        uint32_t remaining = paletteBits / 8;
        const uint32_t available = image->GetPaletteSize();
        if (remaining > available) remaining = available;
        for (const uint8_t* entry = image->GetPalette(); remaining >= 4; entry += 4, remaining -= 4) {
            // Reorders into a local copy, leaving the image's own palette unchanged.
            const uint8_t group[4] = {entry[2], entry[1], entry[0], entry[3]};
            if (file->Write(group, 4) == 0) {
                result = -1;
                break;
            }
        }
    }
    if (result == 0) {
        if (cube) {
            // Remembers the caller's selected face, since the loop changes it.
            const uint32_t current = image->GetCubeFace();
            for (uint32_t face = 0; face < 6; ++face) {
                image->SetCubeFace(face);
                WriteFace(file, image);
            }
            image->SetCubeFace(current);
        } else {
            WriteFace(file, image);
        }
    }
    Convert::EndianSwapPixelBuffer(*image, Image::ENDIAN_TARGET);
    return result;
}

int WriterClose(WriterHandle*) { return 0; }

constexpr ReaderVTable kReader = {Open, FrameCount, ReadMeta, Read, Close, About, Identify};
constexpr WriterVTable kWriter = {WriteOpen, Write, WriterClose, About};

}  // namespace

const ReaderVTable& DdsReaderTable() { return kReader; }
const WriterVTable& DdsWriterTable() { return kWriter; }

}  // namespace qv::graphics::imageoperate
