// "FileSelectorAdaptor" lists the user's stored files of one type (the name
// prefix before "-"), and "LockerFileTransferAdaptor" moves one listed file
// into a locker buffer or saves a locker buffer as a file. Both report
// through events on fixed script globals.
#pragma once

#include <cstdint>

#include "host/screens/file_store.h"
#include "host/screens/screen_adaptor.h"

namespace Voro {

class FileSelectorAdaptor : public ScreenAdaptor<FileSelectorAdaptor>,
                            public FileListCallback,
                            public FileNameFilter {
 public:
  static constexpr int32_t kMethodCount = 3;
  static constexpr uint32_t kPrefixSize = 50;

  FileSelectorAdaptor() : ScreenAdaptor(kMethodCount) {}
  ~FileSelectorAdaptor() override;
  const char* GetExtObjectName() override { return "FileSelectorAdaptor"; }
  void RegisterMethods() override;

  // FileListCallback
  void FileListSuccess(FileDescription* const* files, uint32_t count) override;
  void FileListFailure() override;
  // FileNameFilter: the prefix followed by "-".
  bool Accept(const FileDescription& file) override;

  uint32_t GetCount() const { return m_uCount; }
  FileDescription* GetFile(uint32_t index) const { return index < m_uCount ? m_pFiles[index] : nullptr; }
  const char* GetPrefix() const { return m_Prefix; }

 private:
  void ClearFiles();

  static KivValue* sMethod_GetFiles(KivValue*, int32_t);
  static KivValue* sMethod_QueryFileList(KivValue*, int32_t);
  static KivValue* sMethod_FormatSize(KivValue*, int32_t);

  FileDescription** m_pFiles = nullptr;
  uint32_t m_uCount = 0;
  char m_Prefix[kPrefixSize] = {};
};

// A locker buffer: a name and its data blocks; transfers use block 0.
struct LockerBlock {
  void* data = nullptr;
  uint32_t size = 0;
};
struct LockerBuffer {
  const char* name = nullptr;
  LockerBlock blocks[1];
};

// Where the locker buffers come from: one for a file about to be read, and
// the one to save. Answers null when there is none.
class LockerBufferSource {
 public:
  virtual LockerBuffer* CreateForFile(const char* name, uint32_t size) = 0;
  virtual LockerBuffer* GetBufferToSave() = 0;
  virtual ~LockerBufferSource() = default;
};
// The source in use; null puts the host's back, which keeps the last file
// read and offers it for saving.
void SetLockerBufferSource(LockerBufferSource* source);
LockerBufferSource& GetLockerBufferSource();

class LockerFileTransferAdaptor : public ScreenAdaptor<LockerFileTransferAdaptor>, public FileTransferCallback {
 public:
  static constexpr int32_t kMethodCount = 2;

  LockerFileTransferAdaptor() : ScreenAdaptor(kMethodCount) {}
  const char* GetExtObjectName() override { return "LockerFileTransferAdaptor"; }
  void RegisterMethods() override;

  // FileTransferCallback
  void FileOperationSuccess(FileDescription* file) override;
  void FileOperationFailed() override;

  LockerBuffer* GetLockerBuffer() const { return m_pLockerBuffer; }

 private:
  static KivValue* sMethod_ReadFileData(KivValue*, int32_t);
  static KivValue* sMethod_SaveFileData(KivValue*, int32_t);

  LockerBuffer* m_pLockerBuffer = nullptr;
};

// The slot index of the SDK's lobby login slot (0 when there is none).
int32_t LobbyUserIndex();

}  // namespace Voro
