// The host's locker-file service. On this platform there is no locker: every
// load, save and delete completes at once with no file, and the file list is
// never delivered. It is a process handler of the application with nothing to
// do per frame.
#pragma once

#include <cstdint>

#include "host/framework/process_manager.h"

namespace Voro {

// A file of the user's locker.
struct LockerFile {
  const char* name;
};

// Slot 0: the operation completed, with the file concerned (null: none);
// slot 1: it failed.
class FileOperationCallback {
 public:
  virtual void FileOperationCompleted(LockerFile* file) = 0;
  virtual void FileOperationFailed() = 0;
  virtual ~FileOperationCallback() = default;
};

class FileManager : public ProcessHandler {
 public:
  static FileManager& GetInstance();

  void Process() override {}

  // A callback is required for loads and deletes; saves may go without.
  bool LoadFile(LockerFile* file, void* buffer, uint32_t size, FileOperationCallback* callback);
  bool SaveFile(int32_t index, const char* name, const void* buffer, uint32_t size, FileOperationCallback* callback);
  bool DeleteFile(LockerFile* file, FileOperationCallback* callback);
  bool GetFiles(int32_t first, int32_t second, FileOperationCallback* callback);
};

}  // namespace Voro
