// A double-buffered writer of one text file: appends fill one half of the
// caller's buffer while the other waits to be written; a half is written when
// it is full, and everything at Flush(true) and on destruction. A text is
// never split: one longer than a half is cut to it. Appends and flushes hold
// the mutex.
#pragma once

#include <cstdint>

#include "engine/filesys/file_stream.h"
#include "engine/thread/sync/mutex.h"

class FileBuffer {
 public:
  // The file is created anew; `buffer` of `size` bytes stays the caller's.
  FileBuffer(const char* path, char* buffer, uint32_t size);
  ~FileBuffer();
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;

  void Append(const char* text);
  // Writes the full halves, and the filling ones too when `all` is true.
  void Flush(bool all);
  bool IsOpen() const { return mbOpen; }

 private:
  enum BufferState : uint8_t { kEmpty = 0, kFilling = 1, kFull = 2 };
  static constexpr uint32_t kBufferCount = 2;

  void FlushLocked(bool all);
  // Puts the text into the current half or the next; false when neither had room.
  bool Place(const char* text, uint32_t length, bool* sawFull);

  qv::core::filesys::DefaultFileStream mStream;
  Vy::Thread::Mutex mMutex;
  bool mbOpen = false;
  uint32_t mHalfSize;
  char* mBuffers[kBufferCount];
  uint32_t mLengths[kBufferCount] = {};
  BufferState mStates[kBufferCount] = {kEmpty, kEmpty};
  uint32_t mCurrent = 0;  // the half being filled; the other is older or empty
};
