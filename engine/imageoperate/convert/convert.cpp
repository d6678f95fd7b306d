// Image conversion. A conversion is laid out in caller memory as: the
// Convert object, the intermediate A8R8G8B8 palette, the nested palette
// conversions, the converter chain and the two scratch banks. The bank sizes
// come from a dry walk of the chain against a CachePredictor, which
// GetResourceDescriptor and Initialize both run; Apply walks the same chain
// over the real banks and allocates nothing.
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

// Every piece of the conversion memory starts at this alignment: the records
// in it hold pointers, and float movers read the scratch banks.
constexpr uint32_t kConvertMemoryAlignment = 16;

// Rounds one piece of the layout up to the alignment, so 20 bytes take 32 and an absent piece of 0
// bytes takes none. The 64-bit type lets a sum of pieces pass 4 GB without wrapping.
uint64_t ConvertPiece(uint64_t size) { return SizeAlign(size, uint64_t{kConvertMemoryAlignment}); }

// A palette format of 0 counts as no palette to convert, and A8R8G8B8 is what the chain works with
// already, so both give false.
bool NeedsPaletteConversion(const Image& image) {
    const uint32_t paletteFormat = image.GetPaletteFormat();
    return ImageFormatInfo::IsIndexed(image.GetFormat()) && paletteFormat != 0 &&
           paletteFormat != Convert::IntermediatePaletteFormat;
}

// Bytes of an image's palette held in A8R8G8B8.
uint32_t IntermediatePaletteBytes(uint32_t entries, uint32_t palettes) {
    // The palette is measured as an image with one column per entry and one row per palette.
    return Image::GetPixelBufferSize(Image::Descriptor(entries, palettes, Convert::IntermediatePaletteFormat));
}

// The A8R8G8B8 counterpart of a palette view, over `memory`.
Image PaletteCounterpart(const Image& paletteView, uint8_t* memory) {
    // Starting from a copy keeps the dimensions and the byte order equal, which
    // ImagesAreCompatible demands of the two sides of a nested conversion.
    Image counterpart = paletteView;
    counterpart.GetMutableDescriptor().SetFormat(Convert::IntermediatePaletteFormat);
    counterpart.SetPixelBuffer(memory);
    return counterpart;
}

// Stand-in for palette memory while only sizing.
uint8_t sPaletteStandIn[16];

}  // namespace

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

// Runs the same search as a real conversion but drops the chain it finds. Equal formats succeed
// without asking for a mover.
bool IsConversionPossible(uint32_t sourceFormat, uint32_t destinationFormat) {
    if (sourceFormat == destinationFormat) return true;
    uint32_t count = 0;
    const MoverEntry* chain[kMaxConverterChainLength];
    uint32_t formats[kMaxConverterChainLength];
    return FindMoverChain(&count, chain, formats, sourceFormat, destinationFormat, false) == 0;
}

// Picks the format through which a conversion from or to the given one can pass. The choice
// depends only on the format's kind, and an unknown kind is reported and then treated like kinds 0
// and 3.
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


// Pixel format and pitch are left out on purpose of the comparison, as those are what a conversion
// may change. Everything that decides how many pixels there are must match, and both images must
// already be in the target byte order.
bool ImagesAreCompatible(const Image& a, const Image& b) {
    QV_ASSERT(a.IsValid());
    QV_ASSERT(b.IsValid());
    return a.IsValid() && b.IsValid() && a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           a.GetNumVolumeSlices() == b.GetNumVolumeSlices() && a.GetType() == b.GetType() &&
           a.GetNumMipmapLevels() == b.GetNumMipmapLevels() && a.QueryEndiannessIs(Image::ENDIAN_TARGET) &&
           b.QueryEndiannessIs(Image::ENDIAN_TARGET);
}

// The view's pixel buffer is the image's palette itself, so writing through the view changes the
// palette. A palette of 256 entries in 2 palettes becomes an image 256 wide and 2 high.
void MakePaletteImage(Image* out, const Image& image) {
    Image::Descriptor d(image.GetNumPaletteEntries(), image.GetNumPalettes(), image.GetPaletteFormat());
    // The palette shares the image's byte order; the view must carry it because a nested
    // conversion checks it again.
    d.SetEndianness(image.GetEndianness());
    *out = Image();
    out->SetImageDescriptor(d);
    out->SetPixelBuffer(image.GetPalette());
}

// Copies entries only when both images have distinct A8R8G8B8 palettes. If in has no palette,
// out's pointer is cleared; if only out has none, it is given in's pointer.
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
    // The copy below counts four bytes per entry, so with any other palette format out's entries
    // stay as they are and the result is still 0.
    if (in.GetPaletteFormat() != Convert::IntermediatePaletteFormat ||
        out.GetPaletteFormat() != Convert::IntermediatePaletteFormat)
        return 0;
    // Only the part both palettes have is copied, while each side steps by its own row length.
    // From 16 to 256 entries, palette 1 is read at byte 64 and written at byte 1024, and 64 bytes
    // are moved.
    const uint32_t entries = in.GetNumPaletteEntries() < out.GetNumPaletteEntries() ? in.GetNumPaletteEntries()
                                                                                    : out.GetNumPaletteEntries();
    const uint32_t palettes = in.GetNumPalettes() < out.GetNumPalettes() ? in.GetNumPalettes() : out.GetNumPalettes();
    // Palette rows are packed: entry i of palette p lies at (p x entries + i).
    for (uint32_t p = 0; p < palettes; ++p)
        std::memmove(out.GetPalette() + p * out.GetNumPaletteEntries() * 4,
                     in.GetPalette() + p * in.GetNumPaletteEntries() * 4, entries * 4);
    return 0;
}

// Moves pixels between images of the same format whose pitches may differ. The two may share one
// buffer, which is why the moves use memmove and the order of the rows matters.
int CopyPixelData(const Resource&, Image& out, const Image& in) {
    QV_ASSERT(in.GetHeight() == out.GetHeight());
    QV_ASSERT(in.GetFormat() == out.GetFormat());
    QV_ASSERT(in.GetNumMipmapLevels() == out.GetNumMipmapLevels());
    QV_ASSERT(in.GetNumVolumeSlices() == out.GetNumVolumeSlices());
    if (in.GetHeight() != out.GetHeight() || in.GetFormat() != out.GetFormat() ||
        in.GetNumMipmapLevels() != out.GetNumMipmapLevels() || in.GetNumVolumeSlices() != out.GetNumVolumeSlices())
        return -1;
    // Equal pitch at level 0 is taken as equal layout, so the whole buffer moves in one block, or
    // not at all when both images already use the same memory.
    if (in.GetPitch(0) == out.GetPitch(0)) {
        if (in.GetPixelBuffer() != out.GetPixelBuffer())
            std::memmove(out.GetPixelBuffer(), in.GetPixelBuffer(), in.GetPixelBufferSize());
        return CopyPaletteData(out, in);
    }
    // In a shared buffer a smaller pitch moves rows to lower addresses, so they go first to last;
    // a larger pitch needs last to first. From pitch 64 to 80, row 3 lands on bytes 240 to 303 and
    // would overwrite row 4, still waiting at 256, if it went first.
    const bool forward = in.GetPitch(0) >= out.GetPitch(0);
    const uint32_t levels = in.GetNumMipmapLevels();
    for (uint32_t i = 0; i < levels; ++i) {
        // Levels, slices and rows all have to run in the same direction, since a later level can
        // be overwritten by a widened earlier one just as a row can.
        const uint32_t level = forward ? i : levels - 1 - i;
        Image::LockInfo src, dst;
        if (in.Lock(Image::LOCK_READ, src, level, 0) < 0 || out.Lock(Image::LOCK_WRITE, dst, level, 0) < 0) return -1;
        // Rows of blocks, not of pixels, because in a block-compressed format one pitch covers a
        // whole row of blocks.
        const uint32_t rows = in.GetDescriptor().GetBlockRowsAtLevel(level);
        // The smaller pitch bounds the move, so neither the source row nor the destination row is
        // overrun; the extra bytes of a wider destination row are not written.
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

// Where the A8R8G8B8 palettes of a conversion live. A converted source
// palette goes straight into the destination's A8R8G8B8 palette when it fits
// there, a converted destination palette is read straight from the source's
// when that has the same entries and is never rewritten by the chain;
// otherwise both go through the intermediate palette.
struct Convert::PalettePlan {
    // Set when the source palette has to be converted to A8R8G8B8 before the chain runs.
    bool convertSource = false;
    // Set when the destination palette has to be produced from A8R8G8B8 after the chain has run.
    bool convertDest = false;
    // One piece of memory serves both directions, so there is at most one intermediate palette.
    bool intermediate = false;
    // Stays 0 without an intermediate palette, so the piece then adds nothing to the layout.
    uint32_t intermediateSize = 0;
    // Memory of the nested conversions; a size of 0 here means that no nested conversion is
    // needed.
    ResourceDescriptor sourceConvert;
    ResourceDescriptor destConvert;
};

// GetResourceDescriptor and Initialize both call this with the caller's images, so the size
// requested and the layout built rest on the same decisions. It gives false when a palette needs a
// conversion that cannot be made.
bool Convert::PlanPalettes(PalettePlan* plan, const Image& destination, const Image& source) {
    PalettePlan& p = *plan;
    p.convertSource = NeedsPaletteConversion(source);
    p.convertDest = NeedsPaletteConversion(destination);
    const uint32_t sourceEntries = source.GetNumPaletteEntries(), destEntries = destination.GetNumPaletteEntries();
    const uint32_t sourcePalettes = source.GetNumPalettes(), destPalettes = destination.GetNumPalettes();
    // With several palettes the entry counts must match, because they set where each palette
    // starts: palette 1 lies at byte 64 with 16 entries but at byte 1024 with 256. A single
    // palette starts at 0 either way.
    const bool sourceFitsDest = destination.GetPaletteFormat() == IntermediatePaletteFormat &&
                                destination.GetPalette() != nullptr &&
                                IntermediatePaletteBytes(sourceEntries, sourcePalettes) <= destination.GetPaletteSize() &&
                                (sourcePalettes == 1 || sourceEntries == destEntries);
    // The nested conversion reads one row for each destination palette, so the source must have at
    // least that many.
    const bool destFromSource = source.GetPaletteFormat() == IntermediatePaletteFormat &&
                                source.GetPalette() != nullptr && sourceEntries == destEntries &&
                                destPalettes <= sourcePalettes;
    // Each shortcut needs the other image's palette to be A8R8G8B8 already. When both palettes
    // need converting, neither shortcut can hold and the intermediate palette is used.
    p.intermediate = (p.convertSource && !sourceFitsDest) || (p.convertDest && !destFromSource);
    // The larger count is taken in each direction, so either palette fits: 16 entries in 4
    // palettes and 256 entries in 1 palette give room for 256 entries in 4 palettes.
    if (p.intermediate)
        p.intermediateSize = IntermediatePaletteBytes(sourceEntries > destEntries ? sourceEntries : destEntries,
                                                      sourcePalettes > destPalettes ? sourcePalettes : destPalettes);
    if (p.convertSource) {
        Image view;
        MakePaletteImage(&view, source);
        p.sourceConvert = GetResourceDescriptor(PaletteCounterpart(view, sPaletteStandIn), view);
        if (p.sourceConvert.GetSize() == 0) return false;
    }
    if (p.convertDest) {
        Image view;
        MakePaletteImage(&view, destination);
        // The direction is reversed here: the destination's own palette is the output and the
        // A8R8G8B8 counterpart the input.
        p.destConvert = GetResourceDescriptor(view, PaletteCounterpart(view, sPaletteStandIn));
        if (p.destConvert.GetSize() == 0) return false;
    }
    return true;
}

// Builds the chain and walks it once without moving pixels. bankSize receives two values, the
// largest size each scratch bank reached.
bool Convert::PlanChain(ConverterChainElement* chain, uint32_t* count, uint32_t* bankSize, const Image& destination,
                        const Image& source) {
    if (ConstructImageConverterChain(count, chain, source, destination) != 0) return false;
    CachePredictor predictor;
    // Giving the predictor both image buffers fixes their sizes, which leaves only the scratch
    // banks able to grow.
    predictor.SetBank(CACHETYPE_SRC, source.GetPixelBufferSize(), source.GetPixelBuffer());
    predictor.SetBank(CACHETYPE_DST, destination.GetPixelBufferSize(), destination.GetPixelBuffer());
    if (WalkConverterChain(source, destination, &predictor, WALK_PREDICTMEMORY, *count, chain) != 0) return false;
    bankSize[0] = predictor.GetBankSize(CACHETYPE_SCRATCH0);
    bankSize[1] = predictor.GetBankSize(CACHETYPE_SCRATCH1);
    return true;
}

// An empty descriptor, with size 0, is the failure result; ConvertImage and PlanPalettes test for
// it. It covers incompatible images, a palette or pixel format without a chain, and a total too
// large for 32 bits.
ResourceDescriptor Convert::GetResourceDescriptor(const Image& destination, const Image& source) {
    if (!destination.IsValid() || !source.IsValid() || !ImagesAreCompatible(destination, source)) {
        QV_PRINT(nullptr, "Convert::GetResourceDescriptor failed because images are not compatible.");
        return ResourceDescriptor();
    }
    PalettePlan palettes;
    if (!PlanPalettes(&palettes, destination, source)) return ResourceDescriptor();
    // The chain sees the palettes in A8R8G8B8, as Initialize hands them over.
    Image sourceView = source, destView = destination;
    // Only the local copies are relabelled. Planning with the original palette formats could
    // select another chain than Initialize does, and so another size.
    if (palettes.convertSource) sourceView.GetMutableDescriptor().SetPaletteFormat(IntermediatePaletteFormat);
    if (palettes.convertDest) destView.GetMutableDescriptor().SetPaletteFormat(IntermediatePaletteFormat);
    ConverterChainElement chain[kMaxConverterChainLength];
    uint32_t count = 0;
    uint32_t bankSize[2] = {0, 0};
    if (!PlanChain(chain, &count, bankSize, destView, sourceView)) return ResourceDescriptor();
    // These pieces and their rounding mirror what Initialize takes from the memory and where Apply
    // puts bank 1. A change to one of the three must be made in the others too.
    const uint64_t size = ConvertPiece(sizeof(Convert)) + ConvertPiece(palettes.intermediateSize) +
                          ConvertPiece(palettes.sourceConvert.GetSize()) + ConvertPiece(palettes.destConvert.GetSize()) +
                          ConvertPiece(uint64_t{count} * sizeof(ConverterChainElement)) + ConvertPiece(bankSize[0]) +
                          ConvertPiece(bankSize[1]);
    // The sum is kept in 64 bits so that a total above UINT32_MAX is refused here instead of being
    // cut to a small size.
    if (size > UINT32_MAX) return ResourceDescriptor();
    return ResourceDescriptor(static_cast<uint32_t>(size), kConvertMemoryAlignment);
}

// The resource must have the size and alignment GetResourceDescriptor gave for the same two
// images; the size is not checked again. No pixels are converted yet, so the buffers and palettes
// of both images must stay in place until Apply has run.
Convert* Convert::Initialize(const Resource& resource, const Image& destination, const Image& source) {
    QV_ASSERT(source.IsValid());
    QV_ASSERT(destination.IsValid());
    uint8_t* memory = static_cast<uint8_t*>(resource.GetMainMemory());
    if (memory == nullptr || !source.IsValid() || !destination.IsValid() || !ImagesAreCompatible(destination, source))
        return nullptr;
    PalettePlan palettes;
    // Planning comes before the object is constructed, so a failure here leaves the memory
    // unwritten.
    if (!PlanPalettes(&palettes, destination, source)) return nullptr;
    // The object lives at the start of the caller's memory, so it must not be deleted; the caller
    // frees the memory as a whole.
    Convert* c = new (memory) Convert;
    c->mSourceImage = source;
    c->mDestImage = destination;
    c->mNumConverters = 0;
    c->mConverterChain = nullptr;
    c->mBankSize[0] = c->mBankSize[1] = 0;
    c->mBankMemory = nullptr;
    c->mSourcePaletteConvert = nullptr;
    c->mDestPaletteConvert = nullptr;
    uint8_t* cursor = memory + ConvertPiece(sizeof(Convert));
    // Hands out the piece at the cursor and moves on by its rounded size. A piece of size 0 leaves
    // the cursor where it is.
    auto take = [&cursor](uint64_t size) {
        uint8_t* piece = cursor;
        cursor += ConvertPiece(size);
        return piece;
    };
    // A null pointer here is what selects the other image's palette as the A8R8G8B8 side below.
    uint8_t* intermediate = palettes.intermediate ? take(palettes.intermediateSize) : nullptr;
    uint8_t* sourcePaletteMemory = take(palettes.sourceConvert.GetSize());
    uint8_t* destPaletteMemory = take(palettes.destConvert.GetSize());
    if (palettes.convertSource) {
        Image view;
        MakePaletteImage(&view, source);
        // Without an intermediate palette, the plan has established that the result fits the
        // destination's A8R8G8B8 palette, so it is written straight there.
        const Image counterpart = PaletteCounterpart(view, intermediate != nullptr ? intermediate : destination.GetPalette());
        c->mSourcePaletteConvert = Initialize(Resource(sourcePaletteMemory), counterpart, view);
        if (c->mSourcePaletteConvert == nullptr) return nullptr;
        // From here on the chain sees an A8R8G8B8 palette at the counterpart's address. Its
        // contents become valid only when Apply has run the nested conversion.
        c->mSourceImage.GetMutableDescriptor().SetPaletteFormat(IntermediatePaletteFormat);
        c->mSourceImage.SetPalette(counterpart.GetPixelBuffer());
    }
    if (palettes.convertDest) {
        Image view;
        MakePaletteImage(&view, destination);
        // The caller's source is used, not mSourceImage. If there is no intermediate palette, the
        // source's palette is already A8R8G8B8 and was not redirected above.
        const Image counterpart = PaletteCounterpart(view, intermediate != nullptr ? intermediate : source.GetPalette());
        c->mDestPaletteConvert = Initialize(Resource(destPaletteMemory), view, counterpart);
        if (c->mDestPaletteConvert == nullptr) return nullptr;
        // The chain works against the A8R8G8B8 palette, and the destination's real palette is
        // reached only through the nested conversion.
        c->mDestImage.GetMutableDescriptor().SetPaletteFormat(IntermediatePaletteFormat);
        c->mDestImage.SetPalette(counterpart.GetPixelBuffer());
    }
    // The chain is built in its final place. Its length is known only after PlanChain, so the
    // cursor can pass it only then.
    ConverterChainElement* chain = reinterpret_cast<ConverterChainElement*>(cursor);
    uint32_t count = 0;
    if (!PlanChain(chain, &count, c->mBankSize, c->mDestImage, c->mSourceImage)) return nullptr;
    cursor += ConvertPiece(uint64_t{count} * sizeof(ConverterChainElement));
    c->mNumConverters = count;
    c->mConverterChain = chain;
    // Both scratch banks start from here; Apply derives the address of bank 1 from the size of
    // bank 0.
    c->mBankMemory = cursor;
    return c;
}

// Runs in three steps: source palette, pixel chain, destination palette. The first negative result
// ends it, and earlier steps are not undone. After Release the chain pointer is null, so a call
// returns -1.
int Convert::Apply() {
    QV_ASSERT(mSourceImage.IsValid());
    QV_ASSERT(mDestImage.IsValid());
    if (!mSourceImage.IsValid() || !mDestImage.IsValid() || mConverterChain == nullptr) return -1;
    // Has to run before the chain, which reads the source palette in A8R8G8B8.
    if (mSourcePaletteConvert != nullptr) {
        const int result = mSourcePaletteConvert->Apply();
        if (result < 0) {
            QV_PRINT(nullptr, "Conversion of source image's palette failed");
            return result;
        }
    }
    // A new cache starts with all banks unreferenced, the same state from which the predictor's
    // walk began.
    CacheAllocator cache;
    cache.SetBank(CACHETYPE_SRC, mSourceImage.GetPixelBufferSize(), mSourceImage.GetPixelBuffer());
    cache.SetBank(CACHETYPE_DST, mDestImage.GetPixelBufferSize(), mDestImage.GetPixelBuffer());
    cache.SetBank(CACHETYPE_SCRATCH0, mBankSize[0], mBankMemory);
    // Bank 0 is rounded up before bank 1 begins: with 100 bytes in bank 0, bank 1 starts at offset
    // 112.
    cache.SetBank(CACHETYPE_SCRATCH1, mBankSize[1], mBankMemory + ConvertPiece(mBankSize[0]));
    const int result = WalkConverterChain(mSourceImage, mDestImage, &cache, WALK_CONVERT, mNumConverters, mConverterChain);
    if (result < 0) return result;
    // Has to wait for the chain, which may still write the A8R8G8B8 palette that this step reads.
    if (mDestPaletteConvert != nullptr) {
        const int paletteResult = mDestPaletteConvert->Apply();
        if (paletteResult < 0) {
            QV_PRINT(nullptr, "Conversion to destination image's palette failed");
            return paletteResult;
        }
    }
    return 0;
}

// Clears the object and its nested conversions but frees nothing, since all of them lie in the
// caller's memory. It must run before that memory is freed; a second call finds only null
// pointers.
void Convert::Release() {
    if (mSourcePaletteConvert != nullptr) mSourcePaletteConvert->Release();
    if (mDestPaletteConvert != nullptr) mDestPaletteConvert->Release();
    mSourcePaletteConvert = nullptr;
    mDestPaletteConvert = nullptr;
    mNumConverters = 0;
    mConverterChain = nullptr;
    mBankSize[0] = mBankSize[1] = 0;
    mBankMemory = nullptr;
}

namespace {
Image::Descriptor InPlaceDescriptor(const Image& image, uint32_t format) {
    Image::Descriptor d = image.GetDescriptor();
    d.SetFormat(format);
    // Drops the pitch of the old format: 64 pixels take 256 bytes a row at 32 bits but 128 at 16
    // bits.
    d.SetPitch(0);
    if (!ImageFormatInfo::IsIndexed(format)) {
        d.SetNumPaletteEntries(0);
        d.SetPaletteFormat(0);
    }
    return d;
}
}  // namespace

// Describes the result as a second image over the same pixel buffer, then sizes an ordinary
// conversion between the two.
ResourceDescriptor Convert::GetResourceDescriptorInPlace(const Image& image, uint32_t format) {
    Image destination = image;
    destination.SetImageDescriptor(InPlaceDescriptor(image, format));
    if (!ImageFormatInfo::IsIndexed(format)) destination.SetPalette(nullptr);
    return GetResourceDescriptor(destination, image);
}

// On success image already carries the new format when this returns, although its bytes change
// only in Apply. On failure image is left as it was.
Convert* Convert::InitializeInPlace(const Resource& resource, Image& image, uint32_t format) {
    Image destination = image;
    destination.SetImageDescriptor(InPlaceDescriptor(image, format));
    if (!ImageFormatInfo::IsIndexed(format)) destination.SetPalette(nullptr);
    Convert* c = Initialize(resource, destination, image);
    if (c != nullptr) {
        // Must follow Initialize, which takes its own copy of the image with the old format; Apply
        // needs that to read the pixels.
        image.SetImageDescriptor(destination.GetDescriptor());
        // The conversion still reads the palette through its own copy of the source image, so the
        // palette memory must outlive Apply even when it is detached here.
        if (!ImageFormatInfo::IsIndexed(format) && !image.IsPaletteOwned()) image.SetPalette(nullptr);
    }
    return c;
}

// Tries the format itself first, then its swapped DXT variant, its intermediate format and
// A8R8G8B8. If none is supported, it searches the types listed by about for one a mover chain can
// reach.
int FindClosestSupportedFormat(uint32_t* outFormat, uint32_t format, const IAbout& about) {
    if (outFormat == nullptr) return -1;
    // The 0 in the second place means no swapped variant, and the loop below skips it.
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
        // The first reachable type fills the slot. It is replaced only by a deeper one, and only
        // while the slot is shallower than the format: for depth 24 and types of 16, 32 and 64
        // bits, 16 gives way to 32 and 64 is passed over.
        if (slot == 0 ||
            (ImageFormatInfo::GetDepth(slot) < depth && ImageFormatInfo::GetDepth(type) > ImageFormatInfo::GetDepth(slot)))
            slot = type;
    }
    // A format with alpha falls back to a type without it when no alpha type is reachable. A
    // format without alpha considers only types without alpha.
    const uint32_t chosen = ImageFormatInfo::SupportsAlpha(format) && slots[1] != 0 ? slots[1] : slots[0];
    if (chosen == 0) return -1;
    *outFormat = chosen;
    return 0;
}

}  // namespace qv::graphics::imageoperate
