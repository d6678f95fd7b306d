/*
 * Turns decoded frames into texture pixels, either by copying planes, by shuffling the bytes of
 * 32-bit pixels, or by looking up YUV samples in a table built once by the constructor. Each
 * conversion locks a texture, writes rows limited by both the frame and the locked area, and
 * unlocks it again. Source rows lie tightly packed at the frame's width, while destination rows
 * are stepped by the pitch that Lock reports.
 */
#include "kivaux/core/movie/frame_converter.h"

#include <cstring>

#include "engine/core/debug/assert.h"
#include "kivaux/core/core_memory.h"

namespace Vy::kivaux::runtime {

namespace {

// For each packed order: the source byte of destination bytes 0 to 3.
constexpr uint8_t kByteOrders[24][4] = {
    {0, 1, 2, 3}, {1, 0, 2, 3}, {0, 2, 1, 3}, {2, 0, 1, 3}, {1, 2, 0, 3}, {2, 1, 0, 3},
    {0, 1, 3, 2}, {1, 0, 3, 2}, {0, 3, 1, 2}, {3, 0, 1, 2}, {1, 3, 0, 2}, {3, 1, 0, 2},
    {0, 2, 3, 1}, {2, 0, 3, 1}, {0, 3, 2, 1}, {3, 0, 2, 1}, {2, 3, 0, 1}, {3, 2, 0, 1},
    {1, 2, 3, 0}, {2, 1, 3, 0}, {1, 3, 2, 0}, {3, 1, 2, 0}, {2, 3, 1, 0}, {3, 2, 1, 0},
};

// 7 bits of Y and 6 bits of each chroma sample, 524288 entries. The constructor's loops and the
// shifts in Lookup depend on this split and must change together with it.
constexpr uint32_t kTableSize = 128 * 64 * 64;

// Rounds to the nearest integer and limits to 0 to 255: 100.6 becomes 101.09 and then 101. The
// range tests come before the cast, because casting an out-of-range double to an unsigned integer
// is undefined.
uint32_t Clamp(double v) {
    v += 0.49;
    if (v >= 255.0) return 255;
    if (v <= 0.0) return 0;
    return static_cast<uint32_t>(v);
}

// Puts the channels into one 32-bit value with alpha 255. For r=1, g=2, b=3 the orders 0 to 3 give
// 0xFF010203, 0x010203FF, 0xFF030201 and 0x030201FF; another order gives 0.
uint32_t Pack(int32_t order, uint32_t r, uint32_t g, uint32_t b) {
    switch (order) {
        case 0: return 0xFF000000u | r << 16 | g << 8 | b;
        case 1: return r << 24 | g << 16 | b << 8 | 0xFFu;
        case 2: return 0xFF000000u | b << 16 | g << 8 | r;
        case 3: return b << 24 | g << 16 | r << 8 | 0xFFu;
        default: return 0;
    }
}

}  // namespace

FrameCopier::FrameCopier(ITextureManipulator* manipulator, bool flip)
    : mpManipulator(manipulator), mPacked(false), mFlip(flip) {}

// An order outside 0 to 23 falls back to 0, the unchanged byte order, so the index into
// kByteOrders stays in range.
FrameCopier::FrameCopier(ITextureManipulator* manipulator, int32_t order, bool flip, uint32_t alphaMask)
    : mpManipulator(manipulator), mPacked(true), mFlip(flip), mOrder(order >= 0 && order < 24 ? order : 0),
      mAlphaMask(alphaMask) {}

void FrameCopier::Convert(const FrameRecord& frame) {
    // The two flip flags cancel out: the picture is turned over when exactly one of them is set.
    const bool bottomUp = (frame.flip != 0) != mFlip;
    if (mPacked) {
        ITexture* texture = frame.textures[0];
        void* record = nullptr;
        uint32_t pitch = 0;
        uint8_t* pixels = mpManipulator->Lock(texture, &pitch, &record);
        if (pixels == nullptr || frame.planes[0] == nullptr) {
            // The lock may have succeeded with the source plane missing, so it still has to be
            // given back.
            if (pixels != nullptr) mpManipulator->Unlock(texture, record);
            return;
        }
        // The pitch is in bytes and a pixel takes four: a frame 100 wide on a pitch of 256 writes
        // 64 pixels per row.
        const uint32_t rowPixels = frame.width < pitch / 4 ? frame.width : pitch / 4;
        const uint32_t rows = frame.height < texture->GetHeight() ? frame.height : texture->GetHeight();
        const uint8_t* order = kByteOrders[mOrder];
        for (uint32_t row = 0; row < rows; ++row) {
            const uint8_t* source = frame.planes[0] + uint64_t{bottomUp ? frame.height - 1 - row : row} * frame.width * 4;
            uint8_t* dest = pixels + uint64_t{row} * pitch;
            for (uint32_t x = 0; x < rowPixels; ++x) {
                uint32_t value = 0;
                // With order 5, {2, 1, 0, 3}, source bytes 10 20 30 40 (hex) give 0x40102030; a
                // mask of 0xFF000000 then makes it 0xFF102030.
                for (int b = 0; b < 4; ++b) value |= uint32_t{source[x * 4 + order[b]]} << (8 * b);
                value |= mAlphaMask;
                std::memcpy(dest + x * 4, &value, 4);
            }
        }
        mpManipulator->Unlock(texture, record);
        return;
    }
    for (int plane = 0; plane < 3; ++plane) {
        ITexture* texture = frame.textures[plane];
        const uint32_t width = plane == 0 ? frame.width : frame.width / 2;
        const uint32_t height = plane == 0 ? frame.height : frame.height / 2;
        void* record = nullptr;
        uint32_t pitch = 0;
        uint8_t* pixels = mpManipulator->Lock(texture, &pitch, &record);
        // A plane that cannot be locked is skipped and the others are still copied.
        if (pixels == nullptr) continue;
        if (frame.planes[plane] != nullptr) {
            const uint32_t copy = width < pitch ? width : pitch;
            const uint32_t rows = height < texture->GetHeight() ? height : texture->GetHeight();
            for (uint32_t row = 0; row < rows; ++row) {
                const uint32_t target = bottomUp ? rows - 1 - row : row;
                std::memcpy(pixels + uint64_t{target} * pitch, frame.planes[plane] + uint64_t{row} * width, copy);
            }
        }
        mpManipulator->Unlock(texture, record);
    }
}

FrameYuvConverter::FrameYuvConverter(ITextureManipulator* manipulator, int32_t order) : mpManipulator(manipulator) {
    mpTable = static_cast<uint32_t*>(CoreAlloc(sizeof(uint32_t) * kTableSize, "YUV->RGBA Conversion Table"));
    // Without a table the object stays usable: Lookup returns 0 and Convert leaves the texture's
    // pixels as they are.
    if (mpTable == nullptr) return;
    for (uint32_t i = 0; i < 128; ++i) {
        // BT.601 limited range, taken at the lower end of each step. Y 235 with neutral chroma 128
        // uses i = 117, so 1.164383 * (234 - 16) = 253.8, which Clamp makes 254 in all three
        // channels.
        const double y = 1.164383 * (static_cast<double>(2 * i) - 16.0);
        for (uint32_t j = 0; j < 64; ++j) {
            const double cb = static_cast<double>(4 * j) - 128.0;
            for (uint32_t k = 0; k < 64; ++k) {
                const double cr = static_cast<double>(4 * k) - 128.0;
                const uint32_t r = Clamp(y + 1.596027 * cr);
                const uint32_t g = Clamp(y - 0.391762 * cb - 0.812968 * cr);
                const uint32_t b = Clamp(y + 2.017232 * cb);
                mpTable[i * 4096 + j * 64 + k] = Pack(order, r, g, b);
            }
        }
    }
}

FrameYuvConverter::~FrameYuvConverter() { CoreFree(mpTable); }

uint32_t FrameYuvConverter::Lookup(uint8_t y, uint8_t cb, uint8_t cr) const {
    // Dropping the low bits picks the entry: (235, 128, 128) reads 117 * 4096 + 32 * 64 + 32 =
    // 481312.
    return mpTable != nullptr ? mpTable[(y >> 1) * 4096 + (cb >> 2) * 64 + (cr >> 2)] : 0;
}

void FrameYuvConverter::Convert(const FrameRecord& frame) {
    ITexture* texture = frame.textures[0];
    void* record = nullptr;
    uint32_t pitch = 0;
    uint8_t* pixels = mpManipulator->Lock(texture, &pitch, &record);
    if (pixels == nullptr) return;
    const uint8_t* yPlane = frame.planes[0];
    const uint8_t* cbPlane = frame.planes[1];
    const uint8_t* crPlane = frame.planes[2];
    if (mpTable != nullptr && yPlane != nullptr && cbPlane != nullptr && crPlane != nullptr) {
        const uint32_t width = frame.width < pitch / 4 ? frame.width : pitch / 4;
        const uint32_t rows = frame.height < texture->GetHeight() ? frame.height : texture->GetHeight();
        const uint32_t chromaWidth = frame.width / 2;
        // Rows in pairs sharing one chroma row; an odd last row is left.
        for (uint32_t pair = 0; pair * 2 + 1 < rows; ++pair) {
            for (uint32_t half = 0; half < 2; ++half) {
                const uint32_t row = pair * 2 + half;
                // Flipping counts from the clipped row count: with 4 rows, source rows 0 to 3 land
                // on 3 to 0.
                const uint32_t target = frame.flip != 0 ? rows - 1 - row : row;
                uint8_t* dest = pixels + uint64_t{target} * pitch;
                const uint8_t* ys = yPlane + uint64_t{row} * frame.width;
                const uint8_t* cbs = cbPlane + uint64_t{pair} * chromaWidth;
                const uint8_t* crs = crPlane + uint64_t{pair} * chromaWidth;
                for (uint32_t x = 0; x < width; ++x) {
                    const uint32_t value = Lookup(ys[x], cbs[x / 2], crs[x / 2]);
                    std::memcpy(dest + x * 4, &value, 4);
                }
            }
        }
    }
    mpManipulator->Unlock(texture, record);
}

}  // namespace Vy::kivaux::runtime
