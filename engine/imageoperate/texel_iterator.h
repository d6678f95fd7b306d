// Texel-block iterators: walk an image one block at a time (a pixel, a
// compressed block or a pixel pair, as the format's block says) in row,
// slice, face and level order, or jump to any block of a level. An iterator
// locks its image when built and unlocks it when destroyed; copies walk the
// same blocks but never unlock. All strides are precomputed per level.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

namespace TexelBlock {

enum WalkFlags : uint32_t {
    WALK_COLUMNS = 1,
    WALK_ROWS = 2,
    WALK_SLICES = 4,
    WALK_FACES = 8,
    WALK_LEVELS = 16,
};

struct IteratorData {
    uint8_t* mTexel;  // current block; null when the walk has ended
    uint8_t* mPalette;
    Image* mImage;  // null when the iterator holds no lock
    uint8_t* mRowStart;
    uint8_t* mSliceStart;
    uint8_t* mFaceStart;
    uint8_t* mLevelStart;
    uint32_t mBlockBytes;
    uint32_t mBlockWidth;
    uint32_t mBlockHeight;
    uint32_t mX;
    uint32_t mY;
    uint32_t mSlice;
    uint32_t mFace;
    uint32_t mLevel;
    uint32_t mWidthInBlocks;
    uint32_t mHeightInBlocks;
    uint32_t mNumSlices;
    uint32_t mNumFaces;
    uint32_t mNumLevels;
    uint32_t mPitch;
    uint32_t mSlicePitch;
    uint32_t mFacePitch;
};

class IteratorBase {
  public:
    IteratorBase() : IteratorBase(nullptr, 0, 0) {}
    IteratorBase(Image* image, uint32_t lockFlags, uint32_t walkFlags);
    IteratorBase(const IteratorData& data, const Image::LockInfo& lockInfo, uint32_t walkFlags);
    IteratorBase(const IteratorBase& other);
    IteratorBase& operator=(const IteratorBase&) = delete;
    virtual ~IteratorBase();

    static void ConstructIteratorData(IteratorData* outData, const Image::LockInfo& lock);

    const IteratorData& GetData() const { return mData; }
    uint8_t* GetPixelData() const { return mData.mTexel; }
    bool operator==(const IteratorBase& rhs) const { return mData.mTexel == rhs.mData.mTexel; }
    bool operator!=(const IteratorBase& rhs) const { return mData.mTexel != rhs.mData.mTexel; }

    void Advance() { Step(1); }
    void AdvancePair() { Step(2); }
    void AdvanceQuadruple() { Step(4); }

  protected:
    void Step(uint32_t step);
    void EnterLevel(uint32_t level);

    IteratorData mData;
    Image::LockInfo mLockInfo;
    uint32_t mWalkFlags;
    Image* mImage;  // the image this iterator unlocks
};

class Iterator : public IteratorBase {
  public:
    Iterator() = default;
    Iterator(Image* image, uint32_t lockFlags, uint32_t walkFlags) : IteratorBase(image, lockFlags, walkFlags) {}
    uint8_t* operator*() const { return GetPixelData(); }
    Iterator& operator++() {
        Advance();
        return *this;
    }
};

class RandomIterator : public IteratorBase {
  public:
    RandomIterator() = default;
    RandomIterator(Image* image, uint32_t lockFlags) : IteratorBase(image, lockFlags, 0) {}

    void SetMipmapLevel(int mipmapLevel);
    uint8_t* GetTexelAddress(uint32_t x, uint32_t y, uint32_t slice, uint32_t face) const;
    void SetPosition(uint32_t x, uint32_t y, uint32_t slice, uint32_t face);
    uint32_t NumMipmapLevels() const { return mData.mNumLevels; }
    uint32_t GetMipmapLevel() const { return mData.mLevel; }
};

// An iterator whose dereference is one element of type T per block, stepping
// Step blocks at a time.
template <typename T, uint32_t StepBlocks = 1>
class TypedIterator : public IteratorBase {
  public:
    TypedIterator() = default;
    TypedIterator(Image* image, uint32_t lockFlags, uint32_t walkFlags) : IteratorBase(image, lockFlags, walkFlags) {}
    T& operator*() const { return *reinterpret_cast<T*>(GetPixelData()); }
    TypedIterator& operator++() {
        Step(StepBlocks);
        return *this;
    }
};

// A 2 x 2 walk over images of depth 8, 32 or 128; CopyQuad copies the blocks
// that exist at the current position into two rows of two blocks.
template <typename T>
class QuadIterator : public TypedIterator<T, 2> {
  public:
    QuadIterator() = default;
    QuadIterator(Image* image, uint32_t lockFlags, uint32_t walkFlags)
        : TypedIterator<T, 2>(image, lockFlags, walkFlags) {}
    void CopyQuad(T* destination) const {
        const IteratorData& d = this->mData;
        if (d.mTexel == nullptr) return;
        const uint32_t columns = d.mX + 1 < d.mWidthInBlocks ? 2 : 1;
        const uint32_t rows = d.mY + 1 < d.mHeightInBlocks ? 2 : 1;
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c)
                destination[r * 2 + c] = *reinterpret_cast<const T*>(d.mTexel + r * d.mPitch + c * d.mBlockBytes);
    }
};

}  // namespace TexelBlock

// Calls row(destination, source, width, userData) once for each row of the
// rectangle from its top to its bottom (exclusive), advancing both pointers
// by their strides; returns the bottom.
template <typename Rect, typename Destination, typename Source, typename RowFunction, typename UserData>
int32_t ForEachRectangleRow(const Rect& rectangle, Destination* destination, uint32_t destinationStride,
                            Source* source, uint32_t sourceStride, RowFunction row, UserData userData) {
    const uint32_t width = static_cast<uint32_t>(rectangle.Width());
    auto* to = reinterpret_cast<std::conditional_t<std::is_const_v<Destination>, const uint8_t, uint8_t>*>(destination);
    auto* from = reinterpret_cast<std::conditional_t<std::is_const_v<Source>, const uint8_t, uint8_t>*>(source);
    for (int32_t y = rectangle.Top(); y < rectangle.Bottom(); ++y, to += destinationStride, from += sourceStride)
        row(to, from, width, userData);
    return rectangle.Bottom();
}

// Numeric helpers the iterators' users share.
int32_t QuantizeTo7(float x);
int32_t QuantizeTo5(float x);
double ClampDouble(double x, double low, double high);
int32_t AbsInt(int32_t v);

struct Float3 {
    float x, y, z;
};
struct Float4 {
    float x, y, z, w;
    static Float4 Add(const Float4& a, const Float4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
    static Float4 Scale(float s, const Float4& v) { return {s * v.x, s * v.y, s * v.z, s * v.w}; }
};
// A pixel stored blue, green, red as red, green, blue floats of byte / 255.
Float3 B8G8R8ToFloat3(const uint8_t* pixel);
// The pixel of three floats times 255, each truncated.
void Float3ToB8G8R8(uint8_t* pixel, float x, float y, float z);

}  // namespace qv::graphics::imageoperate
