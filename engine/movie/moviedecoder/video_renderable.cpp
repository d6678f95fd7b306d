// VideoRenderable: validity, use count and the buffer-size rules.
#include "engine/movie/moviedecoder/video_renderable.h"

#include "engine/core/debug/assert.h"

namespace qv::movie {

// Works out how many bytes a frame of each pixel format needs, in one buffer or three, and tracks
// the holders outside the pools. The size functions are static and need no renderable, so they can
// run before any buffer exists.
VideoRenderable::VideoRenderable() = default;

// A volatile store: the compiler may not drop it as dead at the end of the
// object's lifetime, since stale pointers are checked against it.
VideoRenderable::~VideoRenderable() { *const_cast<volatile uint32_t*>(&mValidTag) = 0; }

void VideoRenderable::DecrementUseCount() {
    // The count drops before the check, so one release too many leaves it at -1.
    --mUseCount;
    VY_ASSERT_MSG(mUseCount >= 0, "VideoRenderable::DecrementUseCount: mUseCount is now negative.\n");
}

void VideoRenderable::GetDataBufSizes(unsigned width, unsigned height, VideoFormat format, unsigned numBuffers,
                                      unsigned sizes[3]) {
    VY_ASSERT_MSG(numBuffers == 1 || numBuffers == 3,
                  "VideoRenderable::GetDataBufSizes: expected numBuffers to be 1 or 3.\n");
    // The caller's array stays untouched here, so its old contents must not be taken for sizes.
    if (format > VIDEOFORMAT_ARGB32) return;
    const unsigned n = width * height;
    switch (format) {
        // No border is added for either format: width and height must already include it.
        case VIDEOFORMAT_YV12:
        case VIDEOFORMAT_YV12_BORDER48:
            if (numBuffers == 1) {
                sizes[0] = n / 2 * 3;  // halved first, as the stored sizes expect
                sizes[1] = 0;
                sizes[2] = 0;
            } else if (numBuffers == 3) {
                sizes[0] = n;
                // For 640x480, n is 307200 and the planes take 307200 + 76800 + 76800 = 460800
                // bytes, the same total as one buffer.
                sizes[1] = n / 4;
                sizes[2] = n / 4;
            } else {
                VY_ASSERT_MSG(numBuffers == 3, "VideoRenderable::GetDataBufSizes: expected numBuffers to be 3.\n");
            }
            return;
        case VIDEOFORMAT_PACKED24:
        case VIDEOFORMAT_ARGB32:
            if (numBuffers != 1) {
                VY_ASSERT_MSG(numBuffers == 1, "VideoRenderable::GetDataBufSizes: expected numBuffers to be 1.\n");
                return;
            }
            sizes[0] = (format == VIDEOFORMAT_PACKED24 ? 3 : 4) * n;
            sizes[1] = 0;
            sizes[2] = 0;
            return;
        default:
            return;
    }
}

unsigned VideoRenderable::GetFrameDataSize(unsigned width, unsigned height, VideoFormat format) {
    switch (format) {
        case VIDEOFORMAT_YV12:
        case VIDEOFORMAT_YV12_BORDER48:
            // Halving first matches the one-buffer size above: 3x3 gives 9 / 2 * 3 = 12, not 13.
            return (width * height) / 2 * 3;
        case VIDEOFORMAT_PACKED24:
            return 3 * width * height;
        case VIDEOFORMAT_ARGB32:
            return 4 * width * height;
        default:
            return 0;
    }
}

}  // namespace qv::movie
