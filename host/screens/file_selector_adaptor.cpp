#include "host/screens/file_selector_adaptor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_value.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/group_modules.h"

namespace Voro {
namespace {

constexpr const char kSelectorEvents[] = "_global.gFileSelectorEvent";
constexpr const char kLockerEvents[] = "_global.gLockerFileTransferEvent";
constexpr uint32_t kLoginSlots = 4;
constexpr uint32_t kNamePartSize = 256;

// The host's locker buffers: one at a time, made for the file read last and
// offered for saving afterwards.
class HostLockerBuffers final : public LockerBufferSource {
 public:
  ~HostLockerBuffers() override { Free(); }
  LockerBuffer* CreateForFile(const char* name, uint32_t size) override {
    Free();
    snprintf(m_Name, sizeof m_Name, "%s", name != nullptr ? name : "");
    m_Buffer.name = m_Name;
    m_Buffer.blocks[0].data = size > 0 ? calloc(size, 1) : nullptr;
    m_Buffer.blocks[0].size = m_Buffer.blocks[0].data != nullptr ? size : 0;
    m_bHeld = size == 0 || m_Buffer.blocks[0].data != nullptr;
    return m_bHeld ? &m_Buffer : nullptr;
  }
  LockerBuffer* GetBufferToSave() override { return m_bHeld ? &m_Buffer : nullptr; }

 private:
  void Free() {
    free(m_Buffer.blocks[0].data);
    m_Buffer = {};
    m_bHeld = false;
  }
  char m_Name[kNamePartSize] = {};
  LockerBuffer m_Buffer;
  bool m_bHeld = false;
};

HostLockerBuffers gHostBuffers;
LockerBufferSource* gBufferSource = &gHostBuffers;

}  // namespace

int32_t LobbyUserIndex() {
  Quib::Facade* facade = Quib::Facade::GetInstance();
  Quib::LoginSlot* lobby = facade != nullptr ? facade->GetLobbyLoginSlot() : nullptr;
  if (lobby == nullptr) return 0;
  for (uint32_t i = 0; i < kLoginSlots; ++i)
    if (facade->GetLoginSlot(i) == lobby) return static_cast<int32_t>(i);
  return 0;
}

void SetLockerBufferSource(LockerBufferSource* source) {
  gBufferSource = source != nullptr ? source : &gHostBuffers;
}
LockerBufferSource& GetLockerBufferSource() { return *gBufferSource; }

FileSelectorAdaptor::~FileSelectorAdaptor() { ClearFiles(); }

void FileSelectorAdaptor::RegisterMethods() {
  static const ScreenMethod kMethods[] = {
      {"GetFiles", sMethod_GetFiles},
      {"QueryFileList", sMethod_QueryFileList},
      {"FormatSize", sMethod_FormatSize},
  };
  RegisterTable(kMethods);
}

void FileSelectorAdaptor::ClearFiles() {
  for (uint32_t i = 0; i < m_uCount; ++i) delete m_pFiles[i];
  delete[] m_pFiles;
  m_pFiles = nullptr;
  m_uCount = 0;
}

void FileSelectorAdaptor::FileListSuccess(FileDescription* const* files, uint32_t count) {
  ClearFiles();
  if (files != nullptr && count > 0) {
    m_pFiles = new FileDescription*[count];
    for (uint32_t i = 0; i < count; ++i) m_pFiles[i] = files[i] != nullptr ? files[i]->Copy() : nullptr;
    m_uCount = count;
  }
  SendScreenEvent(kSelectorEvents, "queryFileListSuccess", 0);
}

void FileSelectorAdaptor::FileListFailure() { SendScreenEvent(kSelectorEvents, "queryFileListFailed", 0); }

bool FileSelectorAdaptor::Accept(const FileDescription& file) {
  const char* name = file.GetName();
  const size_t length = strlen(m_Prefix);
  return name != nullptr && strncmp(name, m_Prefix, length) == 0 && name[length] == '-';
}

KivValue* FileSelectorAdaptor::sMethod_GetFiles(KivValue*, int32_t) {
  FileSelectorAdaptor* self = GetInstance();
  const uint32_t count = self != nullptr ? self->m_uCount : 0;
  KivValue** entries = count > 0 ? new KivValue*[count] : nullptr;
  uint32_t made = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const FileDescription* file = self->m_pFiles[i];
    if (file == nullptr) continue;
    const char* name = file->GetName() != nullptr ? file->GetName() : "";
    char type[kNamePartSize];
    const char* dash = strchr(name, '-');
    const char* userName = name;
    if (dash != nullptr) {
      snprintf(type, sizeof type, "%.*s", static_cast<int>(dash - name), name);
      userName = dash + 1;
    } else {
      snprintf(type, sizeof type, "%s", name);
    }
    KivObject* entry = ScreenObject();
    ScreenSet(entry, "ID", ScreenInteger(static_cast<int32_t>(i)));
    ScreenSet(entry, "name", ScreenString(userName));
    ScreenSet(entry, "type", ScreenString(type));
    ScreenSet(entry, "size", ScreenInteger(static_cast<int32_t>(file->GetSize())));
    entries[made++] = entry;
  }
  KivValue* result = ScreenArray(static_cast<int32_t>(made), entries);
  delete[] entries;
  return result;
}

KivValue* FileSelectorAdaptor::sMethod_QueryFileList(KivValue*, int32_t count) {
  FileSelectorAdaptor* self = GetInstance();
  if (self == nullptr) return ScreenBoolean(false);
  const int32_t user = LobbyUserIndex();
  ScreenParamText(count, 0, self->m_Prefix, sizeof self->m_Prefix);
  self->ClearFiles();
  return ScreenBoolean(GetScreenFileStore().QueryFileList(user, self, kFileListLimit, self));
}

KivValue* FileSelectorAdaptor::sMethod_FormatSize(KivValue*, int32_t count) {
  KivValue* size = ScreenParam(count, 0);
  char text[16];
  snprintf(text, sizeof text, "%d", (size != nullptr ? size->toInteger() : 0) >> 10);
  return ScreenString(text);
}

void LockerFileTransferAdaptor::RegisterMethods() {
  static const ScreenMethod kMethods[] = {
      {"ReadFileData", sMethod_ReadFileData},
      {"SaveFileData", sMethod_SaveFileData},
  };
  RegisterTable(kMethods);
}

void LockerFileTransferAdaptor::FileOperationSuccess(FileDescription*) {
  ScreenPrint("LockerFileTransferAdaptor::FileOperationSuccess");
  SendScreenEvent(kLockerEvents, "lockerFileTransferSuccess", 0);
}

void LockerFileTransferAdaptor::FileOperationFailed() {
  ScreenPrint("LockerFileTransferAdaptor::FileOperationFailed");
  SendScreenEvent(kLockerEvents, "lockerFileTransferFailed", 0);
}

// An index outside the selector's list, or no buffer to read into, fails
// the transfer instead of reading past the list.
KivValue* LockerFileTransferAdaptor::sMethod_ReadFileData(KivValue*, int32_t count) {
  LockerFileTransferAdaptor* self = GetInstance();
  KivValue* index = ScreenParam(count, 0, "Invalid parameter passed in.");
  if (self == nullptr || index == nullptr) return ScreenUndefined();
  FileSelectorAdaptor* selector = FileSelectorAdaptor::GetInstance();
  const int32_t i = index->toInteger();
  FileDescription* file = selector != nullptr && i >= 0 ? selector->GetFile(static_cast<uint32_t>(i)) : nullptr;
  self->m_pLockerBuffer = nullptr;
  if (file == nullptr) {
    self->FileOperationFailed();
    return ScreenUndefined();
  }
  self->m_pLockerBuffer = GetLockerBufferSource().CreateForFile(file->GetName(), file->GetSize());
  VORO_ASSERT_MSG(self->m_pLockerBuffer != nullptr, "Unable to create locker buffer");
  if (self->m_pLockerBuffer == nullptr) {
    self->FileOperationFailed();
    return ScreenUndefined();
  }
  ScreenPrint("Locker reading file: %s\n", file->GetName());
  LockerBlock& block = self->m_pLockerBuffer->blocks[0];
  GetScreenFileStore().ReadFile(file, block.data, block.size, self);
  return ScreenUndefined();
}

KivValue* LockerFileTransferAdaptor::sMethod_SaveFileData(KivValue*, int32_t count) {
  LockerFileTransferAdaptor* self = GetInstance();
  if (self == nullptr) return ScreenUndefined();
  self->m_pLockerBuffer = GetLockerBufferSource().GetBufferToSave();
  VORO_ASSERT_MSG(self->m_pLockerBuffer != nullptr, "Unable to create locker buffer");
  if (self->m_pLockerBuffer == nullptr) {
    self->FileOperationFailed();
    return ScreenUndefined();
  }
  const char* name = self->m_pLockerBuffer->name != nullptr ? self->m_pLockerBuffer->name : "";
  ScreenPrint("Locker saving file: %s\n", name);
  const LockerBlock& block = self->m_pLockerBuffer->blocks[0];
  if (!GetScreenFileStore().SaveFile(LobbyUserIndex(), name, block.data, block.size, self)) {
    ScreenPrint("Locker saving file op failed to start");
    self->FileOperationFailed();
  }
  return ScreenUndefined();
}

}  // namespace Voro
