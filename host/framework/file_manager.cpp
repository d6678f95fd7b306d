/*
 * Answers file requests without touching storage, calling back with a null file before the request
 * returns.
 */
#include "host/framework/file_manager.h"

#include "engine/core/debug/assert.h"

namespace Voro {

FileManager& FileManager::GetInstance() {
  static FileManager instance;
  return instance;
}

// The callback runs inside this call, so the caller's state must be ready beforehand; the buffer
// is left unwritten.
bool FileManager::LoadFile(LockerFile*, void*, uint32_t, FileOperationCallback* callback) {
  QV_ASSERT_MSG(callback != nullptr, "A file load needs a callback.");
  if (callback != nullptr) callback->FileOperationCompleted(nullptr);
  return true;
}

bool FileManager::SaveFile(int32_t, const char*, const void*, uint32_t, FileOperationCallback* callback) {
  if (callback != nullptr) callback->FileOperationCompleted(nullptr);
  return true;
}

bool FileManager::DeleteFile(LockerFile*, FileOperationCallback* callback) {
  QV_ASSERT_MSG(callback != nullptr, "A file delete needs a callback.");
  if (callback != nullptr) callback->FileOperationCompleted(nullptr);
  return true;
}

// True here does not announce a callback, so a caller must not wait for one.
bool FileManager::GetFiles(int32_t, int32_t, FileOperationCallback*) { return true; }

}  // namespace Voro
