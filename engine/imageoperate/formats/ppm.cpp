// PPM files: bitmaps (P1, P4), grey maps (P2, P5) and colour pixmaps (P3,
// P6; P7 read as P6) in text and binary encodings. Grey maps read as L8 or
// L16, colour pixmaps as A8R8G8B8 or A16R16G16B16, samples scaled from the
// file's maximum; L8, L16 and A8R8G8B8 are written.
#include <cstdio>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/imageoperate/convert/convert.h"
#include "engine/imageoperate/formats/format_about.h"
#include "engine/imageoperate/formats/module_common.h"
#include "engine/imageoperate/formats/modules.h"

namespace qv::graphics::imageoperate {
namespace {

// Reads and writes the Netpbm family through two function tables. The reader keeps no module
// state: ReadMeta and Read both rewind and run ParseHeader again, which leaves the stream on the
// first sample. Header fields and samples all pass through ReadNumber, whose mode says whether the
// next value is a raw byte, text, or the last header number before binary data. The caller is
// expected to size the image from ReadMeta's descriptor, and Read then takes the sample width from
// the image's format. Write puts out one frame, in the encoding that the metadata record names.
const PpmAbout gPpmAbout;
const IFormatAbout* About() { return &gPpmAbout; }

// Zero counts as blank here, along with space, tab and both line-end characters.
bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0; }

// The next byte, or -1 at the end of the data.
int GetByte(IFileStream* file) {
    uint8_t c;
    // The byte is unsigned before it widens to int, so 0xFF comes back as 255 and cannot be
    // mistaken for the -1 that marks the end.
    return file->Read(&c, 1) == 0 ? -1 : c;
}

// Called after '#' has been consumed; eats the rest of the line with its line end.
void SkipComment(IFileStream* file) {
    for (int c = GetByte(file); c >= 0; c = GetByte(file)) {
        if (c == '\n' || c == '\r') {
            const int next = GetByte(file);
            // CR LF and LF CR count as one line end. Another byte belongs to what follows and is
            // handed back; at the end of the data nothing was read, so there is nothing to step
            // back over.
            if (next >= 0 && !((c == '\n' && next == '\r') || (c == '\r' && next == '\n')))
                file->Seek(-1, IFileStream::kSeekCurrent);
            return;
        }
    }
}

// Rewinds first, so the result does not depend on where the stream stood. The stream is left just
// behind the returned character, which lets ParseHeader go straight on to the digit after 'P'.
// Without a significant character the last byte seen is returned, or -1 for an empty stream.
int FirstSignificantChar(IFileStream* file) {
    file->Seek(0, IFileStream::kSeekBegin);
    int last = -1;
    for (int c = GetByte(file); c >= 0; c = GetByte(file)) {
        last = c;
        if (c == '#') {
            SkipComment(file);
            continue;
        }
        if (!IsBlank(c)) return c;
    }
    return last;
}

// kHeaderEnd differs from kText in what is consumed behind the number: at most one line end
// instead of a whole run of blanks.
enum NumberMode { kBinaryByte = 0, kText = 1, kHeaderEnd = 2 };

// A sample or header number; -1 when the data ended first.
int64_t ReadNumber(int mode, IFileStream* file) {
    // A raw byte needs no parsing, and blanks or '#' are ordinary sample values here.
    if (mode == kBinaryByte) return GetByte(file);
    int64_t value = 0;
    bool digits = false;
    int c = GetByte(file);
    // Leading whitespace and comments before the number.
    while (c >= 0 && !digits && (IsBlank(c) || c == '#')) {
        if (c == '#') SkipComment(file);
        c = GetByte(file);
    }
    for (; c >= 0; c = GetByte(file)) {
        if (c >= '0' && c <= '9') {
            digits = true;
            // Digits stop being added once the value reaches 2^40. The largest result stays near
            // 1.1e13, so a long run of digits cannot overflow, and callers can still see that it
            // is out of range.
            if (value < (int64_t{1} << 40)) value = value * 10 + (c - '0');
            continue;
        }
        if (c == '#') {
            SkipComment(file);
            continue;
        }
        break;
    }
    // A character that is neither blank, comment nor digit also ends up here, already consumed.
    if (!digits) return -1;
    // A number that runs up to the end of the data is still valid.
    if (c < 0) return value;
    if (mode == kText) {
        int next = GetByte(file);
        while (next >= 0 && IsBlank(next)) next = GetByte(file);
        // The first byte of the next token was read to find the end of the blanks, so it goes
        // back.
        if (next >= 0) file->Seek(-1, IFileStream::kSeekCurrent);
    } else if (c == '\r' || c == '\n') {
        // Binary samples may start right here, and a sample of 32 or 0 would look like a blank. So
        // one line end is taken and no more.
        const int next = GetByte(file);
        if (next >= 0 && !((c == '\n' && next == '\r') || (c == '\r' && next == '\n')))
            file->Seek(-1, IFileStream::kSeekCurrent);
    }
    return value;
}

// Numbers stay 64-bit as parsed, with -1 for a missing one, until ReadMeta checks the ranges.
struct PpmHeader {
    int64_t magic;
    bool text;
    int64_t width;
    int64_t height;
    int64_t maximum;
    // Sample layout by magic number, not by maximum: 1 for bitmaps, 8 for grey, 24 for colour,
    // even when the samples need 16 bits.
    uint32_t bits;
};

// Rewinds through FirstSignificantChar, which also consumes the 'P'; the magic number is then read
// as plain text.
PpmHeader ParseHeader(IFileStream* file) {
    PpmHeader h;
    FirstSignificantChar(file);
    h.magic = ReadNumber(kText, file);
    h.text = h.magic < 4;
    h.width = ReadNumber(kText, file);
    h.height = ReadNumber(kText, file);
    h.maximum = ReadNumber(h.text ? kText : kHeaderEnd, file);
    h.bits = (h.magic == 1 || h.magic == 4) ? 1 : ((h.magic == 2 || h.magic == 5) ? 8 : 24);
    // A missing or unusable maximum falls back to the full range of the bits, for instance 255 for
    // grey. This also keeps the divisor in Read above zero.
    if (h.maximum <= 0 || h.maximum > 65535) h.maximum = (int64_t{1} << h.bits) - 1;
    return h;
}

// Returns a confidence score, 0 for no match. P7 scores one less than the others.
int Identify(IFileStream* file) {
    if (file->Size() <= 10) return 0;
    if (FirstSignificantChar(file) != 'P') return 0;
    uint8_t next[3];
    if (!io::ReadExact(file, next, 3)) return 0;
    if (next[0] >= '1' && next[0] <= '6' && static_cast<int8_t>(next[1]) <= 0x20) return 80;
    if (next[0] == '7' && next[1] == ' ') return 79;
    return 0;
}

// The frame count passed on is 0; FrameCount answers 1 without looking at the handle.
int Open(IFileStream* file, ReaderHandle* handle) { return io::OpenReaderHandle(file, handle, 0); }

int FrameCount(ReaderHandle*, int* count) {
    *count = 1;
    return 0;
}

int ReadMeta(ReaderHandle* handle, int frame, Image::Descriptor* descriptor, Meta* meta) {
    if (frame != 0) return IMAGEIO_FRAME_OUT_OF_RANGE;
    IFileStream* file = handle->stream;
    QV_ASSERT_MSG(file != 0, "PPM: File stream is null");
    if (file == nullptr) return -1;
    const PpmHeader h = ParseHeader(file);
    uint32_t format;
    // The maximum picks the sample width: 255 gives an 8-bit format, 256 or 1023 a 16-bit one.
    if (h.magic == 3 || h.magic == 6 || h.magic == 7)
        format = h.maximum < 256 ? Image::FORMAT_A8R8G8B8 : Image::FORMAT_A16R16G16B16;
    else if (h.magic == 1 || h.magic == 2 || h.magic == 4 || h.magic == 5)
        format = h.maximum < 256 ? Image::FORMAT_L8 : Image::FORMAT_L16;
    else
        format = Image::FORMAT_A8R8G8B8;
    // Sizes the descriptor cannot hold are refused rather than wrapped.
    if (h.width <= 0 || h.width > 0xFFFF || h.height <= 0 || h.height > 0xFFFF) return -1;
    descriptor->SetFormat(format);
    descriptor->SetWidth(static_cast<uint32_t>(h.width));
    descriptor->SetHeight(static_cast<uint32_t>(h.height));
    if (meta != nullptr) {
        MetaBuilder builder(meta, MetaRecord::kInt32Size);
        // Records 0 for text and 1 for binary. Write looks up the same name, so metadata carried
        // over from a read keeps the file's encoding.
        MetaRecord::SetInt32(builder.GetNextElementHeader(MetaRecord::kInt32Size), Meta::METANAME_PPMENCODING,
                             Meta::TYPE_INT32, h.text ? 0 : 1);
        builder.Finish();
    }
    return 0;
}

int Read(ReaderHandle* handle, int, Image* image) {
    IFileStream* file = handle->stream;
    Image::LockInfo lock;
    if (image->Lock(Image::LOCK_WRITE, lock, 0) != 0) return -1;
    const PpmHeader h = ParseHeader(file);
    const uint32_t format = image->GetFormat();
    // The width comes from the image rather than the header, so the stores below match the memory
    // that was locked.
    const bool wide = format == Image::FORMAT_A16R16G16B16 || format == Image::FORMAT_L16;
    const int64_t range = wide ? 65535 : 255;
    const int mode = h.text ? kText : kBinaryByte;
    const uint32_t width = image->GetWidth();
    const uint32_t pitch = lock.pitch;
    // Bytes per pixel the samples are stored at; they must fit the image's rows.
    uint32_t pixelBytes = 1;
    if (h.bits == 24) pixelBytes = wide ? 8 : 4;
    else if (h.bits == 8 && wide) pixelBytes = 2;
    // Checked once before the loops: 100 pixels of 16-bit colour need a pitch of at least 800
    // bytes.
    if (pixelBytes * width > pitch) {
        image->Unlock(lock);
        return -1;
    }
    // Set when the data runs out. Both loops then stop, the image is still unlocked, and Read
    // returns 0 with the remaining pixels untouched.
    bool ended = false;
    for (uint32_t y = 0; y < image->GetHeight() && !ended; ++y) {
        uint8_t* row = lock.pixelData + y * pitch;
        for (uint32_t x = 0; x < width && !ended; ++x) {
            uint8_t* out = row + x * pixelBytes;
            if (h.bits == 1) {
                if (h.text) {
                    const int64_t v = ReadNumber(kText, file);
                    if (v < 0) {
                        ended = true;
                        break;
                    }
                    *out = static_cast<uint8_t>(v);
                } else {
                    const int64_t v = ReadNumber(kBinaryByte, file);
                    if (v < 0) {
                        ended = true;
                        break;
                    }
                    // One byte covers up to eight pixels, highest bit first. With a width of 10
                    // the second byte fills x = 8 and 9, and its other six bits are dropped as row
                    // padding.
                    for (uint32_t bit = 0; bit < 8 && x < width; ++bit, ++x)
                        row[x] = (v & (0x80 >> bit)) ? 255 : 0;
                    // The inner loop already moved x past the last pixel; this offsets the ++x of
                    // the outer loop.
                    --x;
                }
            } else if (h.bits == 24) {
                const int64_t r = ReadNumber(mode, file);
                if (r < 0) {
                    ended = true;
                    break;
                }
                const int64_t g = ReadNumber(mode, file);
                const int64_t b = ReadNumber(mode, file);
                // Scales to the image's range in 64-bit arithmetic: 50 of a maximum of 100 becomes
                // 50 * 255 / 100 = 127. A green or blue value cut off by the end of the data
                // counts as 0.
                const int64_t cr = r * range / h.maximum, cg = (g < 0 ? 0 : g) * range / h.maximum,
                              cb = (b < 0 ? 0 : b) * range / h.maximum;
                if (wide) {
                    // Memory order is blue, green, red, alpha, with alpha opaque.
                    const uint16_t px[4] = {static_cast<uint16_t>(cb), static_cast<uint16_t>(cg),
                                            static_cast<uint16_t>(cr), 65535};
                    std::memcpy(out, px, 8);
                } else {
                    out[0] = static_cast<uint8_t>(cb);
                    out[1] = static_cast<uint8_t>(cg);
                    out[2] = static_cast<uint8_t>(cr);
                    out[3] = 255;
                }
            } else if (!wide) {
                const int64_t v = ReadNumber(mode, file);
                if (v < 0) {
                    ended = true;
                    break;
                }
                *out = static_cast<uint8_t>(v * 255 / h.maximum);
            } else {
                // A 16-bit grey pixel is two values, low part first, as Write emits them: 0x34
                // then 0x12 gives 0x1234.
                const int64_t low = ReadNumber(mode, file);
                if (low < 0) {
                    ended = true;
                    break;
                }
                const int64_t high = ReadNumber(mode, file);
                const uint16_t v =
                    static_cast<uint16_t>(((high < 0 ? 0 : high) * 256 + low) * (65535 / h.maximum));
                std::memcpy(out, &v, 2);
            }
        }
    }
    image->Unlock(lock);
    return 0;
}

int Close(ReaderHandle*) { return 0; }

int WriteOpen(IFileStream* file, int framecount, WriterHandle* handle) {
    // One frame, or -1, is accepted.
    QV_ASSERT_MSG(framecount == 1 || framecount == -1, "PPM: Framecount out of range");
    return io::OpenWriterHandle(file, handle);
}

// The formats used here print at most three ints of up to 11 characters, each with a space, so 36
// characters fit the buffer. Arguments the format does not use are ignored by snprintf.
void WriteText(IFileStream* file, const char* format, int a, int b = 0, int c = 0) {
    char text[48];
    const int length = std::snprintf(text, sizeof text, format, a, b, c);
    if (length > 0) file->Write(text, static_cast<unsigned>(length));
}

int Write(WriterHandle* handle, Image* image, const Meta* meta) {
    const uint32_t format = image->GetFormat();
    // Checked before the counter moves, so a refused format does not use up the single frame.
    if (format != Image::FORMAT_L8 && format != Image::FORMAT_L16 && format != Image::FORMAT_A8R8G8B8)
        return IMAGEIO_FORMAT_NOT_WRITABLE;
    // With a counter that starts at 1, as OpenWriterHandle is documented to set it, the first call
    // passes and leaves 2, and the next is refused.
    if (handle->framesWritten > 1) return IMAGEIO_SINGLE_FRAME_ONLY;
    ++handle->framesWritten;
    IFileStream* file = handle->stream;
    int32_t encoding = 1;
    // Binary is the default when the record is absent; a record holding anything but 1 selects
    // text.
    const bool binary = !MetaRecord::GetInt32(meta, Meta::METANAME_PPMENCODING, &encoding) || encoding == 1;
    const bool colour = format == Image::FORMAT_A8R8G8B8;
    const char* magic = colour ? (binary ? "P6\n" : "P3\n") : (binary ? "P5\n" : "P2\n");
    file->Write(magic, 3);
    WriteText(file, "%d\n", static_cast<int>(image->GetWidth()));
    WriteText(file, "%d\n", static_cast<int>(image->GetHeight()));
    WriteText(file, "%d\n", format == Image::FORMAT_L16 ? 65535 : 255);
    // The loops below pick single bytes, so they need a fixed order: low byte first for L16, and
    // blue, green, red, alpha for colour.
    Convert::EndianSwapPixelBuffer(*image, Image::ENDIAN_LITTLE);
    Image::LockInfo lock;
    if (image->Lock(Image::LOCK_READ, lock, 0) == 0) {
        for (uint32_t y = 0; y < image->GetHeight(); ++y) {
            const uint8_t* row = lock.pixelData + y * lock.pitch;
            for (uint32_t x = 0; x < image->GetWidth(); ++x) {
                if (format == Image::FORMAT_L8) {
                    binary ? (void)file->Write(row + x, 1) : WriteText(file, "%d ", row[x]);
                } else if (format == Image::FORMAT_L16) {
                    // Text L16 samples go out as two numbers, low byte then
                    // high byte, as the reader takes them.
                    binary ? (void)file->Write(row + 2 * x, 2)
                           : WriteText(file, "%d %d ", row[2 * x], row[2 * x + 1]);
                } else {
                    const uint8_t* p = row + 4 * x;
                    if (binary) {
                        file->Write(p + 2, 1);
                        file->Write(p + 1, 1);
                        file->Write(p + 0, 1);
                    } else {
                        WriteText(file, "%d %d %d ", p[2], p[1], p[0]);
                    }
                }
            }
        }
        image->Unlock(lock);
    }
    // Undoes the swap above, also when the lock failed, because the image belongs to the caller.
    Convert::EndianSwapPixelBuffer(*image, Image::ENDIAN_TARGET);
    return 0;
}

int WriterClose(WriterHandle*) { return 0; }

// Entries are positional and must follow the member order of the table types.
constexpr ReaderVTable kReader = {Open, FrameCount, ReadMeta, Read, Close, About, Identify};
constexpr WriterVTable kWriter = {WriteOpen, Write, WriterClose, About};

}  // namespace

const ReaderVTable& PpmReaderTable() { return kReader; }
const WriterVTable& PpmWriterTable() { return kWriter; }

}  // namespace qv::graphics::imageoperate
