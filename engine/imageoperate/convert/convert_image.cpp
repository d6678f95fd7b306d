/*
 * Converts a whole image in one call by sizing the working memory, allocating it, running the
 * conversion inside it and freeing it, whether or not the conversion succeeded.
 */
#include "engine/imageoperate/convert/convert_image.h"

#include "engine/imageoperate/convert/convert.h"

namespace qv::graphics::imageoperate {

int ConvertImage(const Image& destination, const Image& source, IResourceAllocator& allocator) {
    const ResourceDescriptor needed = Convert::GetResourceDescriptor(destination, source);
    if (needed.GetSize() == 0) return CONVERT_MISSING_MOVER;
    const Resource memory = allocator.Allocate(needed, "imageoperate::ConvertImage");
    if (memory.GetMainMemory() == nullptr) return -1;
    Convert* convert = Convert::Initialize(memory, destination, source);
    const int result = convert != nullptr ? convert->Apply() : CONVERT_MISSING_MOVER;
    // Must come before Free, because the Convert object lives in that memory.
    if (convert != nullptr) convert->Release();
    allocator.Free(memory);
    return result;
}

}  // namespace qv::graphics::imageoperate
