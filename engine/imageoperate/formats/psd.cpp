// PSD reading: frame 0 is the merged image, frames 1 to N the layers at
// their bounding boxes with position, name, blend mode, opacity and flags in
// metadata. 8- and 16-bit RGB, 8-bit CMYK, Lab, grey, indexed and bitmap
// documents, raw or PackBits. Sizes from the file never decide how much is
// written into an image: every line is cut to the image's own rows.
#include <cmath>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/imageoperate/byte_order.h"
#include "engine/imageoperate/convert/convert.h"
#include "engine/imageoperate/formats/format_about.h"
#include "engine/imageoperate/formats/module_common.h"
#include "engine/imageoperate/formats/modules.h"
#include "engine/imageoperate/formats/psd_common.h"
#include "engine/imageoperate/image_format_info.h"

namespace qv::graphics::imageoperate {
namespace {

using psd::LayerRecord;
using psd::State;

// Reads layered documents in two stages. Open allocates the State and has ReadDocument walk the
// header, colour data, resources and layer records in file order, noting stream offsets rather
// than decoding pixels. ReadMeta then describes a frame from that state, and Read locks the image,
// lets ReadFrame seek to the noted offsets and decode plane by plane, and converts colour in
// place. LayerOf decides for both whether a frame is a layer or the merged image. Close releases
// the state, and Open calls it too when parsing fails.
constexpr int32_t kMaxLayers = 4096;
// Limit on the 26-byte path records summed over the path resources of a document, not per
// resource.
constexpr uint32_t kMaxPathPoints = 512;

const PsdAbout gPsdAbout;
const IFormatAbout* About() { return &gPsdAbout; }

// The cast through int16_t keeps the sign, so 0xFFFF becomes -1. Channel ids and the layer count
// rely on that. On a short read the output is left unchanged.
bool Read16(IFileStream* f, int32_t* v) {
    uint8_t b[2];
    if (!io::ReadExact(f, b, 2)) return false;
    *v = static_cast<int16_t>(LoadBigEndian(b, 2));
    return true;
}
// Unsigned variant for resource ids.
bool ReadU16(IFileStream* f, uint32_t* v) {
    uint8_t b[2];
    if (!io::ReadExact(f, b, 2)) return false;
    *v = LoadBigEndian(b, 2);
    return true;
}
bool Read32(IFileStream* f, int32_t* v) {
    uint8_t b[4];
    if (!io::ReadExact(f, b, 4)) return false;
    *v = static_cast<int32_t>(LoadBigEndian(b, 4));
    return true;
}
// Refuses negative distances, so a bad length from the file cannot move the stream backwards.
bool Skip(IFileStream* f, int64_t bytes) { return bytes >= 0 && f->Seek(bytes, IFileStream::kSeekCurrent) == 0; }
int64_t Position(IFileStream* f) { return static_cast<int64_t>(f->Tell()); }

// Chooses the image format from the document's mode and depth. Combinations not handled leave both
// outputs 0; paletteFormat is nonzero just for the indexed formats.
void IdentifyFormat(int32_t channels, int32_t depth, int32_t mode, uint32_t* format, uint32_t* paletteFormat) {
    *format = 0;
    *paletteFormat = 0;
    switch (mode) {
        case 0:
        // Depth 8 gives L8, 2 and 4 give L4, and 1 gives L1.
        case 1:
            *format = depth > 4 ? Image::FORMAT_L8 : (depth >= 2 ? Image::FORMAT_L4 : Image::FORMAT_L1);
            break;
        case 2:
            *format = depth > 4 ? Image::FORMAT_P8 : Image::FORMAT_P4;
            *paletteFormat = Image::FORMAT_A8R8G8B8;
            break;
        case 3:
            if (depth == 8)
                *format = channels >= 4 ? Image::FORMAT_A8R8G8B8 : Image::FORMAT_R8G8B8;
            else if (depth == 16)
                *format = Image::FORMAT_A16R16G16B16;
            else
                QV_FAIL_MSG("PSD reader only supports 8-bit or 16-bit channels");
            break;
        case 4:
        // Four bytes per pixel whatever the channel count, because the raw components are parked
        // in them until ConvertColour replaces them with RGB.
        case 9:
            *format = Image::FORMAT_A8R8G8B8;
            break;
        case 8:
            *format = Image::FORMAT_P4;
            *paletteFormat = Image::FORMAT_A8R8G8B8;
            break;
        default:
            break;
    }
}

// Walks the resource blocks and keeps just the resolution. A malformed block ends the walk but not
// the load, since the final seek goes to the end of the section in either case.
bool ReadResources(IFileStream* f, State* s) {
    int32_t length;
    if (!Read32(f, &length) || length < 0) return false;
    const int64_t end = Position(f) + length;
    uint32_t pathPoints = 0;
    // Twelve bytes is the smallest block: signature 4, id 2, empty padded name 2, size 4.
    while (Position(f) + 12 <= end) {
        uint8_t signature[4];
        if (!io::ReadExact(f, signature, 4) || std::memcmp(signature, "8BIM", 4) != 0) break;
        uint32_t id;
        uint8_t nameLength;
        if (!ReadU16(f, &id) || !io::ReadExact(f, &nameLength, 1)) break;
        // The name with its length byte is padded to an even size.
        if (!Skip(f, nameLength + ((nameLength + 1) & 1))) break;
        int32_t size;
        if (!Read32(f, &size) || size < 0) break;
        // Data is padded to an even size as well: 5 bytes occupy 6. The sum is 64-bit, so a huge
        // size cannot wrap.
        const int64_t dataEnd = Position(f) + size + (size & 1);
        if (id == 1005 && size == 16) {
            int32_t resolution;
            if (!Read32(f, &resolution)) break;
            // Kept as 16.16 fixed point; ReadMeta divides by 65536.
            s->resolution = resolution;
        } else if (id == 1025 || (id >= 2000 && id <= 2998)) {
            if (size % 26 != 0) break;
            // The records are counted against the limit but not stored.
            pathPoints += static_cast<uint32_t>(size / 26);
            if (pathPoints > kMaxPathPoints) break;
        }
        // Goes to the block's end from its stored position, however much of the data a branch
        // above consumed.
        if (f->Seek(dataEnd, IFileStream::kSeekBegin) != 0) break;
    }
    return f->Seek(end, IFileStream::kSeekBegin) == 0;
}

// Reads one layer record and adds the sizes of its channels to channelTotal. That total runs
// across layers, because the pixel data of all layers follows the last record in the same order.
// The offsets stored here are therefore relative, and ReadDocument rebases them.
bool ReadLayerRecord(IFileStream* f, LayerRecord* layer, int64_t* channelTotal) {
    if (!Read32(f, &layer->top) || !Read32(f, &layer->left) || !Read32(f, &layer->bottom) || !Read32(f, &layer->right))
        return false;
    int32_t count;
    if (!Read16(f, &count) || count < 0 || count > 56) return false;
    layer->channelCount = static_cast<int16_t>(count);
    // -1 marks a channel that is absent; ReadFrame passes over it.
    for (int i = 0; i < 4; ++i) layer->channelOffset[i] = -1;
    int64_t offset = 0;
    for (int32_t c = 0; c < count; ++c) {
        int32_t id, length;
        if (!Read16(f, &id) || !Read32(f, &length) || length < 0) return false;
        // Id -1 is transparency and goes to slot 3, while 0 to 2 keep their number. Other ids get
        // no slot, yet their length still counts below, or the offsets after them would be wrong.
        const int slot = id == -1 ? 3 : (id >= 0 && id <= 2 ? id : -1);
        // Offsets are held in 32 bits. One that does not fit leaves the slot at -1 instead of
        // wrapping.
        if (slot >= 0 && *channelTotal + offset <= INT32_MAX) layer->channelOffset[slot] = static_cast<int32_t>(*channelTotal + offset);
        offset += length;
    }
    *channelTotal += offset;
    uint8_t fields[12];  // signature, blend key, opacity, clipping, flags, filler
    if (!io::ReadExact(f, fields, 12)) return false;
    layer->blendKey = LoadBigEndian(fields + 4, 4);
    layer->opacity = fields[8];
    layer->flags = fields[10];
    int32_t extra;
    if (!Read32(f, &extra) || extra < 0) return false;
    // End of the variable part, taken before its pieces are parsed so that the final seek can land
    // on the next record.
    const int64_t extraEnd = Position(f) + extra;
    int32_t block;
    if (!Read32(f, &block) || !Skip(f, block)) return false;  // layer mask
    if (!Read32(f, &block) || !Skip(f, block)) return false;  // blending ranges
    uint8_t nameLength = 0;
    if (!io::ReadExact(f, &nameLength, 1) || !io::ReadExact(f, layer->name, nameLength)) return false;
    layer->name[nameLength] = 0;
    // The name with its length byte fills a multiple of four: 5 characters take 6 bytes, padded to
    // 8, so 2 more are skipped.
    const int padded = (nameLength + 1 + 3) & ~3;
    if (!Skip(f, padded - (nameLength + 1))) return false;
    // Tagged blocks follow: signature, key and length make 12 bytes. The walk looks for the
    // Unicode name and stops there.
    while (Position(f) + 12 <= extraEnd) {
        uint8_t head[8];
        int32_t length;
        if (!io::ReadExact(f, head, 8) || std::memcmp(head, "8BIM", 4) != 0 || !Read32(f, &length) || length < 0) break;
        if (std::memcmp(head + 4, "luni", 4) == 0) {
            int32_t characters;
            if (!Read32(f, &characters) || characters < 0) break;
            int32_t n = 0;
            // Replaces the short name read above. At most 255 characters are kept, leaving index
            // 255 for the terminator.
            for (; n < characters && n < 255; ++n) {
                uint8_t unit[2];
                if (!io::ReadExact(f, unit, 2)) break;
                // Units are big-endian and just the low byte is kept, so 0x0041 becomes 'A' and
                // characters above 0xFF lose their high part.
                layer->name[n] = static_cast<char>(unit[1]);
            }
            layer->name[n] = 0;
            break;
        }
        if (!Skip(f, length)) break;
    }
    // Lands on the next record even when a tagged block was malformed or the name ended the walk
    // early.
    return f->Seek(extraEnd, IFileStream::kSeekBegin) == 0;
}

// Needs at least the 26 header bytes, then decides by signature alone: 100 or 0.
int Identify(IFileStream* file) {
    uint8_t signature[4];
    if (file->Size() <= 25 || file->Seek(0, IFileStream::kSeekBegin) != 0 || !io::ReadExact(file, signature, 4)) return 0;
    return std::memcmp(signature, "8BPS", 4) == 0 ? 100 : 0;
}

// Declared ahead because Open calls it on failure.
int Close(ReaderHandle* handle);

// Reads the document's header, colour data, resources and layer records
// into the module state the handle holds.
int ReadDocument(IFileStream* file, ReaderHandle* handle) {
    // Open must have stored a zeroed State in the handle before this call.
    State* s = static_cast<State*>(handle->moduleState);
    uint8_t h[26];
    if (file->Seek(0, IFileStream::kSeekBegin) != 0 || !io::ReadExact(file, h, 26)) return psd::PSD_HEADER_UNREADABLE;
    // Fields are picked from the fixed header by offset. The dimensions are not checked here;
    // ReadMeta and ReadFrame apply the limits before they use them.
    s->channels = static_cast<int16_t>(LoadBigEndian(h + 12, 2));
    s->height = static_cast<int32_t>(LoadBigEndian(h + 14, 4));
    s->width = static_cast<int32_t>(LoadBigEndian(h + 18, 4));
    s->depth = static_cast<int16_t>(LoadBigEndian(h + 22, 2));
    s->colourMode = static_cast<int16_t>(LoadBigEndian(h + 24, 2));
    const int mode = s->colourMode;
    if (!(mode == 0 || mode == 1 || mode == 2 || mode == 3 || mode == 4 || mode == 7 || mode == 8 || mode == 9))
        return psd::PSD_UNSUPPORTED_MODE;
    int32_t length;
    if (!Read32(file, &length) || length < 0) return -1;
    // Room is 3 * 256 bytes, one palette plane per colour. A longer section is cut, and the rest
    // skipped so that the resources start at the right place; a shorter one leaves zeros behind
    // it.
    const int32_t kept = length < 768 ? length : 768;
    if (!io::ReadExact(file, s->colourModeData, static_cast<uint32_t>(kept)) || !Skip(file, length - kept)) return -1;
    if (!ReadResources(file, s)) return -1;
    if (!Read32(file, &length) || length < 0) return -1;
    // A document without layer data still gets a layerCount of 1 but no records. LayerOf returns
    // null for frame 1, which then reads as the merged image again.
    if (length == 0) {
        s->layerCount = 1;
        s->mergedPosition = static_cast<int32_t>(Position(file));
    } else {
        // Must be taken while the stream stands at the start of the section, before length is
        // reused below.
        s->mergedPosition = static_cast<int32_t>(Position(file) + length);
        int32_t info;
        int32_t count = 0;
        if (!Read32(file, &length)) return -1;
        info = length;
        if (info > 0 && !Read16(file, &count)) return -1;
        // The count may be negative in the file; its magnitude is the number of layers.
        count = count < 0 ? -count : count;
        // Bounds the allocation size below before it is multiplied.
        if (count > kMaxLayers) return -1;
        s->layerCount = count == 0 ? 1 : count;
        if (count > 0) {
            s->layers = static_cast<LayerRecord*>(io::Allocate(static_cast<uint32_t>(count) * sizeof(LayerRecord)));
            if (s->layers == nullptr) return -1;
            std::memset(s->layers, 0, static_cast<size_t>(count) * sizeof(LayerRecord));
            int64_t total = 0;
            for (int32_t i = 0; i < count; ++i)
                if (!ReadLayerRecord(file, &s->layers[i], &total)) return -1;
            // Pixel data starts behind the last record, a position known just now, so the relative
            // offsets need this second pass. With a start of 5000, an offset of 300 becomes 5300.
            const int64_t start = Position(file);
            for (int32_t i = 0; i < count; ++i)
                for (int32_t& offset : s->layers[i].channelOffset)
                    if (offset != -1) offset = start + offset <= INT32_MAX ? static_cast<int32_t>(start + offset) : -1;
        }
    }
    // One more than the layers, for the merged image at frame 0.
    handle->frameCount = s->layerCount + 1;
    return 0;
}

// A failed open gives back what it allocated: the caller need not close.
int Open(IFileStream* file, ReaderHandle* handle) {
    io::OpenReaderHandle(file, handle, 0);
    State* s = static_cast<State*>(io::Allocate(sizeof(State)));
    if (s == nullptr) return -1;
    // Zeroing leaves layers null, which Close relies on when parsing fails before the records are
    // allocated.
    std::memset(s, 0, sizeof(State));
    // Stored before parsing: ReadDocument fetches the state from the handle, and Close frees it
    // from there.
    handle->moduleState = s;
    const int result = ReadDocument(file, handle);
    if (result != 0) {
        Close(handle);
        handle->frameCount = 0;
    }
    return result;
}

int FrameCount(ReaderHandle* handle, int* count) {
    *count = handle->frameCount;
    return 0;
}

// Maps a frame number to its record: frame 1 is layers[0]. Null stands for the merged image, which
// covers frame 0 and documents without records.
const LayerRecord* LayerOf(const State* s, int frame) {
    return frame > 0 && frame - 1 < s->layerCount && s->layers != nullptr ? &s->layers[frame - 1] : nullptr;
}

// Works from the parsed state and does not move the stream.
int ReadMeta(ReaderHandle* handle, int frame, Image::Descriptor* descriptor, Meta* meta) {
    IFileStream* file = handle->stream;
    const State* s = static_cast<const State*>(handle->moduleState);
    QV_ASSERT_MSG(file != 0, "PSD: File stream is null");
    QV_ASSERT_MSG(s != 0, "PSD: Module state is null");
    if (file == nullptr || s == nullptr) return -1;
    if (frame < 0 || frame >= handle->frameCount) return IMAGEIO_FRAME_OUT_OF_RANGE;
    const LayerRecord* layer = LayerOf(s, frame);
    int64_t width = s->width, height = s->height;
    int32_t channels = s->channels;
    if (layer != nullptr) {
        // Bounds come straight from the file, so the difference is taken in 64 bits, where it
        // cannot overflow.
        width = static_cast<int64_t>(layer->right) - layer->left;
        height = static_cast<int64_t>(layer->bottom) - layer->top;
        // A layer without area is reported as 1 by 1, and ReadFrame clears that pixel. An empty
        // document gets no such treatment and fails the range check below.
        if (width < 1) width = 1;
        if (height < 1) height = 1;
        channels = layer->channelCount;
    }
    if (width < 1 || width > 0xFFFF || height < 1 || height > 0xFFFF) return -1;
    uint32_t format, paletteFormat;
    IdentifyFormat(channels, s->depth, s->colourMode, &format, &paletteFormat);
    descriptor->SetWidth(static_cast<uint32_t>(width));
    descriptor->SetHeight(static_cast<uint32_t>(height));
    descriptor->SetFormat(format);
    descriptor->SetPaletteFormat(paletteFormat);
    // Two to the power of the depth, with the depth held between 1 and 8: depth 4 gives 16
    // entries.
    if (paletteFormat != 0) descriptor->SetNumPaletteEntries(1u << (s->depth > 8 ? 8 : (s->depth < 1 ? 1 : s->depth)));
    if (meta != nullptr) {
        // 16.16 fixed point to float: 0x00480000 is 72.
        const float dpi = static_cast<float>(s->resolution) / 65536.0f;
        if (layer != nullptr) {
            const uint32_t nameSize = MetaRecord::TextSize(static_cast<uint32_t>(std::strlen(layer->name)));
            // The size given here has to equal the sum of the elements requested below: offset,
            // resolution, name and four integers. A new record needs its size added here too.
            MetaBuilder b(meta, MetaRecord::kOffsetSize + MetaRecord::kInt32Size + nameSize + 4 * MetaRecord::kInt32Size);
            MetaRecord::SetOffset(b.GetNextElementHeader(MetaRecord::kOffsetSize), layer->left, layer->top);
            MetaRecord::SetFloat(b.GetNextElementHeader(MetaRecord::kInt32Size), Meta::METANAME_DPI, dpi);
            MetaRecord::SetText(b.GetNextElementHeader(nameSize), Meta::METANAME_NAME, layer->name);
            MetaRecord::SetInt32(b.GetNextElementHeader(MetaRecord::kInt32Size), Meta::METANAME_PSDLAYERBLENDMETHOD,
                                 Meta::TYPE_INT, static_cast<int32_t>(layer->blendKey));
            MetaRecord::SetInt32(b.GetNextElementHeader(MetaRecord::kInt32Size), Meta::METANAME_PSDLAYEROPACITY,
                                 Meta::TYPE_INT, layer->opacity);
            // Bit 1 of the flags means hidden, so the test is inverted to report visibility.
            MetaRecord::SetInt32(b.GetNextElementHeader(MetaRecord::kInt32Size), Meta::METANAME_PSDLAYERVISIBILITY,
                                 Meta::TYPE_BOOL, (layer->flags & 2) == 0);
            MetaRecord::SetInt32(b.GetNextElementHeader(MetaRecord::kInt32Size),
                                 Meta::METANAME_PSDLAYERTRANSPARENCYLOCK, Meta::TYPE_BOOL, layer->flags & 1);
            b.Finish();
        } else {
            MetaBuilder b(meta, 2 * MetaRecord::kInt32Size);
            MetaRecord::SetFloat(b.GetNextElementHeader(MetaRecord::kInt32Size), Meta::METANAME_DPI, dpi);
            MetaRecord::SetInt32(b.GetNextElementHeader(MetaRecord::kInt32Size), Meta::METANAME_PSDCOMPOSITE,
                                 Meta::TYPE_BOOL, 1);
            b.Finish();
        }
    }
    return 0;
}

// PackBits into exactly `outSize` bytes; false when the input runs short.
bool UnpackBits(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize) {
    // A header byte h from 0 to 127 copies h + 1 literal bytes, -1 to -127 repeats the next byte 1
    // - h times, and -128 does nothing. So 02 AA BB CC FE 11 yields AA BB CC 11 11 11.
    uint32_t i = 0, o = 0;
    while (o < outSize && i < inSize) {
        const int8_t h = static_cast<int8_t>(in[i++]);
        if (h >= 0) {
            const uint32_t n = static_cast<uint32_t>(h) + 1;
            if (i + n > inSize) return false;
            // A run longer than the room left is cut on the output side, while the input still
            // advances over the full run.
            const uint32_t copy = n < outSize - o ? n : outSize - o;
            std::memcpy(out + o, in + i, copy);
            i += n;
            o += copy;
        } else if (h != -128) {
            if (i >= inSize) return false;
            const uint32_t n = static_cast<uint32_t>(1 - h);
            const uint32_t fill = n < outSize - o ? n : outSize - o;
            std::memset(out + o, in[i++], fill);
            o += fill;
        }
    }
    return o == outSize;
}

// The locked image as the line writers see it. Its size can differ from the frame's, so writes are
// bounded by these values.
struct Target {
    Image::LockInfo lock;
    uint32_t width, height;  // of the image
    // 0 for formats below 8 bits per pixel, whose rows are copied whole instead.
    uint32_t pixelBytes;
    bool fillAlpha16;
};

// One decoded channel line into the locked image.
void ProcessLine(const State& s, const Target& t, int channel, const uint8_t* line, uint32_t lineBytes, uint32_t row) {
    // Rows beyond the image are decoded but dropped, so the stream still advances correctly.
    if (row >= t.height) return;
    uint8_t* out = t.lock.pixelData + row * t.lock.pitch;
    switch (s.colourMode) {
        case 0:
        case 1:
        case 2:
        case 8:
            // These modes keep the file's packing, so the line is copied as it stands, limited to
            // the row pitch.
            std::memcpy(out, line, lineBytes < t.lock.pitch ? lineBytes : t.lock.pitch);
            return;
        default:
            break;
    }
    // Red, green, blue and alpha planes go to bytes 2, 1, 0 and 3 of a pixel; 16-bit samples use
    // twice that offset.
    static const uint32_t kOffset[4] = {2, 1, 0, 3};
    if (channel < 0 || channel > 3) return;
    if (s.depth == 8) {
        const uint32_t at = kOffset[channel];
        // Drops the alpha plane when the image has three bytes per pixel.
        if (at >= t.pixelBytes) return;
        for (uint32_t x = 0; x < t.width && x < lineBytes; ++x) out[x * t.pixelBytes + at] = line[x];
    } else if (s.depth == 16) {
        const uint32_t at = kOffset[channel] * 2;
        if (at + 1 >= t.pixelBytes) return;
        for (uint32_t x = 0; x < t.width && 2 * x + 1 < lineBytes; ++x) {
            // File samples are big-endian and are stored low byte first: 12 34 becomes 34 12. Read
            // marks the image little-endian to match.
            out[x * t.pixelBytes + at] = line[2 * x + 1];
            out[x * t.pixelBytes + at + 1] = line[2 * x];
        }
    } else {
        QV_FAIL_MSG("PSD data must have a depth of 8-bits or 16-bits");
    }
}

// Reads `channels` planes from the stream's position: a compression word
// first when `ownCompression` (layer channels), else the given one.
struct Lines {
    // The three pointers are slices of one block that ReadFrame allocates and frees; counts holds
    // two bytes per row.
    uint8_t* counts;
    uint8_t* packed;
    uint8_t* line;
    // Capacity of packed; a row that claims more is refused before it is read.
    uint32_t packedSize;
    uint32_t lineBytes;
};

// Decodes one plane, top row first. dataPosition is advanced past each row consumed, so the merged
// image can hand it to the next plane, which starts where this one ended.
bool ReadPlane(IFileStream* f, const State& s, const Target& t, int channel, bool packBits, uint32_t rows,
               int64_t countsPosition, int64_t* dataPosition, const Lines& l) {
    if (packBits) {
        if (f->Seek(countsPosition, IFileStream::kSeekBegin) != 0 || !io::ReadExact(f, l.counts, 2 * rows)) return false;
        // Reading the row counts moved the stream to the table, so it has to return to the pixel
        // data.
        if (f->Seek(*dataPosition, IFileStream::kSeekBegin) != 0) return false;
        for (uint32_t r = 0; r < rows; ++r) {
            const uint32_t n = LoadBigEndian(l.counts + 2 * r, 2);
            if (n > l.packedSize || !io::ReadExact(f, l.packed, n)) return false;
            *dataPosition += n;
            if (!UnpackBits(l.packed, n, l.line, l.lineBytes)) return false;
            ProcessLine(s, t, channel, l.line, l.lineBytes, r);
        }
        return true;
    }
    if (f->Seek(*dataPosition, IFileStream::kSeekBegin) != 0) return false;
    for (uint32_t r = 0; r < rows; ++r) {
        if (!io::ReadExact(f, l.line, l.lineBytes)) return false;
        *dataPosition += l.lineBytes;
        ProcessLine(s, t, channel, l.line, l.lineBytes, r);
    }
    return true;
}

// Turns the raw components that ProcessLine stored into RGB, in place. It needs every plane of the
// frame, so it runs last. Bytes 2, 1 and 0 hold the first three components and byte 3 the fourth.
void ConvertColour(const State& s, const Target& t) {
    if (s.colourMode != 4 && s.colourMode != 7 && s.colourMode != 9) return;
    if (t.pixelBytes != 4) return;
    const float full = static_cast<float>(1 << s.depth);
    for (uint32_t y = 0; y < t.height; ++y) {
        uint8_t* p = t.lock.pixelData + y * t.lock.pitch;
        for (uint32_t x = 0; x < t.width; ++x, p += 4) {
            const float c0 = p[2], c1 = p[1], c2 = p[0], c3 = p[3];
            float rgb[3];
            if (s.colourMode == 9) {
                // Lightness is scaled to 0..100, and the two colour axes are centred on zero: a
                // byte of 128 gives l = 50, or a = 0.
                const float l = static_cast<float>(static_cast<int>(c0 / (full / 100.0f)));
                const float a = static_cast<float>(static_cast<int>(c1 / (full / 256.0f))) - 128.0f;
                const float b = static_cast<float>(static_cast<int>(c2 / (full / 256.0f))) - 128.0f;
                // Standard CIE Lab to XYZ conversion with the D65 white point, followed by the
                // linear sRGB matrix.
                float fy = (l + 16.0f) / 116.0f, fx = fy + a / 500.0f, fz = fy - b / 200.0f;
                auto f = [](float v) { return v * v * v > 0.008856f ? v * v * v : (v - 16.0f / 116.0f) / 7.787f; };
                const float X = 95.047f * f(fx) / 100.0f, Y = 100.0f * f(fy) / 100.0f, Z = 108.883f * f(fz) / 100.0f;
                rgb[0] = 3.2406f * X - 1.5372f * Y - 0.4986f * Z;
                rgb[1] = -0.9689f * X + 1.8758f * Y + 0.0415f * Z;
                rgb[2] = 0.0557f * X - 0.2040f * Y + 1.0570f * Z;
                for (float& v : rgb) {
                    // The sRGB transfer curve. Scaling by 256 can exceed 255, which the clamp
                    // below takes care of.
                    v = v > 0.0031308f ? 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f : 12.92f * v;
                    v *= 256.0f;
                }
            } else {
                // Ink is stored inverted, so a high byte means little ink. With c0 and c3 both
                // 128, c and k are 0.5 and red is (1 - 0.75) * 255 = 63.75, stored as 63.
                const float c = 1 - c0 / full, m = 1 - c1 / full, yy = 1 - c2 / full;
                // Without a fourth channel byte 3 is just the 0xFF fill, so black is taken as 0.
                const float k = s.channels >= 4 ? 1 - c3 / full : 0.0f;
                rgb[0] = (1 - (k + (1 - k) * c)) * 255;
                rgb[1] = (1 - (k + (1 - k) * m)) * 255;
                rgb[2] = (1 - (k + (1 - k) * yy)) * 255;
            }
            for (int i = 0; i < 3; ++i) {
                const int v = static_cast<int>(rgb[i]);
                p[2 - i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
            // Byte 3 was a colour component or fill until now; the result is opaque.
            p[3] = 255;
        }
    }
}

// Decodes one frame into the locked image; a null layer means the merged image. Frame size governs
// how the file is read, image size governs what is written.
int ReadFrame(IFileStream* f, const State& s, const LayerRecord* layer, const Target& t) {
    const int64_t frameWidth = layer != nullptr ? static_cast<int64_t>(layer->right) - layer->left : s.width;
    const int64_t frameHeight = layer != nullptr ? static_cast<int64_t>(layer->bottom) - layer->top : s.height;
    // Matches the 1 by 1 size that ReadMeta reports for such a layer: the image is zeroed and
    // nothing is read.
    if (layer != nullptr && (frameWidth <= 0 || frameHeight <= 0)) {
        for (uint32_t y = 0; y < t.height; ++y) std::memset(t.lock.pixelData + y * t.lock.pitch, 0, t.lock.pitch);
        return 0;
    }
    if (frameWidth <= 0 || frameHeight <= 0 || frameWidth > 0xFFFF || frameHeight > 0xFFFF) return -1;
    // Channels missing from the file keep this value, so a layer without transparency comes out
    // opaque.
    for (uint32_t y = 0; y < t.height; ++y) std::memset(t.lock.pixelData + y * t.lock.pitch, 0xFF, t.lock.pitch);
    const uint32_t rows = static_cast<uint32_t>(frameHeight);
    Lines l;
    // Rounded up to whole bytes: 10 pixels at depth 1 take 2 bytes.
    l.lineBytes = static_cast<uint32_t>((frameWidth * s.depth + 7) / 8);
    l.packedSize = 2 * l.lineBytes + 100;
    // One block laid out as row counts, packed line, decoded line. With the frame limited to 65535
    // each way and depth to 16, the sum stays far below 32 bits.
    uint8_t* block = static_cast<uint8_t*>(io::Allocate(2 * rows + l.packedSize + l.lineBytes));
    if (block == nullptr) return -1;
    l.counts = block;
    l.packed = block + 2 * rows;
    l.line = l.packed + l.packedSize;
    bool ok = true;
    if (layer == nullptr) {
        int32_t compression;
        // The merged image has one compression word for its planes together: 0 is raw, 1 is
        // PackBits, and others are refused.
        ok = f->Seek(s.mergedPosition, IFileStream::kSeekBegin) == 0 && Read16(f, &compression) &&
             (compression == 0 || compression == 1);
        if (ok) {
            const int64_t table = Position(f);
            int channels = s.channels > 4 ? 4 : (s.channels < 1 ? 1 : s.channels);
            // The count table covers the planes of every channel, even those beyond the four that
            // are read. With 100 rows and 3 channels the data starts at table + 600, and channel 2
            // has its counts at table + 400.
            int64_t data = compression == 1 ? table + 2 * static_cast<int64_t>(rows) * s.channels : table;
            for (int c = 0; c < channels && ok; ++c)
                ok = ReadPlane(f, s, t, c, compression == 1, rows, table + 2 * static_cast<int64_t>(rows) * c, &data, l);
        }
    } else {
        for (int slot = 0; slot < 4 && ok; ++slot) {
            if (layer->channelOffset[slot] < 0) continue;
            // Each layer channel starts with its own compression word and, when packed, its own
            // count table.
            int32_t compression;
            ok = f->Seek(layer->channelOffset[slot], IFileStream::kSeekBegin) == 0 && Read16(f, &compression) &&
                 (compression == 0 || compression == 1);
            if (!ok) break;
            const int64_t table = Position(f);
            int64_t data = compression == 1 ? table + 2 * static_cast<int64_t>(rows) : table;
            ok = ReadPlane(f, s, t, slot, compression == 1, rows, table, &data, l);
        }
    }
    // Freed before the result is tested, so a failed plane does not leak the block.
    io::Free(block);
    if (!ok) return -1;
    if (t.fillAlpha16) {
        for (uint32_t y = 0; y < t.height; ++y)
            for (uint32_t x = 0; x < t.width; ++x) {
                uint8_t* p = t.lock.pixelData + y * t.lock.pitch + x * 8;
                // Bytes 6 and 7 are the alpha sample; both at 0xFF make it 65535.
                p[6] = p[7] = 0xFF;
            }
    }
    ConvertColour(s, t);
    return 0;
}

int Read(ReaderHandle* handle, int frame, Image* image) {
    const State* s = static_cast<const State*>(handle->moduleState);
    IFileStream* file = handle->stream;
    if (s == nullptr || file == nullptr) return -1;
    if (frame < 0 || frame >= handle->frameCount) return IMAGEIO_FRAME_OUT_OF_RANGE;
    // Sample sizes other than these have no line layout.
    if (s->depth != 1 && s->depth != 2 && s->depth != 4 && s->depth != 8 && s->depth != 16) return psd::PSD_DATA_UNREADABLE;
    // 16-bit samples fit only the 16-bit RGB rows; other depths and modes take 8-bit rows.
    if (s->depth != 8 && !(s->depth == 16 && s->colourMode == 3) && !(s->depth < 8 && s->colourMode != 3 &&
                                                                        s->colourMode != 4 && s->colourMode != 9))
        return psd::PSD_DATA_UNREADABLE;
    // From a successful lock on, failures are carried in result so that the single Unlock below is
    // reached.
    Target t{};
    if (image->Lock(Image::LOCK_WRITE, t.lock, 0) != 0) return IMAGEIO_LOCK_FAILED;
    t.width = image->GetWidth();
    t.height = image->GetHeight();
    t.pixelBytes = ImageFormatInfo::GetDepth(image->GetFormat()) / 8;
    t.fillAlpha16 = s->channels == 3 && image->GetFormat() == Image::FORMAT_A16R16G16B16;
    int result = 0;
    // The palette is filled from the colour data read at open, so no stream access is needed.
    if (image->IsIndexed()) {
        if (image->GetPalette() == nullptr) result = IMAGEIO_PALETTE_UNREADABLE;
        else if (s->colourMode == 2) {
            const uint32_t entries = 1u << (s->depth > 8 ? 8 : (s->depth < 1 ? 1 : s->depth));
            const uint32_t room = image->GetPaletteSize() / 4;
            // Bounded by the depth's entry count, the image's own palette size and the 256 entries
            // per plane.
            for (uint32_t i = 0; i < entries && i < room && i < 256; ++i) {
                uint8_t* e = image->GetPalette() + 4 * i;
                // The file stores the palette as planes: 256 reds, then greens, then blues. Entry
                // i is gathered from i, 256 + i and 512 + i.
                e[2] = s->colourModeData[i];
                e[1] = s->colourModeData[256 + i];
                e[0] = s->colourModeData[512 + i];
                e[3] = 255;
            }
        }
    }
    // Formats below one byte per pixel are acceptable just for the modes whose rows ProcessLine
    // copies whole.
    const bool supported = t.pixelBytes >= 1 || s->colourMode <= 2 || s->colourMode == 8;
    if (result == 0 && (!supported || ReadFrame(file, *s, LayerOf(s, frame), t) != 0)) result = psd::PSD_DATA_UNREADABLE;
    image->Unlock(t.lock);
    if (result != 0) return result;
    // The pixels were written low byte first. The descriptor has to say so before the swap, which
    // works from it to reach the target's order.
    image->GetMutableDescriptor().SetEndianness(Image::ENDIAN_LITTLE);
    return Convert::EndianSwapPixelBuffer(*image, Image::ENDIAN_TARGET) < 0 ? -1 : 0;
}

// The layer array goes first, because its pointer lives in the state. Clearing moduleState keeps a
// later call from using freed memory.
int Close(ReaderHandle* handle) {
    State* s = static_cast<State*>(handle->moduleState);
    if (s != nullptr) io::Free(s->layers);
    io::Free(s);
    handle->moduleState = nullptr;
    return 0;
}

}  // namespace

// Declared outside the unnamed namespace to give them external linkage; inside it they would be
// names private to this source.
int PsdWriteOpen(IFileStream* file, int framecount, WriterHandle* handle);
int PsdWrite(WriterHandle* handle, Image* image, const Meta* meta);
int PsdWriterClose(WriterHandle* handle);

namespace {
// Positional, in the member order of the table types; reader and writer share About.
constexpr ReaderVTable kReader = {Open, FrameCount, ReadMeta, Read, Close, About, Identify};
constexpr WriterVTable kWriter = {PsdWriteOpen, PsdWrite, PsdWriterClose, About};
}  // namespace

const ReaderVTable& PsdReaderTable() { return kReader; }
const WriterVTable& PsdWriterTable() { return kWriter; }

}  // namespace qv::graphics::imageoperate
