/*
 * Loads archives from disk through a segmented package factory and checks the outcome: packages
 * with no sg1 entry, a package whose sg1 entry is the last one, and loads that end with a null
 * package. Each test writes its archive, starts the load and waits for a flag that the completion
 * callback sets; package and result are read only after that. The fixture owns the factory for the
 * length of one test, and a test that got a package releases it before the factory is deleted.
 */
#include <algorithm>
#include <atomic>
#include <cstring>

#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/independent/qv_asset.h"
#include "kivaux/qv45/independent/qv_package_segmented.h"
#include "tests/kivaux/support/package_files_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace Vy::kivaux::runtime;

// Receives the outcome of one load. It sits on the test's stack while the factory holds its
// address, so it must outlive the load; Load waits for the flag for that reason too.
class Opened final : public IAssetPackageLoadedCallback {
  public:
    void OnAssetPacakgeLoadComplete(IAssetPackage* p, int32_t r) override {
        package = p;
        result = r;
        // Stored last: a thread that sees true in the atomic flag also sees the two plain fields
        // written before it.
        done = true;
    }
    std::atomic<bool> done{false};
    IAssetPackage* package = nullptr;
    int32_t result = 0;
};

class SegmentedTest : public zqtest::PackageFilesTest {
  protected:
    void SetUp() override {
        PackageFilesTest::SetUp();
        segmented = CoreNew<QvAssetPackageFactorySegmented>("Package Factory", false);
        segmented->AddSearchPath("T:");
    }
    void TearDown() override {
        CoreDelete(segmented);
        PackageFilesTest::TearDown();
    }
    IAssetPackage* Load(const char* name, Opened& opened) {
        segmented->CreatePackage(name, &opened);
        EXPECT_TRUE(WaitFor([&] { return opened.done.load(); }));
        return opened.package;
    }
    // Copies the data out and deletes the asset, so the caller holds nothing of the package. A
    // failed load gives an empty vector, the same answer as for an asset of size zero.
    std::vector<uint8_t> Bytes(IAssetPackage* package, int32_t id) {
        IAsset* asset = nullptr;
        if (package->LoadAsset(id, &asset) != 0) return {};
        std::vector<uint8_t> bytes(asset->GetData(), asset->GetData() + asset->GetSize());
        CoreDelete(asset);
        return bytes;
    }
    QvAssetPackageFactorySegmented* segmented = nullptr;
};

TEST_F(SegmentedTest, WithoutAMarkerTheWholeArchiveIsTheDefaultSegment) {
    WriteArchive("menu.big", {{"movie", {1, 2}}, {"consts", {3}}, {"7", {7, 7}}});
    Opened opened;
    IAssetPackage* package = Load("menu.swf", opened);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->GetNumAssets(), 3u);
    EXPECT_EQ(Bytes(package, 0), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(Bytes(package, 1), (std::vector<uint8_t>{3}));
    // Found by its name, 7, although it is third in the archive; ids 0 and 1 go by position.
    EXPECT_EQ(Bytes(package, 7), (std::vector<uint8_t>{7, 7}));
    zqtest::DispatchCapture capture;
    IAsset* none = nullptr;
    // An id that no entry has is an error here, while QvPackage answers 0 with an empty asset.
    EXPECT_EQ(package->LoadAsset(9, &none), -1);
    EXPECT_EQ(none, nullptr);
    package->Release();
}

TEST_F(SegmentedTest, AMarkerThatIsTheLastEntryLeavesNoDisposableSegment) {
    WriteArchive("tail.big", {{"movie", {1}}, {"consts", {2}}, {"sg1", {0}}});
    Opened opened;
    IAssetPackage* package = Load("tail", opened);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(Bytes(package, 0), (std::vector<uint8_t>{1}));
    package->Release();
}

TEST_F(SegmentedTest, FailedLoadsAnswerNullAndLeaveNothingBehind) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    Opened missing;
    EXPECT_EQ(Load("absent", missing), nullptr);
    EXPECT_EQ(missing.result, -1);
    EXPECT_TRUE(capture.Reported("qv::core::filesys::Exists(pFileName)"));

    // Arenas after the marker need the core allocator's arena memory, which
    // this game's allocator does not have: the load fails as a whole.
    WriteArchive("arenas.big", {{"movie", {1}}, {"consts", {2}}, {"sg1", {0}}, {"5", std::vector<uint8_t>(200, 0)}});
    Opened arenas;
    EXPECT_EQ(Load("arenas", arenas), nullptr);
    EXPECT_EQ(arenas.result, -1);

    // A marker at offset 0.
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(tools::WriteBigImage({{"movie", {1}}, {"sg1", {0}}}, tools::BigWriteOptions{}, &image, &error));
    const uint8_t marker[] = {'s', 'g', '1', 0};
    // The search includes the terminating zero, so a longer name that merely starts with sg1 does
    // not match.
    auto at = std::search(image.begin(), image.end(), std::begin(marker), std::end(marker));
    ASSERT_NE(at, image.end());
    // Zero reads the same in either byte order, so the patch need not know which one the archive
    // uses.
    std::fill(at - 8, at - 4, 0);  // the entry's offset field
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // load starts.
    std::ofstream(mRoot / "zero.big", std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                              static_cast<std::streamsize>(image.size()));
    Opened zero;
    EXPECT_EQ(Load("zero", zero), nullptr);
}

}  // namespace
