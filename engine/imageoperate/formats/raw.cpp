// RAW files: a 4-byte header (width, height) and packed pixels, rows top to
// bottom. The layout is recognised from the file size alone: 3 or 4 bytes
// per pixel (red first) or 3 or 4 little-endian floats per pixel.
#include <cstring>
#include <utility>

#include "engine/core/debug/assert.h"
#include "engine/imageoperate/byte_order.h"
#include "engine/imageoperate/formats/format_about.h"
#include "engine/imageoperate/formats/module_common.h"
#include "engine/imageoperate/formats/modules.h"
#include "engine/imageoperate/texel_iterator.h"

namespace qv::graphics::imageoperate {
namespace {

// Converts between the file's red-first bytes and the blue-first byte order of the images in
// memory; float pixels keep their component order. ReadMeta turns the file size into an image
// format, and Read, given an image of that format and size, works out the stored pixel size again
// because both float layouts share one format. The functions here keep no module state between
// calls. Write puts out header and pixels in one call, so WriterClose has nothing left to do.
constexpr uint32_t HeaderSize = 4;
constexpr uint32_t kStagingBytes = 2048;

const RawAbout gRawAbout;
const IFormatAbout* About() { return &gRawAbout; }

bool ReadSize(IFileStream* file, uint32_t* width, uint32_t* height) {
    uint8_t header[HeaderSize];
    // Seeks first, so it works wherever the previous call left the stream.
    if (file->Seek(0, IFileStream::kSeekBegin) != 0 || !io::ReadExact(file, header, HeaderSize)) return false;
    *width = LoadLittleEndian(header, 2);
    *height = LoadLittleEndian(header + 2, 2);
    return true;
}

int Identify(IFileStream* file) {
    uint32_t w, h;
    if (!ReadSize(file, &w, &h)) return 0;
    // Two 16-bit sizes can nearly fill 32 bits, and the products with up to 16 bytes per pixel
    // need the wider type.
    const uint64_t n = static_cast<uint64_t>(w) * h;
    const uint64_t size = file->Size();
    // The size must match exactly. A 2 x 2 image is 16, 20, 52 or 68 bytes long, header included.
    if (size != n * 3 + 4 && size != n * 4 + 4 && size != n * 12 + 4 && size != n * 16 + 4) return 0;
    // With no pixels all four sizes shrink to 4, so a file holding just a zero header would pass
    // the test above.
    if (w == 0 || h == 0) return 0;
    // Larger dimensions are still accepted, but with a lower score.
    return w <= 2048 && h <= 2048 ? 95 : 50;
}

int Open(IFileStream* file, ReaderHandle* handle) { return io::OpenReaderHandle(file, handle, 0); }

int FrameCount(ReaderHandle*, int* count) {
    *count = 1;
    return 0;
}

int ReadMeta(ReaderHandle* handle, int frame, Image::Descriptor* descriptor, Meta*) {
    if (frame != 0) return IMAGEIO_FRAME_OUT_OF_RANGE;
    IFileStream* file = handle->stream;
    QV_ASSERT_MSG(file != 0, "RAW: File stream is null");
    uint32_t w, h;
    if (file == nullptr || !ReadSize(file, &w, &h)) return 0;
    descriptor->SetWidth(w);
    descriptor->SetHeight(h);
    const uint64_t s = file->Size() - HeaderSize;
    const uint64_t n = static_cast<uint64_t>(w) * h;
    // For a non-zero n the four sizes differ, so at most one matches; for zero they would all be
    // 0, hence the check in each test.
    if (n != 0 && s == 3 * n)
        descriptor->SetFormat(Image::FORMAT_R8G8B8);
    else if (n != 0 && s == 4 * n)
        descriptor->SetFormat(Image::FORMAT_A8R8G8B8);
    else if (n != 0 && (s == 12 * n || s == 16 * n))
        descriptor->SetFormat(Image::FORMAT_A32B32G32R32F);
    else {
        descriptor->SetFormat(0);
        return -1;
    }
    return 0;
}

int Read(ReaderHandle* handle, int, Image* image) {
    IFileStream* file = handle->stream;
    const uint32_t width = image->GetWidth();
    const uint32_t height = image->GetHeight();
    const uint32_t format = image->GetFormat();
    const uint64_t n = static_cast<uint64_t>(width) * height;
    uint64_t p = 0;
    if (format == Image::FORMAT_R8G8B8) {
        p = 3;
    } else if (format == Image::FORMAT_A8R8G8B8) {
        p = 4;
    } else {
        QV_ASSERT(format == Image::FORMAT_A32B32G32R32F);
        const uint64_t payload = file->Size() >= HeaderSize ? file->Size() - HeaderSize : 0;
        QV_ASSERT(static_cast<int>(file->Size() - HeaderSize) % (width * height) == 0);
        // For 2 x 2 pixels a payload of 48 gives 12 and 64 gives 16. The division drops a
        // remainder, so the product is compared with the payload afterwards.
        p = payload / n;
        // Only 3- and 4-float pixels exist; any other size would overrun the buffer.
        if (format != Image::FORMAT_A32B32G32R32F || (p != 12 && p != 16) || payload != p * n) return -1;
    }
    uint8_t* pixels = image->GetPixelBuffer();
    // Three-float pixels are widened to four inside this buffer, so they are measured at 16 bytes
    // each, not at the 12 that are read.
    if (n * (p == 12 ? 16 : p) > image->GetPixelBufferSize()) return -1;
    if (file->Seek(HeaderSize, IFileStream::kSeekBegin) != 0) return -1;
    file->Read(pixels, static_cast<unsigned>(n * p));
    if (p == 3) {
        for (uint64_t i = 0; i < n; ++i) std::swap(pixels[i * 3], pixels[i * 3 + 2]);
    } else if (p == 4) {
        for (uint64_t i = 0; i < n; ++i) std::swap(pixels[i * 4], pixels[i * 4 + 2]);
    } else {
        if (p == 12) {
            const float one = 1.0f;
            // Runs from the last pixel to the first because each target lies at or behind its
            // source. Going forward, pixel 1 would land on bytes 16 to 31 and destroy pixel 2,
            // still waiting at 24 to 35. Source and target of one pixel can overlap as well, hence
            // memmove. The fourth float is filled with 1.0f.
            for (uint64_t i = n; i-- > 0;) {
                std::memmove(pixels + i * 16, pixels + i * 12, 12);
                std::memcpy(pixels + i * 16 + 12, &one, 4);
            }
        }
        if (!image->QueryEndiannessIs(Image::ENDIAN_LITTLE)) SwapBytes32(pixels, static_cast<uint32_t>(4 * n));
    }
    return 0;
}

int Close(ReaderHandle*) { return 0; }

int WriteOpen(IFileStream* file, int framecount, WriterHandle* handle) {
    QV_ASSERT_MSG(framecount == 1 || framecount == -1, "RAW: Framecount out of range");
    return io::OpenWriterHandle(file, handle);
}

// Float images are always stored with four floats per pixel; the three-float layout is only read.
int Write(WriterHandle* handle, Image* image, const Meta*) {
    IFileStream* file = handle->stream;
    const uint32_t format = image->GetFormat();
    uint32_t p = 0;
    if (format == Image::FORMAT_R8G8B8)
        p = 3;
    else if (format == Image::FORMAT_A8R8G8B8)
        p = 4;
    else if (format == Image::FORMAT_A32B32G32R32F)
        p = 16;
    else
        return -1;
    const uint32_t width = image->GetWidth();
    const uint32_t height = image->GetHeight();
    uint8_t header[HeaderSize];
    StoreLittleEndian(header, static_cast<int>(width), 2);
    StoreLittleEndian(header + 2, static_cast<int>(height), 2);
    file->Write(header, HeaderSize);
    if (p == 16) {
        const uint32_t pitch = image->GetPitch(0);
        const uint8_t* pixels = image->GetPixelBuffer();
        // Rows with padding are written one by one without it. Since the layout is recognised by
        // the exact file size, any padding in the file would make it unreadable.
        if (pitch == width * 16) {
            file->Write(pixels, pitch * height);
        } else {
            for (uint32_t r = 0; r < height; ++r) file->Write(pixels + r * pitch, width * 16);
        }
        return 0;
    }
    uint8_t staging[kStagingBytes];
    // Whole pixels only: 682 of 3 bytes, filling 2046 of the 2048, or 512 of 4 bytes.
    const uint32_t perBatch = kStagingBytes / p;
    uint32_t held = 0;
    TexelBlock::Iterator it(image, Image::LOCK_READ, TexelBlock::WALK_COLUMNS | TexelBlock::WALK_ROWS);
    for (const TexelBlock::Iterator end; it != end; ++it) {
        const uint8_t* texel = *it;
        uint8_t* out = staging + held * p;
        // Swaps blue and red on the way out, the reverse of what Read does.
        out[0] = texel[2];
        out[1] = texel[1];
        out[2] = texel[0];
        if (p == 4) out[3] = texel[3];
        if (++held == perBatch) {
            file->Write(staging, held * p);
            held = 0;
        }
    }
    // Writes the last, partly filled batch. An image of 700 three-byte pixels leaves 18 here after
    // one full batch of 682.
    if (held != 0) file->Write(staging, held * p);
    return 0;
}

int WriterClose(WriterHandle*) { return 0; }

constexpr ReaderVTable kReader = {Open, FrameCount, ReadMeta, Read, Close, About, Identify};
constexpr WriterVTable kWriter = {WriteOpen, Write, WriterClose, About};

}  // namespace

const ReaderVTable& RawReaderTable() { return kReader; }
const WriterVTable& RawWriterTable() { return kWriter; }

}  // namespace qv::graphics::imageoperate
