// Loading and saving through files of the engine file system: a database
// and its description beside each other under the manager's path.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/filesys/manager.h"
#include "engine/filesys/pc_driver.h"
#include "kodb/objects/localization/localization_interface.h"
#include "platform/file/faults/native_file_faults.h"
#include "tests/kodb/objects/objects_fixture.h"

namespace dbotest {
namespace {

class DiskTest : public ObjectsTest {
  protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        mRoot = std::filesystem::temp_directory_path() / ("zq_kobj_" + std::to_string(getpid()));
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot);
        qv::core::filesys::Options options(&mFsHeap);
        ASSERT_NE(qv::core::filesys::Manager::CreateInstance(options), nullptr);
        mRootText = mRoot.string();
        mDriver = new qv::core::filesys::PCFileDeviceDriver("T:", mRootText.c_str());
        ASSERT_NE(qv::core::filesys::Manager::PeekInstance()->RegisterDevice(mDriver), nullptr);
    }
    void TearDown() override {
        qv::core::filesys::Manager::DestroyInstance();
        delete mDriver;
        std::filesystem::remove_all(mRoot);
        ObjectsTest::TearDown();
    }
    void Write(const char* name, const std::string& bytes) {
        std::ofstream out(mRoot / name, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    CountingHeap mFsHeap;
    std::filesystem::path mRoot;
    std::string mRootText;
    qv::core::filesys::PCFileDeviceDriver* mDriver = nullptr;
};

TEST_F(DiskTest, LoadsBesideEachOtherAndSavesOnlyNewFiles) {
    GenericInterface_c gi;
    gi.SetPath("T:/");
    {
        // The image is written by the engine of a first manager.
        DBoManager_c writer;
        const std::vector<char> image = RosterImage(RosterTables(), DefaultPlayers());
        Write("roster.db", std::string(image.begin(), image.end()));
    }
    Write("roster-meta.xml", DescribeTables(RosterTables()));
    gi.Initialize("roster", 0);
    ASSERT_NE(gi.GetDatabase(), nullptr);
    EXPECT_TRUE(gi.IsTableLoaded("players"));
    EXPECT_EQ(gi.GetTable("players")->GetNumberOfRows(), 4);
    const unsigned crc = gi.CalculateDiffListAllGroupsCRC();

    gi.SaveAs("T:/copy");  // the manager's path is not put in front
    EXPECT_TRUE(std::filesystem::exists(mRoot / "copy.db"));
    EXPECT_TRUE(Asserts().empty());
    gi.SaveAs("T:/copy");  // an existing file is left as it is
    EXPECT_FALSE(Asserts().empty());

    EXPECT_EQ(gi.SaveDiffListAllGroups("changes"), KDB_ERROR_NONE);
    EXPECT_TRUE(std::filesystem::exists(mRoot / "changes.db"));
    gi.LoadDiffList("changes");
    EXPECT_EQ(gi.CalculateDiffListAllGroupsCRC(), crc);
    gi.Release();

    // The saved copy loads with the same description.
    std::filesystem::copy_file(mRoot / "roster-meta.xml", mRoot / "copy-meta.xml");
    Asserts().clear();
    gi.Initialize("copy", 0);
    ASSERT_NE(gi.GetDatabase(), nullptr);
    EXPECT_EQ(gi.CalculateDiffListAllGroupsCRC(), crc);
    EXPECT_TRUE(Asserts().empty());
}

TEST_F(DiskTest, FailedSaveIsReportedAndLeavesNoFileBehind) {
    GenericInterface_c gi;
    gi.SetPath("T:/");
    const std::vector<char> image = RosterImage(RosterTables(), DefaultPlayers());
    Write("roster.db", std::string(image.begin(), image.end()));
    Write("roster-meta.xml", DescribeTables(RosterTables()));
    gi.Initialize("roster", 0);
    ASSERT_NE(gi.GetDatabase(), nullptr);

    using platform::NativeFileFault;
    // A write failing at once leaves nothing but the header; a later one, half the tables.
    const std::pair<NativeFileFault, uint32_t> cases[] = {
        {NativeFileFault::kShortWrite, 1}, {NativeFileFault::kShortWrite, 3}, {NativeFileFault::kNoSpace, 1},
        {NativeFileFault::kNoSpace, 3},    {NativeFileFault::kWriteError, 1}, {NativeFileFault::kWriteError, 3},
        {NativeFileFault::kRenameError, 1},  {NativeFileFault::kDirectorySyncError, 1}};
    for (const auto& [fault, countdown] : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(fault) << " at " << countdown);
        platform::ScopedNativeFileFault planted(fault, countdown);
        EXPECT_NE(gi.SaveDiffListAllGroups("changes"), KDB_ERROR_NONE);
        EXPECT_GT(platform::NativeFileFaultHits(), 0u);
        EXPECT_FALSE(std::filesystem::exists(mRoot / "changes.db"));
        EXPECT_FALSE(std::filesystem::exists(mRoot / "changes.db.tmp"));
    }
    // The whole-database save answers a failure too, where it once answered
    // success over a file that was never written.
    for (const auto& [fault, countdown] : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(fault) << " at " << countdown);
        platform::ScopedNativeFileFault planted(fault, countdown);
        EXPECT_EQ(gi.SaveDatabase("T:/copy", gi.GetDatabase(), DBOSAVEMODE_DATABASE), -DBOERROR_FAIL);
        EXPECT_FALSE(std::filesystem::exists(mRoot / "copy.db"));
    }
    EXPECT_EQ(gi.SaveDatabase("T:/copy", gi.GetDatabase(), DBOSAVEMODE_DATABASE), -DBOERROR_SUCCESS);
    EXPECT_EQ(gi.SaveDatabase("T:/copy", gi.GetDatabase(), DBOSAVEMODE_DATABASE), -DBOERROR_FAIL)
        << "an existing file is left as it is";

    // The name is free again: the next save is whole.
    Asserts().clear();
    const unsigned crc = gi.CalculateDiffListAllGroupsCRC();
    EXPECT_EQ(gi.SaveDiffListAllGroups("changes"), KDB_ERROR_NONE);
    gi.LoadDiffList("changes");
    EXPECT_EQ(gi.CalculateDiffListAllGroupsCRC(), crc);
    EXPECT_TRUE(Asserts().empty());
}

// The localization lists the databases in its directory and loads the one
// its product, language and country name, beside its description.
TEST_F(DiskTest, LocalizationListsAndLoadsItsFiles) {
    LocalizationInterface_c loc;
    loc.SetPath("T:/");
    const std::vector<char> image = LocalizationImage({{"hello", "Hello"}, {"bye", "Bye"}});
    Write("ZARN_ENG_US.db", std::string(image.begin(), image.end()));
    Write("ZARN_ENG_US-meta.xml", LocalizationDescription());
    Write("notes.txt", "not a database");
    EXPECT_EQ(loc.EnumerateDatabaseFiles(), 1u);
    EXPECT_STREQ(loc.GetDatabaseFileName(0), "ZARN_ENG_US");
    EXPECT_EQ(loc.GetDatabaseFileName(1), nullptr);
    loc.SetProduct(LOCALIZATION_PRODUCT_ZARN);
    loc.SetLanguage(LOCALIZATION_LANGUAGE_ENG);
    loc.SetCountry(LOCALIZATION_COUNTRY_US);
    ASSERT_EQ(loc.InitLocalization(), 1);
    qv::core::String text;
    EXPECT_EQ(loc.GetString(&text, "BYE", LOCALIZATION_CASE_NONE), 1);
    EXPECT_STREQ(text.c_str(), "Bye");
    EXPECT_TRUE(Asserts().empty()) << Asserts().front();
}

TEST_F(DiskTest, BrokenDescriptionReportsItsLine) {
    GenericInterface_c gi;
    gi.SetPath("T:/");
    Write("bad-meta.xml", "<database name=\"d\" shortname=\"bdbd\">\n<tables>\n<wrong/>\n</tables>\n</database>\n");
    Write("bad.db", "");
    gi.Initialize("bad", DBOLOADMODE_LOADNOTABLES);
    EXPECT_TRUE(Asserted("DBoManager_c::BuildDescription Parse Error."));
    EXPECT_NE(gi.GetDatabase(), nullptr);  // loading goes on with what was read
}

}  // namespace
}  // namespace dbotest
