// The walk of the in-place filters: every mipmap level, locked for reading
// and writing, every slice or cube face the lock reports, every row. A level
// whose lock fails is skipped; the result is that of the last lock.
#pragma once

#include <cstdint>

#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

// rowOp(uint8_t* row, uint32_t width) for each row of each surface.
template <class RowOp>
int ForEachRowOfEveryLevel(Image& image, RowOp rowOp) {
    int result = 0;
    const uint32_t levels = image.GetNumMipmapLevels();
    for (uint32_t level = 0; level < levels; ++level) {
        const uint32_t width = image.GetWidth(level);
        const uint32_t height = image.GetHeight(level);
        Image::LockInfo lock;
        result = image.Lock(Image::LOCK_READ | Image::LOCK_WRITE, lock, level, 0);
        if (result < 0) continue;
        for (uint32_t slice = 0; slice < lock.numSlices; ++slice) {
            uint8_t* row = lock.pixelData + static_cast<intptr_t>(slice) * lock.slicePitch;
            for (uint32_t y = 0; y < height; ++y, row += lock.pitch) rowOp(row, width);
        }
        image.Unlock(lock);
    }
    return result;
}

}  // namespace qv::graphics::imageoperate
