// Image conversion. A conversion is laid out in caller memory as: the
// Convert object, the intermediate A8R8G8B8 palettes, the nested palette
// conversions, the chain of up to four movers, two scratch images for the
// results between steps, a copy of the source when it shares the
// destination's buffer, two row buffers for runs of pixel movers, and the
// scratch of image movers. GetResourceDescriptor and Initialize compute the
// same plan, so Apply never allocates.
#include "engine/imageoperate/convert/convert.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/core/memory/align.h"
#include "engine/imageoperate/image_format_info.h"
#include "engine/imageoperate/manager.h"

namespace qv::graphics::imageoperate {
namespace {

int CopyPixelDataMover(const Resource& resource, Image& out, const Image& in) { return CopyPixelData(resource, out, in); }
constexpr MoverEntry kCopyConverter(nullptr, CopyPixelDataMover, false);

bool NeedsPaletteConversion(uint32_t paletteFormat) {
    return paletteFormat != 0 && paletteFormat != Convert::IntermediatePaletteFormat;
}

// A palette view's A8R8G8B8 counterpart of the same entries and palettes.
Image::Descriptor PaletteCounterpart(const Image& image) {
    return Image::Descriptor(image.GetNumPaletteEntries(), image.GetNumPalettes(), Image::FORMAT_A8R8G8B8);
}

// The view of an intermediate result: the destination's shape in another
// format, an indexed one carrying the source's palette.
Image IntermediateView(const Image& source, const Image& destination, uint32_t format, uint8_t* buffer) {
    Image view;
    Image::Descriptor d = destination.GetDescriptor();
    d.SetFormat(format);
    d.SetPitch(0);
    d.SetPaletteFormat(0);
    d.SetNumPaletteEntries(0);
    if (ImageFormatInfo::IsIndexed(format) && source.GetPalette() != nullptr) {
        d.SetPaletteFormat(source.GetPaletteFormat());
        d.SetNumPaletteEntries(source.GetNumPaletteEntries());
        d.SetNumPalettes(source.GetNumPalettes());
        view.SetPalette(source.GetPalette());
    }
    view.SetImageDescriptor(d);
    view.SetPixelBuffer(buffer);
    return view;
}

struct Segment {
    uint32_t first;  // chain index of the first element
    uint32_t count;  // pixel movers in the run; 1 for an image mover
    bool pixelRun;
};

uint32_t Segments(const ConverterChainElement* chain, uint32_t length, Segment* out) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < length;) {
        Segment s{i, 1, chain[i].mover->type == MoverEntry::MOVERTYPE_PIXEL};
        if (s.pixelRun)
            while (i + s.count < length && chain[i + s.count].mover->type == MoverEntry::MOVERTYPE_PIXEL) ++s.count;
        out[n++] = s;
        i += s.count;
    }
    return n;
}

uint32_t MoverScratch(const MoverEntry* mover, const Image& out, const Image& in) {
    if (mover->resourceFunction == nullptr) return 0;
    ResourceDescriptor d;
    mover->resourceFunction(&d, out, in);
    return d.GetSize();
}

// Runs one row through a run of pixel movers.
void MoveRow(const ConverterChainElement* run, uint32_t count, uint8_t* dst, const uint8_t* src, uint32_t width,
             uint8_t* const* rowBuffers) {
    const uint8_t* from = src;
    for (uint32_t k = 0; k < count; ++k) {
        uint8_t* to = k + 1 == count ? dst : rowBuffers[k % 2];
        run[k].mover->pixelMover(to, from, width);
        from = to;
    }
}

int RunPixelMovers(const ConverterChainElement* run, uint32_t count, Image& out, const Image& in,
                   uint8_t* const* rowBuffers) {
    for (uint32_t level = 0; level < in.GetNumMipmapLevels(); ++level) {
        Image::LockInfo src, dst;
        int result = in.Lock(Image::LOCK_READ, src, level, 0);
        if (result < 0) return result;
        result = out.Lock(Image::LOCK_WRITE, dst, level, 0);
        if (result < 0) return result;
        const uint32_t width = in.GetWidth(level);
        const uint32_t rows = in.GetDescriptor().GetBlockRowsAtLevel(level);
        const uint32_t slices = src.numSlices < dst.numSlices ? src.numSlices : dst.numSlices;
        for (uint32_t slice = 0; slice < slices; ++slice)
            for (uint32_t row = 0; row < rows; ++row)
                MoveRow(run, count, dst.pixelData + slice * dst.slicePitch + row * dst.pitch,
                        src.pixelData + slice * src.slicePitch + row * src.pitch, width, rowBuffers);
        out.Unlock(dst);
    }
    if (ImageFormatInfo::IsIndexed(in.GetFormat()) && ImageFormatInfo::IsIndexed(out.GetFormat()))
        CopyPaletteData(out, in);
    return 0;
}

}  // namespace

const MoverEntry& GetCopyConverter() { return kCopyConverter; }

// --- Lookups -----------------------------------------------------------------------------

const MoverEntry* GetMover(uint32_t sourceFormat, uint32_t destinationFormat) {
    IConverterFactory* factory = Manager::GetConverterFactory();
    return factory != nullptr ? factory->GetMover(sourceFormat, destinationFormat) : nullptr;
}

PixelMoverFunction GetPixelMover(uint32_t sourceFormat, uint32_t destinationFormat) {
    const MoverEntry* entry = GetMover(sourceFormat, destinationFormat);
    return entry != nullptr ? entry->pixelMover : nullptr;
}

bool IsMoverAvailable(uint32_t sourceFormat, uint32_t destinationFormat) {
    return GetMover(sourceFormat, destinationFormat) != nullptr;
}

bool IsConversionPossible(uint32_t sourceFormat, uint32_t destinationFormat) {
    if (sourceFormat == destinationFormat) return true;
    uint32_t count = 0;
    const MoverEntry* chain[Convert::kMaxChainLength];
    uint32_t formats[Convert::kMaxChainLength];
    return FindMoverChain(&count, chain, formats, sourceFormat, destinationFormat, false) == 0;
}

uint32_t FindRelatedIntermediateFormat(uint32_t format) {
    switch (ImageFormatInfo::GetKind(format)) {
        case 0:
        case 3:
            return Image::FORMAT_A8R8G8B8;
        case 1:
        case 2:
            return Image::FORMAT_A32R32G32B32F;
        case 4:
            return Image::FORMAT_INDEX32;
        default:
            QV_FAIL_MSG("Unknown image format specified: %d.", static_cast<int>(format));
            return Image::FORMAT_A8R8G8B8;
    }
}

int FindMoverChain(uint32_t* outNumMoversInChain, const MoverEntry** moverChain, uint32_t* formats,
                   uint32_t sourceFormat, uint32_t destinationFormat, bool reducePalette) {
    QV_ASSERT_MSG(moverChain != NULL, "Must provide output mover chain");
    QV_ASSERT(outNumMoversInChain != NULL);
    if (moverChain == nullptr || outNumMoversInChain == nullptr || formats == nullptr) return -1;
    uint32_t& n = *outNumMoversInChain;
    n = 0;
    auto add = [&](uint32_t from, uint32_t to) {
        const MoverEntry* mover = GetMover(from, to);
        if (mover == nullptr) return false;
        moverChain[n] = mover;
        formats[n] = to;
        ++n;
        return true;
    };
    if (ImageFormatInfo::IsIndexed(sourceFormat) && ImageFormatInfo::IsIndexed(destinationFormat) && reducePalette) {
        if (sourceFormat != Image::FORMAT_INDEX32 && !add(sourceFormat, Image::FORMAT_INDEX32))
            return CONVERT_MISSING_MOVER;
        if (!add(Image::FORMAT_INDEX32, Image::FORMAT_A8R8G8B8)) return CONVERT_MISSING_MOVER;
        if (!add(Image::FORMAT_A8R8G8B8, Image::FORMAT_INDEX32)) return CONVERT_MISSING_MOVER;
        if (destinationFormat != Image::FORMAT_INDEX32 && !add(Image::FORMAT_INDEX32, destinationFormat))
            return CONVERT_MISSING_MOVER;
        return 0;
    }
    if (sourceFormat == destinationFormat) return 0;
    if (add(sourceFormat, destinationFormat)) return 0;
    const uint32_t si = FindRelatedIntermediateFormat(sourceFormat);
    const uint32_t di = FindRelatedIntermediateFormat(destinationFormat);
    if (sourceFormat != si && !add(sourceFormat, si)) return CONVERT_MISSING_MOVER;
    if (si == destinationFormat || add(si, destinationFormat)) return 0;
    if (si != di && !add(si, di)) return CONVERT_MISSING_MOVER;
    if (destinationFormat != di && !add(di, destinationFormat)) return CONVERT_MISSING_MOVER;
    return 0;
}

bool ImagesAreCompatible(const Image& a, const Image& b) {
    QV_ASSERT(a.IsValid());
    QV_ASSERT(b.IsValid());
    return a.IsValid() && b.IsValid() && a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           a.GetNumVolumeSlices() == b.GetNumVolumeSlices() && a.GetType() == b.GetType() &&
           a.GetNumMipmapLevels() == b.GetNumMipmapLevels() && a.QueryEndiannessIs(Image::ENDIAN_TARGET) &&
           b.QueryEndiannessIs(Image::ENDIAN_TARGET);
}

void MakePaletteImage(Image* out, const Image& image) {
    Image::Descriptor d(image.GetNumPaletteEntries(), image.GetNumPalettes(), image.GetPaletteFormat());
    d.SetEndianness(image.GetEndianness());
    *out = Image();
    out->SetImageDescriptor(d);
    out->SetPixelBuffer(image.GetPalette());
}

int CopyPaletteData(Image& out, const Image& in) {
    if (in.GetPalette() == nullptr) {
        out.SetPalette(nullptr);
        return 0;
    }
    if (out.GetPalette() == nullptr) {
        out.SetPalette(in.GetPalette());
        return 0;
    }
    if (in.GetPaletteFormat() == 0 || out.GetPalette() == in.GetPalette()) return 0;
    QV_ASSERT(in.GetPaletteFormat() == Convert::IntermediatePaletteFormat);
    QV_ASSERT(out.GetPaletteFormat() == Convert::IntermediatePaletteFormat);
    if (in.GetPaletteFormat() != Convert::IntermediatePaletteFormat ||
        out.GetPaletteFormat() != Convert::IntermediatePaletteFormat)
        return 0;
    const uint32_t entries = in.GetNumPaletteEntries() < out.GetNumPaletteEntries() ? in.GetNumPaletteEntries()
                                                                                    : out.GetNumPaletteEntries();
    const uint32_t palettes = in.GetNumPalettes() < out.GetNumPalettes() ? in.GetNumPalettes() : out.GetNumPalettes();
    // Palette rows are packed: entry i of palette p lies at (p x entries + i).
    for (uint32_t p = 0; p < palettes; ++p)
        std::memmove(out.GetPalette() + p * out.GetNumPaletteEntries() * 4,
                     in.GetPalette() + p * in.GetNumPaletteEntries() * 4, entries * 4);
    return 0;
}

int CopyPixelData(const Resource&, Image& out, const Image& in) {
    QV_ASSERT(in.GetHeight() == out.GetHeight());
    QV_ASSERT(in.GetFormat() == out.GetFormat());
    QV_ASSERT(in.GetNumMipmapLevels() == out.GetNumMipmapLevels());
    QV_ASSERT(in.GetNumVolumeSlices() == out.GetNumVolumeSlices());
    if (in.GetHeight() != out.GetHeight() || in.GetFormat() != out.GetFormat() ||
        in.GetNumMipmapLevels() != out.GetNumMipmapLevels() || in.GetNumVolumeSlices() != out.GetNumVolumeSlices())
        return -1;
    if (in.GetPitch(0) == out.GetPitch(0)) {
        if (in.GetPixelBuffer() != out.GetPixelBuffer())
            std::memmove(out.GetPixelBuffer(), in.GetPixelBuffer(), in.GetPixelBufferSize());
        return CopyPaletteData(out, in);
    }
    const bool forward = in.GetPitch(0) >= out.GetPitch(0);
    const uint32_t levels = in.GetNumMipmapLevels();
    for (uint32_t i = 0; i < levels; ++i) {
        const uint32_t level = forward ? i : levels - 1 - i;
        Image::LockInfo src, dst;
        if (in.Lock(Image::LOCK_READ, src, level, 0) < 0 || out.Lock(Image::LOCK_WRITE, dst, level, 0) < 0) return -1;
        const uint32_t rows = in.GetDescriptor().GetBlockRowsAtLevel(level);
        const uint32_t bytes = src.pitch < dst.pitch ? src.pitch : dst.pitch;
        const uint32_t slices = src.numSlices < dst.numSlices ? src.numSlices : dst.numSlices;
        for (uint32_t s = 0; s < slices; ++s) {
            const uint32_t slice = forward ? s : slices - 1 - s;
            for (uint32_t r = 0; r < rows; ++r) {
                const uint32_t row = forward ? r : rows - 1 - r;
                std::memmove(dst.pixelData + slice * dst.slicePitch + row * dst.pitch,
                             src.pixelData + slice * src.slicePitch + row * src.pitch, bytes);
            }
        }
        out.Unlock(dst);
    }
    return CopyPaletteData(out, in);
}

// --- The plan ---------------------------------------------------------------------------------

struct Convert::Layout {
    ConverterChainElement chain[kMaxChainLength];
    uint32_t length = 0;
    bool convertSourcePalette = false;
    bool convertDestPalette = false;
    uint32_t sourcePaletteSize = 0;  // intermediate A8R8G8B8 palettes
    uint32_t destPaletteSize = 0;
    ResourceDescriptor sourcePaletteConvert;
    ResourceDescriptor destPaletteConvert;
    uint32_t scratch[2] = {0, 0};
    uint32_t sourceCopy = 0;
    uint32_t rowBuffer = 0;
    uint32_t moverMemory = 0;

    // In 64 bits: the parts together may exceed what a descriptor holds.
    uint64_t Total() const {
        auto align = [](uint64_t v) { return SizeAlign(v, uint64_t{16}); };
        uint64_t size = align(sizeof(Convert));
        size += align(sourcePaletteSize) + align(destPaletteSize);
        size += align(sourcePaletteConvert.GetSize()) + align(destPaletteConvert.GetSize());
        size += align(scratch[0]) + align(scratch[1]) + align(sourceCopy);
        size += 2 * align(rowBuffer) + align(moverMemory);
        size += align(sizeof(chain));
        return size;
    }
};

bool Convert::Plan(Layout* layout, const Image& destination, const Image& source) {
    if (!ImagesAreCompatible(destination, source)) return false;
    Layout& l = *layout;
    l.convertSourcePalette = ImageFormatInfo::IsIndexed(source.GetFormat()) && NeedsPaletteConversion(source.GetPaletteFormat());
    l.convertDestPalette =
        ImageFormatInfo::IsIndexed(destination.GetFormat()) && NeedsPaletteConversion(destination.GetPaletteFormat());
    // The views the palettes are converted through; the A8R8G8B8 side needs
    // only a stand-in buffer while sizing.
    static uint8_t standIn[16];
    if (l.convertSourcePalette) {
        Image view, counterpart;
        MakePaletteImage(&view, source);
        counterpart.SetImageDescriptor(PaletteCounterpart(source));
        counterpart.SetPixelBuffer(standIn);
        l.sourcePaletteSize = Image::GetPixelBufferSize(counterpart.GetDescriptor());
        l.sourcePaletteConvert = GetResourceDescriptor(counterpart, view);
        if (l.sourcePaletteConvert.GetSize() == 0) return false;
    }
    if (l.convertDestPalette) {
        Image view, counterpart;
        MakePaletteImage(&view, destination);
        counterpart.SetImageDescriptor(PaletteCounterpart(destination));
        counterpart.SetPixelBuffer(standIn);
        l.destPaletteSize = Image::GetPixelBufferSize(counterpart.GetDescriptor());
        l.destPaletteConvert = GetResourceDescriptor(view, counterpart);
        if (l.destPaletteConvert.GetSize() == 0) return false;
    }

    const uint32_t srcFormat = source.GetFormat(), dstFormat = destination.GetFormat();
    const bool reduce = ImageFormatInfo::IsIndexed(srcFormat) && ImageFormatInfo::IsIndexed(dstFormat) &&
                        destination.GetNumPaletteEntries() < source.GetNumPaletteEntries();
    const MoverEntry* movers[kMaxChainLength];
    uint32_t formats[kMaxChainLength];
    uint32_t count = 0;
    if (FindMoverChain(&count, movers, formats, srcFormat, dstFormat, reduce) != 0) return false;
    if (count == 0) {
        QV_ASSERT(srcFormat == dstFormat);
        if (srcFormat != dstFormat) return false;
        l.chain[0] = {&kCopyConverter, srcFormat, dstFormat, 0};
        l.length = 1;
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            const bool pixel = movers[i]->type == MoverEntry::MOVERTYPE_PIXEL;
            uint32_t flags = 0;
            if (pixel) {
                flags = ConverterChainElement::CONVERTERFLAG_INPLACE;
                if (i + 1 == count || movers[i + 1]->type != MoverEntry::MOVERTYPE_PIXEL)
                    flags |= ConverterChainElement::CONVERTERFLAG_OUTPUTIMAGE;
            } else {
                flags = ConverterChainElement::CONVERTERFLAG_OUTPUTIMAGE;
                if (movers[i]->inPlace)
                    flags |= ConverterChainElement::CONVERTERFLAG_INPLACE | ConverterChainElement::CONVERTERFLAG_INPLACEONLY;
            }
            l.chain[i] = {movers[i], i == 0 ? srcFormat : formats[i - 1], formats[i], flags};
        }
        l.length = count;
    }

    // Scratch images between segments, alternating between two banks; row
    // buffers as wide as the widest intermediate row of a run.
    Segment segments[kMaxChainLength];
    const uint32_t numSegments = Segments(l.chain, l.length, segments);
    Image current = source;
    static uint8_t standInPixels[16];
    for (uint32_t k = 0; k < numSegments; ++k) {
        const Segment& s = segments[k];
        const uint32_t outFormat = l.chain[s.first + s.count - 1].dstFormat;
        Image next = destination;
        if (k + 1 < numSegments) {
            next = IntermediateView(source, destination, outFormat, standInPixels);
            // An intermediate of wider pixels may not fit 32-bit sizes.
            if (!Image::IsSizeRepresentable(next.GetDescriptor())) return false;
            const uint32_t size = Image::GetPixelBufferSize(next.GetDescriptor());
            if (size > l.scratch[k % 2]) l.scratch[k % 2] = size;
        }
        if (s.pixelRun) {
            for (uint32_t i = 0; i + 1 < s.count; ++i) {
                const uint32_t pitch = ImageFormatInfo::GetRowPitch(l.chain[s.first + i].dstFormat, source.GetWidth(), 0);
                if (pitch > l.rowBuffer) l.rowBuffer = pitch;
            }
        } else {
            const uint32_t size = MoverScratch(l.chain[s.first].mover, next, current);
            if (size > l.moverMemory) l.moverMemory = size;
        }
        current = next;
    }
    if (source.GetPixelBuffer() == destination.GetPixelBuffer()) l.sourceCopy = source.GetPixelBufferSize();
    return true;
}

ResourceDescriptor Convert::GetResourceDescriptor(const Image& destination, const Image& source) {
    Layout layout;
    if (!destination.IsValid() || !source.IsValid() || !ImagesAreCompatible(destination, source)) {
        QV_PRINT(nullptr, "Convert::GetResourceDescriptor failed because images are not compatible.");
        return ResourceDescriptor();
    }
    if (!Plan(&layout, destination, source) || layout.Total() > UINT32_MAX) return ResourceDescriptor();
    return ResourceDescriptor(static_cast<uint32_t>(layout.Total()), 16);
}

Convert* Convert::Initialize(const Resource& resource, const Image& destination, const Image& source) {
    QV_ASSERT(source.IsValid());
    QV_ASSERT(destination.IsValid());
    uint8_t* memory = static_cast<uint8_t*>(resource.GetMainMemory());
    Layout l;
    if (memory == nullptr || !Plan(&l, destination, source)) return nullptr;
    Convert* c = new (memory) Convert;
    std::memset(static_cast<void*>(c), 0, sizeof(Convert));
    c->mSourceImage = source;
    c->mDestImage = destination;
    uint8_t* cursor = memory + SizeAlign(static_cast<uint32_t>(sizeof(Convert)), 16u);
    auto take = [&cursor](uint32_t size) {
        uint8_t* p = cursor;
        cursor += SizeAlign(size, 16u);
        return p;
    };
    uint8_t* sourcePalette = take(l.sourcePaletteSize);
    uint8_t* destPalette = take(l.destPaletteSize);
    uint8_t* sourcePaletteMemory = take(l.sourcePaletteConvert.GetSize());
    uint8_t* destPaletteMemory = take(l.destPaletteConvert.GetSize());
    if (l.convertSourcePalette) {
        Image view, counterpart;
        MakePaletteImage(&view, source);
        counterpart.SetImageDescriptor(PaletteCounterpart(source));
        counterpart.SetPixelBuffer(sourcePalette);
        c->mSourcePaletteConvert = Initialize(Resource(sourcePaletteMemory), counterpart, view);
        if (c->mSourcePaletteConvert == nullptr) return nullptr;
        c->mSourceImage.GetMutableDescriptor().SetPaletteFormat(IntermediatePaletteFormat);
        c->mSourceImage.SetPalette(sourcePalette);
    }
    if (l.convertDestPalette) {
        Image view, counterpart;
        MakePaletteImage(&view, destination);
        counterpart.SetImageDescriptor(PaletteCounterpart(destination));
        counterpart.SetPixelBuffer(destPalette);
        c->mDestPaletteConvert = Initialize(Resource(destPaletteMemory), view, counterpart);
        if (c->mDestPaletteConvert == nullptr) return nullptr;
        c->mDestImage.GetMutableDescriptor().SetPaletteFormat(IntermediatePaletteFormat);
        c->mDestImage.SetPalette(destPalette);
    }
    c->mScratch[0] = take(l.scratch[0]);
    c->mScratch[1] = take(l.scratch[1]);
    c->mSourceCopy = l.sourceCopy != 0 ? take(l.sourceCopy) : nullptr;
    c->mRowBuffers[0] = take(l.rowBuffer);
    c->mRowBuffers[1] = take(l.rowBuffer);
    c->mMoverMemory = take(l.moverMemory);
    c->mMoverMemorySize = l.moverMemory;
    c->mNumConverters = l.length;
    c->mConverterChain = reinterpret_cast<ConverterChainElement*>(take(sizeof(l.chain)));
    std::memcpy(static_cast<void*>(c->mConverterChain), l.chain, sizeof(l.chain));
    return c;
}

int Convert::Apply() {
    QV_ASSERT(mSourceImage.IsValid());
    QV_ASSERT(mDestImage.IsValid());
    if (!mSourceImage.IsValid() || !mDestImage.IsValid() || mConverterChain == nullptr) return -1;
    if (mSourcePaletteConvert != nullptr) {
        const int result = mSourcePaletteConvert->Apply();
        if (result < 0) {
            QV_PRINT(nullptr, "Conversion of source image's palette failed");
            return result;
        }
    }
    Image source = mSourceImage;
    if (mSourceCopy != nullptr) {
        // The source shares the destination's buffer: read it from a copy.
        std::memcpy(mSourceCopy, mSourceImage.GetPixelBuffer(), mSourceImage.GetPixelBufferSize());
        source.SetPixelBuffer(mSourceCopy);
    }
    Segment segments[kMaxChainLength];
    const uint32_t numSegments = Segments(mConverterChain, mNumConverters, segments);
    Image current = source;
    for (uint32_t k = 0; k < numSegments; ++k) {
        const Segment& s = segments[k];
        const ConverterChainElement& last = mConverterChain[s.first + s.count - 1];
        Image target = k + 1 < numSegments ? IntermediateView(source, mDestImage, last.dstFormat, mScratch[k % 2])
                                           : mDestImage;
        int result;
        if (s.pixelRun) {
            result = RunPixelMovers(mConverterChain + s.first, s.count, target, current, mRowBuffers);
        } else {
            // Movers may rewrite the descriptor they are given: hand them a copy.
            Image out = target;
            const MoverEntry* mover = mConverterChain[s.first].mover;
            QV_ASSERT(mover != NULL);
            result = mover->imageMover(Resource(mMoverMemory), out, current);
            if (result >= 0) target = out;
        }
        if (result < 0) return result;
        current = target;
    }
    if (mDestPaletteConvert != nullptr) {
        const int result = mDestPaletteConvert->Apply();
        if (result < 0) {
            QV_PRINT(nullptr, "Conversion to destination image's palette failed");
            return result;
        }
    }
    return 0;
}

void Convert::Release() {
    if (mSourcePaletteConvert != nullptr) mSourcePaletteConvert->Release();
    if (mDestPaletteConvert != nullptr) mDestPaletteConvert->Release();
    mSourcePaletteConvert = nullptr;
    mDestPaletteConvert = nullptr;
    mNumConverters = 0;
    mConverterChain = nullptr;
    mScratch[0] = mScratch[1] = nullptr;
    mSourceCopy = nullptr;
    mRowBuffers[0] = mRowBuffers[1] = nullptr;
    mMoverMemory = nullptr;
    mMoverMemorySize = 0;
}

namespace {
Image::Descriptor InPlaceDescriptor(const Image& image, uint32_t format) {
    Image::Descriptor d = image.GetDescriptor();
    d.SetFormat(format);
    d.SetPitch(0);
    if (!ImageFormatInfo::IsIndexed(format)) {
        d.SetNumPaletteEntries(0);
        d.SetPaletteFormat(0);
    }
    return d;
}
}  // namespace

ResourceDescriptor Convert::GetResourceDescriptorInPlace(const Image& image, uint32_t format) {
    Image destination = image;
    destination.SetImageDescriptor(InPlaceDescriptor(image, format));
    if (!ImageFormatInfo::IsIndexed(format)) destination.SetPalette(nullptr);
    return GetResourceDescriptor(destination, image);
}

Convert* Convert::InitializeInPlace(const Resource& resource, Image& image, uint32_t format) {
    Image destination = image;
    destination.SetImageDescriptor(InPlaceDescriptor(image, format));
    if (!ImageFormatInfo::IsIndexed(format)) destination.SetPalette(nullptr);
    Convert* c = Initialize(resource, destination, image);
    if (c != nullptr) {
        image.SetImageDescriptor(destination.GetDescriptor());
        if (!ImageFormatInfo::IsIndexed(format) && !image.IsPaletteOwned()) image.SetPalette(nullptr);
    }
    return c;
}

int FindClosestSupportedFormat(uint32_t* outFormat, uint32_t format, const IAbout& about) {
    if (outFormat == nullptr) return -1;
    uint32_t candidates[4] = {format, 0, FindRelatedIntermediateFormat(format), Image::FORMAT_A8R8G8B8};
    switch (format) {
        case Image::FORMAT_DXT1:
            candidates[1] = Image::FORMAT_DXT1_SWAPPED;
            break;
        case Image::FORMAT_DXT2:
            candidates[1] = Image::FORMAT_DXT2_SWAPPED;
            break;
        case Image::FORMAT_DXT3:
            candidates[1] = Image::FORMAT_DXT3_SWAPPED;
            break;
        case Image::FORMAT_DXT4:
            candidates[1] = Image::FORMAT_DXT4_SWAPPED;
            break;
        case Image::FORMAT_DXT5:
            candidates[1] = Image::FORMAT_DXT5_SWAPPED;
            break;
        default:
            break;
    }
    for (uint32_t candidate : candidates) {
        if (candidate != 0 && about.IsSupported(candidate)) {
            *outFormat = candidate;
            return 0;
        }
    }
    uint32_t slots[2] = {0, 0};  // without alpha, with alpha
    const uint32_t depth = ImageFormatInfo::GetDepth(format);
    for (int i = 0; i < about.GetNumImageTypes(); ++i) {
        const uint32_t type = about.GetImageType(i);
        if (!IsConversionPossible(format, type)) continue;
        uint32_t& slot = slots[ImageFormatInfo::SupportsAlpha(type) ? 1 : 0];
        if (slot == 0 ||
            (ImageFormatInfo::GetDepth(slot) < depth && ImageFormatInfo::GetDepth(type) > ImageFormatInfo::GetDepth(slot)))
            slot = type;
    }
    const uint32_t chosen = ImageFormatInfo::SupportsAlpha(format) && slots[1] != 0 ? slots[1] : slots[0];
    if (chosen == 0) return -1;
    *outFormat = chosen;
    return 0;
}

}  // namespace qv::graphics::imageoperate
