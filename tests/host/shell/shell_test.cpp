#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <sys/stat.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "engine/arena/core/arena_manager.h"
#include "engine/arena/format/arena_format.h"
#include "engine/bittable/bit_table.h"
#include "engine/imageoperate/image_arena_record.h"
#include "engine/jobs/job_allocator.h"
#include "engine/core/ref/ref_table.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/filesys/manager.h"
#include "engine/graphics/device.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/shaders/pixel_shader.h"
#include "engine/graphics/shaders/vertex_shader.h"
#include "engine/skeleton/skeleton.h"
#include "host/framework/app/app.h"
#include "host/game/match_signals.h"
#include "host/framework/process_manager.h"
#include "host/framework/zarn_link.h"
#include "host/shell/input_helper.h"
#include "host/shell/shell.h"
#include "host/shell/shell_allocator.h"
#include "host/shell/shell_state.h"
#include "host/shell/ui_runtime.h"
#include "host/viewersound/viewer_sound.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "kiv/script/runtime/kiv_target.h"
#include "kivaux/core/animation_target.h"
#include "kivaux/core/core.h"
#include "kivaux/core/host_interfaces.h"
#include "kivaux/qv45/independent/qv_package_factory.h"
#include "tools/bigpack/big_writer.h"
#include "tools/kivasm/kiv_geometry_builder.h"
#include "tools/kivasm/kiv_movie_builder.h"
#include "platform/d3d9/recording_backend.h"
#include "platform/debug/debug_output.h"
#include "platform/file/native_file_interposer.h"
#include "platform/window/window.h"
#include "tests/host/shell/stage_view_support.h"
#include "platform/input/fake_input_backend.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/game_window.h"
#include "tests/support/held_gate.h"
#include "tests/support/quiet_zarn.h"

namespace {


TEST(ModuleDirectory, TheLastSeparatorEndsTheDirectory) {
  struct Case {
    const char* path;
    const char* directory;
  } cases[] = {
      {"C:\\Games\\Zarn\\game.exe", "C:\\Games\\Zarn"},
      {"/opt/zarn/bin/game", "/opt/zarn/bin"},
      {"C:\\mixed/dirs\\game.exe", "C:\\mixed/dirs"},
      {"game.exe", "game.exe"},
      {"/game", "/game"},  // the first character is not looked at
      {"", ""},
  };
  char out[64];
  for (const Case& c : cases) {
    voro::ModuleDirectoryOf(c.path, out, sizeof out);
    EXPECT_STREQ(out, c.directory) << c.path;
  }
  voro::ModuleDirectoryOf("/abcdefgh/x", out, 5);
  EXPECT_STREQ(out, "/abc") << "cut to the buffer, terminated";
}

TEST(StageCamera, PlacementFollowsTheStageAspect) {
  struct Case {
    uint32_t w, h;
    float z;
  } cases[] = {{1280, 720, -1280.0f}, {1024, 768, -1024.0f}, {640, 480, -640.0f}, {800, 600, -800.0f}};
  for (const Case& c : cases) {
    voro::StageCameraPlacement p =
        voro::ComputeStageCameraPlacement(c.w, c.h, static_cast<uint16_t>(c.w), static_cast<uint16_t>(c.h));
    EXPECT_FLOAT_EQ(p.z, c.z) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(p.x, c.w / 2.0f);
    EXPECT_FLOAT_EQ(p.y, c.h / 2.0f);
    EXPECT_FLOAT_EQ(p.nearClip, -c.z + 5.0f);
    EXPECT_FLOAT_EQ(p.farClip, -c.z - 5.0f);
  }
  voro::StageCameraPlacement p = voro::ComputeStageCameraPlacement(1280, 720, 1280, 720);
  EXPECT_FLOAT_EQ(p.viewWindowX, 0.5f);
  EXPECT_FLOAT_EQ(p.viewWindowY, 0.5f / (1280.0f / 720.0f));
}

// The library's own window takes the stage's size once per new stage and
// the camera shows the stage whole in it; when a person resizes the window
// the device's picture follows, and the camera frames the stage for the new
// shape as it does in the game's window: the central 1024 units across
// below an aspect of 1.34, the stage's width above.
TEST(StageCamera, TheOwnWindowTakesTheStagesSizeOnceAndTheGamesWindowFramesItsPicture) {
  sk::SKAppInfo* info = sk::SKGetAppInfo();
  const sk::SKAppInfo saved = *info;
  info->window = zqtest::OpenClassWindow("StageCameraTest", 1024, 768);
  info->fullScreen = 0;
  zqtest::PictureCamera device;
  qv::graphics::Camera& camera = device.camera;
  const auto picture = [&](uint32_t width, uint32_t height) { device.SetPicture(width, height); };
  picture(1024, 768);
  voro::ShellState& shell = voro::GetShellState();
  shell.camera = &camera;
  shell.lastCameraWidth = shell.lastCameraHeight = 0;
  shell.lastPictureWidth = shell.lastPictureHeight = 0;
  const auto clientSize = [&] {
    int32_t w = 0, h = 0;
    platform::GetClientSize(info->window, &w, &h);
    return std::to_string(w) + "x" + std::to_string(h);
  };
  const auto view = [&] {
    return std::to_string(camera.GetViewport().Width) + "x" + std::to_string(camera.GetViewport().Height) + " at z " +
           std::to_string(int(camera.GetWorldMatrix().GetWAxis().GetElement(2)));
  };

  EXPECT_EQ(voro::SetStageCameraSize(1280, 768), &camera);
  EXPECT_EQ(clientSize(), "1280x768") << "the own window takes the stage's size";
  EXPECT_EQ(view(), "1280x768 at z -1280") << "and shows the whole stage before the device has followed it";
  picture(1280, 768);
  voro::SetStageCameraSize(1280, 768);
  EXPECT_EQ(view(), "1280x768 at z -1280");
  platform::SetWindowPlacement(info->window, 0, 0, 1024, 768);
  voro::SetStageCameraSize(1280, 768);
  EXPECT_EQ(clientSize(), "1024x768") << "the same stage again sizes the window no more";
  EXPECT_EQ(view(), "1280x768 at z -1280") << "nothing changes before the device follows the window";
  picture(1024, 768);
  voro::SetStageCameraSize(1280, 768);
  EXPECT_EQ(clientSize(), "1024x768");
  EXPECT_EQ(view(), "1024x768 at z -1024") << "the central 1024 units in the resized window";

  info->fullScreen = 1;
  const struct {
    uint32_t width, height;
    const char* view;
  } pictures[] = {{1024, 768, "1024x768 at z -1024"}, {1280, 1024, "1280x1024 at z -1024"},
                  {1280, 720, "1280x720 at z -1280"}, {1280, 768, "1280x768 at z -1280"}};
  for (const auto& p : pictures) {
    picture(p.width, p.height);
    shell.lastCameraWidth = shell.lastCameraHeight = 0;
    voro::SetStageCameraSize(1280, 768);
    EXPECT_EQ(clientSize(), "1024x768") << "the game's window keeps its size";
    EXPECT_EQ(view(), p.view);
  }
  shell.camera = nullptr;
  shell.lastCameraWidth = shell.lastCameraHeight = 0;
  shell.lastPictureWidth = shell.lastPictureHeight = 0;
  platform::ShutdownWindowing();
  *info = saved;
}

TEST(RenderCallbacks, SixSlotsAndRemovalByPointer) {
  struct Nothing : voro::RenderCallback {
    void Render(qv::graphics::Camera*) override {}
  } callbacks[7];
  for (auto& c : callbacks) voro::AddRenderCallback(&c);
  EXPECT_EQ(voro::RemoveRenderCallback(&callbacks[6]), voro::kMaxRenderCallbacks) << "the seventh was not added";
  EXPECT_EQ(voro::RemoveRenderCallback(&callbacks[2]), 2);
  EXPECT_EQ(voro::RemoveRenderCallback(&callbacks[2]), voro::kMaxRenderCallbacks);
  for (int i = 0; i < 6; ++i) voro::RemoveRenderCallback(&callbacks[i]);
}

// The folder of the shared library the build ships: the sample host and the
// data set it plays (scripts/sample-data.sh) lie beside it.
std::filesystem::path ShippedDirectory() { return std::filesystem::path(ZQ_SHIPPED_LIBRARY).parent_path(); }

// Every file under `folder` with its size and time of change.
std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> FilesUnder(
    const std::filesystem::path& folder) {
  std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file()) files[it->path().string()] = {it->file_size(), it->last_write_time()};
  }
  return files;
}

std::string DataDirectory();

// The release configuration starts only with "extra.xml" beside "main.big".
#if defined(ZQ_RELEASE)
constexpr bool kReleaseConfiguration = true;
#else
constexpr bool kReleaseConfiguration = false;
#endif
constexpr bool kNeedsExtraXml = kReleaseConfiguration;

class VoroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_.InstallAsFactory();
    *sk::SKGetAppInfo() = sk::SKAppInfo{};
    shippedData_ = FilesUnder(ShippedDirectory() / "quibdata");
    if (kNeedsExtraXml) {
      mkdir(DataDirectory().c_str(), 0755);
      std::ofstream(DataDirectory() + "/extra.xml") << "<?xml version=\"1.0\"?>\n<extra/>\n";
    }
  }
  void TearDown() override {
    platform::ShutdownWindowing();
    if (kNeedsExtraXml) {
      std::remove((DataDirectory() + "/extra.xml").c_str());
      rmdir(DataDirectory().c_str());
    }
    EXPECT_EQ(FilesUnder(ShippedDirectory() / "quibdata"), shippedData_)
        << "the data set beside the shipped programs is the game's, never a case's";
  }
  d3d9::RecordingBackend backend_{d3d9::MakeRecordingConfig(d3d9::CapsPreset::Full, 1)};
  zqtest::QuietZarn zarn_;
  std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> shippedData_;
};

// A main movie of 320 by 200 with a background colour, as an archive image.
std::vector<uint8_t> MainMovieArchive() {
  KivMovieBuilder builder;
  builder.SetStageSize(320, 200);
  const int32_t shape = builder.AddShape();
  builder.SetMainFrames({{builder.BackgroundControl(0x80FF0000u), builder.PlaceControl(1, shape)}, {}});
  const KivBuiltMovie movie = builder.Build();
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(tools::WriteBigImage({{"main.kiv", movie.data}, {"main.kvc", movie.constants}},
                                   tools::BigWriteOptions{}, &image, &error))
      << error;
  return image;
}

std::string DataDirectory() {
  char self[PATH_MAX] = {};
  EXPECT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::string data(self);
  data.resize(data.rfind('/'));
  return data + "/quibdata";
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Frames until the movie has a stage (it loads on the file system's thread).
bool PumpUntilStage(IVoro* voro) {
  for (int i = 0; i < 400; ++i) {
    voro->Update();
    if (voro::GetShellState().stageWidth > 0) return true;
    usleep(2000);
  }
  return false;
}

// The patch archive wins: the plain main.big is empty and could never load.
void PlayMainMovieFromPatch(IVoro* voro, d3d9::RecordingBackend& backend) {
  const std::string data = DataDirectory();
  mkdir(data.c_str(), 0755);
  mkdir((data + "/patch").c_str(), 0755);
  WriteFile(data + "/main.big", {});
  WriteFile(data + "/patch/main.big", MainMovieArchive());

  ASSERT_EQ(voro->Initialize(0, 0, 0, 0, 1), 1);
  EXPECT_NE(voro::GetMainTarget(), nullptr);
  EXPECT_NE(voro::GetUiRenderManager(), nullptr);
  EXPECT_NE(Vy::kivaux::runtime::Core::LookupExternVariable("gPlatform"), nullptr);
  EXPECT_NE(Vy::kivaux::runtime::Core::LookupExternVariable("gLanguage"), nullptr);
  if (Vy::kivaux::runtime::ICore* core = Vy::kivaux::runtime::Core::GetInstance()) {
    EXPECT_EQ(core->GetGame()->GetStageWidth(), 640.0f) << "the viewer's fixed stage";
    EXPECT_EQ(core->GetGame()->GetStageHeight(), 480.0f);
  }
  EXPECT_NE(Voro::VoroputManager::GetInstance(), nullptr) << "the input helper feeds the main target";
  // Each start's job manager takes its memory from that start's shell allocator.
  ASSERT_NE(voro::GetShellAllocator(), nullptr);
  EXPECT_EQ(Vy::Jobs::GetAllocator(), static_cast<Vy::Allocator::ICoreAllocator*>(voro::GetShellAllocator()));
  struct Counting : Voro::ProcessHandler {
    int calls = 0;
    void Process() override { ++calls; }
  } handler;
  voro::GetFrameHandlers()->AddHandler(&handler);
  const bool staged = PumpUntilStage(voro);
  EXPECT_TRUE(staged) << "the main movie never got a stage";
  EXPECT_TRUE(voro::GetLastMovieLoad().patch);
  EXPECT_STREQ(voro::GetLastMovieLoad().name, "main");
  EXPECT_STREQ(voro::GetLastMovieLoad().archive, "patch/main.big");
  if (staged) {
    EXPECT_EQ(voro::GetShellState().stageWidth, 320u);
    EXPECT_EQ(voro::GetShellState().stageHeight, 200u);
    EXPECT_EQ(voro::GetOutstandingMovieLoads(), 0) << "the runtime reported the movie placed";
    ASSERT_NE(voro::GetMainTarget(), nullptr);
    EXPECT_EQ(voro::GetMainTarget()->GetBackgroundColour(), 0x80FF0000u) << "the movie's background colour";
    const uint32_t presentsBefore = backend.Log().Count(d3d9::Call::Present);
    const int callsBefore = handler.calls;
    for (int i = 0; i < 5; ++i) voro->Update();
    EXPECT_EQ(handler.calls - callsBefore, 5);
    EXPECT_EQ(backend.Log().Count(d3d9::Call::Present) - presentsBefore, 5u);

    voro::SetGameOwnsScreen(true);
    voro->Update();
    EXPECT_EQ(handler.calls - callsBefore, 6) << "handlers run while the game owns the screen";
    EXPECT_EQ(backend.Log().Count(d3d9::Call::Present) - presentsBefore, 5u) << "but nothing is presented";
    voro::SetGameOwnsScreen(false);
  }
  voro::GetFrameHandlers()->RemoveHandler(&handler);

  EXPECT_EQ(voro->Deinitialize(), 1);
  EXPECT_EQ(voro::GetUiCore(), nullptr);
  EXPECT_EQ(voro::GetMainTarget(), nullptr);
  EXPECT_EQ(Vy::kivaux::runtime::Core::GetInstance(), nullptr);
  EXPECT_EQ(Voro::VoroputManager::GetInstance(), nullptr);
  EXPECT_EQ(backend.LiveObjects(), 0);
  std::remove((data + "/patch/main.big").c_str());
  rmdir((data + "/patch").c_str());
  std::remove((data + "/main.big").c_str());
  rmdir(data.c_str());
}

// All cases in one test: they share the data directory beside the program.
TEST_F(VoroTest, StartUpNeedsMainBigInTheDataDirectoryAndThenPlaysTheMainMovie) {
  char self[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::string data(self);
  data.resize(data.rfind('/'));
  data += "/quibdata";
  std::string mainBig = data + "/main.big";
  std::remove(mainBig.c_str());

  IVoro* voro = VORO_GetInterface();
  ASSERT_EQ(voro, VORO_GetInterface());
  voro->Register(&zarn_);
  EXPECT_EQ(voro->GetZarnInterface(), &zarn_);
  EXPECT_EQ(voro->Initialize(0, 0, 0, 0, 1), 0) << "the failed start stopped the library's window: no cursor placed";
  EXPECT_FALSE(qv::graphics::Device::IsStarted()) << "the graphics stopped after the failed start";
  for (int i = 0; i < 100; ++i) voro->Update();
  EXPECT_EQ(voro->Deinitialize(), 0) << "the stop tells the game that the library did not run";
  EXPECT_EQ(backend_.LiveObjects(), 0);

  mkdir(data.c_str(), 0755);
  FILE* f = std::fopen(mainBig.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(voro->Initialize(0, 0, 0, 0, 1), 1);
  EXPECT_TRUE(qv::graphics::Device::IsStarted());
  EXPECT_EQ(qv::graphics::Device::GetRaster()->GetWidth(), 800) << "the game's display size";
  // The start-up registers the stored types that loaded arenas may hold.
  ASSERT_NE(qv::core::arena::GetArenaTypeRegistry(), nullptr);
  const qv::core::arena::ArenaTypeReg* bitTable =
      qv::core::arena::GetArenaTypeRegistry()->Find(qv::core::arena::QVOBJECTTYPE_BITTABLE);
  const qv::core::arena::ArenaTypeReg* image =
      qv::core::arena::GetArenaTypeRegistry()->Find(qv::graphics::imageoperate::ImageArenaRecord::kTypeId);
  ASSERT_NE(bitTable, nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(bitTable->fixup, qv::BitTable::Fixup);
  EXPECT_EQ(image->fixup, qv::graphics::imageoperate::ImageArenaRecord::Fixup);
  // Generated-shader records and the fonts' mapped shader objects each keep
  // their own type and callbacks.
  const qv::core::arena::ArenaTypeReg* vertexRecords =
      qv::core::arena::GetArenaTypeRegistry()->Find(qv::graphics::QVGOBJECTTYPE_VERTEXSHADERDESCRIPTOR);
  const qv::core::arena::ArenaTypeReg* pixelRecords =
      qv::core::arena::GetArenaTypeRegistry()->Find(qv::graphics::QVGOBJECTTYPE_PIXELSHADERDESCRIPTOR);
  const qv::core::arena::ArenaTypeReg* mappedPixel =
      qv::core::arena::GetArenaTypeRegistry()->Find(qv::graphics::QVGOBJECTTYPE_PIXELSHADER);
  ASSERT_NE(vertexRecords, nullptr);
  ASSERT_NE(pixelRecords, nullptr);
  ASSERT_NE(mappedPixel, nullptr);
  EXPECT_EQ(vertexRecords->fixup, qv::graphics::D3D9VertexShaderDescriptorFixup);
  EXPECT_EQ(pixelRecords->destruct, qv::graphics::D3D9PixelShaderDescriptorDestruct);
  EXPECT_NE(mappedPixel->fixup, nullptr);
  EXPECT_NE(mappedPixel->fixup, qv::graphics::D3D9PixelShaderDescriptorFixup);
  EXPECT_EQ(voro->PauseQUIB(), 0);
  voro->ResumeQUIB();
  struct Counting : Voro::ProcessHandler {
    int calls = 0;
    void Process() override { ++calls; }
  } handler;
  ASSERT_NE(voro::GetFrameHandlers(), nullptr);
  voro::GetFrameHandlers()->AddHandler(&handler);
  for (int i = 0; i < 100; ++i) voro->Update();
  EXPECT_EQ(handler.calls, 0) << "no stage yet: the per-frame handlers wait";
  voro::GetFrameHandlers()->RemoveHandler(&handler);
  // The empty archive never becomes a movie, so its load stays outstanding;
  // the main target goes all the same (shut-down releases it so).
  EXPECT_GT(voro::GetOutstandingMovieLoads(), 0);
  const int32_t targets = KivCountCreatedTargets();
  ASSERT_NE(voro::GetMainTarget(), nullptr);
  voro::ReleaseMainTarget();
  EXPECT_EQ(voro::GetMainTarget(), nullptr);
  EXPECT_EQ(KivCountCreatedTargets(), targets - 1) << "the main target's runtime target was destroyed";
  EXPECT_EQ(voro->Deinitialize(), 1);
  EXPECT_FALSE(qv::graphics::Device::IsStarted());
  EXPECT_EQ(backend_.LiveObjects(), 0);
  // Nothing keeps the reference table, so its storage goes at the end.
  EXPECT_EQ(qv::core::ref::RefTable::GetNumBlocks(), 0u);
  std::remove(mainBig.c_str());
  rmdir(data.c_str());

  PlayMainMovieFromPatch(voro, backend_);
  // A later start plays the movie as the first one did.
  PlayMainMovieFromPatch(voro, backend_);
}

// A graphics start that fails is reported, and start-up goes on without the
// steps that need the device. What Initialize gives the game is where the
// cursor went, as its contract says: 0 when the failed start took the
// library's own window with it, 1 in the game's window; the stop's 0 tells
// it the library did not run. The host reaches the game through the entry
// object all along, and what the failed starts made is gone before the next
// start.
TEST_F(VoroTest, AFailedGraphicsStartIsReportedAndTheGameSeesOnlyTheCursorsPlacement) {
  IVoro* voro = VORO_GetInterface();
  voro->Register(&zarn_);
  EXPECT_EQ(Voro::GetVoroEntry(), voro);
  EXPECT_EQ(Voro::GetZarnInterface(), &zarn_);
  const platform::WindowHandle game = zqtest::OpenGameWindow();
  ASSERT_NE(game, 0u);
  struct Case {
    uintptr_t window;
    uint8_t ownWindow;
    int result;
  } cases[] = {{0, 1, 0}, {game, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ownWindow ? "the library's window" : "the game's window");
    backend_.Faults().FailCall(d3d9::Call::CreateDevice, d3d9::D3DERR_NOTAVAILABLE);
    testing::internal::CaptureStderr();
    EXPECT_EQ(voro->Initialize(c.window, 0, 0, 0, c.ownWindow), c.result);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("ERROR SKGraphicsStart Failed."), std::string::npos) << errors;
    EXPECT_NE(errors.find("ERROR SKAppStart Failed."), std::string::npos) << errors;
    EXPECT_FALSE(qv::graphics::Device::IsStarted());
    EXPECT_EQ(voro::GetUiCore(), nullptr) << "no step that needs the device ran";
    EXPECT_EQ(Voro::App::GetInstance(), nullptr);
    for (int i = 0; i < 10; ++i) voro->Update();
    EXPECT_EQ(voro->Deinitialize(), 0) << "only the stop tells the game";
    EXPECT_EQ(backend_.LiveObjects(), 0);
  }
  EXPECT_TRUE(platform::IsWindow(game)) << "the game's window stays the game's";
  const std::string data = DataDirectory();
  mkdir(data.c_str(), 0755);
  WriteFile(data + "/main.big", {});
  EXPECT_EQ(voro->Initialize(0, 0, 0, 0, 1), 1);
  EXPECT_TRUE(qv::graphics::Device::IsStarted());
  EXPECT_NE(voro::GetUiCore(), nullptr);
  EXPECT_EQ(voro->Deinitialize(), 1);
  std::remove((data + "/main.big").c_str());
  rmdir(data.c_str());
}

// The default allocator, refusing the request of one name.
class RefusingDefaultAllocator final : public qv::IResourceAllocator {
 public:
  explicit RefusingDefaultAllocator(const char* refused) : refused_(refused), before_(qv::GetDefaultAllocator()) {
    qv::SetDefaultAllocator(this);
  }
  ~RefusingDefaultAllocator() override { qv::SetDefaultAllocator(before_); }

 private:
  qv::Resource DoAllocate(const qv::ResourceDescriptor& descriptor, const char* name) override {
    if (name != nullptr && std::string(name) == refused_) return qv::Resource();
    return before_->Allocate(descriptor, name);
  }
  void DoFree(const qv::Resource& resource) override { before_->Free(resource); }

  std::string refused_;
  qv::IResourceAllocator* before_;
};

// The lines of printed text that report a failed check: the engine's, the
// SDK's and the UI runtime's.
std::string ChecksReported(const std::string& printed) {
  std::string reports;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);)
    if (line.find("Assert ") != std::string::npos || line.find("ASSERT") != std::string::npos) reports += line + "\n";
  return reports;
}

// Everything the game may call between its Initialize and its Deinitialize.
void DoWhatAGameMay(IVoro* voro) {
  for (int i = 0; i < 3; ++i) voro->Update();
  voro->PauseQUIB();
  voro->ResumeQUIB();
  voro->RequestExit();
  voro->ResumeQUIB();
  voro->ProcessQUIB();
  voro->CallScreenAttribute("attribute");
  Quib::Dictionary* report = voro->CreateReport();
  if (report != nullptr) {
    voro->UpdateReport(report, "SCORE0", 1);
    voro->UpdateReport(report, "SIDE", "home");
    voro->SubmitReport(report);
  }
  voro->CheckIfTeamHost();
  voro->SignalEndGame();
  Voro::ClearEndOfMatch();
  voro->Update();
}

// A start that fails, at whichever step, says so once and stops itself
// whole: what the game may still do reports nothing, its stop answers 0
// and leaves nothing of the start behind, and the next start plays.
TEST_F(VoroTest, AStartThatFailsAtAnyStepStopsWholeAndTheNextStartPlays) {
  const std::string data = DataDirectory();
  mkdir(data.c_str(), 0755);
  IVoro* voro = VORO_GetInterface();
  voro->Register(&zarn_);
  enum class Refused { kNothing, kDevice, kShellAllocator, kVertexDeclarations };
  const struct {
    const char* name;
    Refused refused;
    std::string missing;  // the data file the start does not find
  } cases[] = {
      {"no graphics device", Refused::kDevice, ""},
      {"no shell allocator", Refused::kShellAllocator, ""},
      {"no immediate mode", Refused::kVertexDeclarations, ""},
      {"no extra.xml", Refused::kNothing, "extra.xml"},
      {"no main.big", Refused::kNothing, "main.big"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.missing == "extra.xml" && !kNeedsExtraXml) continue;  // only the release configuration wants it
    WriteFile(data + "/main.big", {});
    if (!c.missing.empty()) std::remove((data + "/" + c.missing).c_str());
    if (c.refused == Refused::kDevice) backend_.Faults().FailCall(d3d9::Call::CreateDevice, d3d9::D3DERR_NOTAVAILABLE);
    if (c.refused == Refused::kVertexDeclarations)
      backend_.Faults().FailCall(d3d9::Call::CreateVertexDeclaration, d3d9::E_OUTOFMEMORY);
    std::unique_ptr<RefusingDefaultAllocator> refusal;
    if (c.refused == Refused::kShellAllocator) refusal = std::make_unique<RefusingDefaultAllocator>("Shell Allocator");
    testing::internal::CaptureStderr();
    voro->Initialize(0, 0, 0, 0, 1);
    refusal.reset();
    DoWhatAGameMay(voro);
    const uint8_t stopped = voro->Deinitialize();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(stopped, 0);
    // The skeleton's error line, then the failed check that repeats it.
    EXPECT_EQ(printed.find("ERROR SKAppStart Failed."), printed.rfind("ERROR SKAppStart Failed.")) << "said once";
    const size_t said = printed.rfind("SKAppStart Failed.");
    ASSERT_NE(said, std::string::npos) << printed;
    EXPECT_EQ(ChecksReported(printed.substr(said)), "") << "reported after the failure";
    EXPECT_TRUE(voro::GetShellState().started.None());
    EXPECT_FALSE(qv::graphics::Device::IsStarted());
    EXPECT_EQ(backend_.LiveObjects(), 0);
    EXPECT_EQ(voro::GetShellAllocator(), nullptr);
    EXPECT_EQ(voro::GetUiCore(), nullptr);
    EXPECT_EQ(voro::GetMainTarget(), nullptr);
    EXPECT_EQ(Voro::App::GetInstance(), nullptr);
    EXPECT_EQ(Voro::VoroputManager::GetInstance(), nullptr);
    EXPECT_EQ(qv::core::filesys::Manager::PeekInstance(), nullptr);
    EXPECT_FALSE(voro::ViewerQV45Sound::GetInstance().IsInitialized());
    if (c.missing == "extra.xml") std::ofstream(data + "/extra.xml") << "<?xml version=\"1.0\"?>\n<extra/>\n";

    WriteFile(data + "/main.big", MainMovieArchive());
    ASSERT_EQ(voro->Initialize(0, 0, 0, 0, 1), 1);
    EXPECT_TRUE(PumpUntilStage(voro)) << "the next start plays its movie";
    EXPECT_EQ(voro->Deinitialize(), 1);
    EXPECT_TRUE(voro::GetShellState().started.None());
  }
  std::remove((data + "/main.big").c_str());
  if (!kNeedsExtraXml) rmdir(data.c_str());
}

// The skeleton's poll runs in every frame of the product: while Escape is
// held each frame asks the game to exit, unless a match is running.
TEST_F(VoroTest, HoldingEscapeRequestsTheExitInEveryFrame) {
  dinput::FakeInputBackend input;
  const size_t keyboard = input.AddKeyboard();
  dinput::SetInputBackend(&input);
  const std::string data = DataDirectory();
  mkdir(data.c_str(), 0755);
  WriteFile(data + "/main.big", {});
  IVoro* voro = VORO_GetInterface();
  voro->Register(&zarn_);
  ASSERT_EQ(voro->Initialize(0, 0, 0, 0, 1), 1);
  EXPECT_EQ(sk::SKGetAppHooks().quitRequest, &Voro::App::RequestExit);
  EXPECT_EQ(sk::SKGetAppHooks().memorySystemTerm, &voro::SKMemorySystemTerm);

  voro->Update();
  EXPECT_EQ(zarn_.setStateCalls, 0);
  input.GetDevice(keyboard).keys[1] = 0x80;
  for (int i = 0; i < 3; ++i) voro->Update();
  EXPECT_EQ(zarn_.setStateCalls, 3);
  EXPECT_EQ(zarn_.lastSetState, 5);
  zarn_.state = 3;  // a match runs: the request does nothing
  voro->Update();
  EXPECT_EQ(zarn_.setStateCalls, 3);
  input.GetDevice(keyboard).keys[1] = 0;
  zarn_.state = 0;
  voro->Update();
  EXPECT_EQ(zarn_.setStateCalls, 3);

  EXPECT_EQ(voro->Deinitialize(), 1);
  dinput::SetInputBackend(nullptr);
  std::remove((data + "/main.big").c_str());
  rmdir(data.c_str());
}

// A match: the game owns the screen while the library's movie runs on and
// changes (here it hides its box); once the game signals the end, the very
// first picture the library draws shows the movie as it stands then, not as
// it stood when the game took the screen.
TEST_F(VoroTest, TheFirstPictureAfterTheGameGivesTheScreenBackShowsTheMovieAsItStands) {
  const std::string data = DataDirectory();
  mkdir(data.c_str(), 0755);
  KivMovieBuilder builder;
  builder.SetStageSize(320, 200);
  const int32_t shape = builder.AddShape();
  // A clip, since scripts change clips, not shapes.
  const int32_t clip = builder.AddSprite({{builder.PlaceControl(1, shape)}});
  builder.SetMainFrames({{builder.BackgroundControl(0x80FF0000u), builder.PlaceControl(1, clip, "box")}});
  const KivBuiltMovie movie = builder.Build();
  KivGeometryBuilder box;
  box.AddSolidRect(0.0f, 0.0f, 40.0f, 40.0f, 0xFF3264C8u);
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(tools::WriteBigImage(
      {{"main.kiv", movie.data}, {"main.kvc", movie.constants}, {std::to_string(shape + 1), box.Build()}},
      tools::BigWriteOptions{}, &image, &error))
      << error;
  WriteFile(data + "/main.big", image);
  IVoro* voro = VORO_GetInterface();
  voro->Register(&zarn_);
  ASSERT_EQ(voro->Initialize(0, 0, 0, 0, 1), 1);
  const auto drawsOfAFrame = [&] {
    const auto draws = [&] {
      return backend_.Log().Count(d3d9::Call::DrawPrimitive) + backend_.Log().Count(d3d9::Call::DrawIndexedPrimitive);
    };
    const uint32_t before = draws();
    voro->Update();
    return draws() - before;
  };
  uint32_t shown = 0;
  if (PumpUntilStage(voro)) {
    for (int i = 0; i < 400 && shown == 0; ++i) shown = drawsOfAFrame();
  }
  EXPECT_GT(shown, 0u) << "the box was never drawn";
  if (shown > 0) {
    // The match: a networked field takes the screen in each frame it plays.
    for (int i = 0; i < 20; ++i) {
      voro::SetGameOwnsScreen(true);
      if (i == 10) KivTargetSetVariable(voro::GetMainTarget()->GetRuntimeTarget(), "box._visible", "");
      voro->Update();
    }
    voro->SignalEndGame();
    const uint32_t first = drawsOfAFrame();
    uint32_t hidden = shown;
    for (int i = 0; i < 400 && hidden >= shown; ++i) hidden = drawsOfAFrame();
    EXPECT_LT(hidden, shown) << "the box never went";
    EXPECT_EQ(first, hidden) << "the first picture after the match showed the box the movie had hidden";
    Voro::ClearEndOfMatch();
  }
  EXPECT_EQ(voro->Deinitialize(), 1);
  std::remove((data + "/main.big").c_str());
  rmdir(data.c_str());
}

// The game may stop the library in any frame, also before the first (the
// first screen is still queued) and while the main movie is still on its
// way from the file system's thread; the stop reports nothing.
TEST_F(VoroTest, AStopWhileTheMainMovieLoadsWaitsForTheLoad) {
  const std::string data = DataDirectory();
  mkdir(data.c_str(), 0755);
  WriteFile(data + "/main.big", MainMovieArchive());
  IVoro* voro = VORO_GetInterface();
  voro->Register(&zarn_);
  for (int frames = 0; frames < 3; ++frames) {
    for (int round = 0; round < 10; ++round) {
      ASSERT_EQ(voro->Initialize(0, 0, 0, 0, 1), 1);
      for (int i = 0; i < frames; ++i) voro->Update();
      testing::internal::CaptureStderr();
      EXPECT_EQ(voro->Deinitialize(), 1);
      EXPECT_EQ(ChecksReported(testing::internal::GetCapturedStderr()), "") << frames << " frames";
      EXPECT_EQ(voro::GetMainTarget(), nullptr);
      EXPECT_EQ(backend_.LiveObjects(), 0);
    }
  }
  std::remove((data + "/main.big").c_str());
  rmdir(data.c_str());
}

// A main.big caught half written (another program rewriting the data set)
// must leave the movie unplayed, not bring the game down.
TEST_F(VoroTest, ATornMainBigIsNotPlayedAndStopsCleanly) {
  const std::vector<uint8_t> whole = MainMovieArchive();
  const std::string data = DataDirectory();
  mkdir(data.c_str(), 0755);
  IVoro* voro = VORO_GetInterface();
  voro->Register(&zarn_);
  std::vector<std::vector<uint8_t>> torn;
  for (size_t cut : {size_t(8), size_t(16), size_t(32), whole.size() / 2, whole.size() - 1})
    torn.emplace_back(whole.begin(), whole.begin() + std::min(cut, whole.size()));
  for (size_t at = 0; at < whole.size(); at += whole.size() / 12 + 1) {
    std::vector<uint8_t> bytes = whole;
    bytes[at] ^= 0xFF;
    torn.push_back(bytes);
  }
  for (size_t i = 0; i < torn.size(); ++i) {
    WriteFile(data + "/main.big", torn[i]);
    ASSERT_EQ(voro->Initialize(0, 0, 0, 0, 1), 1) << i;
    for (int f = 0; f < 20; ++f) voro->Update();
    EXPECT_EQ(voro->Deinitialize(), 1) << i;
  }
  std::remove((data + "/main.big").c_str());
  rmdir(data.c_str());
}

// Updates until the main movie's load has started, waits until it has
// ended on the file system's thread, and updates once more: the target
// hands what it loaded to the runtime at the start of its update.
bool UpdateUntilTheLoadIsHandedOver(IVoro* voro) {
  for (int i = 0; i < 1000 && voro::GetOutstandingMovieLoads() == 0; ++i) {
    voro->Update();
    usleep(1000);
  }
  if (voro::GetOutstandingMovieLoads() == 0) return false;
  if (!Vy::kivaux::runtime::QvPackageFactoryCommon::WaitForLoads()) return false;
  voro->Update();
  return !voro::GetMainTarget()->HasPendingPackages();
}

// A main.big that holds no movie (garbage, or one cut in half) is a failed
// load: handed over, it is never placed, so the host hears nothing of it and
// counts it outstanding; the whole archive, handed over the same way, plays.
TEST_F(VoroTest, AMainBigThatHoldsNoMovieFailsItsLoad) {
  const std::vector<uint8_t> whole = MainMovieArchive();
  std::vector<uint8_t> garbage(256);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 151 + 7);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool plays;
  } cases[] = {
      {"garbage", garbage, false},
      {"cut in half", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2), false},
      {"whole", whole, true},
  };
  const std::string data = DataDirectory();
  mkdir(data.c_str(), 0755);
  IVoro* voro = VORO_GetInterface();
  voro->Register(&zarn_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(data + "/main.big", c.bytes);
    ASSERT_EQ(voro->Initialize(0, 0, 0, 0, 1), 1);
    EXPECT_TRUE(UpdateUntilTheLoadIsHandedOver(voro));
    EXPECT_EQ(voro::GetOutstandingMovieLoads(), c.plays ? 0 : 1);
    EXPECT_EQ(voro::GetShellState().stageWidth, c.plays ? 320u : 0u);
    EXPECT_EQ(voro->Deinitialize(), 1);
  }
  std::remove((data + "/main.big").c_str());
  rmdir(data.c_str());
}

// Holds the reads of one file at a gate.
class HeldReads final : public platform::NativeFileInterposer {
 public:
  explicit HeldReads(const char* name) : name_(name) {}
  void Opened(int file, const char* path, bool) override {
    const std::string text(path);
    if (text.size() >= name_.size() && text.compare(text.size() - name_.size(), name_.size(), name_) == 0) file_ = file;
  }
  platform::NativeFileDetour Before(platform::NativeFileSite site, int file) override {
    if (site == platform::NativeFileSite::kRead && file == file_.load()) gate.Pass();
    return {};
  }
  void Closing(int file) override {
    if (file != file_.load()) return;
    file_ = -1;
    closed = true;
  }
  zqtest::HeldGate gate;
  std::atomic<bool> closed{false};

 private:
  std::string name_;
  std::atomic<int> file_{-1};
};

// A movie load that outlasts the stop's wait for loads is cut off before the
// main target goes, and the stop says so once: when its read at last
// returns, with the whole movie, nothing reaches the freed target (the
// sanitizer trees would report the use).
TEST_F(VoroTest, AMovieLoadOutlastingTheStopsWaitIsCutOffBeforeTheTargetGoes) {
  const std::string data = DataDirectory();
  mkdir(data.c_str(), 0755);
  WriteFile(data + "/main.big", MainMovieArchive());
  const std::string log = data + "/stop.log";
  std::remove(log.c_str());  // the log appends
  HeldReads reads("main.big");
  reads.gate.Close();
  platform::SetNativeFileInterposer(&reads);
  IVoro* voro = VORO_GetInterface();
  voro->Register(&zarn_);
  ASSERT_EQ(voro->Initialize(0, 0, 0, 0, 1), 1);
  for (int i = 0; i < 1000 && !reads.gate.IsHeld(); ++i) {
    voro->Update();
    usleep(2000);
  }
  EXPECT_TRUE(reads.gate.IsHeld()) << "the main movie's read never started";
  ASSERT_TRUE(platform::SetDebugLogFile(log.c_str()));
  voro::ReleaseMainTarget();
  EXPECT_EQ(voro::GetMainTarget(), nullptr);
  reads.gate.Open();
  for (int i = 0; i < 2000 && !reads.closed; ++i) usleep(1000);
  EXPECT_TRUE(reads.closed) << "the held load never closed its file";
  EXPECT_TRUE(Vy::kivaux::runtime::QvPackageFactoryCommon::WaitForLoads()) << "the held load never ended";
  platform::SetNativeFileInterposer(nullptr);
  EXPECT_EQ(voro->Deinitialize(), 1);
  platform::SetDebugLogFile(nullptr);
  std::ifstream in(log);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t lines = 0;
  for (size_t at = said.find("cut off"); at != std::string::npos; at = said.find("cut off", at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << said;
  EXPECT_NE(said.find("shell: UI runtime: 1 movie load(s) still running after the wait, cut off"), std::string::npos);
  EXPECT_EQ(said.find("package loads did not end"), std::string::npos) << "nothing waits for them again";
  std::remove(log.c_str());
  std::remove((data + "/main.big").c_str());
  rmdir(data.c_str());
}

// The release configuration starts only with "extra.xml" beside "main.big"
// (without it the start stops after the UI runtime), and takes the window
// title from the game's second argument; the debug configuration needs no
// "extra.xml" and keeps its own title.
TEST_F(VoroTest, TheReleaseConfigurationWantsExtraXmlAndTakesTheGamesTitle) {
  const std::string data = DataDirectory();
  mkdir(data.c_str(), 0755);
  WriteFile(data + "/main.big", {});
  std::remove((data + "/extra.xml").c_str());
  IVoro* voro = VORO_GetInterface();
  voro->Register(&zarn_);
  static const char kTitle[] = "The Game";
  voro->Initialize(0, reinterpret_cast<uintptr_t>(kTitle), 0, 0, 1);
  EXPECT_STREQ(sk::SKGetAppInfo()->title, kReleaseConfiguration ? kTitle : "ZARN ONLINE");
  EXPECT_EQ(Voro::App::GetInstance() != nullptr, !kReleaseConfiguration) << "no application object without extra.xml";
  EXPECT_EQ(voro->Deinitialize(), kReleaseConfiguration ? 0 : 1);
  std::ofstream(data + "/extra.xml") << "<?xml version=\"1.0\"?>\n<extra/>\n";
  voro->Initialize(0, reinterpret_cast<uintptr_t>(kTitle), 0, 0, 1);
  EXPECT_NE(Voro::App::GetInstance(), nullptr);
  EXPECT_EQ(voro->Deinitialize(), 1);
  if (!kNeedsExtraXml) std::remove((data + "/extra.xml").c_str());
  std::remove((data + "/main.big").c_str());
  rmdir(data.c_str());
}

// The cases write and remove main.big where the product looks for it: that
// must be this program's own folder, not the one of the shipped programs,
// whose data set the sample host plays.
TEST_F(VoroTest, TheProductStartedByTheCasesLooksForItsDataBesideThisProgram) {
  const std::string data = DataDirectory();
  std::remove((data + "/main.big").c_str());
  IVoro* voro = VORO_GetInterface();
  voro->Register(&zarn_);
  EXPECT_EQ(voro->Initialize(0, 0, 0, 0, 1), 0);
  const std::string own = "C:" + data.substr(0, data.rfind('/'));
  EXPECT_EQ(std::string(voro::GetModuleDirectory()), own);
  EXPECT_NE(std::string(voro::GetModuleDirectory()), "C:" + ShippedDirectory().string());
  EXPECT_EQ(voro->Deinitialize(), 0) << "no data, no start";
}

TEST_F(VoroTest, AnUpdateWithAQuitWaitingReturnsNonZeroWithoutDispatchingIt) {
  IVoro* voro = VORO_GetInterface();
  voro->Register(&zarn_);
  while (voro->Update() != 0) {
  }
  EXPECT_EQ(voro->Update(), 0) << "an empty queue";
  platform::PostQuitMessage();
  EXPECT_NE(voro->Update(), 0);
  EXPECT_EQ(voro->Update(), 0) << "the quit message is gone";
}

TEST(VoroLibrary, TheSharedLibraryExportsOneEntryThatAlwaysAnswersTheSameObject) {
  void* library = dlopen(ZQ_SHIPPED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto entry = reinterpret_cast<VoroGetInterfaceFunction>(dlsym(library, "VORO_GetInterface"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry(), entry());
  EXPECT_EQ(entry()->GetZarnInterface(), nullptr) << "nothing registered in the library's own copy";
  EXPECT_EQ(dlsym(library, "_ZN4voro14InitializeQUIBEmmmmh"), nullptr) << "nothing else is exported";
  dlclose(library);
}

// The shipped library as a game drives it on a machine without its data:
// two starts that fail, their frames and stops, then a start with the data,
// and the unload. The failed starts answer 0 at their stop, the one with
// the data 1, and once the library is gone nothing it took is left: the
// leak checker finds no block that only the library's static data still
// pointed to.
TEST(VoroLibrary, WithoutItsDataTheShippedLibraryFailsItsStartsAndHoldsNothingOnceUnloaded) {
  const std::string data = DataDirectory();
  std::remove((data + "/main.big").c_str());
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  void* library = dlopen(ZQ_SHIPPED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto entry = reinterpret_cast<VoroGetInterfaceFunction>(dlsym(library, "VORO_GetInterface"));
  ASSERT_NE(entry, nullptr);
  IVoro* voro = entry();
  zqtest::QuietZarn zarn;
  voro->Register(&zarn);
  for (int start = 0; start < 2; ++start) {
    voro->Initialize(0, 0, 0, 0, 1);
    for (int frame = 0; frame < 5 && voro->Update() == 0; ++frame) {
    }
    EXPECT_EQ(voro->Deinitialize(), 0) << "start " << start;
  }
  mkdir(data.c_str(), 0755);
  WriteFile(data + "/main.big", {});
  if (kNeedsExtraXml) std::ofstream(data + "/extra.xml") << "<?xml version=\"1.0\"?>\n<extra/>\n";
  EXPECT_EQ(voro->Initialize(0, 0, 0, 0, 1), 1);
  for (int frame = 0; frame < 5; ++frame) voro->Update();
  EXPECT_EQ(voro->Deinitialize(), 1);
  std::remove((data + "/main.big").c_str());
  std::remove((data + "/extra.xml").c_str());
  rmdir(data.c_str());
  dlclose(library);
  EXPECT_EQ(dlopen(ZQ_SHIPPED_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the report above names what the library still held";
#endif
}

}  // namespace
