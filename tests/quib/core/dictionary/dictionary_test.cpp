// Dictionaries: the create forms and who owns the buffer, replacing keys,
// writes that fail without losing the previous text, nested dictionaries,
// and the collection in which the first added dictionary answers.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pellnet/tagfield.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/garbage_collector.h"
#include "quib/core/dictionary/dictionary_collection.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace {

using Quib::Dictionary;
using Quib::DictionaryCollection;
using Quib::DictionaryConcrete;
using Quib::RefPtr;

// A heap that counts live blocks, so every test can check nothing leaks.
class CountingStrategy : public Quib::MemoryStrategy {
  public:
    CountingStrategy() : Quib::MemoryStrategy(0) {}
    // The failAll check comes before the count, so a refused request returns null and leaves live
    // as it was. A test can therefore switch failures on and off without upsetting the balance
    // that TearDown checks.
    void* MemoryAllocate(size_t size, const char*, int, uint32_t) override {
        if (failAll) return nullptr;
        ++live;
        return std::malloc(size);
    }
    // Every call lowers the count, so it comes back to zero only when each block returns to the
    // strategy that handed it out. A block given to another strategy would leave one count high
    // and the other negative, and both fail the checks in TearDown.
    void MemoryDeallocate(void* block) override {
        --live;
        std::free(block);
    }
    int live = 0;
    bool failAll = false;
};

// Both lists are global, so they outlast a single test; SetUp empties them so that one test's
// reports cannot be counted in the next.
std::vector<std::string> g_reports;
std::vector<std::string> g_prints;

// Reports read "message | expression"; prints are kept as they come.
class TextDebugStrategy final : public Quib::DebugStrategy {
  public:
    // The message comes from the latest DebugSetAssertionMessage call, so that call has to come
    // first. The message is not cleared here, so a second assertion without a new message would
    // repeat the old one. The test body carries on after a report, which lets it check the text
    // afterwards.
    bool DebugAssert(int, const char* expression, const char*, unsigned) override {
        g_reports.push_back(m_message + " | " + expression);
        return false;
    }
    // The text is formatted at once, because the variable arguments can be read only while this
    // call is running.
    void DebugSetAssertionMessage(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        m_message = Format(format, args);
        va_end(args);
    }
    void DebugPrintText(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        g_prints.push_back(Format(format, args));
        va_end(args);
    }

  private:
    // Text longer than 2047 characters is cut, since the last byte of the array is kept for the
    // terminator.
    static std::string Format(const char* format, va_list args) {
        char text[2048];
        vsnprintf(text, sizeof text, format, args);
        return text;
    }
    std::string m_message;
};

// Sends debug output and default allocations to objects the test can inspect. Blocks counted in
// defaults are those requested without an explicit heap, as in the assignment operator test.
class DictionaryFacade final : public QuibTest::TestGameFacade {
  public:
    Quib::DebugStrategy* GetDebugStrategy() override { return &text; }
    Quib::MemoryStrategy* GetDefaultMemoryStrategy() override { return &defaults; }
    TextDebugStrategy text;
    CountingStrategy defaults;
};

class DictionaryTest : public ::testing::Test {
  protected:
    // The state strategy is set before the collector is created, and TearDown undoes the two in
    // the opposite order, so the collector never runs without that strategy.
    void SetUp() override {
        g_reports.clear();
        g_prints.clear();
        Quib::SetStateMemoryStrategy(&state);
        Quib::GarbageCollector::Create();
    }
    // Runs after the test body has returned, so dictionaries and references local to the test are
    // already destroyed. The counts are read last, after the collector is gone; a block still held
    // on any of the three heaps then fails the test.
    void TearDown() override {
        Quib::GarbageCollector::Destroy();
        Quib::SetStateMemoryStrategy(nullptr);
        EXPECT_EQ(heap.live, 0);
        EXPECT_EQ(state.live, 0);
        EXPECT_EQ(defaults.live, 0);
    }
    DictionaryFacade facade;
    CountingStrategy heap, state;
    // An alias for the counter inside the facade, so tests can read it like heap and state. It is
    // declared after facade because it binds to a member of it.
    CountingStrategy& defaults = facade.defaults;
};

// Counts plain substring matches and knows nothing of keys or quotes: in "A=1 DATA=2" the field
// "A=" is found twice. Callers must pick keys that are not the tail of another key in the same
// text.
int Occurrences(const std::string& text, const std::string& field) {
    int n = 0;
    for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + 1)) ++n;
    return n;
}

TEST_F(DictionaryTest, CreateFormsAndWhoOwnsTheBuffer) {
    {
        RefPtr<DictionaryConcrete> owned = DictionaryConcrete::Create(64, &heap);
        EXPECT_EQ(heap.live, 2);  // the object and its buffer
        // The size includes the terminator, so an empty dictionary has size 1, not 0.
        EXPECT_EQ(owned->GetSize(), 1u);
        EXPECT_EQ(owned->GetCapacity(), 64u);
        EXPECT_STREQ(owned->GetData(), "");

        RefPtr<DictionaryConcrete> fromText = DictionaryConcrete::CreateFromText(32, "A=1 B=two", nullptr);
        EXPECT_EQ(state.live, 2);  // no strategy: the state strategy
        EXPECT_EQ(fromText->GetInteger("A", 0), 1);

        char text[] = "A=1 B=2";
        RefPtr<DictionaryConcrete> over = DictionaryConcrete::CreateOverText(text, &heap);
        // This compares addresses, not text: the dictionary works directly in the caller's array.
        // Its capacity is the 8 bytes of "A=1 B=2" with the terminator, so it has no spare room to
        // grow.
        EXPECT_EQ(over->GetData(), text);
        EXPECT_EQ(over->GetCapacity(), sizeof(text));
        // Deleting the first key also removes the separator after it, and the change shows in the
        // caller's array at once.
        over->Delete("A");
        EXPECT_STREQ(text, "B=2");

        char buffer[32] = "junk";
        RefPtr<DictionaryConcrete> overBuffer = DictionaryConcrete::CreateOverBuffer(buffer, sizeof(buffer), &heap);
        // Unlike CreateOverText, this form discards what the buffer held and starts with an empty
        // dictionary.
        EXPECT_STREQ(buffer, "");
        overBuffer->SetInteger("N", 5);
        EXPECT_STREQ(buffer, "N=5");
        EXPECT_EQ(heap.live, 4);  // two more objects, no buffers
    }
    EXPECT_TRUE(g_reports.empty());

    // "A=1234" needs 7 bytes with its terminator and only 4 are given. The failure is reported,
    // yet the caller still gets a usable object, left empty instead of holding part of the text.
    RefPtr<DictionaryConcrete> tooSmall = DictionaryConcrete::CreateFromText(4, "A=1234", &heap);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], "Tagfield too small. | iTagErr >= 0");
    EXPECT_STREQ(tooSmall->GetData(), "");
}

TEST_F(DictionaryTest, StackFormsCopiesAndAssignment) {
    DictionaryConcrete original(48, &heap);
    original.SetString("NAME", "Ann \"A\" Example");
    DictionaryConcrete copy(original, &heap);
    EXPECT_STREQ(copy.GetData(), original.GetData());
    // The copy takes over the capacity of 48 as well as the text, so it has the same room for
    // later writes.
    EXPECT_EQ(copy.GetCapacity(), 48u);
    DictionaryConcrete assigned(8, &heap);
    // The target has only 8 bytes, so the text cannot fit in its old buffer. Assignment takes a
    // new one from the default heap, which is why defaults.live becomes 1.
    assigned = original;  // the default strategy
    EXPECT_STREQ(assigned.GetData(), original.GetData());
    EXPECT_EQ(defaults.live, 1);
    // Assigning to itself must neither leak a block nor take a second one, so the count stays at
    // 1.
    assigned = assigned;
    EXPECT_EQ(defaults.live, 1);
    // From here copy points at a string literal, which must not be written, so the test only reads
    // it. The 48-byte block it owned has to be given back, or heap.live would not reach zero in
    // TearDown.
    copy.SetBuffer(const_cast<char*>("X=1"));
    EXPECT_STREQ(copy.GetData(), "X=1");
    char other[] = "Y=2";
    DictionaryConcrete over(other, nullptr);
    over.SetBuffer(other + 0);
    char third[] = "Z=3";
    over.SetBuffer(third);
    EXPECT_EQ(over.GetData(), third);  // a caller's buffer is pointed at, not copied
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(DictionaryTest, SettingAKeyTwiceKeepsTheLastButSetStructureAppends) {
    DictionaryConcrete d(256, &heap);
    d.SetInteger("A", 1);
    d.SetString("S", "first");
    d.SetInteger("A", 2);
    d.SetString("S", "second value");
    EXPECT_EQ(d.GetInteger("A", 0), 2);
    char out[32];
    // The return value is the length without quotes or terminator: "second value" has 12
    // characters.
    EXPECT_EQ(d.GetString("S", "", out, sizeof(out)), 12);
    EXPECT_STREQ(out, "second value");
    EXPECT_EQ(Occurrences(d.GetData(), "A="), 1);
    EXPECT_EQ(Occurrences(d.GetData(), "S="), 1);

    const int32_t first[] = {1, 2}, second[] = {3, 4};
    EXPECT_GT(d.SetStructure("U", first, 2), 0);
    EXPECT_GT(d.SetStructure("U", second, 2), 0);
    EXPECT_EQ(Occurrences(d.GetData(), "U="), 2);
    int32_t back[2];
    d.GetStructure("U", back, 2);
    EXPECT_EQ(back[0], 1);  // the first occurrence answers
    // Delete removes every occurrence of the key and returns how many there were, here the two
    // appended above.
    EXPECT_EQ(d.Delete("U"), 2);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(DictionaryTest, AFailedWriteLeavesThePreviousTextIntact) {
    DictionaryConcrete d(32, &heap);
    d.SetString("NAME", "short");
    d.SetInteger("N", 7);
    const std::string before = d.GetData();
    // The value alone has 40 characters, more than the whole 32-byte dictionary. The old NAME must
    // survive, so the room has to be settled before the old text is given up.
    d.SetString("NAME", "a name much too long for this dictionary");
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], "Tagfield not large enough | iTagErr >= 0");
    EXPECT_EQ(d.GetData(), before);
    d.SetString("OTHER", "also far too long for the room that is left");
    EXPECT_EQ(d.GetData(), before);
    // A replacement that fits only because the old value goes away.
    d.SetString("NAME", "exactly-this-long-now");
    // The new text, NAME with its 21-character value plus N=7, takes 31 of the 32 bytes with
    // separator and terminator. Had the old NAME=short stayed during the write, 42 would have been
    // needed.
    char out[32];
    d.GetString("NAME", "", out, sizeof(out));
    EXPECT_STREQ(out, "exactly-this-long-now");
    EXPECT_EQ(d.GetInteger("N", 0), 7);
    // Without scratch memory a replacement is refused, not half done.
    heap.failAll = true;
    d.SetInteger("N", 8);
    heap.failAll = false;
    EXPECT_EQ(d.GetInteger("N", 0), 7);
    EXPECT_NE(d.GetData(), std::string());
}

TEST_F(DictionaryTest, EveryTypeReadsBackAndAbsentKeysGiveDefaults) {
    DictionaryConcrete d(512, &heap);
    d.SetInteger("I", -5);
    // The comparison further down is exact, so the stored text must carry enough digits to give
    // back the identical float.
    d.SetFloat("F", 0.1f);
    d.SetFlags("FL", 0x06010084u);
    d.SetEpoch("E", 951782400u);
    // The value contains a space and something that looks like a field. It must be stored so that
    // PASS is not taken for a key of its own, which KeyExists checks below.
    d.SetString("S", "x PASS=1");
    d.SetRaw("R", "a|b|c");
    // A zero byte and one with the high bit set are values that plain text could not carry, so
    // both binary encodings have to translate them.
    const uint8_t bytes[] = {0, 1, 255};
    d.SetBinary("B", bytes, sizeof(bytes));
    d.SetBinary7("B7", bytes, sizeof(bytes));
    EXPECT_EQ(d.GetInteger("I", 0), -5);
    EXPECT_EQ(d.GetFloat("F", 0), 0.1f);
    EXPECT_EQ(d.GetFlags("FL", 0), 0x06010084u);
    EXPECT_EQ(d.GetEpoch("E", 0), 951782400u);
    EXPECT_EQ(d.GetEpoch("missing", 77), 77u);  // not the current time
    EXPECT_FALSE(d.KeyExists("PASS"));
    EXPECT_EQ(d.GetStringLength("S"), 8);
    char out[16];
    // Items are numbered from 0, so index 1 of "a|b|c" is "b", and the result is its length.
    EXPECT_EQ(d.GetDelimited("R", "", out, sizeof(out), 1, '|'), 1);
    EXPECT_STREQ(out, "b");
    // An index past the last item with a null default gives an error code instead of a length.
    EXPECT_EQ(d.GetDelimited("R", nullptr, out, sizeof(out), 5, '|'), TAGFIELD_ERR_NOTFOUND);
    uint8_t back[3];
    EXPECT_EQ(d.GetBinary("B", back, sizeof(back)), 3);
    EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
    EXPECT_EQ(d.GetBinary("B7", back, sizeof(back)), 3);
    EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
    EXPECT_EQ(d.GetInteger("missing", 3), 3);
    EXPECT_EQ(d.GetString("missing", "dflt", out, sizeof(out)), 4);
    EXPECT_TRUE(g_reports.empty());

    // Buffers that are too small are reported and answered negative.
    EXPECT_LT(d.GetString("S", "", out, 4), 0);
    // The optional form answers negative without a report, so the count below is still the one
    // from GetString. GetBinary, given the same short buffer, does report.
    EXPECT_LT(d.GetBinaryOptional("B", back, 2), 0);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], "String buffer too small. | iResult >= 0");
    EXPECT_LT(d.GetBinary("B", back, 2), 0);
    EXPECT_EQ(g_reports.back(), "Tagfield not large enough | iTagErr >= 0");
}

TEST_F(DictionaryTest, NestedDictionaries) {
    DictionaryConcrete inner(128, &heap);
    inner.SetString("NAME", "x Y=1");
    inner.SetInteger("N", 4);
    DictionaryConcrete outer(256, &heap);
    outer.SetInteger("A", 1);
    outer.SetDictionary("INNER", &inner);
    // N exists only inside the INNER value; a search of the outer dictionary must not look into
    // nested text.
    EXPECT_FALSE(outer.KeyExists("N"));
    {
        RefPtr<Dictionary> back = outer.GetDictionary("INNER");
        EXPECT_STREQ(back->GetData(), inner.GetData());
        EXPECT_EQ(back->GetInteger("N", 0), 4);
        // An absent nested dictionary comes back as an empty object, not null. Its capacity of 1
        // holds just the terminator.
        RefPtr<DictionaryConcrete> absent = static_cast<DictionaryConcrete*>(outer.GetDictionary("NONE"));
        EXPECT_EQ(absent->GetCapacity(), 1u);
        EXPECT_EQ(absent->GetSize(), 1u);
    }
    const std::string before = outer.GetData();
    // Merging a dictionary with itself, or with null, changes nothing and is not reported.
    outer.Merge(&outer);
    outer.Merge(nullptr);
    EXPECT_EQ(outer.GetData(), before);
    DictionaryConcrete extra(64, &heap);
    extra.SetInteger("A", 9);
    extra.SetInteger("B", 2);
    // A is present on both sides and takes the incoming 9 in place of 1, while B is new and is
    // added.
    outer.Merge(&extra);
    EXPECT_EQ(outer.GetInteger("A", 0), 9);
    EXPECT_EQ(outer.GetInteger("B", 0), 2);
    EXPECT_EQ(Occurrences(outer.GetData(), "A="), 1);
    outer.Clear();
    EXPECT_EQ(outer.GetSize(), 1u);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(DictionaryTest, DumpPrintsEveryKeyInTextOrder) {
    DictionaryConcrete d(128, &heap);
    d.SetInteger("A", 1);
    d.SetString("S", "two words");
    d.Dump();
    // The size is that of the stored text: A=1 is 3 characters, the separator 1 and S="two words"
    // 13, which with the terminator makes 18. The printed value has lost its quotes.
    const std::vector<std::string> expected = {"BEGIN DICTIONARY DUMP: Size(18)", "A=1", "S=two words",
                                               "END DICTIONARY DUMP"};
    EXPECT_EQ(g_prints, expected);
}

TEST_F(DictionaryTest, SampleOptionsFileParses) {
    // ctest names the source tree; run by hand, the file sits beside this one.
    const char* source = std::getenv("ZQ_SOURCE_DIR");
    std::string here = __FILE__;
    here = here.substr(0, here.find_last_of('/'));
    const std::string folder = source ? std::string(source) + "/tests/quib/core/dictionary" : here;
    std::ifstream file(folder + "/data/voro.ini", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that could not be opened also reads as empty, so the test stops here instead of
    // failing on each key.
    ASSERT_FALSE(text.empty());
    RefPtr<DictionaryConcrete> options = DictionaryConcrete::CreateFromText(4096, text.c_str(), &heap);
    char out[64];
    options->GetString("ServerAddress", "", out, sizeof(out));
    EXPECT_STREQ(out, "127.0.0.1");
    EXPECT_EQ(options->GetInteger("ServerPort", 0), 30440);
    options->GetString("ProductDisplayName", "", out, 24);
    EXPECT_STREQ(out, "ZARN Online");
    // The default of 2 differs from the 4 in the file, so a failed lookup could not pass by
    // chance.
    EXPECT_EQ(options->GetInteger("KickStartNumPLayers", 2), 4);
    options->GetString("Startup_SoundTrack", "", out, 16);
    EXPECT_STREQ(out, "false");
    options->GetDelimited("RevealWebOfferTeamName", "", out, sizeof(out), 2, ',');
    EXPECT_STREQ(out, "Greens");
    EXPECT_FALSE(options->KeyExists("zarnquib"));  // the comment line
    EXPECT_TRUE(g_reports.empty());
}

constexpr uint32_t kCore = PELL_FOURCC('c', 'o', 'r', 'e');
constexpr uint32_t kTick = PELL_FOURCC('t', 'i', 'c', 'k');
constexpr uint32_t kClnt = PELL_FOURCC('c', 'l', 'n', 't');

TEST_F(DictionaryTest, CollectionAnswersFromTheFirstAddedThatHoldsTheKey) {
    // SHARED is in both dictionaries with different values, so the answer shows which one was
    // asked first; the ONLY keys show that the search goes on to the next.
    RefPtr<DictionaryConcrete> core = DictionaryConcrete::CreateFromText(64, "SHARED=core ONLYCORE=1", &heap);
    RefPtr<DictionaryConcrete> tick = DictionaryConcrete::CreateFromText(64, "SHARED=tick ONLYTICK=2", &heap);
    {
        DictionaryCollection collection(2, &heap);
        collection.SetDictionary(kCore, core);
        collection.SetDictionary(kTick, tick);
        char out[16];
        collection.GetString("SHARED", "", out, sizeof(out));
        EXPECT_STREQ(out, "core");
        EXPECT_EQ(collection.GetInteger("ONLYTICK", 0), 2);
        EXPECT_TRUE(collection.KeyExists("ONLYCORE"));
        // Replacing an entry keeps its place.
        RefPtr<DictionaryConcrete> core2 = DictionaryConcrete::CreateFromText(64, "SHARED=core2", &heap);
        collection.SetDictionary(kCore, core2);
        collection.GetString("SHARED", "", out, sizeof(out));
        EXPECT_STREQ(out, "core2");
        EXPECT_FALSE(collection.KeyExists("ONLYCORE"));
        // With the first entry gone, the next one in order answers for SHARED.
        collection.RemoveDictionary(kCore);
        collection.GetString("SHARED", "", out, sizeof(out));
        EXPECT_STREQ(out, "tick");
        EXPECT_EQ(collection.GetCount(), 1u);
        // Writes are ignored.
        collection.SetInteger("ONLYTICK", 9);
        collection.SetString("NEW", "x");
        EXPECT_EQ(collection.GetInteger("ONLYTICK", 0), 2);
        EXPECT_FALSE(collection.KeyExists("NEW"));
        EXPECT_TRUE(g_reports.empty());
        // Absent keys: defaults, the default string cut to size - 1.
        EXPECT_EQ(collection.GetString("NONE", "default", out, 4), 3);
        EXPECT_STREQ(out, "def");
        // The default is copied whole instead of being split: the result is 3, the length of
        // "a,b", although item 1 was asked for.
        EXPECT_EQ(collection.GetDelimited("NONE", "a,b", out, sizeof(out), 1, ','), 3);
        EXPECT_EQ(collection.GetFloat("NONE", 1.5f), 1.5f);
        int32_t values[2] = {7, 7};
        EXPECT_EQ(collection.GetStructure("NONE", values, 2), 0);
        EXPECT_TRUE(g_reports.empty());
        // The collection has room for two, and tick with core fills it, so the kClnt insertion is
        // refused with a report. The refused call takes no reference: core has one from this test
        // and one from the kCore entry.
        collection.SetDictionary(kCore, core);
        collection.SetDictionary(kClnt, core);  // full
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_EQ(g_reports[0], "You cannot insert into a list that is full. | m_uSize < m_uCapacity");
        EXPECT_EQ(core->GetReferenceCount(), 2u);
    }
    EXPECT_EQ(core->GetReferenceCount(), 1u);  // the collection let go
}

TEST_F(DictionaryTest, CollectionReportsWhatItCannotAnswer) {
    DictionaryCollection collection(12, nullptr);
    {
        RefPtr<DictionaryConcrete> empty = static_cast<DictionaryConcrete*>(collection.GetDictionary("NONE"));
        EXPECT_EQ(empty->GetCapacity(), 1u);
    }
    ASSERT_EQ(g_prints.size(), 1u);
    EXPECT_EQ(g_prints[0], "DictionaryCollection::GetDictionary: Could not find dictionary [NONE]");
    EXPECT_EQ(collection.GetSize(), 0u);
    EXPECT_STREQ(collection.GetData(), "");
    // The failed lookup, GetSize and GetData leave three reports between them, though each still
    // gives a usable answer.
    EXPECT_EQ(g_reports.size(), 3u);
    RefPtr<DictionaryConcrete> nested = DictionaryConcrete::CreateFromText(64, "N=\"A=1 B=2\"", &heap);
    collection.SetDictionary(kCore, nested);
    // The value of N is itself dictionary text, so the collection finds it in its entry and
    // returns it as a dictionary. The reference taken here keeps it usable on its own.
    RefPtr<Dictionary> inner = collection.GetDictionary("N");
    EXPECT_EQ(inner->GetInteger("B", 0), 2);
    collection.Clear();
    EXPECT_EQ(collection.GetCount(), 0u);
}

}  // namespace
