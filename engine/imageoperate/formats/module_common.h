// What the file modules share: module-state memory from the library
// allocator, exact stream reads, and the frame-count check of writers.
#pragma once

#include <cstdint>

#include "engine/imageoperate/formats/image_io.h"

namespace qv::graphics::imageoperate::io {

// Memory from the manager's allocator with the library's tag; null on failure.
void* Allocate(uint32_t size, uint32_t alignment = 8);
void Free(void* block);

// Reads exactly `size` bytes; false when fewer arrived.
bool ReadExact(IFileStream* file, void* buffer, uint32_t size);
// True when the stream has at least `size` bytes from its current position.
bool HasBytes(IFileStream* file, uint64_t size);

// The common writer open: stream stored, no state, frame 0, counter 1.
int OpenWriterHandle(IFileStream* file, WriterHandle* handle);
// The common reader open without module state.
int OpenReaderHandle(IFileStream* file, ReaderHandle* handle, int32_t frameCount);

// Bytes that the image's level 0 spans, from the first row to the end of the
// last; what a module may touch through a level-0 lock.
uint32_t Level0Bytes(const Image& image);

}  // namespace qv::graphics::imageoperate::io
