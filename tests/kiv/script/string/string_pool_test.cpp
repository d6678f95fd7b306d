// The string pool: predefined constants, interning with user counts and
// pinning, bucket chains, and shut-down.
#include "kiv/script/string/string_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/kiv/script/string/string_fixture.h"
#include "tests/support/needs_assertions.h"

// A stand-in for the runtime's string value: what the pool touches of it.
class KivString {
  public:
    explicit KivString(const VyStringC& text) : str(text) { ++sLive; }
    ~KivString() { --sLive; }
    VyStringC str;
    KivString* next = nullptr;
    KivString* holds = nullptr;  // a pooled value this one uses, released with it
    int32_t root = 0;
    int32_t refs = 0;
    static inline int sLive = 0;
    static inline int sFlushes = 0;
};

namespace {

const KivStringPoolValueOps kOps = {
    [](const VyStringC& text) { return new KivString(text); },
    [](KivString* v) { ++v->refs; },
    [](KivString* v) {
        if (--v->refs != 0) return;
        KivString* held = v->holds;
        delete v;
        if (held != nullptr) StringPool::Release(held);
    },
    [](const KivString* v) { return v->refs; },
    [](const KivString* v) -> const VyStringC& { return v->str; },
    [](const KivString* v) { return v->next; },
    [](KivString* v, KivString* next) { v->next = next; },
    [](const KivString* v) { return v->root; },
    [](KivString* v, int32_t root) { v->root = root; },
    [] { ++KivString::sFlushes; },
};

class StringPoolTest : public StringTest {
  protected:
    void SetUp() override {
        StringTest::SetUp();
        KivString::sLive = 0;
        ASSERT_TRUE(StringPool::Initialize(pool, 4, kOps));  // few buckets: chains form
    }
    void TearDown() override {
        StringPool::Shutdown();
        EXPECT_EQ(KivString::sLive, 0);
        StringTest::TearDown();
    }
};

TEST_F(StringPoolTest, ConstantsAreStaticAndFoundWithoutCase) {
    const VyStringC& proto = StringPool::GetString(SC___proto__);
    EXPECT_STREQ(proto.c_str(), "__proto__");
    EXPECT_TRUE(proto.IsConstantString());
    EXPECT_STREQ(StringPool::GetString(SC_prototype).c_str(), "prototype");
    EXPECT_STREQ(StringPool::GetString(SC__z).c_str(), "_z");
    EXPECT_STREQ(StringPool::GetString(SC_XML).c_str(), "XML");
    EXPECT_EQ(StringPool::GetString(SC_onLoad).CalculateHashValue(), VyStringC::HashText("onload"));
    EXPECT_EQ(LiveBlocks(), 1u);  // only the bucket array

    EXPECT_EQ(StringPool::FindConstant("ONLOAD"), &StringPool::GetString(SC_onLoad));
    EXPECT_EQ(StringPool::FindConstant("onLoadX"), nullptr);
    EXPECT_EQ(StringPool::FindConstant("onLoa"), nullptr);
    EXPECT_EQ(StringPool::FindConstant("xml"), &StringPool::GetString(SC_XML));
    EXPECT_TRUE(StringPool::CheckConstants());

    // A copy shares the static buffer; changing it makes a private copy.
    VyStringC copy(StringPool::GetString(SC_onEnterFrame));
    copy += "!";
    EXPECT_STREQ(StringPool::GetString(SC_onEnterFrame).c_str(), "onEnterFrame");
    EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u);
}

TEST_F(StringPoolTest, InterningTwiceGivesOneEntry) {
    KivString* a = StringPool::Intern("gotoAndPlay");
    KivString* b = StringPool::Intern("gotoAndPlay");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->root, 2);
    EXPECT_EQ(a->refs, 1);  // the pool's own reference
    KivString* upper = StringPool::Intern("GotoAndPlay");
    EXPECT_NE(upper, a);  // texts match with case
    StringPool::Release(upper);
    StringPool::Release(StringPool::Intern("GotoAndPlay"));
    StringPool::Release(StringPool::Intern("GotoAndPlay"));
    auto stats = StringPool::GetStatistics();
    EXPECT_EQ(stats.pooledStrings, 1);
    EXPECT_EQ(stats.outstandingReferences, 2);
    EXPECT_GT(stats.bytesSaved, 0);
    StringPool::Release(a);
    EXPECT_EQ(KivString::sLive, 1);
    StringPool::Release(b);
    EXPECT_EQ(KivString::sLive, 0);  // removed from the pool and freed
    stats = StringPool::GetStatistics();
    EXPECT_EQ(stats.pooledStrings, 0);
    EXPECT_EQ(stats.outstandingReferences, 0);
    EXPECT_EQ(stats.bytesSaved, 0);
    EXPECT_EQ(stats.pooledStringsPeak, 2);
    EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u);
}

// The pool lets go of a value with its lock free: a value that goes may
// release other pooled values.
TEST_F(StringPoolTest, AValueThatGoesMayReleaseOtherPooledValues) {
    KivString* outer = StringPool::Intern("outer");
    ASSERT_NE(outer, nullptr);
    outer->holds = StringPool::Intern("inner");
    StringPool::Release(outer);
    EXPECT_EQ(KivString::sLive, 0) << "the inner value went with the outer one";
    EXPECT_EQ(StringPool::GetStatistics().pooledStrings, 0);
}

TEST_F(StringPoolTest, SixtyThreeUsersPinTheEntry) {
    // Its users' savings come back as they go, pinned or not: what is left
    // is the entry's own cost, which shut-down gives back.
    KivString* entry = StringPool::Intern("_root");
    const int32_t entryOnly = StringPool::GetStatistics().bytesSaved;
    for (int i = 1; i < 70; ++i) StringPool::Intern("_root");
    EXPECT_EQ(entry->root, StringPool::kMaxGCRoot);
    for (int i = 0; i < 70; ++i) StringPool::Release(entry);
    EXPECT_EQ(KivString::sLive, 1);  // stays for good
    EXPECT_EQ(StringPool::Intern("_root"), entry);
    StringPool::Release(entry);
    auto stats = StringPool::GetStatistics();
    EXPECT_EQ(stats.outstandingReferences, 0);
    EXPECT_EQ(stats.bytesSaved, entryOnly);
    StringPool::Shutdown();
    EXPECT_EQ(StringPool::GetStatistics().bytesSaved, 0);
    EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u)
        << (zqtest::KivHost::ReportCount() > 0 ? zqtest::KivHost::Reports()[0] : std::string());
}

TEST_F(StringPoolTest, EntriesSharingABucketAreFoundByTheirText) {
    // With four buckets, many texts share one; each is found by its own text.
    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i) texts.push_back("name" + std::to_string(i));
    std::vector<KivString*> entries;
    for (const std::string& t : texts) entries.push_back(StringPool::Intern(t.c_str()));
    for (size_t i = 0; i < texts.size(); ++i) {
        KivString* again = StringPool::Intern(texts[i].c_str());
        EXPECT_EQ(again, entries[i]) << texts[i];
        EXPECT_STREQ(again->str.c_str(), texts[i].c_str());
        StringPool::Release(again);
    }
    // Releasing from the middle of chains keeps the rest reachable.
    for (size_t i = 0; i < entries.size(); i += 2) StringPool::Release(entries[i]);
    for (size_t i = 1; i < entries.size(); i += 2) {
        EXPECT_EQ(StringPool::Intern(texts[i].c_str()), entries[i]);
        StringPool::Release(entries[i]);
        StringPool::Release(entries[i]);
    }
    EXPECT_EQ(KivString::sLive, 0);
    EXPECT_EQ(StringPool::GetStatistics().pooledStrings, 0);
}

TEST_F(StringPoolTest, ReleasingAStrangerIsRefused) {
    ZQ_NEEDS_ASSERTIONS();
    KivString* entry = StringPool::Intern("kept");
    KivString stranger(VyStringC("kept"));
    StringPool::Release(&stranger);
    EXPECT_TRUE(zqtest::KivHost::Reported("bFound"));
    EXPECT_EQ(entry->root, 1);
    EXPECT_EQ(StringPool::Intern("kept"), entry);
    StringPool::Release(entry);
    StringPool::Release(entry);
}

TEST_F(StringPoolTest, ShutdownReportsEntriesStillInUseAndFreesThem) {
    ZQ_NEEDS_ASSERTIONS();
    StringPool::Intern("leaked");
    KivString::sFlushes = 0;
    StringPool::Shutdown();
    EXPECT_TRUE(zqtest::KivHost::Reported("MAX_GCROOT"));
    EXPECT_EQ(KivString::sLive, 0);
    EXPECT_EQ(KivString::sFlushes, 1);
    EXPECT_TRUE(StringPool::GetString(SC_onLoad).IsEmpty());  // reported: the pool is down
    EXPECT_FALSE(StringPool::CheckConstants());
    EXPECT_EQ(LiveBlocks(), 0u);
    ASSERT_TRUE(StringPool::Initialize(pool, 4, kOps));  // for TearDown
}

}  // namespace
