// Start-up and shut-down of the shell. The order of the steps is the order
// in which later steps use what earlier ones made; the log names each step.
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include "engine/controller/manager.h"
#include "engine/core/debug/assert.h"
#include "engine/core/debug/manager/channel.h"
#include "engine/core/debug/manager/debug_output_device.h"
#include "engine/core/debug/manager/manager.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/core/string/string.h"
#include "engine/core/string/string_allocator.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/options.h"
#include "engine/filesys/queries.h"
#include "engine/font/font_globals.h"
#include "engine/font/render/font_renderer.h"
#include "engine/font/render/font_state_arena.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/device.h"
#include "engine/graphics/direct_dispatch.h"
#include "engine/graphics/global_state.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/immediate_mode.h"
#include "engine/graphics/shaders/library/shader_library.h"
#include "engine/graphics/shaders/pixel_shader.h"
#include "engine/graphics/shaders/vertex_shader.h"
#include "engine/imageoperate/image_arena_record.h"
#include "engine/imageoperate/manager.h"
#include "engine/skeleton/skeleton.h"
#include "host/engineallocator/engine_allocator.h"
#include "host/screens/reveal_switches.h"
#include "host/screens/screen_adaptors.h"
#include "host/framework/app/app.h"
#include "host/framework/app/game_states.h"
#include "host/framework/input_repeat.h"
#include "host/framework/process_manager.h"
#include "host/framework/state_machine.h"
#include "host/media/media_host.h"
#include "host/shell/input_helper.h"
#include "host/shell/product_drive.h"
#include "host/shell/graphics_backend.h"
#include "host/shell/shell_allocator.h"
#include "host/shell/shell_companion.h"
#include "host/shell/shell.h"
#include "host/shell/shell_state.h"
#include "host/viewersound/viewer_sound.h"
#include "host/shell/ui_runtime.h"
#include "kivaux/core/animation_target.h"
#include "platform/debug/debug_output.h"
#include "platform/file/native_file.h"
#include "platform/process/process_paths.h"
#include "platform/thread/native_thread.h"

namespace voro {
namespace {

ShellState gState;
qv::core::debug::Device* gPrintDevice = nullptr;
qv::core::debug::Channel* gPrintChannel = nullptr;
qv::Resource gCameraResource;
qv::core::StringCoreAllocator* gStringAllocator = nullptr;

Voro::ProcessManager gFrameHandlers;
bool gFrameHandlersCreated = false;

constexpr const char* kDefaultTitle = "ZARN ONLINE";
constexpr uint32_t kPathSize = 4096;

Voro::VoroputManager* gInputHelper = nullptr;

// Reports a start or stop failure through the skeleton's error output and
// as a failed check.
void ReportFailure(const char* text) {
  sk::SKErrorMessage(text);
  QV_ASSERT_MSG(false, "%s", text);
}

// The search path of the start's file system: the data directory beside the
// game's executable.
char gSearchPath[kPathSize + 16] = "";

// The engine's libraries that can refuse to start; each failure is named.
bool StartGraphicsLibraries() {
  StartSteps& steps = gState.started;
  steps.Mark(StartStep::kShaderLibrary);
  if (!qv::graphics::ShaderLibrary::Initialize()) {
    sk::SKErrorMessage("Shader library failed to initialize");
    return false;
  }
  steps.Mark(StartStep::kImmediateMode);
  if (!qv::graphics::ImmediateMode::Initialize()) {
    sk::SKErrorMessage("Immediate mode failed to initialize");
    return false;
  }
  steps.Mark(StartStep::kDirectDispatch);
  if (!qv::graphics::DirectDispatch::Initialize()) {
    sk::SKErrorMessage("DirectDispatch failed to initialize");
    return false;
  }
  if (!qv::graphics::imageoperate::Manager::Initialize()) {
    sk::SKErrorMessage("imageoperate failed to initialize");
    return false;
  }
  steps.Mark(StartStep::kImageLibrary);
  return true;
}

int32_t StartGraphicsServices(qv::IResourceAllocator& allocator) {
  qv::graphics::RegisterFixupCallbacks();
  // The font states are assembled in an arena that is saved and loaded.
  qv::graphics::RegisterUnfixCallbacks();
  qv::graphics::font::RegisterFontArenaCallbacks();
  // Saved generated-shader caches load beside the fonts' mapped shaders.
  qv::graphics::D3D9RegisterVertexShaderDescriptorCallbacks();
  qv::graphics::D3D9RegisterPixelShaderDescriptorCallbacks();
  qv::graphics::imageoperate::ImageArenaRecord::RegisterFixupCallbacks();
  if (!StartGraphicsLibraries()) return 0;
  gState.started.Mark(StartStep::kEngineServices);
  qv::graphics::ShaderLibrary::D3D9InitializeShaders();
  gPrintDevice = new qv::core::debug::DebugOutputDevice();
  if (gPrintDevice) gPrintChannel = new qv::core::debug::Channel("printChannel", gPrintDevice);

  qv::core::filesys::Options options(&allocator);
  if (qv::core::filesys::Manager* files = qv::core::filesys::Manager::CreateInstance(options)) {
    std::snprintf(gSearchPath, sizeof gSearchPath, "%s\\quibdata", GetModuleDirectory());
    files->SetSearchPath(gSearchPath);
    ShellNote("file system: search path %s", gSearchPath);
    // Without the drive the product runs as installed: no update is read or
    // can be installed (an update's download then says its folder is missing).
    if (!MountProductDrive(allocator, *files, gSearchPath))
      ShellLog("product update: no drive D:, so no update is read or installed");
  }

  qv::graphics::Device::Parameters parameters = qv::graphics::Device::GetCurrentParameters();
  parameters.SetNumVSyncToWait(1);
  qv::graphics::Device::Reset(parameters);

  gCameraResource = allocator.Allocate(qv::graphics::Camera::GetResourceDescriptor(), "Camera");
  if (void* memory = gCameraResource.GetBaseResource(0)) {
    gState.camera = new (memory) qv::graphics::Camera();
    gState.camera->SetProjectionType(qv::graphics::Camera::PROJECTION_PERSPECTIVE);
    gState.camera->SetRaster(qv::graphics::Device::GetRaster());
    gState.camera->SetZRaster(qv::graphics::Device::GetZRaster());
  }
  qv::graphics::font::SetAllocator(&allocator);
  qv::graphics::font::FontRenderer::GetInstance();
  qv::graphics::GlobalState::SetCullMode(1);
  gStringAllocator = new (allocator.Alloc(sizeof(qv::core::StringCoreAllocator), "String Allocator", 0))
      qv::core::StringCoreAllocator(&allocator);
  qv::core::String::SetDefaultAllocator(gStringAllocator);
  ShellNote("graphics services: arena types (graphics, fonts, generated shaders, images), shader library and its shaders, immediate mode, direct dispatch, "
           "image library, debug channel \"printChannel\", device reset with one vertical sync, camera, font "
           "renderer, default string allocator");
  return 1;
}

// Undoes what StartGraphicsServices made, in its own order.
int32_t StopGraphicsServices(qv::IResourceAllocator& allocator) {
  StartSteps& steps = gState.started;
  const bool services = steps.Unmark(StartStep::kEngineServices);
  if (services) {
    if (gState.camera) gState.camera->~Camera();
    gState.camera = nullptr;
    // The next start's camera is new: it gets its placement on its first frame.
    gState.lastCameraWidth = 0;
    gState.lastCameraHeight = 0;
    gState.lastPictureWidth = 0;
    gState.lastPictureHeight = 0;
    allocator.Free(gCameraResource);
    gCameraResource = qv::Resource();
  }
  if (steps.Unmark(StartStep::kImageLibrary)) qv::graphics::imageoperate::Manager::Release();
  if (steps.Unmark(StartStep::kImmediateMode)) qv::graphics::ImmediateMode::Release();
  if (services) qv::graphics::ShaderLibrary::D3D9ReleaseShaders();
  if (steps.Unmark(StartStep::kShaderLibrary)) qv::graphics::ShaderLibrary::Release();
  if (steps.Unmark(StartStep::kDirectDispatch)) qv::graphics::DirectDispatch::Release();
  if (!services) return 1;
  qv::core::filesys::Manager::DestroyInstance();
  ReleaseProductDrive(allocator);
  qv::graphics::font::FontRenderer::ReleaseInstance(true);
  qv::graphics::font::SetAllocator(nullptr);
  delete gPrintChannel;
  delete gPrintDevice;
  gPrintChannel = nullptr;
  gPrintDevice = nullptr;
  if (gStringAllocator) {
    qv::core::String::SetDefaultAllocator(nullptr);
    std::destroy_at(gStringAllocator);
    allocator.Free(gStringAllocator);
    gStringAllocator = nullptr;
  }
  return 1;
}

// What the skeleton forwards to: the host's own start, stop and frame, an
// exit request for a held Escape, and the memory system's bracket.
int32_t ResizedHook(platform::WindowHandle, int32_t, int32_t) { return 0; }
int32_t MemorySystemInitHook() { return 1; }

void InstallSkeletonHooks() {
  sk::SKAppHooks hooks;
  hooks.start = SKAppStart;
  hooks.stop = SKSAppStop;
  hooks.update = RenderFrame;
  hooks.resized = ResizedHook;
  hooks.quitRequest = Voro::App::RequestExit;
  hooks.memorySystemInit = MemorySystemInitHook;
  hooks.memorySystemTerm = SKMemorySystemTerm;
  sk::SKSetAppHooks(hooks);
}

}  // namespace

ShellState& GetShellState() { return gState; }

// The handler list lives from the first start to the unload of the library:
// handlers may still remove themselves after a stop.
Voro::ProcessManager* GetFrameHandlers() { return gFrameHandlersCreated ? &gFrameHandlers : nullptr; }

namespace {

// "shell: <text>": a warning or a failure for the terminal, or a note for
// the log file.
void ShellLine(const char* format, va_list args, bool note) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  char line[sizeof text + 16];
  std::snprintf(line, sizeof line, "shell: %s\n", text);
  if (note) {
    platform::DebugNote(line);
  } else {
    platform::DebugOutput(line);
  }
}

}  // namespace

void ShellLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ShellLine(format, args, false);
  va_end(args);
}

void ShellNote(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ShellLine(format, args, true);
  va_end(args);
}

int32_t SKAppStart() {
  RegisterLeakReportAtExit();
  StartSteps& steps = gState.started;
  qv::IResourceAllocator* allocator = CreateShellAllocator();
  if (!allocator) {
    ShellLog("shell allocator: not created");
    return 0;
  }
  steps.Mark(StartStep::kShellAllocator);
  CreateViewerGame(allocator);
  steps.Mark(StartStep::kViewerGame);
  if (!StartGraphicsServices(*allocator)) return 0;
  steps.Mark(StartStep::kUiRuntime);
  StartUiRuntime(allocator, gState.camera);
#if ZQ_RELEASE
  // A release installation carries "extra.xml" beside "main.big"; without it
  // the library goes no further than the UI runtime (the normal stop
  // releases what was made).
  if (!qv::core::filesys::Exists("extra.xml")) {
    ShellLog("extra.xml: not found along the search path %s", gSearchPath);
    return 0;
  }
#endif
  GetJobScheduler();
  steps.Mark(StartStep::kJobs);
  if (!gFrameHandlersCreated) {
    gFrameHandlersCreated = true;
    ShellNote("per-frame handlers: %u slots", Voro::ProcessManager::MAX_PROCESS_HANDLERS);
  }
  Voro::SetMediaFrameServices(&gFrameHandlers, AddRenderCallback, RemoveRenderCallback);
  Voro::SetRepeatModeSink([](int32_t mode) {
    if (Voro::VoroputManager* input = Voro::VoroputManager::GetInstance()) input->SetRepeatMode(mode);
  });
  // The engine's default allocator carries the audio core; without one
  // from the game, the shell's own, which outlives the application object.
  Vy::Allocator::ICoreAllocator* audioMemory = GetEngineDefaultAllocator();
  ViewerQV45Sound::GetInstance().Initialize(audioMemory != nullptr ? audioMemory : allocator);
  if (ViewerQV45Sound::GetInstance().IsInitialized()) {
    steps.Mark(StartStep::kViewerSound);
    ShellNote("viewer sound: started");
  } else {
    ShellLog("viewer sound: not started");
  }
  Voro::InstallScreenAdaptors();
  Voro::RevealHooks revealHooks;
  revealHooks.controllerCount = [] {
    qv::core::controller::Manager* controllers = qv::core::controller::Manager::GetInstance();
    return controllers != nullptr ? controllers->GetNumDevices() : 0u;
  };
  Voro::SetRevealHooks(revealHooks);
  Voro::App::Create();
  steps.Mark(StartStep::kApplication);
  ShellNote("application object: started");
  if (void* memory = allocator->Alloc(sizeof(Voro::VoroputManager), "Input helper", 0, alignof(Voro::VoroputManager), 0))
    gInputHelper = new (memory) Voro::VoroputManager(GetMainTarget());
  if (gInputHelper) {
    steps.Mark(StartStep::kInputHelper);
    ShellNote("input helper: started");
  } else {
    ShellLog("input helper: not started");
  }
  InstallMovieLoadHooks();
  if (!qv::core::filesys::Exists("main.big")) {
    ShellLog("main.big: not found along the search path %s", gSearchPath);
    return 0;
  }
  LoadMainMovie();
  gState.ticks = 0;
  gState.stageLogged = false;
  gState.pictureBehind = false;
  gState.applicationRunning = true;
  steps.Mark(StartStep::kMainMovie);
  ShellNote("main.big: found; the main movie loads into _level0");
  if (ShellCompanion* companion = GetShellCompanion()) companion->Started();
  return 1;
}

int32_t SKSAppStop() {
  gState.applicationRunning = false;
  StartSteps& steps = gState.started;
  if (steps.Unmark(StartStep::kMainMovie)) {
    if (ShellCompanion* companion = GetShellCompanion()) companion->Stopping();
  }
  if (steps.Has(StartStep::kGraphics)) qv::graphics::Device::BlockUntilIdle();
  if (steps.Unmark(StartStep::kApplication)) {
    // The exit state runs once before the application goes. The SDK goes
    // with it, and every file its operations hold (a download's, a patch's)
    // is closed before the graphics services take the file system down.
    Voro::App::GetInstance()->EnterExitState();
    Voro::App::Destroy();
  }
  if (steps.Unmark(StartStep::kViewerSound)) ViewerQV45Sound::GetInstance().Release();
  Voro::SetRepeatModeSink(nullptr);
  qv::IResourceAllocator* allocator = GetShellAllocator();
  if (steps.Unmark(StartStep::kUiRuntime)) {
    if (GetMainTarget()) ShellNote("main movie: %u ticks", gState.ticks);
    UnloadMainMovie();
    StopUiRuntime(allocator);
  }
  if (steps.Unmark(StartStep::kInputHelper)) {
    std::destroy_at(gInputHelper);
    allocator->Free(gInputHelper);
    gInputHelper = nullptr;
  }
  if (steps.Unmark(StartStep::kJobs)) ShutdownJobScheduler();
  if (allocator && !StopGraphicsServices(*allocator)) return 0;
  if (steps.Unmark(StartStep::kViewerGame)) DestroyViewerGame();
  if (steps.Unmark(StartStep::kShellAllocator)) DestroyShellAllocator();
  return 1;
}

int InitializeQUIB(uintptr_t window, uintptr_t ignored, uintptr_t classIcon, uintptr_t classCursor,
                   uint8_t ownWindow) {
  platform::DebugOutput("skgcoremain::Initialize!\n");
  IZarn* zarn = GetZarn();
  sk::SKAppInfo* info = sk::SKGetAppInfo();
  info->running = 0;
  if (ownWindow) {
    info->fullScreen = 0;
  } else {
    info->fullScreen = 1;
    info->window = static_cast<platform::WindowHandle>(window);
  }
  info->classIcon = classIcon;
  info->classCursor = classCursor;
#if ZQ_RELEASE
  info->title = ignored ? reinterpret_cast<const char*>(ignored) : kDefaultTitle;
#else
  info->title = kDefaultTitle;
#endif
  unsigned width = 0, height = 0;
  int unused = 0;
  if (zarn) zarn->GetDisplaySize(&width, &height, &unused);
  info->width = static_cast<int32_t>(width);
  info->height = static_cast<int32_t>(height);

  // The executable's path comes from outside: the system sees it on drive C.
  char hostPath[kPathSize];
  char executable[kPathSize] = "";
  char directory[kPathSize];
  if (platform::GetExecutablePath(hostPath, sizeof hostPath))
    platform::SystemPathFromHostPath(hostPath, executable, sizeof executable);
  ModuleDirectoryOf(executable, directory, sizeof directory);
  SetModuleDirectory(directory);
  ShellNote("module directory %s", directory);

  InstallSkeletonHooks();
  EnsureGraphicsBackend();
  // The generated shaders' code is for those who debug the graphics: the
  // device prints it only at that verbosity (a stored device selection may
  // still ask for it).
  qv::graphics::Device::D3D9SetOutputGeneratedShaderCode(platform::DebugVerbosity() >= platform::kVerbosityDebug);
  gState.startFailed = false;
  const bool graphics = sk::SKGraphicsStart(nullptr) != 0;
  if (graphics) {
    gState.started.Mark(StartStep::kGraphics);
    ShellNote("window %u and graphics device started", info->window);
  } else {
    ReportFailure("SKGraphicsStart Failed.");
  }
  if (platform::IsWindow(info->window)) platform::BringWindowToForeground(info->window);

  // Every service of the start draws through the device: without one the
  // start is not run, and counts as failed.
  int32_t started = 0;
  if (graphics) {
    started = SKAppStart();
  } else {
    ShellLog("application: not started without a graphics device");
  }
  if (!started) {
    ReportFailure("SKAppStart Failed.");
    // The failed start stops at once, whatever step it reached; the game's
    // stop then has nothing left to stop, and answers that the library did
    // not run.
    gState.startFailed = true;
    if (!SKSAppStop()) ReportFailure("SKSAppStop Failed.");
    // Also after a failed graphics start: it releases whatever part of the
    // core and the device that start made.
    (void)gState.started.Unmark(StartStep::kGraphics);
    if (!sk::SKGraphicsStop()) ReportFailure("SKGraphicsStop Failed.");
  }

  info->running = 1;
  bool cursorPlaced = false;
  if (platform::IsWindow(info->window)) {
    platform::ShowAppWindow(info->window);
    platform::BringWindowToForeground(info->window);
    cursorPlaced = platform::SetCursorPosition(info->window, 0, 0);
  }
  // The game's contract: the result is the placement of the cursor, not
  // whether the library started (the log and the error output say that,
  // and Deinitialize answers 0 after a failed start). A failed start that
  // stopped the library's own window leaves no window to place it in.
  return cursorPlaced ? 1 : 0;
}

bool GraphicsRunning() { return gState.started.Has(StartStep::kGraphics); }

namespace {

// How long the stop waits for threads that run on their own (an
// asynchronous database save, the product update's start) to finish.
constexpr uint32_t kThreadEndWaitMs = 10000;

// No thread of the library may outlive the stop: the game may unload the
// library next, and a thread still leaving would run in unmapped code.
bool JoinLibraryThreads() {
  const int left = platform::JoinReleasedNativeThreads(kThreadEndWaitMs);
  if (left == 0) return true;
  char text[96];
  std::snprintf(text, sizeof text, "%d library threads still run after the stop.", left);
  ReportFailure(text);
  return false;
}

// 1 when the library ran and stopped whole; 0 when a stop step failed or
// the start had failed (it said why then).
uint8_t StopServices() {
  sk::SKGetAppInfo()->running = 0;
  StartSteps& steps = gState.started;
  if (steps.Has(StartStep::kGraphics)) qv::graphics::Device::BlockUntilIdle();
  if (!SKSAppStop()) ReportFailure("SKSAppStop Failed.");
  const uint8_t ran = std::exchange(gState.startFailed, false) ? 0 : 1;
  if (!steps.Unmark(StartStep::kGraphics)) return ran;
  if (!sk::SKGraphicsStop()) {
    ReportFailure("SKGraphicsStop Failed.");
    return 0;
  }
  return ran;
}

}  // namespace

uint8_t DeinitializeQUIB() {
  uint8_t stopped = StopServices();
  QV_ASSERT_MSG(gState.started.None(), "The stop left a step of the start in place.");
  // The graphics driver's own threads end with the back end that loaded it.
  if (!ReleaseGraphicsBackend() && stopped) {
    ReportFailure("Direct3D objects outlive the stop.");
    stopped = 0;
  }
  return JoinLibraryThreads() ? stopped : 0;
}

}  // namespace voro
