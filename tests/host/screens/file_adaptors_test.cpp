// The file selector and the locker transfer over a file store of the
// test's: the query's filter and list, the name split, sizes in kilobytes,
// and the transfers' events.
#include <string>
#include <vector>

#include "host/screens/file_selector_adaptor.h"
#include "host/screens/file_store.h"
#include "tests/host/screens/screen_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Runs the file selector and the locker transfer against a store that records each request and
// keeps its callback, so the test decides when and how a request is answered. The two adaptors
// work in sequence: a query fills the selector's list, the locker reads a file by its index in
// that list, and a save writes the locker's buffer back. Script calls drive the adaptors, and
// their outcome is read from the call's result or from the events sent to the script.
class TestFile final : public Voro::FileDescription {
 public:
  TestFile(std::string name, uint32_t size) : m_Name(std::move(name)), m_Size(size) {}
  const char* GetName() const override { return m_Name.c_str(); }
  uint32_t GetSize() const override { return m_Size; }
  FileDescription* Copy() const override { return new TestFile(m_Name, m_Size); }

 private:
  std::string m_Name;
  uint32_t m_Size;
};

// Keeps the callbacks so that a test answers when it likes.
class TestStore final : public Voro::FileStore {
 public:
  // Keeps the callback even when it refuses the query, and never applies the filter itself, so a
  // test can deliver files of another type than the one asked for.
  bool QueryFileList(int32_t user, Voro::FileNameFilter* f, uint32_t limit, Voro::FileListCallback* cb) override {
    queries.push_back(user);
    filter = f;
    listCallback = cb;
    return startQueries;
  }
  // Records the name and the size asked for, as in "Profile-A:300", and leaves the buffer
  // untouched.
  bool ReadFile(Voro::FileDescription* file, void*, uint32_t size, Voro::FileTransferCallback* cb) override {
    reads.push_back(std::string(file->GetName()) + ":" + std::to_string(size));
    transferCallback = cb;
    return true;
  }
  bool SaveFile(int32_t, const char* name, const void*, uint32_t size, Voro::FileTransferCallback* cb) override {
    saves.push_back(std::string(name) + ":" + std::to_string(size));
    transferCallback = cb;
    return startSaves;
  }
  bool DeleteFile(Voro::FileDescription*, Voro::FileTransferCallback*) override { return true; }

  bool startQueries = true;
  bool startSaves = true;
  std::vector<int32_t> queries;
  std::vector<std::string> reads, saves;
  Voro::FileNameFilter* filter = nullptr;
  Voro::FileListCallback* listCallback = nullptr;
  Voro::FileTransferCallback* transferCallback = nullptr;
};

class FileAdaptorsTest : public zqtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Voro::SetScreenFileStore(&store);
    selector = Register<Voro::FileSelectorAdaptor>();
    locker = Register<Voro::LockerFileTransferAdaptor>();
  }
  void TearDown() override {
    Voro::SetScreenFileStore(nullptr);
    ScreenTest::TearDown();
  }
  // Needs a query first, since that sets listCallback. The files live only until this returns, so
  // whatever the selector shows later has to come from its own copies.
  void Deliver(std::vector<TestFile> files) {
    std::vector<Voro::FileDescription*> pointers;
    for (TestFile& f : files) pointers.push_back(&f);
    store.listCallback->FileListSuccess(pointers.data(), static_cast<uint32_t>(pointers.size()));
  }
  TestStore store;
  Voro::FileSelectorAdaptor* selector = nullptr;
  Voro::LockerFileTransferAdaptor* locker = nullptr;
};

TEST_F(FileAdaptorsTest, TheQueryFiltersByTypeAndListsNameAndType) {
  Call("FileSelectorAdaptor", "QueryFileList", {"\"Roster\""});
  EXPECT_EQ(R(), "b:true");
  ASSERT_NE(store.filter, nullptr);
  // The type must be followed at once by a hyphen: "RosterX-May" fails on the X, and a bare
  // "Roster" has no hyphen at all.
  EXPECT_TRUE(store.filter->Accept(TestFile("Roster-May", 1)));
  EXPECT_FALSE(store.filter->Accept(TestFile("RosterX-May", 1)));
  EXPECT_FALSE(store.filter->Accept(TestFile("Roster", 1)));
  Deliver({TestFile("Profile-Saved", 2048), TestFile("plain", 7)});
  EXPECT_EQ(TakeEvents(), "_global.gFileSelectorEvent.queryFileListSuccess();");
  Call("FileSelectorAdaptor", "GetFiles");
  KivValue* files = Result();
  ASSERT_EQ(Length(files), 2);
  // The name splits at the hyphen, "Profile-Saved" into Profile and Saved.
  EXPECT_EQ(M(At(files, 0), "type") + " " + M(At(files, 0), "name") + " " + M(At(files, 0), "size"),
            "s:Profile s:Saved i:2048");
  // Without a hyphen the whole name serves as both type and name; the ID is the entry's place in
  // the list.
  EXPECT_EQ(M(At(files, 1), "type") + " " + M(At(files, 1), "name") + " " + M(At(files, 1), "ID"), "s:plain s:plain i:1");
  EXPECT_STREQ(selector->GetFile(0)->GetName(), "Profile-Saved") << "the kept name is unchanged";
}

TEST_F(FileAdaptorsTest, ANewQueryEmptiesTheListAtOnce) {
  Call("FileSelectorAdaptor", "QueryFileList", {"\"Profile\""});
  Deliver({TestFile("Profile-A", 1)});
  store.startQueries = false;
  Call("FileSelectorAdaptor", "QueryFileList", {"\"Profile\""});
  EXPECT_EQ(R(), "b:false");
  Call("FileSelectorAdaptor", "GetFiles");
  // The earlier Profile-A is gone although the refused query delivered nothing.
  EXPECT_EQ(Length(Result()), 0);
  // Drops the success event of the first delivery, so that the failure stands alone below.
  events.clear();
  store.listCallback->FileListFailure();
  EXPECT_EQ(TakeEvents(), "_global.gFileSelectorEvent.queryFileListFailed();");
}

TEST_F(FileAdaptorsTest, SizesAreShownInWholeKilobytes) {
  // Division by 1,024 with the rest dropped: 1023 gives 0, 25600 gives 25 and 1048576 gives 1024.
  const std::pair<const char*, const char*> cases[] = {{"1023", "s:0"}, {"25600", "s:25"}, {"1048576", "s:1024"}};
  for (const auto& [bytes, shown] : cases) {
    Call("FileSelectorAdaptor", "FormatSize", {bytes});
    EXPECT_EQ(R(), shown) << bytes;
  }
}

TEST_F(FileAdaptorsTest, AListedFileIsReadIntoALockerBufferAndSavedBack) {
  Call("FileSelectorAdaptor", "QueryFileList", {"\"Profile\""});
  Deliver({TestFile("Profile-A", 300)});
  events.clear();
  Call("LockerFileTransferAdaptor", "ReadFileData", {"0"});
  ASSERT_EQ(store.reads, std::vector<std::string>{"Profile-A:300"});
  ASSERT_NE(locker->GetLockerBuffer(), nullptr);
  EXPECT_STREQ(locker->GetLockerBuffer()->name, "Profile-A");
  // The success call brings no file, so the locker has to rely on the buffer it made for the read.
  store.transferCallback->FileOperationSuccess(nullptr);
  EXPECT_EQ(TakeEvents(), "_global.gLockerFileTransferEvent.lockerFileTransferSuccess();");
  Call("LockerFileTransferAdaptor", "SaveFileData");
  EXPECT_EQ(store.saves, std::vector<std::string>{"Profile-A:300"});
  // A save that doesn't start is reported as failed at once, with no callback. The save before it
  // was never answered, so it adds no event here.
  store.startSaves = false;
  Call("LockerFileTransferAdaptor", "SaveFileData");
  EXPECT_EQ(Printed("Locker saving file op failed to start"), zqtest::kDebugChecksCompiled);
  EXPECT_EQ(TakeEvents(), "_global.gLockerFileTransferEvent.lockerFileTransferFailed();");
}

TEST_F(FileAdaptorsTest, AnIndexOutsideTheListFailsTheTransfer) {
  ZQ_NEEDS_ASSERTIONS();
  // No query has run, so the list is empty and index 4 must not reach the store.
  Call("LockerFileTransferAdaptor", "ReadFileData", {"4"});
  EXPECT_TRUE(store.reads.empty());
  EXPECT_EQ(TakeEvents(), "_global.gLockerFileTransferEvent.lockerFileTransferFailed();");
  Call("LockerFileTransferAdaptor", "ReadFileData");
  EXPECT_TRUE(capture.ReportedMessage("Invalid parameter passed in."));
}

}  // namespace
