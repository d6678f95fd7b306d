// Texel-block iterator walks. A step is a handful of additions; crossing a
// row, slice, face or level moves the matching start pointer.
#include "engine/imageoperate/texel_iterator.h"

#include <cmath>
#include <cstring>

#include "engine/core/memory/align.h"
#include "engine/core/memory/result_code.h"
#include "engine/imageoperate/image_format_info.h"

namespace qv::graphics::imageoperate {
namespace TexelBlock {

IteratorBase::IteratorBase(Image* image, uint32_t lockFlags, uint32_t walkFlags)
    : mData{}, mLockInfo{}, mWalkFlags(walkFlags), mImage(nullptr) {
    if (image == nullptr) return;
    [[maybe_unused]] const int result = image->Lock(lockFlags, mLockInfo, 0, 0);
    QV_ASSERT(QV_SUCCEEDED(result));
    // A failed lock leaves nothing to walk: the iterator is an end iterator.
    if (result < 0) {
        mLockInfo = {};
        return;
    }
    mImage = image;
    ConstructIteratorData(&mData, mLockInfo);
}

IteratorBase::IteratorBase(const IteratorData& data, const Image::LockInfo& lockInfo, uint32_t walkFlags)
    : mData(data), mLockInfo(lockInfo), mWalkFlags(walkFlags), mImage(nullptr) {}

IteratorBase::IteratorBase(const IteratorBase& other)
    : mData(other.mData), mLockInfo(other.mLockInfo), mWalkFlags(other.mWalkFlags), mImage(nullptr) {}

IteratorBase::~IteratorBase() {
    if (mImage != nullptr) mImage->Unlock(mLockInfo);
    mImage = nullptr;
}

void IteratorBase::ConstructIteratorData(IteratorData* outData, const Image::LockInfo& lock) {
    QV_ASSERT(outData != NULL);
    QV_ASSERT(lock.image != NULL);
    if (outData == nullptr || lock.image == nullptr) return;
    const Image& image = *lock.image;
    ImageFormatInfo::BlockDescription block;
    ImageFormatInfo::GetBlockDescription(&block, image.GetFormat());
    IteratorData& d = *outData;
    d = {};
    d.mTexel = d.mRowStart = d.mSliceStart = d.mFaceStart = d.mLevelStart = lock.pixelData;
    d.mPalette = lock.palette;
    d.mImage = lock.image;
    d.mBlockBytes = block.numBytesPerBlock;
    d.mBlockWidth = block.numHorizontalPixels;
    d.mBlockHeight = block.numVerticalPixels;
    d.mWidthInBlocks = (image.GetWidth() + block.numHorizontalPixels - 1) / block.numHorizontalPixels;
    d.mHeightInBlocks = (image.GetHeight() + block.numVerticalPixels - 1) / block.numVerticalPixels;
    d.mNumSlices = image.GetNumVolumeSlices(0);
    d.mNumFaces = image.GetNumCubeFaces();
    d.mNumLevels = image.GetNumMipmapLevels();
    d.mPitch = lock.pitch;
    d.mSlicePitch = d.mPitch * d.mHeightInBlocks;
    d.mFacePitch = d.mSlicePitch * d.mNumSlices;
}

void IteratorBase::EnterLevel(uint32_t level) {
    IteratorData& d = mData;
    const Image::Descriptor& desc = d.mImage->GetDescriptor();
    d.mLevel = level;
    d.mWidthInBlocks = ImageFormatInfo::GetBlocksAtLevel(desc.GetWidth(), d.mBlockWidth, level);
    d.mHeightInBlocks = desc.GetBlockRowsAtLevel(level);
    d.mNumSlices = desc.GetType() == Image::VOLUME ? desc.GetNumVolumeSlices(level) : desc.GetNumVolumeSlices(0);
    d.mPitch = desc.GetPitch(level);
    d.mSlicePitch = d.mPitch * d.mHeightInBlocks;
    d.mFacePitch = d.mSlicePitch * d.mNumSlices;
}

void IteratorBase::Step(uint32_t step) {
    IteratorData& d = mData;
    if (d.mTexel == nullptr) return;
    if (mWalkFlags & WALK_COLUMNS) {
        d.mX += step;
        if (d.mX < d.mWidthInBlocks) {
            d.mTexel += step * d.mBlockBytes;
            return;
        }
        d.mX = 0;
    }
    if (mWalkFlags & WALK_ROWS) {
        d.mY += step;
        if (d.mY < d.mHeightInBlocks) {
            d.mRowStart += step * d.mPitch;
            d.mTexel = d.mRowStart;
            return;
        }
        d.mY = 0;
    }
    if (mWalkFlags & WALK_SLICES) {
        if (++d.mSlice < d.mNumSlices) {
            d.mSliceStart += d.mSlicePitch;
            d.mRowStart = d.mTexel = d.mSliceStart;
            return;
        }
        d.mSlice = 0;
    }
    if (mWalkFlags & WALK_FACES) {
        if (++d.mFace < d.mNumFaces) {
            d.mFaceStart += d.mFacePitch;
            d.mSliceStart = d.mRowStart = d.mTexel = d.mFaceStart;
            return;
        }
        d.mFace = 0;
    }
    if ((mWalkFlags & WALK_LEVELS) == 0 || d.mLevel + 1 >= d.mNumLevels || d.mImage == nullptr) {
        if (d.mLevel + 1 >= d.mNumLevels) d.mLevel = 0;
        d.mTexel = nullptr;
        return;
    }
    d.mLevelStart += SizeAlign(d.mFacePitch * d.mNumFaces, d.mImage->GetAlignment());
    d.mFaceStart = d.mSliceStart = d.mRowStart = d.mTexel = d.mLevelStart;
    EnterLevel(d.mLevel + 1);
}

void RandomIterator::SetMipmapLevel(int mipmapLevel) {
    QV_ASSERT(mipmapLevel >= 0 && mipmapLevel < static_cast<int>(NumMipmapLevels()));
    if (mipmapLevel < 0 || mipmapLevel >= static_cast<int>(NumMipmapLevels()) || mData.mImage == nullptr) return;
    // Walk a level-stepping copy of the data instead of a second lock: the
    // start of each level follows from the level sizes alone.
    IteratorData start;
    ConstructIteratorData(&start, mLockInfo);
    IteratorBase levels(start, mLockInfo, WALK_LEVELS);
    while (levels.GetData().mLevel != static_cast<uint32_t>(mipmapLevel) && levels.GetPixelData() != nullptr)
        levels.Advance();
    mData = levels.GetData();
}

uint8_t* RandomIterator::GetTexelAddress(uint32_t x, uint32_t y, uint32_t slice, uint32_t face) const {
    const IteratorData& d = mData;
    if (d.mLevelStart == nullptr) return nullptr;
    auto clamp = [](uint32_t v, uint32_t count) { return v < count ? v : (count == 0 ? 0 : count - 1); };
    x = clamp(x, d.mWidthInBlocks);
    y = clamp(y, d.mHeightInBlocks);
    slice = clamp(slice, d.mNumSlices);
    face = clamp(face, d.mNumFaces);
    return d.mLevelStart + face * d.mFacePitch + slice * d.mSlicePitch + y * d.mPitch + x * d.mBlockBytes;
}

void RandomIterator::SetPosition(uint32_t x, uint32_t y, uint32_t slice, uint32_t face) {
    IteratorData& d = mData;
    if (d.mLevelStart == nullptr) return;
    auto clamp = [](uint32_t v, uint32_t count) { return v < count ? v : (count == 0 ? 0 : count - 1); };
    d.mX = clamp(x, d.mWidthInBlocks);
    d.mY = clamp(y, d.mHeightInBlocks);
    d.mSlice = clamp(slice, d.mNumSlices);
    d.mFace = clamp(face, d.mNumFaces);
    d.mFaceStart = d.mLevelStart + d.mFace * d.mFacePitch;
    d.mSliceStart = d.mFaceStart + d.mSlice * d.mSlicePitch;
    d.mRowStart = d.mSliceStart + d.mY * d.mPitch;
    d.mTexel = d.mRowStart + d.mX * d.mBlockBytes;
}

}  // namespace TexelBlock

namespace {
int32_t QuantizeTo(float x, int32_t levels) {
    const int32_t v = static_cast<int32_t>(std::floor(x * static_cast<float>(levels) + 0.5f));
    return v < 0 ? 0 : (v > levels ? levels : v);
}
}  // namespace

int32_t QuantizeTo7(float x) { return QuantizeTo(x, 7); }
int32_t QuantizeTo5(float x) { return QuantizeTo(x, 5); }
double ClampDouble(double x, double low, double high) {
    const double lower = x < low ? low : x;
    return lower > high ? high : lower;
}
int32_t AbsInt(int32_t v) { return v < 0 ? -v : v; }

Float3 B8G8R8ToFloat3(const uint8_t* pixel) {
    return {pixel[2] / 255.0f, pixel[1] / 255.0f, pixel[0] / 255.0f};
}

void Float3ToB8G8R8(uint8_t* pixel, float x, float y, float z) {
    pixel[0] = static_cast<uint8_t>(static_cast<int32_t>(z * 255.0f));
    pixel[1] = static_cast<uint8_t>(static_cast<int32_t>(y * 255.0f));
    pixel[2] = static_cast<uint8_t>(static_cast<int32_t>(x * 255.0f));
}

}  // namespace qv::graphics::imageoperate
