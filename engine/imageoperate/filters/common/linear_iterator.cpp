/*
 * Passes the image and flags to the base iterator, then asserts that a given image yielded pixel
 * data; null is accepted.
 */
#include "engine/imageoperate/filters/common/linear_iterator.h"

#include "engine/core/debug/assert.h"

namespace qv::graphics::imageoperate::TexelBlock {

LinearIterator::LinearIterator(Image* image, uint32_t lockFlags, uint32_t walkFlags)
    : IteratorBase(image, lockFlags, walkFlags) {
    QV_ASSERT_MSG(image == nullptr || GetPixelData() != nullptr, "QV_SUCCEEDED(result)");
}

}  // namespace qv::graphics::imageoperate::TexelBlock
