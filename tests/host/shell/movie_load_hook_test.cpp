// The shell's movie-load hook: a movie with an archive in the patch
// directory is asked for there; any other by its own name. The runtime's
// own load function (here a recorder) gets the request either way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/filesys/manager.h"
#include "engine/filesys/options.h"
#include "engine/filesys/pc_driver.h"
#include "host/shell/ui_runtime.h"
#include "kiv/movie/data/kiv_file.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "tests/support/counting_core_allocator.h"
#include "tests/support/dispatch_capture.h"

namespace {

std::vector<std::string> gRequested;
std::vector<std::string> gPlaced;
void RecordLoad(const char* name, const KivFilePtr&) { gRequested.push_back(name); }
void RecordPlaced(const char* file, const char* target) { gPlaced.push_back(std::string(file) + ">" + target); }

class MovieLoadHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folder.
    root_ = std::filesystem::temp_directory_path() / ("zq_hook_" + std::to_string(getpid()));
    std::filesystem::create_directories(root_ / "patch");
    rootText_ = root_.string();
    qv::core::filesys::Options options(&allocator_);
    auto* files = qv::core::filesys::Manager::CreateInstance(options);
    ASSERT_NE(files, nullptr);
    driver_ = new qv::core::filesys::PCFileDeviceDriver("T:", rootText_.c_str());
    ASSERT_NE(files->RegisterDevice(driver_), nullptr);
    files->SetSearchPath("T:");
    saved_ = gKivFuncs;
    gKivFuncs.pfnLoadAnimation = RecordLoad;
    gKivFuncs.pfnAnimationLoaded = RecordPlaced;
    gRequested.clear();
    gPlaced.clear();
    // Comes after the recorders are in the table, because the hooks forward to the functions they
    // find there.
    voro::InstallMovieLoadHooks();
  }
  void TearDown() override {
    voro::StopUiRuntime(nullptr);  // nothing made: only the hooks go
    EXPECT_EQ(gKivFuncs.pfnLoadAnimation, &RecordLoad) << "the runtime's function is back";
    gKivFuncs = saved_;
    // The manager goes before the driver registered with it, and the folder last.
    qv::core::filesys::Manager::DestroyInstance();
    delete driver_;
    std::filesystem::remove_all(root_);
  }

  std::filesystem::path root_;
  std::string rootText_;
  zqtest::CountingCoreAllocator allocator_;
  qv::core::filesys::PCFileDeviceDriver* driver_ = nullptr;
  KivUserFunctions saved_;
};

TEST_F(MovieLoadHookTest, APatchArchiveIsPreferredAndEveryLoadIsCountedUntilPlaced) {
  std::ofstream(root_ / "patch" / "main.big") << "x";
  // The count belongs to the process, so the test checks differences from this value.
  const int32_t before = voro::GetOutstandingMovieLoads();
  zqtest::DispatchCapture capture;  // takes the trace line
  gKivFuncs.pfnLoadAnimation("main", KivFilePtr());
  EXPECT_TRUE(voro::GetLastMovieLoad().patch);
  EXPECT_STREQ(voro::GetLastMovieLoad().archive, "patch/main.big");
  gKivFuncs.pfnLoadAnimation("menu", KivFilePtr());
  EXPECT_FALSE(voro::GetLastMovieLoad().patch);
  EXPECT_STREQ(voro::GetLastMovieLoad().name, "menu");
  // The request carries no ".big", though the archive field above does.
  EXPECT_EQ(gRequested, (std::vector<std::string>{"patch/main", "menu"}));
  EXPECT_EQ(voro::GetOutstandingMovieLoads(), before + 2);

  gKivFuncs.pfnAnimationLoaded("patch/main", "_level0");
  EXPECT_EQ(voro::GetOutstandingMovieLoads(), before + 1);
  EXPECT_EQ(gPlaced, (std::vector<std::string>{"patch/main>_level0"}));
  // Places the second load too: from before + 2 the count went to before + 1, and this call leaves
  // nothing outstanding for later tests.
  gKivFuncs.pfnAnimationLoaded("menu", "_level0");
}

}  // namespace
