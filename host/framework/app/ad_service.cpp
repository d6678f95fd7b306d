// The ad manager's start, tick and stop, with the debug interface that puts
// its messages into the host's trace. The kit's element callbacks run on its
// own thread, so the interface keeps a pending assertion text per thread.
#include "host/framework/app/ad_service.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <new>
#include <cstdio>
#include <string>

#include "admanager/admanager_concrete.h"
#include "host/framework/options.h"
#include "host/framework/voro_memory.h"
#include "host/online/host_game_parameters.h"
#include "platform/adkit/adkit.h"
#include "platform/debug/debug_output.h"
#include "platform/process/process_paths.h"

namespace Voro {
namespace {

// The service's own lines: notes.
void Note(const char* line) { platform::DebugNote(line); }

class AdTrace final : public AdManager::AdManagerDebugInterface {
 public:
  // Takes the text that SetAssertionMessage left on the same thread and joins it with the failed
  // expression; level 0 is labelled a warning, any other level a report.
  void Assert(int level, const char* expression, const char*, int) override {
    char line[kLineSize];
    std::snprintf(line, sizeof line, "admanager %s: %s (%s)\n", level == 0 ? "warning" : "report", tPending,
                  expression ? expression : "");
    platform::DebugOutput(line);
    // Emptied once printed, so that a later assertion without a message of its own does not repeat
    // this one.
    tPending[0] = '\0';
  }
  void SetAssertionMessage(const char* format, ...) override {
    va_list args;
    va_start(args, format);
    std::vsnprintf(tPending, sizeof tPending, format, args);
    va_end(args);
  }
  // The kit's trace of its work: notes.
  void Print(const char* format, ...) override {
    char line[kLineSize];
    va_list args;
    va_start(args, format);
    // One byte is held back for the newline: of the 512, at most 510 characters of text are
    // written, then the newline goes to index 510 and the terminator to 511.
    const int n = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    // vsnprintf returns the untruncated length, so it is capped here; a text of 600 characters
    // gives 510, and a formatting error gives an empty line.
    const size_t end = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof line - 2);
    line[end] = '\n';
    line[end + 1] = '\0';
    platform::DebugNote(line);
  }

 private:
  static constexpr size_t kLineSize = 512;
  static thread_local char tPending[kLineSize];
};

thread_local char AdTrace::tPending[AdTrace::kLineSize] = {};

// Never destroyed: the manager's singleton prints through it at process exit.
AdTrace& Trace() {
  // Placement into static storage registers no destructor, unlike a plain static object.
  alignas(AdTrace) static unsigned char storage[sizeof(AdTrace)];
  static AdTrace* trace = new (storage) AdTrace();
  return *trace;
}
// The manager's working memory, and also the started flag: non-null from the allocation in
// StartAdService until StopAdService clears it.
void* gAdBuffer = nullptr;
// Keeps the characters alive behind the pointer handed to the kit.
std::string gMediaFolder;

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The option's folder, or the default one beside the executable.
std::string MediaFolder() {
  char option[1024];
  Options::ReadText("AdMediaFolder", option, sizeof option, "");
  if (option[0] != '\0') return option;
  char executable[4096];
  if (!platform::GetExecutablePath(executable, sizeof executable)) return "";
  std::string folder = executable;
  const size_t slash = folder.rfind('/');
  // Keeps the trailing slash: "/opt/game/host" becomes "/opt/game/". A path without a slash
  // becomes empty, which leaves the default folder relative to the working directory.
  folder.resize(slash == std::string::npos ? 0 : slash + 1);
  return folder + kDefaultAdMediaFolder;
}

}  // namespace

AdManager::AdManagerAbstract& GetAdManager() { return AdManager::AdManagerConcrete::GetInstance(); }

bool IsAdServiceStarted() { return gAdBuffer != nullptr; }

bool StartAdService(uint16_t screenWidth, uint16_t screenHeight) {
  // A repeated call succeeds without applying the new screen size.
  if (IsAdServiceStarted()) return true;
  const std::string folder = MediaFolder();
  // The empty test comes first because an empty folder would otherwise turn into a path at the
  // file system's root.
  if (folder.empty() || !IsFolder(folder + "/" + kAdService)) {
    Note("ad manager: not started (no advertising media)\n");
    return false;
  }
  AdManagerParameters parameters;
  FillAdManagerParameters(parameters);
  gAdBuffer = Memory::GetInstance().Allocate(parameters.bufferSize, __FILE__, __LINE__, 0);
  if (gAdBuffer == nullptr) return false;
  gMediaFolder = folder;
  adkit::SetMediaFolder(gMediaFolder.c_str());

  AdManager::AdManagerInitInfo info;
  info.pDebugInterface = &Trace();
  info.pSKU = parameters.sku;
  info.pSKUVersion = parameters.skuVersion;
  info.pService = kAdService;
  info.pPublicKey = parameters.publicKey;
  info.uConfigFlags = AdManager::bDownloadMediaImmediate;
  info.uMaxElementsPerZone = parameters.count;
  info.eAngleUnits = AdManager::ADELEMENTANGLE_DEGREES;
  info.eSizeUnits = AdManager::ADELEMENTSIZE_PIXELS;
  info.MemoryStrategy.uType = AdManager::ADMEMORY_BUFFER;
  info.MemoryStrategy.Buffer.pBuffer = gAdBuffer;
  info.MemoryStrategy.Buffer.uSize = parameters.bufferSize;
  info.pZoneMap = parameters.zoneMap;
  info.uScreenWidth = screenWidth;
  info.uScreenHeight = screenHeight;
  AdManager::AdManagerAbstract& manager = GetAdManager();
  manager.Initialize(&info);
  if (manager.GetState() == AdManager::ADMANAGER_STATE_NOT_AVAILABLE) {
    // The buffer is already set, so the ordinary stop runs in full here and undoes the folder and
    // the allocation.
    StopAdService();
    return false;
  }
  manager.Connect(kAdConnectName);
  Note("ad manager: started\n");
  return true;
}

void TickAdService() {
  if (IsAdServiceStarted()) GetAdManager().Tick();
}

void StopAdService() {
  if (!IsAdServiceStarted()) return;
  // The manager works inside gAdBuffer, so it has to shut down before the buffer is freed.
  GetAdManager().Shutdown();
  adkit::SetMediaFolder(nullptr);
  Memory::GetInstance().Deallocate(gAdBuffer);
  // Makes a second stop do nothing and lets a later start allocate afresh.
  gAdBuffer = nullptr;
  Note("ad manager: stopped\n");
}

}  // namespace Voro
