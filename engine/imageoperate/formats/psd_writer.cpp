// PSD writing: an 8-bit RGB document built from a series of R8G8B8 or
// A8R8G8B8 images. Each image becomes a layer (an image marked as the
// composite becomes the merged image); the file is written at Close.
#include <cstring>
#include <initializer_list>

#include "engine/core/debug/assert.h"
#include "engine/imageoperate/byte_order.h"
#include "engine/imageoperate/convert/convert.h"
#include "engine/imageoperate/formats/module_common.h"
#include "engine/imageoperate/formats/modules.h"
#include "engine/imageoperate/formats/psd_common.h"

namespace qv::graphics::imageoperate {
namespace {

using psd::Key;
using psd::LayerRecord;
using psd::State;

// Collects images in memory as separate 8-bit planes and produces the whole document in one go at
// the end. PsdWriteOpen puts a State into the handle, PsdWrite adds each image to it as a layer or
// as the merged image, and PsdWriterClose writes header, resources, layer records, layer pixels
// and merged image in that order. The stream is not written before PsdWriterClose, which is also
// where the State and its buffers are released, so it has to run after a failed open or write too.
// Lengths that are unknown in advance are written as zero and filled in by seeking back.
constexpr uint32_t kKnownBlendKeys[] = {Key('n', 'o', 'r', 'm'), Key('d', 'a', 'r', 'k'), Key('l', 'i', 't', 'e'),
                                        Key('d', 'i', 'f', 'f'), Key('m', 'u', 'l', ' '), Key('s', 'c', 'r', 'n'),
                                        Key('o', 'v', 'e', 'r')};

// Writes at the stream's current position, so the order of the Put calls is the order of the
// fields in the file.
void Put16(IFileStream* f, uint32_t v) {
    uint8_t b[2];
    StoreBigEndian(b, static_cast<int>(v), 2);
    f->Write(b, 2);
}
void Put32(IFileStream* f, uint32_t v) {
    uint8_t b[4];
    StoreBigEndian(b, static_cast<int>(v), 4);
    f->Write(b, 4);
}

// A flag element counts as set when it has no value.
bool Flag(const Meta* meta, const char* name, bool* value) {
    const Meta::Element* e = meta != nullptr ? meta->GetMetaElement(name) : nullptr;
    // An absent element leaves *value untouched, so callers may read it only after a result of
    // true.
    if (e == nullptr) return false;
    int32_t v = 1;
    MetaRecord::GetInt32(meta, name, &v);
    *value = v != 0;
    return true;
}

// Planes in the order red, green, blue, alpha of one image's level 0.
void CopyPlanes(const Image& image, uint8_t* const planes[4]) {
    Image::LockInfo lock;
    if (image.Lock(Image::LOCK_READ, lock, 0) != 0) return;
    const bool alpha = image.GetFormat() == Image::FORMAT_A8R8G8B8;
    const uint32_t bytes = alpha ? 4 : 3;
    const uint32_t w = image.GetWidth();
    // Byte position of each plane within a pixel. The positions hold for little-endian pixels,
    // which lie as blue, green, red, alpha, so PsdWrite swaps the image before it calls this.
    static const uint32_t kOffset[4] = {2, 1, 0, 3};
    // The source is walked by the lock's pitch while the planes are filled tightly at y * w + x,
    // so row padding drops out. A null plane is skipped, and an image without alpha gets 0xFF,
    // fully opaque, in its fourth plane.
    for (uint32_t y = 0; y < image.GetHeight(); ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < 4; ++c)
                if (planes[c] != nullptr)
                    planes[c][y * w + x] = c == 3 && !alpha ? 0xFF : lock.pixelData[y * lock.pitch + x * bytes + kOffset[c]];
    image.Unlock(lock);
}

// Takes the canvas size from one image; depth and colour mode are fixed at 8 bits and RGB.
// documentSet keeps later layers from changing the size, whereas a composite calls this
// regardless.
void SetDocument(State* s, const Image& image, int16_t channels) {
    s->width = static_cast<int32_t>(image.GetWidth());
    s->height = static_cast<int32_t>(image.GetHeight());
    s->channels = channels;
    s->depth = 8;
    s->colourMode = 3;
    s->documentSet = true;
}

// PackBits of a row of zero bytes.
void WriteZeroRow(IFileStream* f, uint32_t width, uint32_t* bytes) {
    // A run of n equal bytes takes two bytes, 257 - n and the value, with n at most 128, which
    // gives 0x81. A width of 300 makes two packets of 128 and one of 44, whose first byte is 213,
    // so *bytes becomes 6.
    uint32_t written = 0;
    for (uint32_t i = 0; i < width / 128; ++i) {
        const uint8_t packet[2] = {0x81, 0x00};
        f->Write(packet, 2);
        written += 2;
    }
    const uint32_t r = width % 128;
    if (r >= 2) {
        const uint8_t packet[2] = {static_cast<uint8_t>(257 - r), 0x00};
        f->Write(packet, 2);
        written += 2;
    } else if (r == 1) {
        // One leftover byte is too short for a run, so it becomes a literal packet: a count byte
        // of 0, meaning one byte follows, and the zero itself.
        const uint8_t packet[2] = {0x00, 0x00};
        f->Write(packet, 2);
        written += 2;
    }
    *bytes = written;
}

}  // namespace

int PsdWriteOpen(IFileStream* file, int framecount, WriterHandle* handle) {
    handle->stream = file;
    // framesWritten holds the announced number of frames and stays fixed; currentFrame is what
    // counts up, once per layer image.
    handle->framesWritten = framecount;
    handle->currentFrame = 0;
    State* s = static_cast<State*>(io::Allocate(sizeof(State)));
    // Stored before the null check and before the layers are allocated, so that PsdWriterClose can
    // release a half-built state.
    handle->moduleState = s;
    if (s == nullptr) return -1;
    std::memset(s, 0, sizeof(State));
    // Several layers get their records here. For a single frame the pointer stays null and
    // PsdWrite allocates the one record when the image arrives.
    if (framecount >= 2 && framecount <= 4096) {
        s->layers = static_cast<LayerRecord*>(io::Allocate(static_cast<uint32_t>(framecount) * sizeof(LayerRecord)));
        if (s->layers == nullptr) return -1;
        // The zeros are relied on: PsdWriterClose passes on channelData of every record, used or
        // not, and a layer without an offset keeps left and top at 0.
        std::memset(s->layers, 0, static_cast<size_t>(framecount) * sizeof(LayerRecord));
        s->layerCount = framecount;
    }
    return 0;
}

int PsdWrite(WriterHandle* handle, Image* image, const Meta* meta) {
    const uint32_t format = image->GetFormat();
    if (format != Image::FORMAT_R8G8B8 && format != Image::FORMAT_A8R8G8B8) return IMAGEIO_FORMAT_NOT_WRITABLE;
    State* s = static_cast<State*>(handle->moduleState);
    if (s == nullptr) return -1;
    float dpi;
    // The first non-zero resolution is kept for the document and later ones are ignored. 72 dpi is
    // stored as 72 * 65536 = 4718592.
    if (s->resolution == 0 && MetaRecord::GetFloat(meta, Meta::METANAME_DPI, &dpi))
        s->resolution = static_cast<int32_t>(dpi * 65536.0f);
    // After the announced number of layers, further images are dropped and reported as success.
    // That includes a composite, which therefore has to come before the count is used up.
    if (handle->currentFrame >= handle->framesWritten) return 0;
    // CopyPlanes needs this byte order. From here on every path has to reach the swap at the end,
    // which is why failures set result and do not return.
    Convert::EndianSwapPixelBuffer(*image, Image::ENDIAN_LITTLE);
    const uint32_t w = image->GetWidth(), h = image->GetHeight();
    int result = 0;
    bool composite = false;
    if (Flag(meta, Meta::METANAME_PSDCOMPOSITE, &composite) && composite) {
        // Overrides a size set by an earlier layer, because the merged image has to match the
        // canvas. A composite does not advance currentFrame.
        SetDocument(s, *image, format == Image::FORMAT_A8R8G8B8 ? 4 : 3);
        // A second composite replaces the first, so the old buffer goes before the pointer is
        // overwritten.
        io::Free(s->composite);
        s->composite = static_cast<uint8_t*>(io::Allocate(4 * w * h));
        if (s->composite == nullptr) {
            result = -1;
        } else {
            // The planes lie back to back, w * h bytes apart, so PsdWriterClose can write the
            // first three or four with one call. Without alpha the fourth plane is not filled and
            // not written.
            uint8_t* planes[4] = {s->composite, s->composite + w * h, s->composite + 2 * w * h,
                                  s->channels == 4 ? s->composite + 3 * w * h : nullptr};
            CopyPlanes(*image, planes);
        }
    } else {
        handle->currentFrame += 1;
        // Applies when neither a composite nor an earlier layer has set the canvas. A lone image
        // gets four channels because its own planes, transparency included, later serve as the
        // merged image.
        if (!s->documentSet) SetDocument(s, *image, handle->framesWritten < 2 ? 4 : 3);
        if (s->layers == nullptr) {
            s->layers = static_cast<LayerRecord*>(io::Allocate(sizeof(LayerRecord)));
            if (s->layers != nullptr) std::memset(s->layers, 0, sizeof(LayerRecord));
            s->layerCount = 1;
        }
        if (s->layers == nullptr || s->layersWritten >= s->layerCount) {
            result = -1;
        } else {
            LayerRecord& l = s->layers[s->layersWritten];
            l.blendKey = Key('n', 'o', 'r', 'm');
            l.opacity = 255;
            l.flags = 8;
            int32_t x = 0, y = 0, value = 0;
            if (MetaRecord::GetOffset(meta, &x, &y)) l.left = x, l.top = y;
            if (const char* name = MetaRecord::GetText(meta, Meta::METANAME_NAME)) {
                // At most 254 characters are kept, and the explicit terminator is needed because
                // strncpy adds none when it cuts a name. The length then fits the single length
                // byte in the file.
                std::strncpy(l.name, name, 254);
                l.name[254] = 0;
            }
            if (MetaRecord::GetInt32(meta, Meta::METANAME_PSDLAYERBLENDMETHOD, &value)) l.blendKey = static_cast<uint32_t>(value);
            if (MetaRecord::GetInt32(meta, Meta::METANAME_PSDLAYEROPACITY, &value)) l.opacity = static_cast<uint8_t>(value);
            bool flag;
            if (Flag(meta, Meta::METANAME_PSDLAYERVISIBILITY, &flag)) {
                if (!flag) l.flags |= 2;
                else l.flags &= static_cast<uint8_t>(~6u);
            }
            if (Flag(meta, Meta::METANAME_PSDLAYERTRANSPARENCYLOCK, &flag)) {
                if (flag) l.flags |= 1;
                else l.flags &= static_cast<uint8_t>(~5u);
            }
            // Derived from the image size, so right - left and bottom - top give back w and h when
            // PsdWriterClose computes the plane size.
            l.right = l.left + static_cast<int32_t>(w);
            l.bottom = l.top + static_cast<int32_t>(h);
            l.channelCount = 4;
            l.hasAlpha = format == Image::FORMAT_A8R8G8B8;
            const uint32_t plane = w * h;
            // Four planes are stored for an image without alpha as well, so each layer has the
            // same channel list in the file.
            l.channelData = static_cast<uint8_t*>(io::Allocate(4 * (2 + plane)));
            if (l.channelData == nullptr) {
                result = -1;
            } else {
                // Transparency, red, green, blue, each behind a compression of 0.
                uint8_t* base = l.channelData;
                for (int c = 0; c < 4; ++c) base[c * (2 + plane)] = base[c * (2 + plane) + 1] = 0;
                // The buffer is laid out exactly as the file wants it, while CopyPlanes takes red,
                // green, blue, alpha. For a 3 x 2 image a plane is 6 bytes and its stride 8:
                // transparency starts at 2, red at 10, green at 18 and blue at 26, 32 bytes in
                // total.
                uint8_t* planes[4] = {base + (2 + plane) + 2, base + 2 * (2 + plane) + 2, base + 3 * (2 + plane) + 2,
                                      base + 2};
                CopyPlanes(*image, planes);
                // Counted only once the pixels are in place, so PsdWriterClose never writes a
                // record that lacks its data.
                s->layersWritten += 1;
            }
        }
    }
    // Returns the caller's image to the target byte order after success and failure alike.
    Convert::EndianSwapPixelBuffer(*image, Image::ENDIAN_TARGET);
    return result;
}

int PsdWriterClose(WriterHandle* handle) {
    State* s = static_cast<State*>(handle->moduleState);
    IFileStream* f = handle->stream;
    int result = 0;
    if (s != nullptr && handle->framesWritten > 0) {
        // The bytes not listed start as zero, and bytes 6 to 11, which are reserved, stay that
        // way.
        uint8_t header[26] = {'8', 'B', 'P', 'S', 0, 1};
        StoreBigEndian(header + 12, s->channels, 2);
        StoreBigEndian(header + 14, s->height, 4);
        StoreBigEndian(header + 18, s->width, 4);
        StoreBigEndian(header + 22, s->depth, 2);
        StoreBigEndian(header + 24, s->colourMode, 2);
        if (f->Write(header, 26) != 26) {
            result = -1;
        } else {
            Put32(f, 0);  // colour-mode data
            if (s->resolution == 0) {
                Put32(f, 0);
            } else {
                // Length of the one resource block that follows: 4 for the signature, 2 for the
                // id, 2 for the empty name, 4 for the data size and 16 for the data.
                Put32(f, 28);
                f->Write("8BIM", 4);
                Put16(f, 1005);
                Put16(f, 0);
                Put32(f, 16);
                Put32(f, static_cast<uint32_t>(s->resolution));
                Put16(f, 1);
                Put16(f, 1);
                Put32(f, static_cast<uint32_t>(s->resolution));
                Put16(f, 1);
                Put16(f, 1);
            }
            // Remembers where two lengths go: that of the whole section, and 4 bytes further on
            // that of the layer part. Both are zero until the layers are written.
            const int64_t layerAndMaskPosition = static_cast<int64_t>(f->Tell());
            Put32(f, 0);
            Put32(f, 0);
            const int32_t layers = s->layersWritten;
            // Without layers even the count is left out, and the length of the layer part stays 0.
            if (layers > 0) Put16(f, static_cast<uint32_t>(layers));
            for (int32_t i = 0; i < layers; ++i) {
                const LayerRecord& l = s->layers[i];
                Put32(f, static_cast<uint32_t>(l.top));
                Put32(f, static_cast<uint32_t>(l.left));
                Put32(f, static_cast<uint32_t>(l.bottom));
                Put32(f, static_cast<uint32_t>(l.right));
                Put16(f, 4);
                // Each channel's length includes the 2-byte compression field in front of its
                // pixels.
                const uint32_t length = static_cast<uint32_t>((l.right - l.left) * (l.bottom - l.top)) + 2;
                // Transparency is -1, then red, green and blue. The order has to match the planes
                // in channelData, since the pixels are written without any further marking.
                for (int id : {-1, 0, 1, 2}) {
                    Put16(f, static_cast<uint32_t>(id) & 0xFFFF);
                    Put32(f, length);
                }
                f->Write("8BIM", 4);
                // A key that is not in the list is written as normal blending, so the value from
                // the metadata cannot put an unknown key into the file.
                uint32_t blend = Key('n', 'o', 'r', 'm');
                for (uint32_t k : kKnownBlendKeys)
                    if (k == l.blendKey) blend = k;
                Put32(f, blend);
                const uint8_t fields[4] = {l.opacity, 0, l.flags, 0};
                f->Write(fields, 4);
                const uint32_t nameLength = static_cast<uint32_t>(std::strlen(l.name));
                // Size of the rest of the record: two empty 4-byte fields plus the name with its
                // length byte, rounded up to a multiple of 4. A name of 5 characters gives 4 + 12
                // = 16, which is 8 for the fields and 8 for the padded name.
                Put32(f, (nameLength & ~3u) + 12);
                Put32(f, 0);
                Put32(f, 0);
                const uint8_t lengthByte = static_cast<uint8_t>(nameLength);
                f->Write(&lengthByte, 1);
                f->Write(l.name, nameLength);
                // Must agree with the size above. For 5 characters, 6 bytes round up to 8, so 2
                // zeros follow.
                const uint32_t padding = ((nameLength + 1 + 3) & ~3u) - (nameLength + 1);
                const uint8_t zeros[4] = {};
                f->Write(zeros, padding);
            }
            // The pixels of all layers come after the last record, in record order, so this cannot
            // be merged into the loop above.
            for (int32_t i = 0; i < layers; ++i) {
                const LayerRecord& l = s->layers[i];
                const uint32_t plane = static_cast<uint32_t>((l.right - l.left) * (l.bottom - l.top));
                f->Write(l.channelData, 4 * (2 + plane));
            }
            const int64_t end = static_cast<int64_t>(f->Tell());
            Put32(f, 0);  // global layer mask
            const int64_t afterMask = static_cast<int64_t>(f->Tell());
            f->Seek(layerAndMaskPosition + 4, IFileStream::kSeekBegin);
            // The layer part starts after both length fields, hence + 8; the outer length starts
            // after its own field, hence + 4, and also covers the empty global mask.
            Put32(f, static_cast<uint32_t>(end - (layerAndMaskPosition + 8)));
            f->Seek(layerAndMaskPosition, IFileStream::kSeekBegin);
            Put32(f, static_cast<uint32_t>(afterMask - (layerAndMaskPosition + 4)));
            // Back to the end, or the merged image would overwrite the layers.
            f->Seek(afterMask, IFileStream::kSeekBegin);

            const uint32_t plane = static_cast<uint32_t>(s->width) * static_cast<uint32_t>(s->height);
            if (s->composite != nullptr) {
                Put16(f, 0);
                f->Write(s->composite, plane * static_cast<uint32_t>(s->channels));
            } else if (handle->framesWritten == 1 && layers == 1) {
                // A single layer without a composite doubles as the merged image. The canvas was
                // taken from this same image, so the plane sizes agree.
                const LayerRecord& l = s->layers[0];
                const uint32_t layerPlane = static_cast<uint32_t>((l.right - l.left) * (l.bottom - l.top));
                Put16(f, 0);
                // The merged image wants red, green, blue, alpha with one compression field for
                // all, so the planes are reordered and the 2 bytes before each are skipped.
                for (int c : {1, 2, 3, 0}) f->Write(l.channelData + c * (2 + layerPlane) + 2, layerPlane);
            } else {
                // With several layers and no composite the merged image is all zeros, run-length
                // encoded to keep it small.
                Put16(f, 1);
                const int64_t table = static_cast<int64_t>(f->Tell());
                const uint32_t rows = static_cast<uint32_t>(s->height) * static_cast<uint32_t>(s->channels);
                // Reserves one 16-bit entry per row and channel, as the table of row lengths comes
                // before the data. All rows encode alike, so the length of the last one serves for
                // every entry.
                for (uint32_t r = 0; r < rows; ++r) Put16(f, 0);
                uint32_t bytes = 0;
                for (uint32_t r = 0; r < rows; ++r) WriteZeroRow(f, static_cast<uint32_t>(s->width), &bytes);
                const int64_t done = static_cast<int64_t>(f->Tell());
                f->Seek(table, IFileStream::kSeekBegin);
                for (uint32_t r = 0; r < rows; ++r) Put16(f, bytes);
                f->Seek(done, IFileStream::kSeekBegin);
            }
        }
    }
    if (s != nullptr) {
        // Walks layerCount and not layersWritten. The planes have to go before the records that
        // point to them, and the records before the State.
        if (s->layers != nullptr)
            for (int32_t i = 0; i < s->layerCount; ++i) io::Free(s->layers[i].channelData);
        io::Free(s->layers);
        io::Free(s->composite);
        io::Free(s);
    }
    handle->moduleState = nullptr;
    return result;
}

}  // namespace qv::graphics::imageoperate
