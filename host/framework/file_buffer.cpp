#include "host/framework/file_buffer.h"

#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/thread/sync/sync_parameters.h"

namespace {

constexpr uint32_t kOpenCreateReadWrite = 7;

}  // namespace

FileBuffer::FileBuffer(const char* path, char* buffer, uint32_t size) : mMutex(nullptr, false) {
  QV_TRACE(nullptr, "FileBuffer: Creating File Buffer [%s]", path);
  // The mutex takes the first 15 characters of the path as its name.
  const Vy::Thread::MutexParameters parameters(true, path);
  mMutex.Init(&parameters);
  mbOpen = mStream.Open(path, kOpenCreateReadWrite) == 0;
  mHalfSize = size / kBufferCount;
  QV_TRACE(nullptr, "FileBuffer: Splitting provided buffer of size [%u] into [%u] buffers of [%u] bytes each.", size,
           kBufferCount, mHalfSize);
  for (uint32_t i = 0; i < kBufferCount; ++i) {
    mBuffers[i] = buffer + i * mHalfSize;
    QV_TRACE(nullptr, "FileBuffer:     Buffer --> [%u][0x%08X]", i,
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(mBuffers[i])));
  }
}

FileBuffer::~FileBuffer() {
  if (!mbOpen) return;
  mMutex.Lock();
  FlushLocked(true);
  mStream.Close();
  mbOpen = false;
  mMutex.Unlock();
}

void FileBuffer::Append(const char* text) {
  if (text == nullptr || !mbOpen || mHalfSize == 0) return;
  mMutex.Lock();
  const uint32_t length = static_cast<uint32_t>(strlen(text));
  bool sawFull = false;
  if (!Place(text, length, &sawFull) && sawFull) {
    // Both halves were too full: write them out and try once more, so a
    // line that fits an empty half is never lost.
    FlushLocked(false);
    Place(text, length, &sawFull);
  } else if (sawFull) {
    FlushLocked(false);
  }
  mMutex.Unlock();
}

bool FileBuffer::Place(const char* text, uint32_t length, bool* sawFull) {
  uint32_t index = mCurrent;
  for (uint32_t tried = 0; tried < kBufferCount; ++tried, index = (index + 1) % kBufferCount) {
    if (mStates[index] == kFull) {
      *sawFull = true;
      continue;
    }
    if (mStates[index] == kEmpty) {
      const uint32_t taken = length < mHalfSize - 1 ? length : mHalfSize - 1;
      memcpy(mBuffers[index], text, taken);
      mLengths[index] = taken;
      mStates[index] = kFilling;
      mCurrent = index;
      return true;
    }
    if (mHalfSize - mLengths[index] - 1 >= length) {
      memcpy(mBuffers[index] + mLengths[index], text, length);
      mLengths[index] += length;
      mCurrent = index;
      return true;
    }
    mStates[index] = kFull;
    *sawFull = true;
  }
  return false;
}

void FileBuffer::Flush(bool all) {
  mMutex.Lock();
  FlushLocked(all);
  mMutex.Unlock();
}

// The half after the current one is the older: it goes first, so the file
// keeps the order of the appends.
void FileBuffer::FlushLocked(bool all) {
  for (uint32_t step = 1; step <= kBufferCount; ++step) {
    const uint32_t index = (mCurrent + step) % kBufferCount;
    if (mStates[index] == kFull || (all && mStates[index] == kFilling)) {
      if (mbOpen) mStream.Write(mBuffers[index], mLengths[index]);
      mLengths[index] = 0;
      mStates[index] = kEmpty;
    }
  }
}
