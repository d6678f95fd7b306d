// Shared helpers of the file modules.
#include "engine/imageoperate/formats/module_common.h"

#include "engine/imageoperate/manager.h"

namespace qv::graphics::imageoperate::io {

void* Allocate(uint32_t size, uint32_t alignment) {
    if (Manager::GetInstance() == nullptr) return nullptr;
    return Manager::GetAllocator()->AllocWithAlignment(size == 0 ? 1 : size, alignment, kAllocationTag);
}

void Free(void* block) {
    if (block != nullptr && Manager::GetInstance() != nullptr) Manager::GetAllocator()->Free(block);
}

bool ReadExact(IFileStream* file, void* buffer, uint32_t size) { return file->Read(buffer, size) == size; }

bool HasBytes(IFileStream* file, uint64_t size) {
    const uint64_t position = file->Tell();
    const uint64_t total = file->Size();
    return position <= total && total - position >= size;
}

int OpenWriterHandle(IFileStream* file, WriterHandle* handle) {
    handle->stream = file;
    handle->moduleState = nullptr;
    handle->currentFrame = 0;
    handle->framesWritten = 1;
    return 0;
}

int OpenReaderHandle(IFileStream* file, ReaderHandle* handle, int32_t frameCount) {
    handle->stream = file;
    handle->moduleState = nullptr;
    handle->currentFrame = 0;
    handle->frameCount = frameCount;
    return 0;
}

uint32_t Level0Bytes(const Image& image) { return image.GetDescriptor().GetLevelSizeUnpadded(0); }

}  // namespace qv::graphics::imageoperate::io
