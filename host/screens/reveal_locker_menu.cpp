// The developer menu's "Locker" menu: test files in the host's file store
// (create, list, load and remove the first), and the locker items, which
// need a locker service of the SDK.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/screens/file_store.h"
#include "host/screens/reveal_menus.h"
#include "host/screens/reveal_options.h"
#include "host/screens/screen_script.h"
#include "quib/core/facade/facade.h"

namespace Voro {
namespace {

constexpr int32_t kTestUser = 0;
constexpr uint32_t kPrefixSize = 50;
constexpr int32_t kLoggedInState = 8;

// One object serves every host-file item: it remembers what the list it
// asked for is meant for and frees the data of the operation it started.
class HostFileTest final : public FileListCallback, public FileNameFilter, public FileTransferCallback {
 public:
  // What FileListSuccess does with the list: print it, or load or delete its first file.
  enum class Mode { kList, kLoadFirst, kRemoveFirst };

  // Names the file by type and local time, joined by the '-' that Accept later looks for. The
  // buffer stays in m_pData after the call, and the operation's callback frees it.
  void Create(const char* type, uint32_t size) {
    char stamp[32];
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    strftime(stamp, sizeof stamp, "%m-%d-%y %H-%M-%S", &local);
    char name[96];
    snprintf(name, sizeof name, "%s-%s", type, stamp);
    FreeData();
    m_pData = static_cast<uint8_t*>(malloc(size));
    if (m_pData == nullptr) return;
    // The bytes count up and wrap, so byte 255 holds 255, byte 256 holds 0 and byte 300 holds 44.
    for (uint32_t k = 0; k < size; ++k) m_pData[k] = static_cast<uint8_t>(k % 256);
    // Set before the save starts, because FileOperationSuccess prints this name when it gets no
    // file.
    snprintf(m_FileName, sizeof m_FileName, "%s", name);
    GetScreenFileStore().SaveFile(kTestUser, name, m_pData, size, this);
  }

  // Mode and prefix are stored before the query, since the callbacks read them from the object. A
  // null prefix passes no filter, so Accept is not consulted and the list is unrestricted.
  void Query(Mode mode, const char* prefix) {
    m_Mode = mode;
    snprintf(m_Prefix, sizeof m_Prefix, "%s", prefix != nullptr ? prefix : "");
    GetScreenFileStore().QueryFileList(kTestUser, prefix != nullptr ? this : nullptr, kFileListLimit, this);
  }

  void FileListSuccess(FileDescription* const* files, uint32_t count) override {
    if (m_Mode == Mode::kList) {
      ScreenPrint("File List\n");
      for (uint32_t i = 0; i < count; ++i)
        if (files[i] != nullptr) ScreenPrint("%s %u\n", files[i]->GetName(), files[i]->GetSize());
      ScreenPrint("End File List\n");
      return;
    }
    // An empty list ends a load or remove request without a message.
    if (count == 0 || files[0] == nullptr) return;
    FileDescription* first = files[0];
    snprintf(m_FileName, sizeof m_FileName, "%s", first->GetName());
    if (m_Mode == Mode::kLoadFirst) {
      ScreenPrint("Loading file '%s'.\n", first->GetName());
      FreeData();
      // malloc(0) may return null, which would skip the read, so an empty file still gets one
      // byte. The read itself is given the true size of 0.
      m_pData = static_cast<uint8_t*>(malloc(first->GetSize() > 0 ? first->GetSize() : 1));
      if (m_pData != nullptr) GetScreenFileStore().ReadFile(first, m_pData, first->GetSize(), this);
    } else {
      ScreenPrint("Deleting file '%s'.\n", first->GetName());
      GetScreenFileStore().DeleteFile(first, this);
    }
  }
  void FileListFailure() override { ScreenPrint("Couldn't get file list.\n"); }

  bool Accept(const FileDescription& file) override {
    const char* name = file.GetName();
    const size_t length = strlen(m_Prefix);
    // The character after the prefix must be '-': with prefix "Profile", "Profile-x" passes and
    // "Profiles-x" does not. It is read only once the prefix has matched, so the index stays
    // within the name.
    return name != nullptr && strncmp(name, m_Prefix, length) == 0 && name[length] == '-';
  }

  // Serves saves, loads and deletes alike. A delete allocates nothing, but freeing null is
  // harmless, so the common path needs no test.
  void FileOperationSuccess(FileDescription* file) override {
    ScreenPrint("File operation on file '%s' success.\n", file != nullptr ? file->GetName() : m_FileName);
    FreeData();
  }
  void FileOperationFailed() override {
    ScreenPrint("File operation failed.\n");
    FreeData();
  }

  ~HostFileTest() override { FreeData(); }

 private:
  void FreeData() {
    free(m_pData);
    m_pData = nullptr;
  }

  Mode m_Mode = Mode::kList;
  char m_Prefix[kPrefixSize] = {};
  char m_FileName[96] = {};
  uint8_t* m_pData = nullptr;
};

HostFileTest gFileTest;

// Three sizes of test file, by the item's user value.
constexpr const char* kTypes[] = {"Profile", "Roster", "Franchise"};
// Same order as kTypes, since one index picks from both: 25 * 1024, 100 * 1024 and 1024 * 1024
// bytes.
constexpr uint32_t kSizes[] = {25600, 102400, 1048576};

// The on/off value is ignored here and in the other file items, so switching an item off runs the
// action just as switching it on does.
void CreateFile(int which, bool) { gFileTest.Create(kTypes[which], kSizes[which]); }
#if defined(ZQ_DEBUG)
void ListFiles(int which, bool) {
  gFileTest.Query(HostFileTest::Mode::kList, which < 0 ? nullptr : kTypes[which]);
}
#endif
void LoadFirstFile(int, bool) { gFileTest.Query(HostFileTest::Mode::kLoadFirst, nullptr); }
void RemoveFirstFile(int, bool) { gFileTest.Query(HostFileTest::Mode::kRemoveFirst, nullptr); }

// The SDK has no locker service: past their guard the locker
// items say so and do nothing.
bool LockerGuard() {
  Quib::Facade* facade = Quib::Facade::GetInstance();
  // With no facade the user counts as not logged in, the same as a state below 8.
  if (facade == nullptr || facade->GetQuibState() < kLoggedInState) {
    ScreenPrint("You can't use this option when not fully logged into an Vy server.\n");
    return false;
  }
  ScreenPrint("The SDK has no locker service.\n");
  return false;
}

void LockerItem(int, bool) { LockerGuard(); }
void SelectLocker(void*, int) { LockerGuard(); }

}  // namespace

// An item's position is its index in the overlay's path, and the list items exist only in ZQ_DEBUG
// builds. "Load First File" is therefore child 7 with them and child 3 without. The last argument
// of the create and list items is the index into kTypes, where -1 lists files of every type.
SubmenuOption* BuildLockerMenu() {
  auto* menu = new SubmenuOption("Locker");
  menu->AddOption(new ToggleOption("Create Profile File (25k)", false, CreateFile, 0));
  menu->AddOption(new ToggleOption("Create Roster File (100k)", false, CreateFile, 1));
  menu->AddOption(new ToggleOption("Create Franchise File (1MB)", false, CreateFile, 2));
#if defined(ZQ_DEBUG)
  menu->AddOption(new ToggleOption("List All Files", false, ListFiles, -1));
  menu->AddOption(new ToggleOption("List Profile Files", false, ListFiles, 0));
  menu->AddOption(new ToggleOption("List Roster Files", false, ListFiles, 1));
  menu->AddOption(new ToggleOption("List Franchise Files", false, ListFiles, 2));
#endif
  menu->AddOption(new ToggleOption("Load First File", false, LoadFirstFile, 0));
  menu->AddOption(new ToggleOption("Remove First File", false, RemoveFirstFile, 0));
  auto* lockers = new RadioOption("Select Locker", SelectLocker, nullptr);
  static const char* const kLockers[] = {"My Locker", "zarn_test_account", "Tester Persona", "RosterLocker"};
  for (const char* locker : kLockers) lockers->AddOption(new ToggleOption(locker, false, nullptr, 0));
  menu->AddOption(lockers);
  static const char* const kLockerItems[] = {"List Files",     "Upload File (25k)", "Upload File (100k)",
                                             "Upload File (1MB)", "Download File",  "Delete File",
                                             "Toggle Public"};
  for (const char* item : kLockerItems) menu->AddOption(new ToggleOption(item, false, LockerItem, 0));
  return menu;
}

}  // namespace Voro
