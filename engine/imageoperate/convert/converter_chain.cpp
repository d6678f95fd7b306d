// Building and walking converter chains. The walk keeps two image views, the
// current source and the current target, and for every step attaches the
// memory of the banks the step was given. Runs of pixel movers never
// materialise intermediate images: a row travels through at most two row
// buffers. When source and target share one buffer, rows (and levels and
// slices) are visited from the end whenever the written rows are wider, so
// nothing is overwritten before it is read.
#include "engine/imageoperate/convert/converter_chain.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/debug/assert.h"
#include "engine/imageoperate/convert/convert.h"
#include "engine/imageoperate/image_format_info.h"

namespace qv::graphics::imageoperate {
namespace {

// Gives CopyPixelData the signature of an image mover, so that copying between two images of one
// format walks as an ordinary chain step.
int CopyConverterImageFunction(const Resource& resource, Image& out, const Image& in) {
    return CopyPixelData(resource, out, in);
}
constexpr MoverEntry kCopyConverterEntry(nullptr, CopyConverterImageFunction, false);

constexpr int kWalkRefused = -1;

bool IsPixelMoverElement(const ConverterChainElement& element) {
    return element.mover != nullptr && element.mover->type == MoverEntry::MOVERTYPE_PIXEL;
}

// Pixel movers can convert in place, since their rows pass through row buffers, and the last one
// of a run writes an image. For pixel, pixel, image the flags come out as 1, 5 and 4, or 7 for the
// last when it works in place only.
uint32_t ElementFlags(const MoverEntry* const* movers, uint32_t ix, uint32_t count) {
    using E = ConverterChainElement;
    if (movers[ix]->type == MoverEntry::MOVERTYPE_PIXEL) {
        const bool endsRun = ix + 1 == count || movers[ix + 1]->type != MoverEntry::MOVERTYPE_PIXEL;
        return E::CONVERTERFLAG_INPLACE | (endsRun ? E::CONVERTERFLAG_OUTPUTIMAGE : 0u);
    }
    return E::CONVERTERFLAG_OUTPUTIMAGE |
           (movers[ix]->inPlace ? E::CONVERTERFLAG_INPLACE | E::CONVERTERFLAG_INPLACEONLY : 0u);
}

// From the last step back: a step writes where its successor reads, and reads
// from the same bank when it can convert in place there.
void AssignConverterBanks(ConverterChainElement* chain, uint32_t count, const Image& src, const Image& dst) {
    using E = ConverterChainElement;
    // Two pixel movers with a wide enough destination: step 1 writes DST and reads DST, step 0
    // writes DST and reads SRC. If the destination is too narrow, step 1 reads SCRATCH0 and step 0
    // writes it, but the walk still treats both as one run from SRC to DST.
    uint32_t current = CACHETYPE_DST;
    for (uint32_t i = count; i-- > 0;) {
        E& element = chain[i];
        element.dstCache = current;
        if (i == 0) {
            current = CACHETYPE_SRC;
        } else {
            bool share = (element.flags & E::CONVERTERFLAG_OUTPUTIMAGE) == 0;
            if (!share && (element.flags & E::CONVERTERFLAG_INPLACE) != 0) {
                // Sharing the destination means its rows must hold the step's input as well as its
                // output. With a pitch of 256, a step that reads 512-byte rows and writes 256-byte
                // ones fails the test, as 256 < 512, and reads from scratch instead. Scratch banks
                // skip the test because the walk reports the size they need.
                const uint32_t written = ImageFormatInfo::GetRowPitch(element.dstFormat, dst.GetWidth(), 0);
                const uint32_t read = ImageFormatInfo::GetRowPitch(element.srcFormat, src.GetWidth(), 0);
                share = current != CACHETYPE_DST || dst.GetPitch(0) >= (written > read ? written : read);
            }
            // Two scratch banks are enough, since a step touches only its source and target. Three
            // image movers that cannot convert in place give, from the last back, SCRATCH0 to DST,
            // SCRATCH1 to SCRATCH0 and SRC to SCRATCH1.
            if (!share) current = current == CACHETYPE_SCRATCH0 ? CACHETYPE_SCRATCH1 : CACHETYPE_SCRATCH0;
        }
        element.srcCache = current;
    }
}

// Pixel-buffer size of a view, refused when it does not fit 32 bits.
bool ViewBufferSize(const Image& view, uint32_t* outSize) {
    if (!Image::IsSizeRepresentable(view.GetDescriptor())) return false;
    *outSize = view.GetPixelBufferSize();
    return true;
}

// One pass of the walk over a chain; see WalkConverterChain.
class ConverterChainWalker {
  public:
    ConverterChainWalker(const Image& src, const Image& dst, ConverterCache& cache, WalkType walkType,
                         uint32_t count, const ConverterChainElement* chain)
        : mSrc(src), mDst(dst), mCache(cache), mConverting(walkType == WALK_CONVERT), mCount(count), mChain(chain) {}

    int Run() {
        // The source buffer is never handed out as scratch during the walk,
        // nor is the destination when it is the same buffer (in place).
        const uint8_t* sourceMemory = mCache.AcquireBank(CACHETYPE_SRC);
        // Compares memory rather than bank numbers, because two banks can name one buffer. A
        // destination with memory of its own is let go at once and can then serve as scratch
        // between steps.
        const bool holdDestination = mCache.AcquireBank(CACHETYPE_DST) == sourceMemory;
        if (!holdDestination) mCache.FreeBank(CACHETYPE_DST);
        int result = 0;
        for (uint32_t ix = 0; ix < mCount && result == 0;) {
            uint32_t last = ix;
            // A step may return early with banks still held, so they are released before the
            // result is looked at. Setting ix to last + 1 jumps over a whole run: for pixel,
            // pixel, image the steps start at 0 and 2.
            result = Step(ix, &last);
            ReleaseStepBanks();
            ix = last + 1;
        }
        if (holdDestination) mCache.FreeBank(CACHETYPE_DST);
        mCache.FreeBank(CACHETYPE_SRC);
        return result;
    }

  private:
    uint32_t StepEnd(uint32_t ix) const {
        if (!IsPixelMoverElement(mChain[ix])) return ix;
        uint32_t end = ix;
        while (end < mCount && IsPixelMoverElement(mChain[end])) ++end;
        return end - 1;
    }

    // Sets up the two views, binds them to banks, settles whether they may share a buffer, runs
    // the mover or run of movers, and reports the sizes used. Banks taken here are left to Run to
    // release, on failure as on success.
    int Step(uint32_t ix, uint32_t* outLast) {
        const ConverterChainElement& element = mChain[ix];
        const uint32_t last = StepEnd(ix);
        *outLast = last;
        QV_ASSERT(element.dstCache != CACHETYPE_SRC);
        if (ix == 0) {
            QV_ASSERT(element.srcCache == CACHETYPE_SRC);
            mSource = mSrc;
        } else {
            mSource = mTarget;
            mSource.GetMutableDescriptor().SetPitch(0);
        }
        mTarget = mDst;
        if (ix + 1 < mCount) {
            mTarget.GetMutableDescriptor().SetFormat(element.dstFormat);
            mTarget.GetMutableDescriptor().SetPitch(0);
        } else {
            QV_ASSERT(element.dstCache == CACHETYPE_DST);
        }
        // A run writes where its last mover writes (at the chain's end, the
        // destination).
        mSourceBank = element.srcCache;
        mTargetBank = mChain[last].dstCache;
        mSource.SetPixelBuffer(mCache.AcquireBank(mSourceBank));
        mTarget.SetPixelBuffer(mCache.AcquireBank(mTargetBank));
        if (mSource.GetPixelBuffer() == nullptr || mTarget.GetPixelBuffer() == nullptr) return kWalkRefused;

        const bool shared = mSource.GetPixelBuffer() == mTarget.GetPixelBuffer();
        int result = 0;
        if (shared && (element.flags & ConverterChainElement::CONVERTERFLAG_INPLACE) == 0)
            result = MoveSourceOutOfTarget();
        else if (!shared && (element.flags & ConverterChainElement::CONVERTERFLAG_INPLACEONLY) != 0)
            result = MoveSourceIntoTarget();
        if (result != 0) return result;

        if (IsPixelMoverElement(element)) {
            result = RunPixelMovers(ix, last);
        } else if (element.mover != nullptr && element.mover->type == MoverEntry::MOVERTYPE_IMAGE) {
            result = RunImageMover(element);
        } else {
            QV_FAIL_MSG("Unknown mover type specified: %d.", element.mover != nullptr ? int(element.mover->type) : 0);
            result = kWalkRefused;
        }
        if (result != 0) return result;

        // What sizes the scratch banks in the predicting walk.
        uint32_t sourceSize = 0, targetSize = 0;
        if (!ViewBufferSize(mSource, &sourceSize) || !ViewBufferSize(mTarget, &targetSize)) return kWalkRefused;
        // Growth is booked on the banks the chain names. mSourceBank will not do here, since it
        // may by now stand for the temporary copy or for the target bank.
        if (!mCache.GrowBank(element.srcCache, sourceSize) || !mCache.GrowBank(mChain[last].dstCache, targetSize))
            return kWalkRefused;
        return 0;
    }

    // A step that cannot convert in place reads a copy of its source.
    int MoveSourceOutOfTarget() {
        uint32_t size = 0;
        if (!ViewBufferSize(mSource, &size)) return kWalkRefused;
        uint8_t* copy = mCache.Allocate(size, &mTempBank);
        if (mTempBank == CACHETYPE_INVALID) return kWalkRefused;
        if (mConverting) {
            Image out = mSource;
            out.SetPixelBuffer(copy);
            CopyPixelData(Resource(), out, mSource);
        }
        // Hands the copy over from mTempBank to mSourceBank. It is acquired under the new name
        // before the old hold is freed, so it is held throughout, and mTempBank ends up invalid
        // because the mover about to run needs that slot for its own scratch and asserts that it
        // is empty.
        mCache.FreeBank(mSourceBank);
        mSourceBank = mTempBank;
        mCache.AcquireBank(mSourceBank);
        mCache.FreeBank(mTempBank);
        mTempBank = CACHETYPE_INVALID;
        mSource.SetPixelBuffer(copy);
        return 0;
    }

    // A step that converts only in place gets its source put into the target.
    int MoveSourceIntoTarget() {
        // The target bank must first be large enough for the source, which can be bigger than the
        // result: 64 x 64 pixels going from 8 bytes to 4 need 32768 bytes for the source against
        // 16384 for the output.
        uint32_t size = 0;
        if (!ViewBufferSize(mSource, &size) || !mCache.GrowBank(mTargetBank, size)) return kWalkRefused;
        if (mConverting) {
            Image out = mSource;
            out.SetPixelBuffer(mTarget.GetPixelBuffer());
            CopyPixelData(Resource(), out, mSource);
        }
        // Source and target now name one bank, so it is acquired a second time to match the two
        // frees in ReleaseStepBanks.
        mCache.FreeBank(mSourceBank);
        mSourceBank = mTargetBank;
        mCache.AcquireBank(mSourceBank);
        mSource.SetPixelBuffer(mTarget.GetPixelBuffer());
        return 0;
    }

    // The target takes the source's shape in the run's output format over its
    // own buffer, keeping its own pitch and alignment; it keeps its palette
    // unless the source's has more entries.
    void ShapeRunTarget(uint32_t dstFormat, uint32_t dstPitch) {
        Image shaped = mSource;
        shaped.SetPixelBuffer(mTarget.GetPixelBuffer());
        Image::Descriptor& d = shaped.GetMutableDescriptor();
        d.SetFormat(dstFormat);
        d.SetPitch(dstPitch);
        d.SetAlignment(mTarget.GetAlignment());
        if (mSource.GetNumPaletteEntries() <= mTarget.GetNumPaletteEntries()) {
            d.SetNumPaletteEntries(mTarget.GetNumPaletteEntries());
            shaped.SetPalette(mTarget.GetPalette());
        }
        mTarget = shaped;
    }

    int RunPixelMovers(uint32_t ix, uint32_t last) {
        const uint32_t runLength = last - ix + 1;
        QV_ASSERT((!mConverting) || (mSource.GetFormat() == mChain[ix].srcFormat));
        mSource.GetMutableDescriptor().SetFormat(mChain[ix].srcFormat);
        mTarget.GetMutableDescriptor().SetFormat(mChain[last].dstFormat);
        const uint32_t srcPitch = mSource.GetPitch(0);
        const uint32_t dstPitch = mTarget.GetPitch(0);
        ShapeRunTarget(mChain[last].dstFormat, dstPitch);
        const bool shared = mSource.GetPixelBuffer() == mTarget.GetPixelBuffer();
        // From the end only where one buffer needs it: between two buffers
        // rows are read in the order the memory prefetches best.
        const bool backward = shared && srcPitch < dstPitch;

        // The smaller pitch is what a shared buffer sets aside: the source row when going
        // backward, the built row when going forward. Each intermediate format may then raise it.
        // With rows of 128 bytes in, 256 between and 64 out, it starts at 64 and ends at 256.
        uint32_t rowBufferSize = srcPitch < dstPitch ? srcPitch : dstPitch;
        for (uint32_t k = ix; k < last; ++k) {
            const uint32_t pitch = ImageFormatInfo::GetRowPitch(mChain[k].dstFormat, mSource.GetWidth(), 0);
            if (pitch > rowBufferSize) rowBufferSize = pitch;
        }
        // One buffer for each hand-over between movers, plus one for the row set aside in a shared
        // buffer. Two are enough for longer runs because movers alternate between them. A single
        // mover between two buffers needs 0, and three movers in a shared buffer give 3, cut to 2.
        uint32_t tempRows = runLength - 1 + (shared ? 1 : 0);
        if (tempRows > 2) tempRows = 2;
        QV_ASSERT(mTempBank == CACHETYPE_INVALID);
        uint8_t* rows = mCache.Allocate(rowBufferSize * tempRows, &mTempBank);
        if (mTempBank == CACHETYPE_INVALID) return kWalkRefused;
        if (!mConverting) return 0;

        uint8_t* bufferA = rows;
        uint8_t* bufferB = tempRows == 2 ? rows + rowBufferSize : rows;
        PixelMoverLink links[kMaxConverterChainLength];
        // Each mover reads what the one before it wrote. Three movers are linked B to A, A to B, B
        // to A; between two buffers the outer ends are then cleared, leaving image to A, A to B, B
        // to image.
        for (uint32_t k = 0; k < runLength; ++k) {
            const bool even = k % 2 == 0;
            links[k] = {mChain[ix + k].mover->pixelMover, even ? bufferB : bufferA, even ? bufferA : bufferB};
        }
        // Going backward in a shared buffer, the first mover reads a saved source row and the last
        // writes straight to the image. Going forward in it is the other way round. The row loops
        // assert this pairing.
        if (!(shared && backward)) links[0].srcBuffer = nullptr;
        if (!(shared && !backward)) links[runLength - 1].dstBuffer = nullptr;
        const int result = MoveLevels(links, runLength, backward);
        if (result != 0) return result;
        if (ImageFormatInfo::IsIndexed(mSource.GetFormat()) && ImageFormatInfo::IsIndexed(mTarget.GetFormat()))
            CopyPaletteData(mTarget, mSource);
        return 0;
    }

    int MoveLevels(const PixelMoverLink* links, uint32_t runLength, bool backward) {
        const uint32_t levels = mSource.GetNumMipmapLevels();
        for (uint32_t n = 0; n < levels; ++n) {
            // The larger target levels lie further on than the source levels they come from, so
            // going backward the last level is moved first: three levels are visited as 2, 1, 0.
            const uint32_t level = backward ? levels - 1 - n : n;
            Image::LockInfo src, dst;
            int result = mSource.Lock(Image::LOCK_READ, src, level, 0);
            if (result < 0) return result;
            result = mTarget.Lock(Image::LOCK_WRITE, dst, level, 0);
            if (result < 0) {
                mSource.Unlock(src);
                return result;
            }
            const uint32_t width = mSource.GetWidth(level);
            const uint32_t height = mSource.GetDescriptor().GetBlockRowsAtLevel(level);
            const uint32_t slices = src.numSlices < dst.numSlices ? src.numSlices : dst.numSlices;
            for (uint32_t s = 0; s < slices; ++s) {
                const uint32_t slice = backward ? slices - 1 - s : s;
                const uint8_t* srcRow = src.pixelData + slice * src.slicePitch;
                uint8_t* dstRow = dst.pixelData + slice * dst.slicePitch;
                if (backward)
                    ConvertBackwardWithCache(links, runLength, srcRow, src.pitch, dstRow, dst.pitch, width, height);
                else
                    ConvertForwardWithCache(links, runLength, srcRow, src.pitch, dstRow, dst.pitch, width, height);
            }
            mTarget.Unlock(dst);
            mSource.Unlock(src);
        }
        return 0;
    }

    int RunImageMover(const ConverterChainElement& element) {
        QV_ASSERT(element.mover->imageMover != NULL);
        if (element.mover->imageMover == nullptr) return kWalkRefused;
        // The predicting walk asks this too, at a time when no pixels have been converted, so a
        // resource function must work from the views' descriptors and not from their pixels.
        uint32_t scratch = 0;
        if (element.mover->resourceFunction != nullptr) {
            ResourceDescriptor descriptor;
            element.mover->resourceFunction(&descriptor, mTarget, mSource);
            scratch = descriptor.GetSize();
        }
        QV_ASSERT(mTempBank == CACHETYPE_INVALID);
        uint8_t* memory = mCache.Allocate(scratch, &mTempBank);
        if (mTempBank == CACHETYPE_INVALID) return kWalkRefused;
        if (!mConverting) return 0;
        // Run takes any result other than 0 as a failure, so a positive code from a mover is
        // turned into 0.
        const int result = element.mover->imageMover(Resource(memory), mTarget, mSource);
        return result < 0 ? result : 0;
    }

    void ReleaseStepBanks() {
        // Skips slots that were not filled and empties the others, which lets a step leave at any
        // point and gives the next one an empty start.
        for (uint32_t* bank : {&mSourceBank, &mTargetBank, &mTempBank}) {
            if (*bank != CACHETYPE_INVALID) mCache.FreeBank(*bank);
            *bank = CACHETYPE_INVALID;
        }
    }

    const Image& mSrc;
    const Image& mDst;
    ConverterCache& mCache;
    const bool mConverting;
    const uint32_t mCount;
    const ConverterChainElement* mChain;
    Image mSource;  // the current step's source view
    Image mTarget;  // the current step's target view; the next step's source
    uint32_t mSourceBank = CACHETYPE_INVALID;
    uint32_t mTargetBank = CACHETYPE_INVALID;
    uint32_t mTempBank = CACHETYPE_INVALID;
};

}  // namespace

const MoverEntry& GetCopyConverter() { return kCopyConverterEntry; }

// Tries a palette detour, then a direct mover, then a way through intermediate formats.
// moverChain[i] writes formats[i], and both arrays need room for four. Two equal formats with no
// palette reduction give 0 with an empty chain, which the caller turns into a copy. After a
// missing mover the count covers the movers found so far.
int FindMoverChain(uint32_t* outNumMoversInChain, const MoverEntry** moverChain, uint32_t* formats,
                   uint32_t sourceFormat, uint32_t destinationFormat, bool reducePalette) {
    QV_ASSERT_MSG(moverChain != NULL, "Must provide output mover chain");
    QV_ASSERT(outNumMoversInChain != NULL);
    if (moverChain == nullptr || outNumMoversInChain == nullptr || formats == nullptr) return -1;
    uint32_t& n = *outNumMoversInChain;
    n = 0;
    // Appends one mover and the format it writes. When there is no such mover the chain stays as
    // it was, so a failed try can be followed by another.
    auto add = [&](uint32_t from, uint32_t to) {
        const MoverEntry* mover = GetMover(from, to);
        if (mover == nullptr) return false;
        moverChain[n] = mover;
        formats[n] = to;
        ++n;
        return true;
    };
    // Comes before the test for equal formats, because indices into a longer palette cannot be
    // kept in a shorter one even when the format stays the same. The pixels go through A8R8G8B8
    // and back, which takes two movers from INDEX32 to INDEX32 and four when neither end is
    // INDEX32.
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
    // If S relates to X and D to Y, the result is S to X, X to Y, Y to D, three movers. Where a
    // mover from X to D exists it ends the chain after two.
    const uint32_t si = FindRelatedIntermediateFormat(sourceFormat);
    const uint32_t di = FindRelatedIntermediateFormat(destinationFormat);
    if (sourceFormat != si && !add(sourceFormat, si)) return CONVERT_MISSING_MOVER;
    if (si == destinationFormat || add(si, destinationFormat)) return 0;
    if (si != di && !add(si, di)) return CONVERT_MISSING_MOVER;
    if (destinationFormat != di && !add(di, destinationFormat)) return CONVERT_MISSING_MOVER;
    return 0;
}

int ConstructImageConverterChain(uint32_t* outNumConvertersInChain, ConverterChainElement* converterChain,
                                 const Image& src, const Image& dst) {
    QV_ASSERT(outNumConvertersInChain != NULL);
    QV_ASSERT(converterChain != NULL);
    QV_ASSERT(ImagesAreCompatible(src, dst));
    if (outNumConvertersInChain == nullptr || converterChain == nullptr || !ImagesAreCompatible(src, dst))
        return kWalkRefused;
    *outNumConvertersInChain = 0;
    const uint32_t srcFormat = src.GetFormat(), dstFormat = dst.GetFormat();
    // Going from 256 palette entries to 16 forces the detour through colours; from 16 to 256 it
    // does not.
    const bool reduce = ImageFormatInfo::IsIndexed(srcFormat) && ImageFormatInfo::IsIndexed(dstFormat) &&
                        dst.GetNumPaletteEntries() < src.GetNumPaletteEntries();
    const MoverEntry* movers[kMaxConverterChainLength];
    uint32_t formats[kMaxConverterChainLength];
    uint32_t count = 0;
    const int result = FindMoverChain(&count, movers, formats, srcFormat, dstFormat, reduce);
    if (result != 0) return result;
    if (count == 0) {
        QV_ASSERT(srcFormat == dstFormat);
        if (srcFormat != dstFormat) return CONVERT_MISSING_MOVER;
        // With no flags set, a copy within one buffer makes the walk first move the source to a
        // temporary bank.
        converterChain[0] = {&kCopyConverterEntry, srcFormat, dstFormat, CACHETYPE_SRC, CACHETYPE_DST, 0};
        *outNumConvertersInChain = 1;
        return 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (movers[i]->type != MoverEntry::MOVERTYPE_PIXEL && movers[i]->type != MoverEntry::MOVERTYPE_IMAGE) {
            QV_FAIL_MSG("Unknown mover type specified: %d.", static_cast<int>(movers[i]->type));
            return CONVERT_MISSING_MOVER;
        }
        // A step reads the format its predecessor wrote. The banks stay invalid until
        // AssignConverterBanks runs, which needs the flags of the elements and so comes last.
        converterChain[i] = {movers[i], i == 0 ? srcFormat : formats[i - 1], formats[i],
                             CACHETYPE_INVALID, CACHETYPE_INVALID, ElementFlags(movers, i, count)};
    }
    AssignConverterBanks(converterChain, count, src, dst);
    *outNumConvertersInChain = count;
    return 0;
}

int WalkConverterChain(const Image& src, const Image& dst, ConverterCache* cache, WalkType walkType,
                       uint32_t numConverterChainElements, const ConverterChainElement* converterChain) {
    QV_ASSERT(cache != NULL);
    QV_ASSERT(numConverterChainElements > 0);
    QV_ASSERT(ImagesAreCompatible(src, dst));
    // Refuses chains longer than kMaxConverterChainLength, since RunPixelMovers keeps its links in
    // an array of that size. An empty chain is refused as well.
    if (cache == nullptr || numConverterChainElements == 0 || converterChain == nullptr ||
        numConverterChainElements > kMaxConverterChainLength || !ImagesAreCompatible(src, dst))
        return kWalkRefused;
    return ConverterChainWalker(src, dst, *cache, walkType, numConverterChainElements, converterChain).Run();
}

void ConvertForwardWithCache(const PixelMoverLink* pixelMoverChain, uint32_t numMovers, const uint8_t* srcRow,
                             uint32_t srcPitch, uint8_t* dstRow, uint32_t dstPitch, uint32_t width, uint32_t rows) {
    QV_ASSERT(pixelMoverChain[0].srcBuffer == NULL);
    // Fits a shared buffer whose target rows are no wider: at pitches 512 and 256, target row 1
    // fills bytes 256 to 511, which belong to source row 0 and have been read.
    for (uint32_t row = 0; row < rows; ++row) {
        const uint8_t* source = srcRow + static_cast<size_t>(row) * srcPitch;
        uint8_t* target = dstRow + static_cast<size_t>(row) * dstPitch;
        for (uint32_t k = 0; k < numMovers; ++k) {
            const PixelMoverLink& link = pixelMoverChain[k];
            link.mover(link.dstBuffer != nullptr ? link.dstBuffer : target,
                       link.srcBuffer != nullptr ? link.srcBuffer : source, width);
        }
        // Within one buffer the row is built aside: the source row it
        // overlaps has been read whole by then.
        const uint8_t* built = pixelMoverChain[numMovers - 1].dstBuffer;
        // A whole pitch is copied, padding included, so the buffer must hold dstPitch bytes;
        // RunPixelMovers sizes it so.
        if (built != nullptr) std::memmove(target, built, dstPitch);
    }
}

void ConvertBackwardWithCache(const PixelMoverLink* pixelMoverChain, uint32_t numMovers, const uint8_t* srcRow,
                              uint32_t srcPitch, uint8_t* dstRow, uint32_t dstPitch, uint32_t width, uint32_t rows) {
    // At pitches 256 and 512, target row 1 covers bytes 512 to 1023, where source rows 2 and 3
    // lay, and these are done by then. Going forward, target row 0 would cover source row 1 before
    // it was read. With 0 rows the loop does not start.
    for (uint32_t row = rows; row-- > 0;) {
        const uint8_t* source = srcRow + static_cast<size_t>(row) * srcPitch;
        uint8_t* target = dstRow + static_cast<size_t>(row) * dstPitch;
        // Within one buffer the source row is read aside before the wider
        // target row covers it.
        if (pixelMoverChain[0].srcBuffer != nullptr) std::memmove(pixelMoverChain[0].srcBuffer, source, srcPitch);
        [[maybe_unused]] const uint8_t* currentDst = nullptr;
        for (uint32_t k = 0; k < numMovers; ++k) {
            const PixelMoverLink& link = pixelMoverChain[k];
            currentDst = link.dstBuffer != nullptr ? link.dstBuffer : target;
            link.mover(link.dstBuffer != nullptr ? link.dstBuffer : target,
                       link.srcBuffer != nullptr ? link.srcBuffer : source, width);
        }
        QV_ASSERT(currentDst == target);
    }
}

}  // namespace qv::graphics::imageoperate
