#include "host/screens/file_store.h"

#include "host/framework/file_manager.h"

namespace Voro {
namespace {

// Hands the host file manager's completions on to a transfer callback.
class ManagerCallback final : public FileOperationCallback {
 public:
  explicit ManagerCallback(FileTransferCallback* target) : m_pTarget(target) {}
  void FileOperationCompleted(LockerFile*) override {
    if (m_pTarget != nullptr) m_pTarget->FileOperationSuccess(nullptr);
  }
  void FileOperationFailed() override {
    if (m_pTarget != nullptr) m_pTarget->FileOperationFailed();
  }

 private:
  FileTransferCallback* m_pTarget;
};

// The host's file manager has no file descriptions: its list never arrives
// and its operations complete at once, without a file.
class HostFileStore final : public FileStore {
 public:
  bool QueryFileList(int32_t user, FileNameFilter*, uint32_t limit, FileListCallback*) override {
    return FileManager::GetInstance().GetFiles(user, static_cast<int32_t>(limit), nullptr);
  }
  bool ReadFile(FileDescription*, void* buffer, uint32_t size, FileTransferCallback* callback) override {
    ManagerCallback relay(callback);
    return FileManager::GetInstance().LoadFile(nullptr, buffer, size, &relay);
  }
  bool SaveFile(int32_t user, const char* name, const void* data, uint32_t size,
                FileTransferCallback* callback) override {
    ManagerCallback relay(callback);
    return FileManager::GetInstance().SaveFile(user, name, data, size, &relay);
  }
  bool DeleteFile(FileDescription*, FileTransferCallback* callback) override {
    ManagerCallback relay(callback);
    return FileManager::GetInstance().DeleteFile(nullptr, &relay);
  }
};

HostFileStore gHostStore;
FileStore* gStore = &gHostStore;

}  // namespace

FileStore& GetScreenFileStore() { return *gStore; }
void SetScreenFileStore(FileStore* store) { gStore = store != nullptr ? store : &gHostStore; }

}  // namespace Voro
