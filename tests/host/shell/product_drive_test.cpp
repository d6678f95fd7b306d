// Drive D of the product: the shell's start maps it to the data directory,
// so that the update's "d:/patch" is the data's patch folder, and puts right
// what an update cut off by the process's end left there before anything
// reads the product's files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/filesys/manager.h"
#include "engine/filesys/options.h"
#include "engine/filesys/queries.h"
#include "host/shell/product_drive.h"
#include "quib/productupdate/deployment.h"
#include "tests/support/counting_core_allocator.h"

namespace {

namespace stdfs = std::filesystem;

class ProductDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = stdfs::temp_directory_path() / ("zq_drive_" + std::to_string(getpid())) / "quibdata";
    stdfs::remove_all(data_.parent_path());
    stdfs::create_directories(data_ / "patch" / "docs");
    qv::core::filesys::Options options(&allocator_);
    files_ = qv::core::filesys::Manager::CreateInstance(options);
    ASSERT_NE(files_, nullptr);
  }
  void TearDown() override {
    qv::core::filesys::Manager::DestroyInstance();
    voro::ReleaseProductDrive(allocator_);
    EXPECT_EQ(allocator_.Live(), 0);
    stdfs::remove_all(data_.parent_path());
  }
  // The file system and the drive as a new start finds them: not made yet.
  void Restart() {
    qv::core::filesys::Manager::DestroyInstance();
    voro::ReleaseProductDrive(allocator_);
    qv::core::filesys::Options options(&allocator_);
    files_ = qv::core::filesys::Manager::CreateInstance(options);
    ASSERT_NE(files_, nullptr);
  }
  void Write(const std::string& relative, const std::string& text) { std::ofstream(data_ / relative) << text; }
  std::string Read(const std::string& relative) {
    std::ifstream in(data_ / relative);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  stdfs::path data_;
  zqtest::CountingCoreAllocator allocator_;
  qv::core::filesys::Manager* files_ = nullptr;
};

TEST_F(ProductDriveTest, DriveDIsTheDataDirectoryAndTheStartUndoesAnUpdateCutOffWhileItMovedFiles) {
  // A deployment cut off after it moved the installed readme aside (to the
  // name it recorded: the first was somebody else's) and the new one in, and
  // the new game data in where there was none. The copy the record names
  // goes back, not simply the highest-numbered one.
  Write("patch/_PATCH_DEPLOY", "MOVING\n1 1 1 docs/readme.txt\n1 0 -1 game.dat\n");
  Write("patch/docs/readme.txt", "new");
  Write("patch/docs/readme.txt.replaced0", "somebody else's");
  Write("patch/docs/readme.txt.replaced1", "old");
  Write("patch/docs/readme.txt.replaced5", "somebody else's too");
  Write("patch/game.dat", "new");
  Write("patch/_PATCH_DL_game.dat", "a download");
  const std::string data = "C:" + data_.string();
  ASSERT_TRUE(voro::MountProductDrive(allocator_, *files_, data.c_str()));
  EXPECT_EQ(Read("patch/docs/readme.txt"), "old");
  EXPECT_FALSE(stdfs::exists(data_ / "patch/docs/readme.txt.replaced1"));
  EXPECT_EQ(Read("patch/docs/readme.txt.replaced0"), "somebody else's");
  EXPECT_EQ(Read("patch/docs/readme.txt.replaced5"), "somebody else's too");
  EXPECT_FALSE(stdfs::exists(data_ / "patch/game.dat"));
  EXPECT_FALSE(stdfs::exists(data_ / "patch/_PATCH_DEPLOY"));
  EXPECT_FALSE(stdfs::exists(data_ / "patch/_PATCH_DL_game.dat"));
  // The drive reaches the data directory, and nothing above it.
  EXPECT_TRUE(qv::core::filesys::Exists("d:/patch/docs/readme.txt"));
  EXPECT_TRUE(qv::core::filesys::Exists("D:\\patch\\docs\\readme.txt"));
  std::ofstream(data_.parent_path() / "outside.txt") << "x";
  EXPECT_FALSE(qv::core::filesys::Exists("d:/../outside.txt"));
}

TEST_F(ProductDriveTest, TheStartFinishesAnUpdateCutOffAfterEveryFileWasIn) {
  Write("patch/_PATCH_DEPLOY", "INSTALLED\n1 1 0 docs/readme.txt\n1 0 -1 version\n");
  Write("patch/docs/readme.txt", "new");
  Write("patch/docs/readme.txt.replaced0", "old");
  Write("patch/version", "2.0");
  const std::string data = "C:" + data_.string();
  ASSERT_TRUE(voro::MountProductDrive(allocator_, *files_, data.c_str()));
  EXPECT_EQ(Read("patch/docs/readme.txt"), "new");
  EXPECT_EQ(Read("patch/version"), "2.0");
  EXPECT_FALSE(stdfs::exists(data_ / "patch/docs/readme.txt.replaced0"));
  EXPECT_FALSE(stdfs::exists(data_ / "patch/_PATCH_DEPLOY"));
}

// An update that brought a new main movie keeps the old copies until a
// start has loaded it: the first start tries it; one whose main movie
// loaded keeps the update, and the start after one whose main movie never
// loaded undoes the update.
TEST_F(ProductDriveTest, AnUpdatesNewMainMovieStaysOnceAStartLoadedItAndIsUndoneAfterAStartThatDidNot) {
  for (const bool loads : {true, false}) {
    SCOPED_TRACE(loads ? "the movie loads" : "the movie never loads");
    stdfs::remove_all(data_ / "patch");
    stdfs::create_directories(data_ / "patch");
    Write("patch/_PATCH_DEPLOY", "ON TRIAL\n1 1 0 main.big\n1 0 -1 version\n");
    Write("patch/main.big", "the new movie");
    Write("patch/main.big.replaced0", "the old movie");
    Write("patch/version", "2.0");
    const std::string data = "C:" + data_.string();
    ASSERT_TRUE(voro::MountProductDrive(allocator_, *files_, data.c_str()));
    EXPECT_EQ(Read("patch/main.big"), "the new movie");
    EXPECT_EQ(Read("patch/_PATCH_DEPLOY"), "TRIED\n1 1 0 main.big\n1 0 -1 version\n");
    if (loads) {
      EXPECT_TRUE(Quib::ConfirmMainMovieLoaded());
      EXPECT_FALSE(Quib::ConfirmMainMovieLoaded());
    }
    // The next start.
    Restart();
    ASSERT_TRUE(voro::MountProductDrive(allocator_, *files_, data.c_str()));
    EXPECT_EQ(Read("patch/main.big"), loads ? "the new movie" : "the old movie");
    EXPECT_EQ(stdfs::exists(data_ / "patch/version"), loads);
    EXPECT_FALSE(stdfs::exists(data_ / "patch/main.big.replaced0"));
    EXPECT_FALSE(stdfs::exists(data_ / "patch/_PATCH_DEPLOY"));
    Restart();
  }
}

TEST_F(ProductDriveTest, AStartWithoutAPatchFolderChangesNothing) {
  stdfs::remove_all(data_ / "patch");
  const std::string data = "C:" + data_.string();
  ASSERT_TRUE(voro::MountProductDrive(allocator_, *files_, data.c_str()));
  EXPECT_FALSE(stdfs::exists(data_ / "patch"));
}

}  // namespace
