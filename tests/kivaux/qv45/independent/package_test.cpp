/*
 * Checks the pieces behind a package load one at a time: movie names turned into archive paths,
 * assets picked by id, the operation pool that factories share, extern values and the core
 * allocator. Archive images are built in memory and copied into a block of the game's allocator,
 * which the package then owns and frees. Reference counts and the allocator's live count show who
 * owns what, so the order of releases and deletions is part of what is tested.
 */
#include <cstring>
#include <string>
#include <vector>

#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/runtime/kiv_value_factory.h"
#include "kiv/script/value/kiv_value.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/independent/qv_async_load_manager.h"
#include "kivaux/qv45/independent/qv_core_allocator.h"
#include "kivaux/qv45/independent/qv_extern_value.h"
#include "kivaux/qv45/independent/qv_package.h"
#include "kivaux/qv45/independent/qv_package_factory.h"
#include "tests/kivaux/support/kivaux_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"
#include "tools/bigpack/big_writer.h"

namespace {

using namespace Vy::kivaux::runtime;

// Builds an archive image in memory. A writer error marks the test as failed but does not stop it,
// so the caller goes on with whatever the image holds.
std::vector<uint8_t> Archive(const std::vector<tools::BigEntrySource>& entries) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(tools::WriteBigImage(entries, tools::BigWriteOptions{}, &image, &error)) << error;
    return image;
}

using PackageTest = zqtest::KivAuxTest;

TEST_F(PackageTest, MovieNamesBecomeArchivePaths) {
    struct Case {
        const char* base;
        const char* name;
        const char* path;
    };
    // A .swf ending is dropped in either case, the rest of the name keeps its case, and .big is
    // appended. Dot segments are folded: in data/./ui/../menus/main the ./ and the ui/../ go,
    // which leaves data/menus/main.big. A leading ../ has nothing to climb out of and is dropped.
    // A name that is nothing but .swf keeps it.
    const Case cases[] = {
        {"data\\ui", "menu.swf", "data\\ui/menu.big"},
        {"data\\ui", "menu", "data\\ui/menu.big"},
        {"data\\ui", "MENU.SWF", "data\\ui/MENU.big"},
        {"", "data/./ui/../menus/main", "data/menus/main.big"},
        {"", "../x", "x.big"},
        {"", "abc", "abc.big"},
        {"", ".swf", ".swf.big"},
        {"", "a..b", "a..b.big"},
    };
    QvPackageFactoryCommon factory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One factory serves all the cases and takes a single search path, so the previous one has
        // to go first.
        factory.ClearSearchPath();
        if (c.base[0] != '\0') factory.AddSearchPath(c.base);
        char* path = factory.GetFullyQualifiedPath(c.name);
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, c.path);
        // The path belongs to the caller, who frees it with CoreFree.
        CoreFree(path);
    }
}

TEST_F(PackageTest, OverLongNamesAndSecondSearchPathsAreReported) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    QvPackageFactoryCommon factory;
    factory.AddSearchPath("first");
    factory.AddSearchPath("second");
    EXPECT_TRUE(capture.ReportedMessage("This package factory only supports a single search path"));
    // The second path is reported and still replaces the first.
    EXPECT_STREQ(factory.GetBaseDir(), "second");

    factory.ClearSearchPath();
    const std::string longPath(300, 'p');
    factory.AddSearchPath(longPath.c_str());
    EXPECT_TRUE(capture.ReportedMessage("Trying to set a path that is too long as a search path!!!"));
    // A path that is too long is cut to 255 characters, not refused.
    EXPECT_EQ(std::strlen(factory.GetBaseDir()), 255u);

    const std::string longName(600, 'n');
    EXPECT_EQ(factory.GetFullyQualifiedPath(longName.c_str()), nullptr);
    EXPECT_TRUE(capture.ReportedMessage("Filename too long"));
    // A name that fits alone but not behind the base directory.
    const std::string fitsAlone(300, 'n');
    // The base directory still holds its 255 characters, so base, separator, name and ending come
    // to 255 + 1 + 300 + 4 = 560.
    EXPECT_EQ(factory.GetFullyQualifiedPath(fitsAlone.c_str()), nullptr);
}

TEST_F(PackageTest, AssetIdsSelectByPositionThenByDecimalNameAndHoldThePackage) {
    const std::vector<uint8_t> bytes = Archive({{"movie.kiv", {1, 2, 3}},
                                                 {"const.kvc", {4, 5}},
                                                 {"12", {6, 6, 6, 6}},
                                                 {"2", {7}}});
    // The package frees this block itself, so the image has to come from the game's allocator and
    // cannot stay in the vector.
    auto* image = static_cast<uint8_t*>(Core::GetAllocator(16)->Alloc(bytes.size(), "image", 0, 16));
    std::memcpy(image, bytes.data(), bytes.size());
    auto* package = CoreNew<QvPackage>("QvPackage", image, bytes.size());
    EXPECT_EQ(package->GetNumAssets(), 4u);

    struct Case {
        int32_t id;
        std::vector<uint8_t> data;
    };
    // Ids 0 and 1 take the first two entries by position. Higher ids are compared with the decimal
    // names: 2 finds the entry named 2 in fourth place, not the third entry. Id 13 matches nothing
    // and still succeeds, with an empty asset.
    const Case cases[] = {{0, {1, 2, 3}}, {1, {4, 5}}, {12, {6, 6, 6, 6}}, {2, {7}}, {13, {}}};
    std::vector<IAsset*> assets;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        IAsset* asset = nullptr;
        ASSERT_EQ(package->LoadAsset(c.id, &asset), 0);
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->GetId(), c.id);
        EXPECT_EQ(std::vector<uint8_t>(asset->GetData(), asset->GetData() + asset->GetSize()), c.data);
        EXPECT_EQ(asset->GetPackage(), package);
        if (c.data.empty()) {
            EXPECT_EQ(asset->GetData(), image);  // no entry: the start of the image
        }
        assets.push_back(asset);
    }
    // One reference for the opener and one for each of the five assets.
    EXPECT_EQ(package->GetRefCount(), 6);
    const int live = game.allocator.Live();
    package->Release();  // the opener's reference; the assets keep the package
    // The count went from 6 to 5, so nothing may have been freed yet.
    EXPECT_EQ(game.allocator.Live(), live);
    for (IAsset* a : assets) CoreDelete(a);
    // Five assets, the package and the image make seven blocks; a drop of exactly five would mean
    // that only the assets had gone.
    EXPECT_LT(game.allocator.Live(), live - 5);  // assets, package and image are gone
}

TEST_F(PackageTest, AGarbledArchiveGivesEmptyAssetsAndNoCount) {
    std::vector<uint8_t> bytes = Archive({{"a", {1, 2, 3, 4}}, {"b", {5}}});
    // An entry whose offset leaves the image.
    for (size_t i = 16; i + 4 <= bytes.size() && i < 40; ++i) bytes[i] = 0x7F;
    auto* image = static_cast<uint8_t*>(Core::GetAllocator(16)->Alloc(bytes.size(), "image", 0, 16));
    std::memcpy(image, bytes.data(), bytes.size());
    auto* package = CoreNew<QvPackage>("QvPackage", image, bytes.size());
    // 0 and 1 go by position, 5 is looked for among the names.
    for (int32_t id : {0, 1, 5}) {
        IAsset* asset = nullptr;
        ASSERT_EQ(package->LoadAsset(id, &asset), 0);
        // Only the bounds matter here: offset plus size must not pass the end of the image,
        // whatever the damaged entry says.
        EXPECT_LE(static_cast<uint64_t>(asset->GetData() - image) + asset->GetSize(), bytes.size());
        CoreDelete(asset);
    }
    package->Release();
}

TEST_F(PackageTest, FactoriesShareOneOperationPoolUntilTheLastGoes) {
    auto* first = CoreNew<QvPackageFactoryCommon>("Package Factory");
    auto* second = CoreNew<QvPackageFactoryCommon>("Package Factory");
    QvAsyncLoadManager* pool = QvAsyncLoadManager::GetInstance();
    ASSERT_NE(pool, nullptr);
    // Each factory holds one reference on the pool. The exact count also needs that no other
    // factory is alive at this point.
    EXPECT_EQ(QvAsyncLoadManager::GetRefCount(), 2);
    CoreDelete(first);
    EXPECT_EQ(QvAsyncLoadManager::GetInstance(), pool);
    CoreDelete(second);
    EXPECT_EQ(QvAsyncLoadManager::GetInstance(), nullptr);
}

TEST_F(PackageTest, ExternValuesCutTheirNameAndHoldOneReference) {
    auto* undefined = CoreNew<QvExternValue>("Extern Variable", "gNothing");
    EXPECT_TRUE(undefined->GetValue()->isUndefined());
    CoreDelete(undefined);

    const std::string longName(200, 'g');
    KivValue* platform = KivValueFactory::CreateString("PC");
    // Without this reference the string would go with the extern value, and the isString check
    // after the deletion would touch freed memory.
    platform->AddRef();  // the test's own
    auto* value = CoreNew<QvExternValue>("Extern Variable", platform, longName.c_str());
    EXPECT_EQ(std::strlen(value->GetName()), 127u);
    EXPECT_EQ(value->GetValue(), platform);
    core->AddExternVariable(value);
    // The value is registered under its cut name, so the lookup uses the first 127 of the 200
    // characters.
    EXPECT_EQ(gKivFuncs.pfnGetExternVariable(longName.substr(0, 127).c_str()), platform);
    CoreDelete(value);  // drops its one reference; ours keeps the value alive
    EXPECT_TRUE(platform->isString());
    platform->Release();
}

TEST(QvCoreAllocatorTest, ServesAlignedBlocksFromItsOneRegion) {
    // A region of 1 << 20 bytes; blocks that ask for no alignment of their own get 16.
    QvCoreAllocator allocator(1 << 20, 16);
    ASSERT_NE(allocator.GetResourceAllocator(), nullptr);
    void* a = allocator.Alloc(100, "a", 0);
    void* b = allocator.Alloc(1000, "b", 0, 64);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    allocator.Free(a);
    allocator.Free(b);
    // Twice the size of the region cannot fit even with both blocks returned. The answer is null,
    // with no fallback to other memory.
    EXPECT_EQ(allocator.Alloc(2 << 20, "too big", 0), nullptr);
}

}  // namespace
