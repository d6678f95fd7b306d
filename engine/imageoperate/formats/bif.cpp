// BIF files: a small text descriptor that names a separate raw pixel file
// and describes its layout (size, header length, channel type and order,
// row padding, planes, frames). The module's stream carries the descriptor;
// the module opens the pixel file itself. Writing produces 8-bit RGB or
// 32-bit float RGBA pixel files.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/filesys/filesys_types.h"
#include "engine/imageoperate/byte_order.h"
#include "engine/imageoperate/formats/format_about.h"
#include "engine/imageoperate/formats/module_common.h"
#include "engine/imageoperate/formats/modules.h"
#include "platform/file/replacing_file_stream.h"

namespace qv::graphics::imageoperate {
namespace {

using qv::core::filesys::DefaultFileStream;

// Used by Write when the metadata gives no name; it is a plain file name, so it passes
// IsSafePixelFileName.
constexpr const char* kDefaultPixelFile = "bifPixelData.raw";

// Filled by ReadMeta and used by Read, so ReadMeta has to run first on a handle. A number whose
// keyword is absent arrives as -1 before ReadMeta puts defaults in place.
struct BifState {
    char filename[256];
    // Four channel letters and the terminator; a longer value is cut, so "rgbax" is kept as
    // "rgba".
    char order[5];
    char channelType[11];
    int32_t width, height, header, channels, leftPadding, rightPadding, upsideDown, intel, imagePlanes,
        framePadding, frames;
};

const BifAbout gBifAbout;
const IFormatAbout* About() { return &gBifAbout; }

// Control characters separate tokens as blanks do. Zero is excluded so that the scanning loops
// stop at the terminator, and the unsigned cast keeps bytes above 127 as text where char is
// signed.
bool IsSpace(char c) { return static_cast<unsigned char>(c) <= 32 && c != 0; }

// The value token behind the first token that begins with `keyword`; null
// when the keyword is absent, an empty token when nothing follows it.
const char* FindValue(const char* text, const char* keyword, size_t* length) {
    const size_t keywordLength = std::strlen(keyword);
    const char* p = text;
    while (*p != 0) {
        while (IsSpace(*p)) ++p;
        const char* token = p;
        while (*p != 0 && !IsSpace(*p)) ++p;
        // A prefix is enough, so a label written "width:" also answers to "width". The comparison
        // is case-sensitive.
        if (static_cast<size_t>(p - token) >= keywordLength && std::strncmp(token, keyword, keywordLength) == 0) {
            while (IsSpace(*p)) ++p;
            const char* value = p;
            while (*p != 0 && !IsSpace(*p)) ++p;
            *length = static_cast<size_t>(p - value);
            // Points into `text` and is not terminated, so callers need the length and must finish
            // with the value before the text is freed.
            return value;
        }
    }
    return nullptr;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // Larger than any radix in use, so ParseDigits rejects the character with its ordinary range
    // test.
    return 99;
}

// Digits of a radix with underscores between them; 0 at the first other character.
int64_t ParseDigits(const char* p, size_t n, int radix) {
    int64_t value = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == '_') continue;
        const int d = DigitValue(p[i]);
        if (d >= radix) return 0;
        value = value * radix + d;
        // Clamping at each step keeps the 64-bit product from overflowing and lets callers cast to
        // int32_t: "4294967296" gives 2147483647.
        if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    }
    return value;
}

// Tries the notations in order: quoted characters, ^ control letters, hexadecimal, binary and
// octal prefixes, radix$digits, then a suffix letter, and decimal last. Text that fits none gives
// 0, and so does "-5", because a minus sign is not a digit.
int32_t ParseNumber(const char* p, size_t n) {
    if (n == 0) return 0;
    if ((p[0] == '\'' || p[0] == '"') && n >= 2) {
        uint32_t value = 0;
        // Packs up to four characters, the first one highest, and stops at the closing quote: 'AB'
        // gives 0x4142, which is 16706.
        for (size_t i = 1; i < n && i <= 4 && p[i] != p[0]; ++i) value = value << 8 | static_cast<uint8_t>(p[i]);
        return static_cast<int32_t>(value);
    }
    // Letters count from 1 in either case, so ^C gives 3 and ^J gives 10.
    if (p[0] == '^' && n >= 2 && std::isalpha(static_cast<unsigned char>(p[1])))
        return std::toupper(static_cast<unsigned char>(p[1])) - 'A' + 1;
    // Must come before the suffix test: in 0x1b the final b is a digit, giving 27, and not the
    // mark of a binary number.
    if (n > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return static_cast<int32_t>(ParseDigits(p + 2, n - 2, 16));
    if (p[0] == '$' || p[0] == '&') return static_cast<int32_t>(ParseDigits(p + 1, n - 1, 16));
    if (p[0] == '%') return static_cast<int32_t>(ParseDigits(p + 1, n - 1, 2));
    if (p[0] == '@') return static_cast<int32_t>(ParseDigits(p + 1, n - 1, 8));
    if (!std::isdigit(static_cast<unsigned char>(p[0]))) return 0;
    // A radix from 2 to 34 followed by "$" and digits in that radix.
    for (size_t i = 1; i < n; ++i) {
        // "16$FF" splits at the dollar sign into radix 16 and digits FF, giving 255. A radix
        // outside 2 to 34 gives 0.
        if (p[i] == '$') {
            const int64_t radix = ParseDigits(p, i, 10);
            return radix >= 2 && radix <= 34 ? static_cast<int32_t>(ParseDigits(p + i + 1, n - i - 1, static_cast<int>(radix))) : 0;
        }
    }
    // The last character may name the radix: "101b" is 5, "1Fh" is 31 and "17o" is 15. Any other
    // ending leaves the whole token to be read as decimal, so "640" is 640.
    switch (std::tolower(static_cast<unsigned char>(p[n - 1]))) {
        case 'b':
            return static_cast<int32_t>(ParseDigits(p, n - 1, 2));
        case 'd':
            return static_cast<int32_t>(ParseDigits(p, n - 1, 10));
        case 'h':
            return static_cast<int32_t>(ParseDigits(p, n - 1, 16));
        case 'o':
        case 'q':
            return static_cast<int32_t>(ParseDigits(p, n - 1, 8));
        default:
            return static_cast<int32_t>(ParseDigits(p, n, 10));
    }
}

// Returns -1 for an absent keyword, while one that is present but has no value or an unreadable
// one gives 0. ReadMeta relies on the difference to apply its defaults.
int32_t ReadNumberKeyword(const char* text, const char* keyword) {
    size_t length = 0;
    const char* value = FindValue(text, keyword, &length);
    return value == nullptr ? -1 : ParseNumber(value, length);
}

void ReadTextKeyword(const char* text, const char* keyword, char* out, size_t capacity) {
    size_t length = 0;
    const char* value = FindValue(text, keyword, &length);
    // Cleared first, so an absent keyword leaves an empty string and no text from an earlier read.
    out[0] = 0;
    if (value == nullptr) return;
    if (length > capacity - 1) length = capacity - 1;  // cut to fit
    std::memcpy(out, value, length);
    out[length] = 0;
}

// Pixel file names stay below the descriptor's own folder: absolute names
// and parent steps are refused.
bool IsSafePixelFileName(const char* name) {
    // The colon test also refuses names that start with a drive letter, which have no leading
    // slash.
    if (name[0] == 0 || name[0] == '/' || name[0] == '\\' || std::strchr(name, ':') != nullptr) return false;
    for (const char* p = name; *p != 0;) {
        const char* end = p;
        while (*end != 0 && *end != '/' && *end != '\\') ++end;
        // Only a component that is exactly two dots is refused: "a/../b" fails, "a..b" passes.
        // Both slash kinds separate components on every platform.
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return false;
        // Steps over the separator, or stays on the terminator so that the loop ends.
        p = *end != 0 ? end + 1 : end;
    }
    return true;
}

// Chooses the image format from bits per pixel and then channel order; 0 means no match. Three
// float channels make 96 bits and go into a four-float format, whose last float Read fills in.
uint32_t FormatOf(const BifState& s) {
    const bool isFloat = std::strcmp(s.channelType, "float32") == 0;
    const int64_t bits = static_cast<int64_t>(s.channels) * (isFloat ? 32 : 8);
    const char* o = s.order;
    auto is = [o](const char* text) { return std::strcmp(o, text) == 0; };
    switch (bits) {
        case 8:
            return Image::FORMAT_L8;
        case 24:
            return is("rgb") ? static_cast<uint32_t>(Image::FORMAT_R8G8B8) : (is("bgr") ? static_cast<uint32_t>(Image::FORMAT_B8G8R8) : 0u);
        case 32:
            if (is("argb")) return Image::FORMAT_A8R8G8B8;
            if (is("bgra")) return Image::FORMAT_B8G8R8A8;
            return is("rgba") || is("abgr") ? static_cast<uint32_t>(Image::FORMAT_R8G8B8A8) : 0u;
        case 96:
            return is("rgb") ? static_cast<uint32_t>(Image::FORMAT_A32R32G32B32F) : (is("bgr") ? static_cast<uint32_t>(Image::FORMAT_A32B32G32R32F) : 0u);
        case 128:
            return is("argb") ? static_cast<uint32_t>(Image::FORMAT_A32R32G32B32F) : (is("abgr") ? static_cast<uint32_t>(Image::FORMAT_A32B32G32R32F) : 0u);
        default:
            return 0;
    }
}

int Identify(IFileStream* file) {
    uint8_t b[4];
    // Three bytes are enough, since only the three letters are compared; the fourth may be
    // missing.
    if (file->Seek(0, IFileStream::kSeekBegin) != 0 || file->Read(b, 4) < 3) return 0;
    return b[0] == 'B' && b[1] == 'I' && b[2] == 'F' ? 100 : 0;
}

int Open(IFileStream* file, ReaderHandle* handle) {
    io::OpenReaderHandle(file, handle, 0);
    handle->moduleState = io::Allocate(sizeof(BifState));
    if (handle->moduleState == nullptr) return -1;
    // Zeroed so that a Read without a ReadMeta before it finds an empty file name and is refused.
    std::memset(handle->moduleState, 0, sizeof(BifState));
    return 0;
}

// Answers without looking at the descriptor, in step with ReadMeta, which refuses every frame but
// 0.
int FrameCount(ReaderHandle*, int* count) {
    *count = 1;
    return 0;
}

int ReadMeta(ReaderHandle* handle, int frame, Image::Descriptor* descriptor, Meta* meta) {
    if (frame != 0) return IMAGEIO_FRAME_OUT_OF_RANGE;
    IFileStream* file = handle->stream;
    QV_ASSERT_MSG(file != 0, "BIF: File stream is null");
    BifState* s = static_cast<BifState*>(handle->moduleState);
    if (file == nullptr || s == nullptr || file->Seek(0, IFileStream::kSeekBegin) != 0) return -1;
    const uint64_t size = file->Size();
    // The limit also keeps the size within 32 bits for the allocation and the read below.
    if (size > (1u << 20)) return -1;  // a descriptor is a few lines of text
    char* text = static_cast<char*>(io::Allocate(static_cast<uint32_t>(size) + 1));
    if (text == nullptr) return -1;
    const uint64_t read = file->Read(text, static_cast<unsigned>(size));
    if (read == 0) {
        io::Free(text);
        return 0;
    }
    // The extra byte allocated above holds this terminator, which the token scans need in order to
    // stop.
    text[read] = 0;
    ReadTextKeyword(text, "filename", s->filename, sizeof s->filename);
    ReadTextKeyword(text, "order", s->order, sizeof s->order);
    ReadTextKeyword(text, "channeltype", s->channelType, sizeof s->channelType);
    s->width = ReadNumberKeyword(text, "width");
    s->height = ReadNumberKeyword(text, "height");
    s->header = ReadNumberKeyword(text, "header");
    s->channels = ReadNumberKeyword(text, "channels");
    s->leftPadding = ReadNumberKeyword(text, "leftpadding");
    s->rightPadding = ReadNumberKeyword(text, "rightpadding");
    size_t unused = 0;
    // A bare flag: its presence counts, whatever follows it, so the length is of no use here.
    s->upsideDown = FindValue(text, "upsidedown", &unused) != nullptr;
    s->intel = ReadNumberKeyword(text, "intel");
    s->imagePlanes = ReadNumberKeyword(text, "imageplanes");
    s->framePadding = ReadNumberKeyword(text, "framepadding");
    s->frames = ReadNumberKeyword(text, "frames");
    // Defaults replace the -1 of absent keywords from here on. The header length is left negative
    // on purpose, because Read then works it out from the size of the pixel file.
    if (s->frames < 1) s->frames = 1;
    // "planes" is a second name for the channel count, consulted only when "channels" is absent;
    // with neither, 3 is taken.
    if (s->channels < 0) s->channels = ReadNumberKeyword(text, "planes");
    if (s->channels < 0) s->channels = 3;
    if (s->leftPadding < 0) s->leftPadding = 0;
    if (s->rightPadding < 0) s->rightPadding = 0;
    if (s->framePadding < 0) s->framePadding = 0;
    if (s->imagePlanes < 0) s->imagePlanes = 1;
    // Every value has been copied into the state by now, so the text can go before the checks
    // below start returning.
    io::Free(text);

    // Sizes the image model cannot hold are refused.
    if (s->width <= 0 || s->width > 0xFFFF || s->height <= 0 || s->height > 0xFFFF) return -1;
    descriptor->SetWidth(static_cast<uint32_t>(s->width));
    descriptor->SetHeight(static_cast<uint32_t>(s->height));
    descriptor->SetType(Image::NORMAL);
    descriptor->SetNumMipmapLevels(1);
    if (std::strcmp(s->channelType, "float32") != 0 && std::strcmp(s->channelType, "uint8") != 0) {
        QV_PRINT(nullptr, "Channel type incorrectly specified");
        return -1;
    }
    const uint32_t format = FormatOf(*s);
    const int64_t bits = static_cast<int64_t>(s->channels) * (std::strcmp(s->channelType, "float32") == 0 ? 32 : 8);
    // Only at these depths does the order select the format. A single 8-bit channel is L8 whatever
    // the order says.
    if (format == 0 && (bits == 24 || bits == 32 || bits == 96 || bits == 128)) {
        QV_PRINT(nullptr, "Channel order incorrectly specified");
        return -1;
    }
    descriptor->SetFormat(format);
    if (meta != nullptr) {
        const uint32_t length = static_cast<uint32_t>(std::strlen(s->filename));
        MetaBuilder builder(meta, MetaRecord::TextSize(length));
        MetaRecord::SetText(builder.GetNextElementHeader(MetaRecord::TextSize(length)), Meta::METANAME_NAME,
                            s->filename);
        builder.Finish();
    }
    return 0;
}

// Reads row by row from the file the descriptor names, drops the padding and rearranges channels
// into the image's memory order. The caller's image must already have the size and format that
// ReadMeta reported.
int Read(ReaderHandle* handle, int frame, Image* image) {
    const BifState* s = static_cast<const BifState*>(handle->moduleState);
    if (s == nullptr || !IsSafePixelFileName(s->filename) || frame < 0) return -1;
    DefaultFileStream pixels;
    if (pixels.Open(s->filename, 0) != 0) return -1;
    const uint64_t fileSize = pixels.Size();
    const bool isFloat = std::strcmp(s->channelType, "float32") == 0;
    const int64_t channels = s->channels;
    const int64_t width = image->GetWidth(), height = image->GetHeight();
    const int64_t bits = channels * (isFloat ? 32 : 8);
    // Bytes from one row to the next in the file: 5 pixels of 3 uint8 channels with a right
    // padding of 1 take 16.
    const int64_t fileRow = width * channels * (isFloat ? 4 : 1) + s->leftPadding + s->rightPadding;
    // Float pixels take four floats in the image even when the file stores three.
    const int64_t imageRow = width * (isFloat ? 16 : channels);
    const int64_t plane = fileRow * height;
    // Without a header length the pixels are taken to end the file: 4 by 2 pixels of 3 bytes make
    // a plane of 24, so a 28-byte file has a header of 4.
    const int64_t header = s->header >= 0 ? s->header : static_cast<int64_t>(fileSize) - plane * s->imagePlanes;
    // Rows are taken as packed: they must fit the image's buffer.
    const uint32_t format = image->GetFormat();
    const int64_t pixelBytes = format == Image::FORMAT_L8 ? 1 : (bits == 24 ? 3 : (bits == 32 ? 4 : 16));
    // The sizes come from the descriptor, so they are checked before anything is allocated or
    // stored. The last limit keeps a row's buffer within 16 MiB.
    if (imageRow > width * pixelBytes || width * pixelBytes * height > image->GetPixelBufferSize() || fileRow <= 0 ||
        fileRow > (1 << 24)) {
        pixels.Close();
        return -1;
    }
    uint8_t* row = static_cast<uint8_t*>(io::Allocate(static_cast<uint32_t>(fileRow)));
    if (row == nullptr) {
        pixels.Close();
        return -1;
    }
    uint8_t* out = image->GetPixelBuffer();
    const float one = 1.0f;
    for (int64_t p = 0; p < s->imagePlanes && p < 16; ++p) {
        for (int64_t r = 0; r < height; ++r) {
            // With the flag set, the file's first row lands in the image's last: for height 4, row
            // 0 goes to 3.
            const int64_t y = s->upsideDown ? height - 1 - r : r;
            // Whole frames with their padding come first, then the header, rows and planes. In
            // frame 0 and plane 0, with a header of 4 and rows of 12 bytes, row 1 starts at 16.
            const int64_t offset = (height * fileRow + s->framePadding) * frame + header + r * fileRow + p * plane;
            if (offset < 0 || pixels.Seek(offset, IFileStream::kSeekBegin) != 0) continue;
            // Cleared for each row, so a short read leaves zeros in the rest and not bytes of the
            // row before.
            std::memset(row, 0, static_cast<size_t>(fileRow));
            pixels.Read(row, static_cast<unsigned>(fileRow));
            const uint8_t* in = row + s->leftPadding;
            uint8_t* dst = out + y * imageRow;
            for (int64_t x = 0; x < width; ++x) {
                switch (bits) {
                    case 8:
                        dst[x] = in[x];
                        break;
                    case 24:
                        // The image holds a pixel's channels in the reverse of the order its
                        // format names, so one reversal serves both "rgb" and "bgr": the two
                        // differ in the format FormatOf chose.
                        for (int k = 0; k < 3; ++k) dst[x * 3 + k] = in[x * 3 + 2 - k];
                        break;
                    case 32:
                        for (int k = 0; k < 4; ++k) dst[x * 4 + k] = in[x * 4 + 3 - k];
                        break;
                    case 96:
                        if (format == Image::FORMAT_A32B32G32R32F) {
                            std::memcpy(dst + x * 16, in + x * 12, 12);
                        } else {
                            // Floats 0, 1 and 2 of the file go to places 2, 1 and 0.
                            for (int k = 0; k < 3; ++k) std::memcpy(dst + x * 16 + k * 4, in + x * 12 + (2 - k) * 4, 4);
                        }
                        // The file has no fourth channel at this depth, so it is set to 1.0.
                        std::memcpy(dst + x * 16 + 12, &one, 4);
                        break;
                    case 128:
                        if (format == Image::FORMAT_A32B32G32R32F) {
                            std::memcpy(dst + x * 16, in + x * 16, 16);
                        } else {
                            for (int k = 0; k < 3; ++k) std::memcpy(dst + x * 16 + k * 4, in + x * 16 + (2 - k) * 4, 4);
                            std::memcpy(dst + x * 16 + 12, in + x * 16 + 12, 4);
                        }
                        break;
                    default:
                        break;
                }
            }
        }
    }
    // The file's floats are taken as little-endian; an image in the other order has all four
    // floats of each pixel swapped in place.
    if ((bits == 96 || bits == 128) && !image->QueryEndiannessIs(Image::ENDIAN_LITTLE))
        SwapBytes32(out, static_cast<uint32_t>(width * height * 4));
    io::Free(row);
    pixels.Close();
    return 0;
}

int Close(ReaderHandle* handle) {
    io::Free(handle->moduleState);
    // Cleared so that a later ReadMeta or Read on this handle returns -1 and does not touch freed
    // memory.
    handle->moduleState = nullptr;
    return 0;
}

int WriteOpen(IFileStream* file, int framecount, WriterHandle* handle) {
    QV_ASSERT_MSG(framecount == 1 || framecount == -1, "BIF: Framecount out of range");
    return io::OpenWriterHandle(file, handle);
}

// The label carries its own trailing blanks, and these are what lets FindValue tell the value from
// the keyword.
void WriteLine(IFileStream* file, const char* label, const char* value) {
    char line[320];
    const int n = std::snprintf(line, sizeof line, "%s%s\n", label, value);
    // snprintf returns the length it wanted, which can exceed the buffer, so the count is held to
    // the 319 characters really there.
    if (n > 0) file->Write(line, static_cast<unsigned>(n < static_cast<int>(sizeof line) ? n : sizeof line - 1));
}
void WriteLine(IFileStream* file, const char* label, int value) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", value);
    WriteLine(file, label, number);
}

// Writes the text descriptor to the handle's stream and the pixels to a second file named in it.
// Integer formats all become three 8-bit channels, so grey is tripled and alpha is dropped; float
// formats keep four channels.
int Write(WriterHandle* handle, Image* image, const Meta* meta) {
    const uint32_t format = image->GetFormat();
    uint32_t pixelBytes = 0;
    switch (format) {
        case Image::FORMAT_L8:
            pixelBytes = 1;
            break;
        case Image::FORMAT_R8G8B8:
        case Image::FORMAT_B8G8R8:
            pixelBytes = 3;
            break;
        case Image::FORMAT_A8R8G8B8:
        case Image::FORMAT_B8G8R8A8:
        case Image::FORMAT_R8G8B8A8:
            pixelBytes = 4;
            break;
        case Image::FORMAT_A32B32G32R32F:
        case Image::FORMAT_A32R32G32B32F:
            pixelBytes = 16;
            break;
        default:
            // Leaves before anything has been written to either file.
            return IMAGEIO_FORMAT_NOT_WRITABLE;
    }
    char name[257];
    const char* given = MetaRecord::GetText(meta, Meta::METANAME_NAME);
    if (given != nullptr) {
        std::strncpy(name, given, 256);
        // strncpy adds no terminator when the name fills all 256 characters.
        name[256] = 0;
    } else {
        std::printf("----------------------------------------------------------\n");
        std::printf(" Name for pixel data format not specified - pass in a Meta::METANAME_NAME element to specify a "
                    "file name\n");
        std::printf(" Using default filename: %s\n", kDefaultPixelFile);
        std::strcpy(name, kDefaultPixelFile);
    }
    // The same rule that Read applies, tested before the first byte goes out, so no descriptor is
    // written with a name that Read would refuse.
    if (!IsSafePixelFileName(name)) return -1;
    IFileStream* file = handle->stream;
    const bool isFloat = pixelBytes == 16;
    const uint32_t width = image->GetWidth(), height = image->GetHeight();
    // These letters are what Identify looks for.
    file->Write("BIF\n", 4);
    WriteLine(file, "filename  ", name);
    WriteLine(file, "width    ", static_cast<int>(width));
    WriteLine(file, "height   ", static_cast<int>(height));
    // Has to match the four header bytes written to the pixel file below, since Read skips exactly
    // this many.
    WriteLine(file, "header   ", 4);
    if (isFloat) {
        WriteLine(file, "channeltype  ", "float32");
        WriteLine(file, "channels ", 4);
        // Both float formats are stored in this one order; the row loop rearranges the one that
        // differs.
        WriteLine(file, "order    ", "abgr");
    } else {
        WriteLine(file, "channeltype  ", "uint8");
        WriteLine(file, "channels ", 3);
        WriteLine(file, "order    ", "rgb");
    }
    // The literal 0 is an int, an exact match for the number overload, so it is not taken as a
    // null text pointer.
    WriteLine(file, "leftpadding  ", 0);
    WriteLine(file, "rightpadding ", 0);

    // The pixel file is a plain relative path (checked above), the same
    // for the host. It takes its name once whole, so a failed write leaves
    // an earlier pixel file as it was, and is reported.
    platform::ReplacingFileStream pixels;
    if (!pixels.Open(name)) return -1;
    uint8_t header[4];
    // Width and height as 16-bit values; Read skips them and takes the size from the descriptor.
    StoreLittleEndian(header, static_cast<int>(width), 2);
    StoreLittleEndian(header + 2, static_cast<int>(height), 2);
    bool written = std::fwrite(header, 1, 4, pixels.Get()) == 4;
    const uint32_t rowBytes = width * (isFloat ? 16 : 3);
    uint8_t* row = static_cast<uint8_t*>(io::Allocate(rowBytes));
    if (row == nullptr) {
        pixels.Abandon();
        return -1;
    }
    const uint8_t* buffer = image->GetPixelBuffer();
    for (uint32_t y = 0; y < height && written; ++y) {
        // Rows are taken as packed, with no gap between them. The size_t cast keeps the offset
        // from wrapping at 32 bits in large images.
        const uint8_t* in = buffer + static_cast<size_t>(y) * width * pixelBytes;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = in + x * pixelBytes;
            uint8_t* o = row + x * (isFloat ? 16 : 3);
            switch (format) {
                case Image::FORMAT_L8:
                    o[0] = o[1] = o[2] = p[0];
                    break;
                case Image::FORMAT_R8G8B8:
                case Image::FORMAT_A8R8G8B8:
                    // Both formats hold blue first in memory, so the bytes are reversed into red,
                    // green, blue; the alpha of A8R8G8B8 sits in p[3] and is left out.
                    o[0] = p[2], o[1] = p[1], o[2] = p[0];
                    break;
                case Image::FORMAT_B8G8R8:
                    o[0] = p[0], o[1] = p[1], o[2] = p[2];
                    break;
                case Image::FORMAT_B8G8R8A8:
                    // Alpha is the first byte here and the colours after it are already in file
                    // order.
                    o[0] = p[1], o[1] = p[2], o[2] = p[3];
                    break;
                case Image::FORMAT_R8G8B8A8:
                    o[0] = p[3], o[1] = p[2], o[2] = p[1];
                    break;
                case Image::FORMAT_A32B32G32R32F:
                    std::memcpy(o, p, 16);
                    break;
                default:  // A32R32G32B32F: the first three floats reversed, the fourth last
                    std::memcpy(o, p + 8, 4);
                    std::memcpy(o + 4, p + 4, 4);
                    std::memcpy(o + 8, p, 4);
                    std::memcpy(o + 12, p + 12, 4);
                    break;
            }
        }
        // A short write ends the row loop and leads to Abandon below.
        written = std::fwrite(row, 1, rowBytes, pixels.Get()) == rowBytes;
    }
    io::Free(row);
    if (!written) {
        pixels.Abandon();
        return -1;
    }
    // The commit can fail as well, and its result decides what the caller is told.
    return pixels.Commit() ? 0 : -1;
}

// Nothing to finish: Write completes both files itself and keeps nothing for later.
int WriterClose(WriterHandle*) { return 0; }

// Filled by position, so the entries must follow the member order of the table types.
constexpr ReaderVTable kReader = {Open, FrameCount, ReadMeta, Read, Close, About, Identify};
constexpr WriterVTable kWriter = {WriteOpen, Write, WriterClose, About};

}  // namespace

// The tables live as long as the program, so callers may keep the references.
const ReaderVTable& BifReaderTable() { return kReader; }
const WriterVTable& BifWriterTable() { return kWriter; }

}  // namespace qv::graphics::imageoperate
