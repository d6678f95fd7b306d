/*
 * Checks how arena images loaded more than once are told apart by id. Making a QvAsset over an
 * image with the arena signature asks the generator for an id near the image's own and writes it
 * back into the image; deleting the asset gives the id up for reuse. The tests that make assets
 * create the generator instance first and destroy it after the last asset is gone.
 */
#include <vector>

#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/independent/qv_arena_id_generator.h"
#include "kivaux/qv45/independent/qv_asset.h"
#include "kivaux/qv45/independent/qv_package.h"
#include "tests/kivaux/support/kivaux_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace Vy::kivaux::runtime;

// A package that only counts references.
class CountingPackage final : public IAssetPackage {
  public:
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    int32_t LoadAsset(int32_t, IAsset**) override { return -1; }
    void LoadAsset(int32_t, IAssetLoadedCallback*) override {}
    uint32_t GetNumAssets() const override { return 0; }
    IAssetIdTable* GetAssetIdTable() const override { return QvAssetIdTable::Get(); }
    int refs = 0;
};

// The start of an arena image: the signature and the id field.
std::vector<uint8_t> ArenaHeader(uint32_t id) {
    std::vector<uint8_t> bytes(64, 0);
    bytes[0] = 0x89;
    bytes[1] = 'R';
    bytes[2] = 'W';
    bytes[3] = '4';
    QvAsset::SetArenaId(bytes.data(), id);
    return bytes;
}

class ArenaIdTest : public zqtest::KivAuxTest {
  protected:
    // The reference added here is the one the asset releases when deleted, so refs ends at 0. The
    // asset works on the caller's bytes and may rewrite their id, so the vector must outlive it.
    QvAsset* Make(std::vector<uint8_t>& bytes) {
        package.AddRef();
        return CoreNew<QvAsset>("QvAsset", static_cast<uint32_t>(bytes.size()), bytes.data(), 5, &package);
    }
    CountingPackage package;
};

TEST_F(ArenaIdTest, CopiesOfOneArenaGetFreshIdsAndAFreedIdIsReusedFirst) {
    zqtest::DispatchCapture capture;
    QvArenaIdGenerator::CreateInstance();
    std::vector<uint8_t> a = ArenaHeader(0x1230), b = ArenaHeader(0x1230), c = ArenaHeader(0x1230);
    QvAsset* first = Make(a);
    QvAsset* second = Make(b);
    EXPECT_EQ(QvAsset::ArenaId(a.data()), 0x1230u);
    EXPECT_EQ(QvAsset::ArenaId(b.data()), 0x1231u);
    CoreDelete(first);  // never registered in the arena group: reported, package still released
    // Comparing with the flag covers both builds: the report must appear where debug checks are
    // compiled in and must be absent elsewhere.
    EXPECT_EQ(capture.ReportedMessage("QvAsset::~QvAsset: Arena ID not in global map"), zqtest::kDebugChecksCompiled);
    QvAsset* third = Make(c);
    EXPECT_EQ(QvAsset::ArenaId(c.data()), 0x1230u);
    CoreDelete(second);
    CoreDelete(third);
    EXPECT_EQ(package.refs, 0);
    QvArenaIdGenerator::DestroyInstance();
}

// 0x1231 & 0xF is 1, so this base id is reported but left as it is. The second half uses bytes
// without the signature, which must come back unchanged.
TEST_F(ArenaIdTest, ABaseIdWithLowBitsKeepsItsIdAndRawDataIsLeftAlone) {
    zqtest::DispatchCapture capture;
    QvArenaIdGenerator::CreateInstance();
    std::vector<uint8_t> odd = ArenaHeader(0x1231);
    QvAsset* asset = Make(odd);
    EXPECT_EQ(QvAsset::ArenaId(odd.data()), 0x1231u);
    EXPECT_EQ(capture.Reported("((pArena->id & 0xF) == 0)"), zqtest::kDebugChecksCompiled);
    CoreDelete(asset);

    // Drops the reports of the first half, so that the empty list checked below speaks for the raw
    // asset alone.
    capture.Clear();
    std::vector<uint8_t> raw(64, 0x11);
    const std::vector<uint8_t> before = raw;
    QvAsset* plain = Make(raw);
    CoreDelete(plain);
    EXPECT_EQ(raw, before);
    EXPECT_TRUE(capture.asserts.empty());  // not looked up in the arena group
    EXPECT_EQ(package.refs, 0);
    QvArenaIdGenerator::DestroyInstance();
}

// One block covers 1024 ids, here 0x4000 to 0x43FF, so the next id is 0x4400. After both releases
// each block has a free id, and the lower one, 0x4003, is handed out first.
TEST_F(ArenaIdTest, The1025thIdComesFromASecondBlockAndReleasesFindTheirBlock) {
    QvArenaIdGeneratorImpl generator;
    int32_t id = 0;
    for (int i = 0; i < 1024; ++i) ASSERT_TRUE(generator.Generate(0x4000, &id));
    EXPECT_EQ(id, 0x4000 + 1023);
    ASSERT_TRUE(generator.Generate(0x4000, &id));
    EXPECT_EQ(id, 0x4000 + 1024);
    EXPECT_TRUE(generator.Release(0x4000 + 1024));
    EXPECT_TRUE(generator.Release(0x4000 + 3));
    ASSERT_TRUE(generator.Generate(0x4000, &id));
    EXPECT_EQ(id, 0x4000 + 3);
    EXPECT_FALSE(generator.Release(0x100));  // below every block
}

// A single DestroyInstance leaves no instance behind, even after two creations.
TEST_F(ArenaIdTest, ASecondGeneratorIsReportedAndReplacesTheFirst) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    QvArenaIdGenerator::CreateInstance();
    QvArenaIdGenerator::CreateInstance();
    EXPECT_TRUE(capture.Reported("!spInstance"));
    EXPECT_NE(QvArenaIdGenerator::GetInstance(), nullptr);
    QvArenaIdGenerator::DestroyInstance();
    EXPECT_EQ(QvArenaIdGenerator::GetInstance(), nullptr);
}

}  // namespace
