// The product update end to end: pelld asked to offer one (--update with
// its files from --files), sample hosts that each play on a data directory
// of their own, where the product's drive D and its "patch" folder lie.
//
// By input only (clicks and keys on the screens; the other steps wait for
// what the screens show): the sign-in's question pop-up, compared with its
// reference picture; an update installed, after which the next start signs
// in to the lobby without being asked again; one refused, twice, which says
// so and leaves the product as it was.
//
// Through the release host (its own events, no test tools): the update
// installed, then cut off by a kill at each of its file steps (each rename,
// delete and new folder in the patch folder, found by a first run under
// strace) and the product started again: the old product or the new one,
// whole, every time.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pellnet/testing/http_fixture.h"
#include "pellnet/testing/stalling_http.h"
#include "quib/productupdate/product_update_info.h"
#include "tests/e2e/online_harness.h"
#include "tests/e2e/picture_checks.h"
#include "tests/e2e/png_image.h"
#include "tools/kivsample/online_screens.h"

namespace {

namespace stdfs = std::filesystem;
using online_e2e::Child;
using online_e2e::OnlineEndToEnd;
using online_e2e::ReadWholeFile;

const char kNewNotes[] = "the notes of version 2\n";
const char kNewExtra[] = "a file version 2 brings\n";

// What the update installs: the notes over the installed ones, and a file
// the old product has not got.
const std::vector<std::string> kUpdateArguments = {"--update", "2.0", "--update-file", "notes.txt",
                                                   "--update-file", "extra.txt:docs/extra.txt"};

// The pelld folder of server files: the clients' configuration and the
// update's files.
void WriteServerFiles(const std::string& folder) {
    stdfs::remove_all(folder);
    stdfs::create_directories(folder);
    stdfs::copy(std::string(ZQ_SOURCE_DIR) + "/tests/e2e/server_files", folder);
    std::ofstream(folder + "/notes.txt") << kNewNotes;
    std::ofstream(folder + "/extra.txt") << kNewExtra;
}

// A data directory of the host's own: the shared sample data, as the
// sample data script writes it (no update folder), linked in entry by entry.
void OwnDataDirectory(const std::string& hostDir) {
    const std::string data = hostDir + "/quibdata";
    stdfs::remove_all(data);
    stdfs::create_directories(data);
    for (const auto& entry : stdfs::directory_iterator(std::string(ZQ_HOST_DIR) + "/quibdata"))
        stdfs::create_symlink(entry.path(), data + "/" + entry.path().filename().string());
}

// A pelld folder of server files whose update (version 2.0) is one file,
// notes.txt, fetched from `url` without a checksum (0: only the answer's
// status tells the file from a page), with the RETRIES given.
std::string WriteOneFileUpdate(const std::string& folder, const std::string& url, const std::string& retries) {
    stdfs::remove_all(folder);
    stdfs::create_directories(folder);
    stdfs::copy(std::string(ZQ_SOURCE_DIR) + "/tests/e2e/server_files", folder);
    std::ofstream(folder + "/quib_core.cfg", std::ios::app) << "QUIB_PRODUCTUPDATE_VERSION=2.0\n";
    std::ofstream(folder + "/quib_patch.cfg") << "RETRIES=" << retries << "\nURL1=" << url
                                              << "\nTYP1=1\nFMT1=0\nTGT1=notes.txt\n";
    return folder;
}

std::string ReadOrNone(const std::string& path) { return stdfs::exists(path) ? ReadWholeFile(path) : "<none>"; }

// The product in the patch folder: the version, the notes, the new file,
// and whatever else lies there (the update's temporary files or an
// installed file left aside).
std::string Product(const std::string& hostDir) {
    const std::string patch = hostDir + "/quibdata/patch";
    std::string text = "version " + ReadOrNone(patch + "/version") + "; notes " + ReadOrNone(patch + "/notes.txt") +
                       "; extra " + ReadOrNone(patch + "/docs/extra.txt");
    // Read while an update may still move files (the tests poll a running
    // host): a file gone between the listing and its name is no error.
    std::set<std::string> others;
    std::error_code error;
    if (!stdfs::exists(patch)) return text + "; no update folder";
    for (stdfs::recursive_directory_iterator entry(patch, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().lexically_relative(patch).string();
        if (name != "version" && name != "notes.txt" && name != "docs" && name != "docs/extra.txt") others.insert(name);
    }
    if (error) text += "; unreadable while it changed";
    for (const std::string& other : others) text += "; also " + other;
    return text;
}
// The product as first installed has no update folder; one cut off may
// leave the folder (empty) behind.
const std::string kOldProduct = "version <none>; notes <none>; extra <none>; no update folder";
bool IsOldProduct(const std::string& product) {
    return product == kOldProduct || product == "version <none>; notes <none>; extra <none>";
}
const std::string kNewProduct = std::string("version 2.0; notes ") + kNewNotes + "; extra " + kNewExtra;
// Installed, before a start has run on it: its record stays (the files it
// replaced would too; the old product had none).
const std::string kNewProductOnTrial = kNewProduct + "; also _PATCH_DEPLOY";

// ---- By input, through the screens -----------------------------------------

std::string ClickAt(float x, float y) {
    return "click " + std::to_string(int(x)) + " " + std::to_string(int(y)) + "\n";
}

// A click on the middle of the online button `name` of a screen or a pop-up.
std::string Click(const std::string& name) {
    if (name == OnlineMenuButton().name)
        return ClickAt(OnlineMenuButton().x + kSampleOnlineButtonWidth / 2,
                       OnlineMenuButton().y + kSampleOnlineButtonHeight / 2);
    for (const OnlineScreen& screen : OnlineScreens())
        for (const OnlineButton& b : screen.buttons)
            if (name == b.name) return ClickAt(b.x + kSampleOnlineButtonWidth / 2, b.y + kSampleOnlineButtonHeight / 2);
    for (const OnlinePanel& panel : OnlinePanels())
        for (const OnlineButton& b : panel.buttons)
            if (name == b.name) return ClickAt(b.x + kSampleOnlineButtonWidth / 2, b.y + kSampleOnlineButtonHeight / 2);
    ADD_FAILURE() << "no button " << name;
    return "";
}

std::string Shows(const std::string& screen, int frames = 3000) {
    return "wait " + std::to_string(frames) + " _level0.Read screen = " + screen + "\n";
}

// START on the splash, ONLINE on the main menu, LOG IN on the sign-in
// screen, by clicks or by the keys the screens map; then the question.
std::string AsksToUpdate(bool byKeys) {
    std::string steps = Shows("splash", 600) + "click 640 553\n" + Shows("menu", 600);
    steps += byKeys ? "key Return\n" + Shows("signin", 600) + "key Return\n"
                    : Click("goOnline") + Shows("signin", 600) + Click("signIn");
    // A person's answer comes a few frames after the pop-up shows.
    return steps + "wait 3000 _level0.Read modal = ask\n" + "pause 10\n";
}

const char kQuitsWithThePicture[] = "pause 50\nquit\n";
// The sign-in screen's words at each end.
const char kInstalled[] = "THE GAME UPDATE IS INSTALLED. START THE GAME AGAIN TO PLAY ONLINE.";
const char kCancelled[] = "THE GAME UPDATE WAS CANCELLED.";
const char kDownloading[] = "DOWNLOADING THE GAME UPDATE...";

class ProductUpdateScreens : public OnlineEndToEnd {
  protected:
    void SetUp() override {
        OnlineEndToEnd::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        OwnDataDirectory(m_HostDir);
        WriteServerFiles(TestFileName() + ".files");
        StopServer();
        m_ServerOptions = {"--files", TestFileName() + ".files"};
        m_ServerOptions.insert(m_ServerOptions.end(), kUpdateArguments.begin(), kUpdateArguments.end());
        StartServer();
    }
    std::unique_ptr<Child> Player(const std::string& script, const std::string& picture = "") {
        // The update waits two seconds at the end of each of its phases:
        // room for them at any frame rate.
        std::vector<std::string> extra = {"--frames", "200000"};
        if (!picture.empty()) extra.insert(extra.end(), {"--opengl", "--screenshot", picture});
        return Host("alice", "alice.pw", script, extra);
    }
    RgbImage Read(const std::string& path) const {
        RgbImage image;
        std::string error;
        EXPECT_TRUE(ReadPng(path, &image, &error)) << error;
        return image;
    }
};

TEST_F(ProductUpdateScreens, AnUpdateInstalledByAClickIsThereAtTheNextStartWhichSignsInWithoutAsking) {
    // The question, as the player sees it.
    const std::string question = TestFileName() + ".question.png";
    std::unique_ptr<Child> asked = Player(AsksToUpdate(false) + kQuitsWithThePicture, question);
    ExpectPassed(*asked);
    CompareWithReference("online_update_question", Read(question));
    EXPECT_EQ(Product(m_HostDir), kOldProduct);
    // Asked again, INSTALL: the screen says how far it got and that it is in.
    std::unique_ptr<Child> installs =
        Player(AsksToUpdate(false) + Click("askYes") + "wait 60 _level0.Read modal = \"\"\n" +
               "wait 100000 _level0.Read message = \"" + std::string(kInstalled) + "\"\n" + "expect _level0.Read screen = signin\n" +
               "print update installed\nquit\n");
    ExpectPassed(*installs);
    EXPECT_NE(Steps(*installs).find("update installed"), std::string::npos);
    // In, and on trial until a start runs on it.
    EXPECT_EQ(Product(m_HostDir), kNewProductOnTrial);
    // The next start is version 2.0: the sign-in goes to the lobby (once
    // pelld has seen the last one leave).
    ASSERT_TRUE(AwaitOutput(*m_Server, "Alice left", 60)) << m_Server->Output();
    std::unique_ptr<Child> next = Player(Shows("splash", 600) + "click 640 553\n" + Shows("menu", 600) +
                                         "key Return\n" + Shows("signin", 600) + "key Return\n" + Shows("lobby") +
                                         "expect _level0.Read modal = \"\"\nquit\n");
    ExpectPassed(*next);
    EXPECT_EQ(Product(m_HostDir), kNewProduct);
}

TEST_F(ProductUpdateScreens, AnUpdateRefusedByKeyOrByClickSaysSoAndLeavesTheProductAsItWas) {
    const std::string end = TestFileName() + ".refused.png";
    std::unique_ptr<Child> refuses =
        Player(AsksToUpdate(true) + "key Left\n" + "wait 3000 _level0.Read message = \"" + std::string(kCancelled) + "\"\n" +
                   "expect _level0.Read screen = signin\n" +
                   // Round again on the same screen: asked again, refused by a click.
                   "key Return\n" + "wait 3000 _level0.Read modal = ask\n" + "pause 10\n" + Click("askNo") +
                   "wait 3000 _level0.Read message = \"" + std::string(kCancelled) + "\"\n" + kQuitsWithThePicture,
               end);
    ExpectPassed(*refuses);
    CompareWithReference("online_update_refused", Read(end));
    EXPECT_EQ(Product(m_HostDir), kOldProduct);
}

// BACK while the update downloads, by a click and then by its key: the main
// menu each time, the product as it was, and the sign-in right after, in
// the same game, asks again (refused at the end, by its key).
TEST_F(ProductUpdateScreens, BackWhileTheUpdateDownloadsReturnsToTheMenuAndTheNextSignInAsksAgain) {
    // The answered question has gone: the update runs (its download phase
    // lasts two seconds at the least).
    const std::string downloading = Click("askYes") + "wait 60 _level0.Read modal = \"\"\n";
    const std::string again = Click("goOnline") + Shows("signin", 600) + Click("signIn") +
                              "wait 3000 _level0.Read modal = ask\n";
    std::unique_ptr<Child> host =
        Player(AsksToUpdate(false) + downloading + Click("back") + Shows("menu", 600) + again + downloading +
               "key Left\n" + Shows("menu", 600) + again + "key Left\n" + "wait 3000 _level0.Read message = \"" +
               std::string(kCancelled) + "\"\n" + "quit\n");
    ExpectPassed(*host);
    EXPECT_EQ(Product(m_HostDir), kOldProduct);
}

// An update whose movie is junk (the main movie, or the library the main
// menu imports): the start on it cannot load its movies, so the update is
// undone at once and the start goes on with the old product's screens; a
// start killed during its trial leaves it to the next start to undo.
struct JunkCase {
    const char* name;
    const char* file;
    bool killed;
};
const JunkCase kJunkCases[] = {
    {"JunkLibrary", "lib.big", false},
    {"JunkMainMovie", "main.big", false},
    {"JunkMainMovieKilledDuringItsTrialStart", "main.big", true},
};
void PrintTo(const JunkCase& c, std::ostream* out) { *out << c.name; }
const char kJunk[] = "this is not a movie\n";

class ProductUpdateJunkMovie : public OnlineEndToEnd, public ::testing::WithParamInterface<JunkCase> {
  protected:
    void SetUp() override {
        OnlineEndToEnd::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        OwnDataDirectory(m_HostDir);
        const std::string folder = TestFileName() + ".files";
        WriteServerFiles(folder);
        std::ofstream(folder + "/" + GetParam().file) << kJunk;
        StopServer();
        m_ServerOptions = {"--files", folder, "--update", "2.0", "--update-file", GetParam().file};
        StartServer();
    }
    RgbImage Read(const std::string& path) const {
        RgbImage image;
        std::string error;
        EXPECT_TRUE(ReadPng(path, &image, &error)) << error;
        return image;
    }
};

TEST_P(ProductUpdateJunkMovie, AStartOnTheUpdateUndoesItAndShowsTheScreensOfTheOldProduct) {
    const JunkCase& c = GetParam();
    const std::string patch = m_HostDir + "/quibdata/patch";
    const std::string junk = patch + "/" + c.file;
    std::unique_ptr<Child> installs =
        Host("alice", "alice.pw",
             AsksToUpdate(false) + Click("askYes") + "wait 60 _level0.Read modal = \"\"\n" +
                 "wait 100000 _level0.Read message = \"" + std::string(kInstalled) + "\"\nquit\n",
             {"--frames", "200000"});
    ExpectPassed(*installs);
    EXPECT_EQ(ReadOrNone(junk), kJunk);
    EXPECT_EQ(ReadOrNone(patch + "/version"), "2.0");
    ASSERT_TRUE(AwaitOutput(*m_Server, "Alice left", 60)) << m_Server->Output();
    if (c.killed) {
        // The start on the update, killed once it has taken the update on
        // trial: the next start finds it tried and never passed.
        Child trial({m_HostDir + "/host_sample", "--frames", "100000"}, TestFileName() + ".killed.log");
        const std::string record = patch + "/_PATCH_DEPLOY";
        for (int i = 0; i < 20000 && ReadOrNone(record).rfind("TRIED", 0) != 0 && trial.Running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        trial.Signal(SIGKILL);
        trial.Wait(60);
    }
    // A start on the update: its movie does not load, so the update is
    // undone and the old product's screens show, the sign-in asking again.
    std::unique_ptr<Child> starts =
        Host("alice", "alice.pw", AsksToUpdate(false) + "print asked again\n" + kQuitsWithThePicture,
             {"--frames", "200000", "--opengl", "--screenshot", TestFileName() + ".asked.png"});
    ExpectPassed(*starts);
    EXPECT_NE(Steps(*starts).find("asked again"), std::string::npos) << Steps(*starts);
    EXPECT_EQ(ReadOrNone(junk), "<none>");
    EXPECT_TRUE(IsOldProduct(Product(m_HostDir))) << Product(m_HostDir);
    // The question over the old product's sign-in, as a first start shows it.
    CompareWithReference("online_update_question", Read(TestFileName() + ".asked.png"));
    // Once pelld has seen both sign-ins leave.
    bool left = false;
    for (int i = 0; i < 1200 && !left; ++i) {
        const std::string log = m_Server->Output();
        const size_t first = log.find("Alice left");
        left = first != std::string::npos && log.find("Alice left", first + 1) != std::string::npos;
        if (!left) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(left) << m_Server->Output();
    // And the start after it is the old product's too.
    std::unique_ptr<Child> again =
        Host("alice", "alice.pw", AsksToUpdate(false) + "print asked once more\nquit\n", {"--frames", "200000"});
    ExpectPassed(*again);
    EXPECT_NE(Steps(*again).find("asked once more"), std::string::npos) << Steps(*again);
    EXPECT_TRUE(IsOldProduct(Product(m_HostDir))) << Product(m_HostDir);
}

INSTANTIATE_TEST_SUITE_P(Files, ProductUpdateJunkMovie, ::testing::ValuesIn(kJunkCases),
                         [](const ::testing::TestParamInfo<JunkCase>& info) { return std::string(info.param.name); });

// ---- A file server whose answer is not the file ----------------------------

// How the file server answers the update's one file: the file itself after
// a redirect, an interim answer or in chunks installs it (its own bytes);
// a redirect loop or away, an error page, an interim answer alone or a
// length past 32 bits ends the update in words, whatever the body.
struct AnswerCase {
    const char* name;
    bool installs;
};
const AnswerCase kAnswerCases[] = {
    {"ARedirectToTheFile", true},     {"AContinueThenTheFile", true}, {"AChunkedFile", true},
    {"ARedirectLoop", false},         {"ARedirectAway", false},       {"ANotFoundWithAPage", false},
    {"AnInterimAnswerAlone", false},  {"ALengthPast32Bits", false},
};
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }
const char kServedNotes[] = "the notes the server meant\n";
const char kNotAFile[] =
    "WARNING: A FILE OF THE GAME UPDATE COULD NOT BE DOWNLOADED. NOTHING WAS CHANGED.";

class ProductUpdateAnswers : public OnlineEndToEnd, public ::testing::WithParamInterface<AnswerCase> {
  protected:
    void SetUp() override {
        OnlineEndToEnd::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(m_Files.Started());
        const std::string name = GetParam().name;
        const std::string page = "<html>this page is not the file</html>";
        const std::string length = std::to_string(sizeof kServedNotes - 1);
        auto redirect = [&](const std::string& location) {
            return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: " +
                   std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
        };
        m_Files.Serve("/real/notes.txt", kServedNotes);
        if (name == "ARedirectToTheFile") m_Files.ServeRaw("/notes.txt", redirect("/real/notes.txt"));
        if (name == "AContinueThenTheFile")
            m_Files.ServeRaw("/notes.txt", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: " + length +
                                               "\r\nConnection: close\r\n\r\n" + kServedNotes);
        if (name == "AChunkedFile")
            m_Files.ServeRaw("/notes.txt", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                                           "a\r\nthe notes \r\n11\r\nthe server meant\n\r\n0\r\n\r\n");
        if (name == "ARedirectLoop") {
            m_Files.ServeRaw("/notes.txt", redirect("/again.txt"));
            m_Files.ServeRaw("/again.txt", redirect("/notes.txt"));
        }
        if (name == "ARedirectAway") m_Files.ServeRaw("/notes.txt", redirect("http://example.com/notes.txt"));
        if (name == "ANotFoundWithAPage") m_Files.ServeStatus("/notes.txt", 404, page);
        if (name == "AnInterimAnswerAlone") m_Files.ServeRaw("/notes.txt", "HTTP/1.1 103 Early Hints\r\n\r\n" + page);
        if (name == "ALengthPast32Bits")
            m_Files.ServeRaw("/notes.txt", "HTTP/1.1 200 OK\r\nContent-Length: 4294967297\r\nConnection: close\r\n\r\n" +
                                               std::string(kServedNotes));
        OwnDataDirectory(m_HostDir);
        const std::string folder = WriteOneFileUpdate(TestFileName() + ".files", m_Files.Url("/notes.txt"), "0");
        StopServer();
        m_ServerOptions = {"--files", folder};
        StartServer();
    }
    pellnet::testing::HttpTestServer m_Files;
};

TEST_P(ProductUpdateAnswers, OnlyTheFileIsInstalledAndAnyOtherAnswerEndsInWords) {
    const AnswerCase& c = GetParam();
    const std::string patch = m_HostDir + "/quibdata/patch";
    const std::string ends =
        c.installs ? "wait 100000 _level0.Read message = \"" + std::string(kInstalled) + "\"\n" + "print installed\n"
                   : "wait 9000 _level0.Read modal = alert\n" + std::string("pause 10\n") + Click("alertOk") +
                         "wait 600 _level0.Read modal = \"\"\n" + "expect _level0.Read screen = signin\n";
    std::unique_ptr<Child> host =
        Host("alice", "alice.pw", AsksToUpdate(false) + Click("askYes") + ends + kQuitsWithThePicture,
             {"--frames", "200000", "--opengl", "--screenshot", TestFileName() + ".end.png"});
    ExpectPassed(*host);
    const std::string steps = Steps(*host);
    if (c.installs) {
        EXPECT_NE(steps.find("installed"), std::string::npos) << steps;
        EXPECT_EQ(ReadOrNone(patch + "/notes.txt"), kServedNotes);
        EXPECT_EQ(ReadOrNone(patch + "/version"), "2.0");
    } else {
        EXPECT_NE(steps.find("stopped at an alert: " + std::string(kNotAFile)), std::string::npos) << steps;
        EXPECT_EQ(ReadOrNone(patch + "/notes.txt"), "<none>");
        EXPECT_EQ(ReadOrNone(patch + "/version"), "<none>");
    }
    // Never the words of a damaged file, nor a share past the whole.
    EXPECT_EQ(steps.find("DAMAGED"), std::string::npos) << steps;
    EXPECT_EQ(steps.find("00%"), std::string::npos) << steps;
    RgbImage end;
    std::string error;
    EXPECT_TRUE(ReadPng(TestFileName() + ".end.png", &end, &error)) << error;
    EXPECT_GT(end.width, 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, ProductUpdateAnswers, ::testing::ValuesIn(kAnswerCases),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// ---- A file server that fails mid-download ----------------------------------

// What the file server does with the update's one file, and the words of
// the alert that ends the update.
struct FaultCase {
    const char* name;
    pellnet::testing::StallingHttpServer::Stall stall;
    bool served;       // false: the file is not there (404)
    const char* retries;
    const char* words;
    const char* progress;  // what the download shows while it stalls (the BACK cases)
};

const FaultCase kFaultCases[] = {
    {"StalledMidFile", pellnet::testing::StallingHttpServer::kHalfBody, true, "0",
     "WARNING: THE GAME UPDATE'S DOWNLOAD STOPPED: THE SERVER SENT NOTHING FOR 20 SECONDS. NOTHING WAS CHANGED.",
     " 50% (1/1)"},
    {"StalledBeforeTheHeaders", pellnet::testing::StallingHttpServer::kSilent, true, "0",
     "WARNING: THE GAME UPDATE'S DOWNLOAD STOPPED: THE SERVER SENT NOTHING FOR 20 SECONDS. NOTHING WAS CHANGED.",
     " 0% (1/1)"},
    {"CrawlingAtAByteASecond", pellnet::testing::StallingHttpServer::kCrawl, true, "0",
     "WARNING: THE GAME UPDATE'S DOWNLOAD WAS TOO SLOW TO FINISH. NOTHING WAS CHANGED.", " 0% (1/1)"},
    {"AHugeRetriesOnAMissingFile", pellnet::testing::StallingHttpServer::kSilent, false, "2000000000",
     "WARNING: A FILE OF THE GAME UPDATE COULD NOT BE DOWNLOADED. NOTHING WAS CHANGED.", nullptr},
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// pelld offers version 2.0 (its configuration and description written
// here, as a server's own files); the description's one file comes from a
// file server of the test's that fails as the case says.
class ProductUpdateFaults : public OnlineEndToEnd, public ::testing::WithParamInterface<FaultCase> {
  protected:
    void SetUp() override {
        OnlineEndToEnd::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(m_Files.Started());
        const FaultCase& c = GetParam();
        if (c.served) m_Files.Serve("/notes.txt", c.stall, std::string(4096, 'n'));
        OwnDataDirectory(m_HostDir);
        const std::string folder =
            WriteOneFileUpdate(TestFileName() + ".files", m_Files.Url("/notes.txt"), c.retries);
        StopServer();
        m_ServerOptions = {"--files", folder};
        StartServer();
    }
    pellnet::testing::StallingHttpServer m_Files;
};

// INSTALL, then the file server fails: the update ends within its bound in
// an alert that says what happened (never the words of NOT NOW), its OK
// leaves the sign-in screen, and the product is as it was.
TEST_P(ProductUpdateFaults, EndsInWordsWithinItsBoundAndLeavesTheProductAsItWas) {
    const FaultCase& c = GetParam();
    std::unique_ptr<Child> host =
        Host("alice", "alice.pw",
             AsksToUpdate(false) + Click("askYes") + "wait 9000 _level0.Read modal = alert\n" + "pause 10\n" +
                 Click("alertOk") + "wait 600 _level0.Read modal = \"\"\n" + "expect _level0.Read screen = signin\n" +
                 // Back on the menu, where the next sign-in starts.
                 Click("back") + Shows("menu", 600) + "print back on the menu\nquit\n",
             {"--frames", "200000"});
    ExpectPassed(*host);
    const std::string steps = Steps(*host);
    EXPECT_NE(steps.find("stopped at an alert: " + std::string(c.words)), std::string::npos) << steps;
    EXPECT_EQ(steps.find("CANCELLED"), std::string::npos) << steps;
    EXPECT_NE(steps.find("back on the menu"), std::string::npos) << steps;
    if (!c.served) {
        EXPECT_EQ(m_Files.Requests(), Quib::ProductUpdateInfo::kMaxRetries + 1);
    }
    // The failed update's downloads stay for the next clean-up (the next
    // start's or update's); nothing else changed.
    std::string product = Product(m_HostDir);
    for (size_t at; (at = product.find("; also _PATCH_DL_")) != std::string::npos;)
        product.erase(at, product.find(';', at + 1) == std::string::npos ? std::string::npos : product.find(';', at + 1) - at);
    EXPECT_TRUE(IsOldProduct(product)) << Product(m_HostDir);
}

INSTANTIATE_TEST_SUITE_P(Servers, ProductUpdateFaults, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// BACK while the download stalls: the sign-in ends at once, the menu
// shows, and the download's connection goes. The download shows how far
// it got (of the file's bytes, and which file) while it stalls.
class ProductUpdateFaultsBack : public ProductUpdateFaults {};

TEST_P(ProductUpdateFaultsBack, BackDuringTheStalledDownloadReturnsToTheMenu) {
    const FaultCase& c = GetParam();
    // The file's download has begun once its progress shows; a second
    // later (far inside the 20 s bound) it has reached the server.
    const std::string stalls =
        "wait 3000 _level0.Read message = \"" + std::string(kDownloading) + c.progress + "\"\npause 100\n";
    std::unique_ptr<Child> host =
        Host("alice", "alice.pw",
             AsksToUpdate(false) + Click("askYes") + stalls + "expect _level0.Read modal = \"\"\n" + Click("back") +
                 Shows("menu", 600) +
                 "print back on the menu\nquit\n",
             {"--frames", "200000"});
    ExpectPassed(*host);
    EXPECT_NE(Steps(*host).find("back on the menu"), std::string::npos) << Steps(*host);
    EXPECT_GE(m_Files.Requests(), 1);
    for (int i = 0; i < 200 && m_Files.OpenConnections() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(m_Files.OpenConnections(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, ProductUpdateFaultsBack, ::testing::ValuesIn(kFaultCases, kFaultCases + 3),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// ---- Through the release host, killed at each file step --------------------

// A host folder of its own (the programs linked in, its own data), pelld
// with the update, and runs of the host driven by its own input events.
class ProductUpdateKills : public ::testing::Test {
  protected:
    void SetUp() override {
#if ZQ_TEST_TOOLS
        GTEST_SKIP() << "the kill at each file step runs the release host (the release-revision tree's)";
#endif
        if (std::system("strace -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "no strace to stop the host at a step";
        m_Dir = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        stdfs::remove_all(m_Dir);
        stdfs::create_directories(m_Dir);
        for (const char* file : {"host_sample", "libzarnquib.so", "libpellnet.so"})
            stdfs::copy(std::string(ZQ_HOST_DIR) + "/" + file, m_Dir + "/" + file);
        std::ofstream(m_Dir + "/accounts") << "alice alices-pw Alice\n";
        std::ofstream(m_Dir + "/alice.pw") << "alices-pw\n";
        WriteServerFiles(m_Dir + "/files");
        std::vector<std::string> argv{ZQ_PELLD, "--port", "0", "--iterations", "10", "--accounts", m_Dir + "/accounts",
                                      "--files", m_Dir + "/files"};
        argv.insert(argv.end(), kUpdateArguments.begin(), kUpdateArguments.end());
        m_Server = std::make_unique<Child>(argv, m_Dir + "/pelld.log");
        const unsigned port = online_e2e::ListeningPort(*m_Server);
        ASSERT_NE(port, 0u) << m_Server->Output();
        std::ofstream(m_Dir + "/voro.ini") << "ServerAddress=127.0.0.1 ServerPort=" << port << "\n";
        // START on the splash, ONLINE and LOG IN by their key, then the same
        // key again and again: it does nothing while the sign-in runs, and
        // answers the question pop-up with INSTALL once it shows. Each
        // press's frame takes 20 ms, so the update's steps get their time.
        std::ofstream events(m_Dir + "/signs-in-and-installs.events");
        events << "1 click 640 552\n5 key Return\n12 key Return\n";
        for (int frame = 20; frame < 40000; frame += 10) events << frame << " wait 20\n" << frame << " key Return\n";
    }
    void TearDown() override {
        if (m_Server != nullptr) {
            m_Server->Signal(SIGTERM);
            m_Server->Wait(20);
        }
    }
    // The product as the old version has it.
    void InstallTheOldProduct() { OwnDataDirectory(m_Dir); }
    std::vector<std::string> HostArguments(int frames, bool signsIn) const {
        // The events reach the screens through the window of the OpenGL back end.
        std::vector<std::string> argv{m_Dir + "/host_sample", "--opengl", "--frames", std::to_string(frames),
                                      "--user", "alice", "--password-file", m_Dir + "/alice.pw"};
        if (signsIn) argv.insert(argv.end(), {"--events", m_Dir + "/signs-in-and-installs.events"});
        return argv;
    }
    // The host that strace (the child) runs: SIGTERM to strace would leave
    // it running, signed in.
    static void StopTracedHost(Child& strace) {
        std::ifstream children("/proc/" + std::to_string(strace.Pid()) + "/task/" + std::to_string(strace.Pid()) +
                               "/children");
        pid_t host = 0;
        if (children >> host && host > 0) kill(host, SIGTERM);
    }
    // Until pelld has seen `count` sign-ins leave: the account is free again.
    bool AwaitLeft(int count) {
        for (int i = 0; i < 1200; ++i) {
            const std::string log = m_Server->Output();
            int left = 0;
            for (size_t at = log.find("Alice left"); at != std::string::npos; at = log.find("Alice left", at + 1)) ++left;
            if (left >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Until the update is in and its record gone, or the host ended.
    static bool AwaitInstalled(const std::string& dir, Child& host, int seconds) {
        for (int i = 0; i < seconds * 20; ++i) {
            if (Product(dir) == kNewProduct || Product(dir) == kNewProductOnTrial) return true;
            // Ended (a killed host is no longer waited for).
            if (host.Wait(0) >= 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // A start that only starts: what the last run left is put right.
    void StartsAgain(const std::string& label) {
        Child again(HostArguments(30, false), m_Dir + "/" + label + ".again.log");
        EXPECT_EQ(again.Wait(120), 0) << again.Output();
    }

    // Each step that touched the patch folder in a trace: its call's number
    // among the calls of its kind of the thread that made it.
    struct Step {
        std::string call;
        int number;
    };
    static std::vector<Step> StepsOf(const std::string& path) {
        std::vector<Step> steps;
        std::map<std::string, int> counts;  // "thread call"
        std::istringstream trace(ReadWholeFile(path));
        const std::string patch = "/quibdata/patch";
        for (std::string text; std::getline(trace, text);) {
            // "THREAD CALL(ARGUMENTS ..." (a resumed call's line starts "<...").
            unsigned thread = 0;
            char call[32] = "";
            int consumed = 0;
            if (std::sscanf(text.c_str(), "%u %31[a-z0-9_](%n", &thread, call, &consumed) != 2 || consumed == 0)
                continue;
            const int number = ++counts[std::to_string(thread) + " " + call];
            if (text.find(patch, size_t(consumed)) != std::string::npos) steps.push_back({call, number});
        }
        return steps;
    }
    std::vector<std::string> Traced(const std::string& out, const std::vector<std::string>& host,
                                    const std::string& what) const {
        std::vector<std::string> argv{"/usr/bin/strace", "-f", "-qq", "-o", out, "-e", what};
        argv.insert(argv.end(), host.begin(), host.end());
        return argv;
    }

    std::string m_Dir;
    std::unique_ptr<Child> m_Server;
};

TEST_F(ProductUpdateKills, TheReleaseHostKilledAtEachFileStepOfTheUpdateStartsAgainOnTheOldOrTheNewProduct) {
    // The whole update, its file steps traced.
    InstallTheOldProduct();
    std::vector<std::string> traced{"/usr/bin/strace", "-f", "-qq", "-o", m_Dir + "/steps.trace",
                                    "-e", "trace=rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat"};
    const std::vector<std::string> host = HostArguments(40000, true);
    traced.insert(traced.end(), host.begin(), host.end());
    {
        Child whole(traced, m_Dir + "/whole.log");
        ASSERT_TRUE(AwaitInstalled(m_Dir, whole, 120)) << Product(m_Dir) << "\n" << whole.Output();
        StopTracedHost(whole);
        EXPECT_GE(whole.Wait(60), 0);
    }
    int signIns = 1;
    ASSERT_TRUE(AwaitLeft(signIns)) << m_Server->Output();
    StartsAgain("whole");
    EXPECT_EQ(Product(m_Dir), kNewProduct);

    const std::vector<Step> steps = StepsOf(m_Dir + "/steps.trace");
    ASSERT_GE(steps.size(), 8u) << ReadWholeFile(m_Dir + "/steps.trace");

    int old = 0, updated = 0;
    for (const Step& step : steps) {
        const std::string label = step.call + "." + std::to_string(step.number);
        SCOPED_TRACE("killed at " + step.call + " number " + std::to_string(step.number));
        InstallTheOldProduct();
        std::vector<std::string> killed{"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                        "inject=" + step.call + ":signal=KILL:when=" + std::to_string(step.number)};
        killed.insert(killed.end(), host.begin(), host.end());
        Child run(killed, m_Dir + "/" + label + ".log");
        // Killed, or (when the count was reached on no thread) finished.
        if (AwaitInstalled(m_Dir, run, 120)) StopTracedHost(run);
        EXPECT_GE(run.Wait(60), 0);
        ASSERT_TRUE(AwaitLeft(++signIns)) << m_Server->Output();
        StartsAgain(label);
        const std::string product = Product(m_Dir);
        EXPECT_TRUE(IsOldProduct(product) || product == kNewProduct) << product;
        old += IsOldProduct(product);
        updated += product == kNewProduct;
    }
    // Killed before the deployment's last record, its commit, the update is
    // undone; the commit is the last step of the run that installs (the old
    // copies stay for the trial).
    EXPECT_GT(old, 0);

    // The start on the update, killed at each of its file steps (taking the
    // update on trial, passing it, letting the old copies go): the next
    // start finds the old product or the new one, whole, every time.
    const std::string kinds = "trace=rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat";
    auto installsOnTrial = [&](const std::string& label) {
        InstallTheOldProduct();
        Child run(host, m_Dir + "/" + label + ".install.log");
        const bool in = AwaitInstalled(m_Dir, run, 120);
        run.Signal(SIGTERM);
        EXPECT_GE(run.Wait(60), 0);
        return in && AwaitLeft(++signIns);
    };
    const std::vector<std::string> start = HostArguments(30, false);
    ASSERT_TRUE(installsOnTrial("trial")) << Product(m_Dir) << m_Server->Output();
    {
        Child traced(Traced(m_Dir + "/trial.trace", start, kinds), m_Dir + "/trial.log");
        EXPECT_EQ(traced.Wait(120), 0) << traced.Output();
    }
    EXPECT_EQ(Product(m_Dir), kNewProduct);
    const std::vector<Step> trialSteps = StepsOf(m_Dir + "/trial.trace");
    ASSERT_GE(trialSteps.size(), 2u) << ReadWholeFile(m_Dir + "/trial.trace");
    old = updated = 0;
    for (const Step& step : trialSteps) {
        const std::string label = "trial." + step.call + "." + std::to_string(step.number);
        SCOPED_TRACE("the trial start killed at " + step.call + " number " + std::to_string(step.number));
        ASSERT_TRUE(installsOnTrial(label)) << Product(m_Dir);
        Child run(Traced("/dev/null", start, "inject=" + step.call + ":signal=KILL:when=" + std::to_string(step.number)),
                  m_Dir + "/" + label + ".log");
        EXPECT_GE(run.Wait(120), 0);
        StartsAgain(label);
        const std::string product = Product(m_Dir);
        EXPECT_TRUE(IsOldProduct(product) || product == kNewProduct) << product;
        old += IsOldProduct(product);
        updated += product == kNewProduct;
    }
    // Killed once the trial's end has committed, the next start finishes it.
    EXPECT_GT(updated, 0);
}

}  // namespace
