// The stored files the screens and the developer menu browse: a list query
// with a name filter, reading, saving and deleting one file, each reporting
// to a callback. The host's file manager stands behind it by default (on
// this platform its list never arrives and the other operations complete at
// once without a file); tests and a real store put their own in place.
#pragma once

#include <cstdint>

namespace Voro {

class FileDescription {
 public:
  virtual const char* GetName() const = 0;
  virtual uint32_t GetSize() const = 0;
  // A new copy the caller owns.
  virtual FileDescription* Copy() const = 0;
  virtual ~FileDescription() = default;
};

class FileListCallback {
 public:
  // The descriptions stay the caller's: keep copies.
  virtual void FileListSuccess(FileDescription* const* files, uint32_t count) = 0;
  virtual void FileListFailure() = 0;
  virtual ~FileListCallback() = default;
};

class FileNameFilter {
 public:
  virtual bool Accept(const FileDescription& file) = 0;
  virtual ~FileNameFilter() = default;
};

class FileTransferCallback {
 public:
  // `file` may be null.
  virtual void FileOperationSuccess(FileDescription* file) = 0;
  virtual void FileOperationFailed() = 0;
  virtual ~FileTransferCallback() = default;
};

class FileStore {
 public:
  // Each answers whether the operation started.
  virtual bool QueryFileList(int32_t user, FileNameFilter* filter, uint32_t limit, FileListCallback* callback) = 0;
  virtual bool ReadFile(FileDescription* file, void* buffer, uint32_t size, FileTransferCallback* callback) = 0;
  virtual bool SaveFile(int32_t user, const char* name, const void* data, uint32_t size,
                        FileTransferCallback* callback) = 0;
  virtual bool DeleteFile(FileDescription* file, FileTransferCallback* callback) = 0;
  virtual ~FileStore() = default;
};

// The store in use; null puts the host's back.
FileStore& GetScreenFileStore();
void SetScreenFileStore(FileStore* store);

// The limit every caller passes with a list query.
inline constexpr uint32_t kFileListLimit = 50;

}  // namespace Voro
