// News files from a real lobby server: a collection stores each file as a
// dictionary under its tag, failures complete their entry without one, and
// cancelling takes the dictionary away again.
#include <string>

#include "quib/content/news/news_file_collection_concrete.h"
#include "quib/core/dictionary/dictionary_collection.h"
#include "tests/quib/content/support/content_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

constexpr uint32_t kCore = PELL_FOURCC('c', 'o', 'r', 'e');
constexpr uint32_t kKova = PELL_FOURCC('k', 'o', 'v', 'a');

// Downloads write into the facade's dictionary collection, and Value reads from the same one. The
// tests therefore see what the rest of the program would see as its configuration, not the
// collection's inner state.
class NewsTest : public LobbyContentTest {
  protected:
    void SetUp() override {
        LobbyContentTest::SetUp();
        files = new (__FILE__, __LINE__, 0, &game.persistentHeap) NewsFileCollectionConcrete(4, &game.persistentHeap);
    }
    void TearDown() override {
        // The collection lives on the game's persistent heap, so it goes before the base fixture
        // does.
        files = nullptr;
        LobbyContentTest::TearDown();
    }
    DictionaryCollection* Configuration() {
        return static_cast<DictionaryCollection*>(facade->GetDictionaryCollection());
    }
    std::string Value(const char* key) {
        char value[64] = "";
        // The default text makes a missing key differ from one with an empty value. The buffer
        // holds 63 characters and the terminator.
        Configuration()->GetString(key, "<none>", value, sizeof value);
        return value;
    }

    RefPtr<NewsFileCollectionConcrete> files;
};

// Collects the outcome of a download used without a collection. The causes are kept as a list so
// that a repeated failure would be visible.
class NewsRecorder final : public NewsDownloadCallback {
  public:
    void NewsDownloadSuccess(void*, const char* t) override { text = t; ++successes; }
    void NewsDownloadFailure(void*, int32_t c) override { causes.push_back(c); }
    std::string text;
    int successes = 0;
    std::vector<int32_t> causes;
};

TEST_F(NewsTest, EveryFileCompletesAndOnlyReceivedOnesBecomeConfiguration) {
    ServeNews("quib_core.cfg", "NETRESOURCE=cache QUIB_MAXROOMS=12");
    files->AddFile(kCore, "quib_core.cfg");
    // This file is never served, so its entry can end only in failure.
    files->AddFile(kKova, "quib_missing.cfg");
    files->StartDownloads(&game.defaultHeap);
    EXPECT_FALSE(files->AreAllDownloaded());
    // True here means that each entry has ended, not that each file arrived: the missing one
    // counts as well.
    ASSERT_TRUE(PumpUntil([&] { return files->AreAllDownloaded(); }));
    EXPECT_EQ(Value("NETRESOURCE"), "cache");
    EXPECT_EQ(Configuration()->GetInteger("QUIB_MAXROOMS", 0), 12);
    // The entry names the file it could not load, and the download beneath it reports its own
    // failure. Each does so once.
    EXPECT_EQ(game.debug.Count("NewsFileCollectionItem: Failed to load server news file [quib_missing.cfg]"), 1);
    EXPECT_EQ(game.debug.Count("NewsDownload failed."), 1);
}

TEST_F(NewsTest, ATagKeepsOneEntryWithItsLastFileName) {
    files->AddFile(kCore, "first.cfg");
    // The tag is the key. Adding it again replaces the file name instead of adding a second entry.
    files->AddFile(kCore, "second.cfg");
    ASSERT_EQ(files->GetCount(), 1u);
    EXPECT_STREQ(files->GetItem(0)->GetFileName(), "second.cfg");
    // An empty collection has nothing to wait for.
    RefPtr<NewsFileCollectionConcrete> empty =
        new (__FILE__, __LINE__, 0, &game.persistentHeap) NewsFileCollectionConcrete(4, &game.persistentHeap);
    EXPECT_TRUE(empty->AreAllDownloaded());
}

TEST_F(NewsTest, CancelRemovesTheDictionaryEvenAfterCompletion) {
    ServeNews("quib_core.cfg", "KEY=1");
    files->AddFile(kCore, "quib_core.cfg");
    files->StartDownloads(&game.defaultHeap);
    ASSERT_TRUE(PumpUntil([&] { return files->AreAllDownloaded(); }));
    ASSERT_EQ(Value("KEY"), "1");
    // The entry has already completed, so there is no transfer to stop. What is left to undo is
    // its dictionary.
    files->CancelDownloads();
    EXPECT_EQ(Value("KEY"), "<none>");

    // A running download is cancelled without a callback and may start again.
    files->StartDownloads(&game.defaultHeap);
    files->CancelDownloads();
    // Gives a callback from the cancelled download time to arrive and wrongly store the
    // dictionary.
    PumpFor(50);
    EXPECT_EQ(Value("KEY"), "<none>");
    files->StartDownloads(&game.defaultHeap);
    ASSERT_TRUE(PumpUntil([&] { return files->AreAllDownloaded(); }));
    EXPECT_EQ(Value("KEY"), "1");
}

TEST_F(NewsTest, StartingARunningEntryIsReported) {
    // The file is not served. That does not matter here, since a failed entry also ends the wait
    // below.
    files->AddFile(kCore, "quib_core.cfg");
    files->StartDownloads(&game.defaultHeap);
    // The second start leaves the running download alone and just reports it.
    files->StartDownloads(&game.defaultHeap);
    EXPECT_EQ(game.debug.Count("Server newsfile download [quib_core.cfg] already started."), 1);
    ASSERT_TRUE(PumpUntil([&] { return files->AreAllDownloaded(); }));
}

TEST_F(NewsTest, UnexpectedCodesFailAsErrorsAndPrintUnprintableBytesAsQuestionMarks) {
    // Makes the server answer news requests with this code. The %01 stands for a single byte of
    // value 1, which is why the message below shows one question mark before "bad".
    Control("CMD=news CODE=\"%01bad\"");
    NewsRecorder recorder;
    RefPtr<NewsDownload> download =
        AutoRelease(new (__FILE__, __LINE__, 0, &game.defaultHeap) NewsDownload("x.cfg", &recorder, nullptr, &game.defaultHeap));
    ASSERT_TRUE(PumpUntil([&] { return !recorder.causes.empty(); }));
    // Comparing the whole list also proves that the failure came just once.
    EXPECT_EQ(recorder.causes, std::vector<int32_t>{NewsDownloadCallback::kError});
    EXPECT_EQ(game.debug.Count("NewsDownload result error code [?bad] unexpected."), 1);
}

TEST_F(NewsTest, BadArgumentsSendNothing) {
    NewsRecorder recorder;
    struct Case {
        const char* name;
        NewsDownloadCallback* callback;
        const char* message;
    };
    for (const Case& c : {Case{nullptr, &recorder, "NewsDownload cannot download a NULL news file name."},
                          Case{"", &recorder, "NewsDownload cannot download an empty news file name."},
                          Case{"a.cfg", nullptr, "NewsDownload requires a callback."}}) {
        RefPtr<NewsDownload> download = AutoRelease(
            new (__FILE__, __LINE__, 0, &game.defaultHeap) NewsDownload(c.name, c.callback, nullptr, &game.defaultHeap));
        // The object is still created when its arguments are refused. A null operation is how a
        // caller can tell that nothing was started.
        EXPECT_EQ(download->GetOperation(), nullptr);
        EXPECT_EQ(game.debug.Count(c.message), 1);
    }
    // Had a request gone out after all, its answer would have time to reach the recorder.
    PumpFor(20);
    EXPECT_EQ(recorder.successes, 0);
    EXPECT_TRUE(recorder.causes.empty());
}

TEST_F(NewsTest, TheInstalledFactoryMakesDownloadingCollections) {
    InstallNewsFileCollections();
    RefPtr<NewsFileCollection> made = CreateNewsFileCollection(2, &game.persistentHeap);
    // The factory is shared by the whole process, so it is taken out again before the next test.
    // The collection already made stays valid.
    SetNewsFileCollectionFactory(nullptr);
    // The dynamic cast looks at the real type, which a static one would simply assume.
    EXPECT_NE(dynamic_cast<NewsFileCollectionConcrete*>(made.Get()), nullptr);
}

}  // namespace
}  // namespace QuibTest
