/*
 * Answers format queries by a linear search or a checked index into the table the filter supplied.
 */
#include "engine/imageoperate/filters/common/filter_about.h"

#include "engine/core/debug/assert.h"

namespace qv::graphics::imageoperate {

bool FormatListFilterAbout::IsSupported(const uint32_t& format) const {
    for (int i = 0; i < mCount; ++i)
        if (mFormats[i] == format) return true;
    return false;
}

uint32_t FormatListFilterAbout::GetImageType(int index) const {
    QV_ASSERT_MSG((index >= 0) && (index < mCount), "Image type index %d outside the %d listed formats", index,
                  mCount);
    // The range is tested again so that an index that gets past the assert does not read outside
    // the table.
    return (index >= 0 && index < mCount) ? mFormats[index] : 0;
}

}  // namespace qv::graphics::imageoperate
