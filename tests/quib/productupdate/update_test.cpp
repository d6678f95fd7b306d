// A product update end to end: the description from the lobby server, the
// files from a local HTTP server, the patch applied on its thread, the
// results deployed below the update directory and the temporary files gone.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/filesys/device.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/pc_driver.h"
#include "pellnet/nettick.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/http_fixture.h"
#include "pellnet/testing/stalling_http.h"
#include "platform/file/faults/native_file_crash.h"
#include "platform/file/faults/native_file_faults.h"
#include "quib/productupdate/deployment.h"
#include "quib/productupdate/patch_file.h"
#include "quib/productupdate/product_update_info.h"
#include "quib/productupdate/product_update_steps.h"
#include "tests/quib/login/login_fixture.h"
#include "tests/quib/productupdate/memory_stream.h"

namespace QuibTest {
namespace {

using namespace Quib;
namespace stdfs = std::filesystem;

class Host final : public ProductUpdateStrategy {
  public:
    bool IsCurrentVersion(const char* version) override { return std::string(version) == "1.0"; }
};

// The update waits two seconds at the end of each phase: the tests run the
// network library's clock five times faster than the real one.
uint32_t FastClock(void*) {
    static const auto start = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return 1000u + uint32_t(elapsed.count()) * 5u;
}

class ProductUpdateTest : public LoginTest {
  protected:
    void SetUp() override {
        NetTickSetClock(&FastClock, nullptr);
        static int counter = 0;
        root = stdfs::temp_directory_path() / ("zq_update_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        // The product as first installed: its drive, no update folder yet.
        stdfs::remove_all(root);
        stdfs::create_directories(root);
        rootText = root.string();
        ASSERT_NE(qv::core::filesys::Manager::CreateInstance(qv::core::filesys::Options()), nullptr);
        // The product's drive, where the update works in d:/patch.
        driver = new qv::core::filesys::PCFileDeviceDriver("d:", rootText.c_str());
        ASSERT_NE(qv::core::filesys::Manager::GetInstance()->RegisterDevice(driver), nullptr);
        LoginTest::SetUp();
        game.productUpdate = &host;
        ASSERT_TRUE(http.Started());
    }
    void TearDown() override {
        LoginTest::TearDown();
        game.productUpdate = nullptr;
        qv::core::filesys::Manager::DestroyInstance();
        delete driver;
        stdfs::remove_all(root);
        NetTickSetClock(nullptr, nullptr);
    }
    void WriteFile(const std::string& relative, const std::string& content) {
        stdfs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << content;
    }
    std::string ReadFile(const std::string& relative) {
        std::ifstream in(root / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void ServeDescription(const std::string& description, const char* name = "quib_patch.cfg") {
        char control[4096] = "";
        TagFieldSetString(control, sizeof control, "NEWS", name);
        TagFieldSetString(control, sizeof control, "BODY", description.c_str());
        Script(control);
    }
    // Logs in up to the update question and accepts it.
    void LoginAndAccept() {
        StartLogin();
        ASSERT_TRUE(PumpUntil([&] { return facade->GetQuibState() >= QUIB_STATE_SUSPENDED; }));
        auto* collection = static_cast<DictionaryCollection*>(facade->GetDictionaryCollection());
        collection->SetDictionary(PELL_FOURCC('c', 'o', 'r', 'e'),
                                  DictionaryConcrete::CreateFromText(64, "QUIB_PRODUCTUPDATE_VERSION=1.1", nullptr));
        ASSERT_TRUE(PumpUntilEvent("UpdateRequired"));
        login->AcceptProductUpdate();
    }
    // Until the update has installed or its failure's alert came; the alert's words.
    std::string AwaitEnd(int ms = 20000) {
        const bool ended = PumpUntil([&] { return recorder.Saw("UpdateComplete") || recorder.lastAlert != nullptr; }, ms);
        if (!ended) return "no end";
        return recorder.lastAlert != nullptr ? recorder.lastAlert->GetBody()->GetString() : "installed";
    }
    // The alert's one answer, OK: the sign-in ends, ready for the next.
    bool EndWithTheAlert() {
        recorder.lastAlert->GetButtonList()->GetElementAt(0)->PerformAction();
        const bool aborted = PumpUntilEvent("Aborted");
        recorder.events.clear();
        recorder.lastAlert = nullptr;
        return aborted;
    }
    // The next start runs on the update and passes its trial: the update's
    // record and the copies it kept to undo it go.
    static void StartPassesTheTrial() {
        EXPECT_TRUE(FinishInterruptedUpdate());
        EXPECT_TRUE(UpdateOnTrial());
        EXPECT_TRUE(ConfirmMainMovieLoaded());
        EXPECT_FALSE(UpdateOnTrial());
    }
    bool NoTemporaryFilesLeft() {
        for (const auto& entry : stdfs::directory_iterator(root / "patch"))
            if (entry.path().filename().string().rfind("_PATCH_", 0) == 0) return false;
        return true;
    }

    stdfs::path root;
    std::string rootText;
    qv::core::filesys::PCFileDeviceDriver* driver = nullptr;
    Host host;
    pellnet::testing::HttpTestServer http;
};

std::string PatchFor(const std::string& source, const std::string& target, const std::string& added,
                     uint32_t sourceHash) {
    std::string patch = PatchHeader("game.dat", target, sourceHash,
                                    PatchHash((source + added).data(), uint32_t(source.size() + added.size())));
    patch += char(0x4C);
    patch += char(0);
    for (int i = 3; i >= 0; --i) patch += char((source.size() >> (8 * i)) & 0xFF);
    patch += char(0x81);
    patch += char(added.size());
    patch += added;
    return patch;
}

TEST_F(ProductUpdateTest, DownloadsPatchesAndDeploysEveryFile) {
    const std::string source = "the installed game data";
    WriteFile("patch/game.dat", source);
    WriteFile("patch/_PATCH_DL_stale.bin", "left from an earlier update");
    const std::string patch = PatchFor(source, "data/game.dat", " v2", PatchHash(source.data(), uint32_t(source.size())));
    http.Serve("/files/game.pat", patch);
    http.Serve("/files/readme.txt", "read me");
    char checksum[16];
    snprintf(checksum, sizeof checksum, "%u", PatchHash(patch.data(), uint32_t(patch.size())));
    ServeDescription("RETRIES=1 URL1=" + http.Url("/files/game.pat") + " FMT1=1 CRC1=" + checksum +
                     " URL2=" + http.Url("/files/readme.txt") + " FMT2=0 TGT2=docs/readme.txt");
    LoginAndAccept();
    ASSERT_EQ(AwaitEnd(), "installed");
    EXPECT_GT(recorder.progressReports, 0);
    EXPECT_EQ(ReadFile("patch/data/game.dat"), source + " v2");
    EXPECT_EQ(ReadFile("patch/docs/readme.txt"), "read me");
    EXPECT_EQ(ReadFile("patch/game.dat"), source);
    // Kept on trial until a start runs on it.
    EXPECT_FALSE(NoTemporaryFilesLeft());
    StartPassesTheTrial();
    EXPECT_TRUE(NoTemporaryFilesLeft());
    EXPECT_EQ(ReadFile("patch/data/game.dat"), source + " v2");
}

// An update is kept only once a start runs on it: a start whose movies do
// not all load undoes it at once, and one cut off before it passed leaves it
// for the next start to undo.
class ProductUpdateTrialTest : public ProductUpdateTest, public testing::WithParamInterface<bool> {};

TEST_P(ProductUpdateTrialTest, AnUpdateIsKeptOnlyOnceAStartRunsOnIt) {
    const bool cutOff = GetParam();
    {
        WriteFile("patch/docs/readme.txt", "old");
        http.Serve("/readme.txt", "new");
        ServeDescription("URL1=" + http.Url("/readme.txt") + " FMT1=0 TGT1=docs/readme.txt");
        LoginAndAccept();
        ASSERT_EQ(AwaitEnd(), "installed");
        EXPECT_EQ(ReadFile("patch/docs/readme.txt"), "new");
        EXPECT_FALSE(UpdateOnTrial());
        // The start on the update.
        EXPECT_TRUE(FinishInterruptedUpdate());
        EXPECT_TRUE(UpdateOnTrial());
        EXPECT_EQ(ReadFile("patch/docs/readme.txt"), "new");
        if (cutOff) {
            // The next start finds it tried and never passed.
            EXPECT_TRUE(FinishInterruptedUpdate());
        } else {
            EXPECT_TRUE(UndoUpdateOnTrial());
        }
        EXPECT_FALSE(UpdateOnTrial());
        EXPECT_FALSE(ConfirmMainMovieLoaded());
        EXPECT_EQ(ReadFile("patch/docs/readme.txt"), "old");
        EXPECT_EQ(ReadFile("patch/version"), "");
        EXPECT_TRUE(NoTemporaryFilesLeft());
        // Nothing is left to undo or keep.
        EXPECT_TRUE(FinishInterruptedUpdate());
        EXPECT_FALSE(UpdateOnTrial());
        EXPECT_EQ(ReadFile("patch/docs/readme.txt"), "old");
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, ProductUpdateTrialTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "TheTrialStartCutOff" : "AMovieOfTheTrialStartNotLoaded");
                         });

TEST_F(ProductUpdateTest, ASourceThatDoesNotMatchFailsTheUpdateAndTheLogin) {
    WriteFile("patch/game.dat", "not the expected data");
    http.Serve("/game.pat", PatchFor("expected", "game.dat", "!", 12345));
    ServeDescription("URL1=" + http.Url("/game.pat") + " FMT1=1");
    LoginAndAccept();
    ASSERT_EQ(AwaitEnd(), "QUIB_PRODUCT_UPDATE_NOT_APPLIED");
    EXPECT_FALSE(recorder.Saw("Failure6/0"));
    EXPECT_EQ(ReadFile("patch/game.dat"), "not the expected data");
    // The alert's OK ends the sign-in.
    ASSERT_EQ(recorder.lastAlert->GetButtonList()->GetNumberOfElements(), 1u);
    ASSERT_TRUE(EndWithTheAlert());
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_DISCONNECTED);
    EXPECT_FALSE(facade->IsLoginInProgress());
}

TEST_F(ProductUpdateTest, APatchThatNamesAPathOutsideItsDirectoryIsRefused) {
    WriteFile("patch/game.dat", "data");
    http.Serve("/evil.pat", PatchFor("data", "../../escaped.dat", "!", 0));
    ServeDescription("URL1=" + http.Url("/evil.pat") + " FMT1=1");
    LoginAndAccept();
    ASSERT_EQ(AwaitEnd(), "QUIB_PRODUCT_UPDATE_NOT_APPLIED");
    EXPECT_FALSE(stdfs::exists(root / "escaped.dat"));
    EXPECT_FALSE(stdfs::exists(root.parent_path() / "escaped.dat"));
}

// RETRIES asks for the retries of each file, up to the most the client
// makes: a huge count on a missing file makes a few requests, not millions.
TEST_F(ProductUpdateTest, AMissingFileIsRetriedUpToTheCapAndThenFailsInWords) {
    struct Case {
        const char* retries;
        int requests;
    };
    const int most = ProductUpdateInfo::kMaxRetries + 1;
    for (const Case& c : {Case{"2", 3}, Case{"2000000000", most}, Case{"-5", 1}}) {
        SCOPED_TRACE(c.retries);
        http.ResetRequests();
        ServeDescription(std::string("RETRIES=") + c.retries + " URL1=" + http.Url("/missing.bin") + " FMT1=0 TGT1=x.bin");
        LoginAndAccept();
        ASSERT_EQ(AwaitEnd(), "QUIB_PRODUCT_UPDATE_NOT_SERVED");
        EXPECT_EQ(http.Requests(), c.requests);
        EXPECT_FALSE(stdfs::exists(root / "patch/x.bin"));
        ASSERT_TRUE(EndWithTheAlert());
    }
}

// A download that stalls or crawls ends in the words of what happened,
// within its bound (20 s of the library's clock, which runs five times
// faster here), and the product is as it was.
TEST_F(ProductUpdateTest, AStalledOrCrawlingDownloadEndsTheUpdateInWordsWithinItsBound) {
    using pellnet::testing::StallingHttpServer;
    StallingHttpServer stalling;
    ASSERT_TRUE(stalling.Started());
    stalling.Serve("/silent.bin", StallingHttpServer::kSilent, std::string(5000, 's'));
    stalling.Serve("/half.bin", StallingHttpServer::kHalfBody, std::string(5000, 'h'));
    stalling.Serve("/crawl.bin", StallingHttpServer::kCrawl, std::string(5000, 'c'), 200);
    struct Case {
        const char* path;
        const char* words;
    };
    for (const Case& c : {Case{"/silent.bin", "QUIB_PRODUCT_UPDATE_STALLED"}, Case{"/half.bin", "QUIB_PRODUCT_UPDATE_STALLED"},
                          Case{"/crawl.bin", "QUIB_PRODUCT_UPDATE_TOO_SLOW"}}) {
        SCOPED_TRACE(c.path);
        ServeDescription("RETRIES=0 URL1=" + stalling.Url(c.path) + " FMT1=0 TGT1=x.bin");
        LoginAndAccept();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(AwaitEnd(30000), c.words);
        // 20 s of the fast clock are 4 s; the first phase's delay is before.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
        EXPECT_FALSE(stdfs::exists(root / "patch/x.bin"));
        ASSERT_TRUE(EndWithTheAlert());
    }
}

// The description is checked whole before anything downloads: each of
// these is refused in words, with no request made and nothing changed.
TEST_F(ProductUpdateTest, ADescriptionTheClientCannotInstallWholeIsRefusedBeforeAnyDownload) {
    http.Serve("/a.txt", "a");
    std::string tooMany;
    for (int i = 1; i <= 33; ++i)
        tooMany += " URL" + std::to_string(i) + "=" + http.Url("/a.txt") + " FMT" + std::to_string(i) + "=0 TGT" +
                   std::to_string(i) + "=f" + std::to_string(i) + ".txt";
    const std::string url = http.Url("/a.txt");
    const std::string cases[] = {
        tooMany,
        "URL1=" + url + " FMT1=0 TGT1=_PATCH_DEPLOY",
        "URL1=" + url + " FMT1=0 TGT1=docs/_patch_dl_a.txt",
        "URL1=" + url + " FMT1=0 TGT1=version",
        "URL1=" + url + " FMT1=0 TGT1=docs/a.txt URL2=" + url + " FMT2=0 TGT2=DOCS\\A.TXT",
        "URL1=" + url + " FMT1=0",
        "URL1=" + url + " FMT1=0 TGT1=../a.txt",
        "URL1=" + url + " FMT1=7 TGT1=a.txt",
        "URL1=" + url + " FMT1=0 TGT1=a.txt URL2=",
    };
    for (const std::string& description : cases) {
        SCOPED_TRACE(description.substr(0, 120));
        http.ResetRequests();
        ServeDescription(description);
        LoginAndAccept();
        ASSERT_EQ(AwaitEnd(), "QUIB_PRODUCT_UPDATE_BAD_DESCRIPTION");
        EXPECT_EQ(http.Requests(), 0);
        EXPECT_FALSE(stdfs::exists(root / "patch/version"));
        ASSERT_TRUE(EndWithTheAlert());
    }
}

// Files the description may have together: two URLs ending in one name,
// two targets of one base name, an empty file and one sent without its
// length, on a product that has no update folder yet.
TEST_F(ProductUpdateTest, FilesOfOneNameAnEmptyFileAndAnUnsizedOneInstallTogetherOnAFirstUpdate) {
    http.Serve("/one/notes.txt", "first notes");
    http.Serve("/two/notes.txt", "second notes");
    http.Serve("/empty.txt", "");
    http.ServeUnsized("/unsized.txt", "sent until the connection ends");
    ServeDescription("URL1=" + http.Url("/one/notes.txt") + " FMT1=0 TGT1=notes.txt URL2=" + http.Url("/two/notes.txt") +
                     " FMT2=0 TGT2=docs/notes.txt URL3=" + http.Url("/empty.txt") + " FMT3=0 TGT3=empty.txt URL4=" +
                     http.Url("/unsized.txt") + " FMT4=0 TGT4=unsized.txt");
    ASSERT_FALSE(stdfs::exists(root / "patch"));
    LoginAndAccept();
    ASSERT_EQ(AwaitEnd(), "installed");
    EXPECT_EQ(ReadFile("patch/notes.txt"), "first notes");
    EXPECT_EQ(ReadFile("patch/docs/notes.txt"), "second notes");
    EXPECT_TRUE(stdfs::exists(root / "patch/empty.txt"));
    EXPECT_EQ(ReadFile("patch/empty.txt"), "");
    EXPECT_EQ(ReadFile("patch/unsized.txt"), "sent until the connection ends");
    EXPECT_EQ(ReadFile("patch/version"), "1.1");
    StartPassesTheTrial();
    EXPECT_TRUE(NoTemporaryFilesLeft());
}

TEST_F(ProductUpdateTest, ARegionWithoutItsOwnDescriptionFallsBackToTheGeneralOne) {
    facade->GetCoreGameParameters()->m_Client.m_pProductUpdateRegion = "EU";
    http.Serve("/r.txt", "r");
    ServeDescription("URL1=" + http.Url("/r.txt") + " FMT1=0 TGT1=r.txt");
    LoginAndAccept();
    ASSERT_EQ(AwaitEnd(), "installed");
    EXPECT_EQ(ReadFile("patch/r.txt"), "r");
}

// Deploying over an installed file: the new file and the version the update
// installs take their places, or, when any rename fails, the update fails
// and the product stays as it was. A file of the same name with ".old"
// beside it belongs to somebody else and is never touched, and nothing else
// is left beside the target.
struct DeployCase {
    // 0: none; 1: saving the version; 2: saving the deployment's record;
    // 3: moving the installed file aside; 4: moving the new file in; 5:
    // moving the version in; 6: saving the record that says all is in
    uint32_t failingRename;
    bool succeeds;
    const char* installed;  // at the target afterwards
};

class ProductUpdateDeployTest : public ProductUpdateTest, public testing::WithParamInterface<DeployCase> {};

TEST_P(ProductUpdateDeployTest, TheNewFileReplacesTheInstalledOneOrNothingChanges) {
    const DeployCase& c = GetParam();
    WriteFile("patch/docs/readme.txt", "old");
    WriteFile("patch/docs/readme.txt.old", "somebody else's");
    http.Serve("/readme.txt", "new");
    ServeDescription("URL1=" + http.Url("/readme.txt") + " FMT1=0 TGT1=docs/readme.txt");
    LoginAndAccept();
    // Armed once the update is accepted: the deploy makes the only renames after that.
    std::optional<platform::ScopedNativeFileFault> fault;
    if (c.failingRename != 0) fault.emplace(platform::NativeFileFault::kRenameError, c.failingRename, 1);
    ASSERT_EQ(AwaitEnd(), c.succeeds ? "installed" : "QUIB_PRODUCT_UPDATE_NOT_INSTALLED");
    EXPECT_EQ(ReadFile("patch/docs/readme.txt"), c.installed);
    EXPECT_EQ(ReadFile("patch/docs/readme.txt.old"), "somebody else's");
    EXPECT_EQ(ReadFile("patch/version"), c.succeeds ? "1.1" : "");
    char version[64];
    EXPECT_EQ(ReadInstalledVersion(version, sizeof version), c.succeeds);
    EXPECT_STREQ(version, c.succeeds ? "1.1" : "");
    if (c.succeeds) StartPassesTheTrial();
    std::vector<std::string> beside;
    for (const auto& entry : stdfs::directory_iterator(root / "patch/docs"))
        beside.push_back(entry.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"readme.txt", "readme.txt.old"}));
    // A failed update keeps its downloads until a clean-up: the next start's.
    if (!c.succeeds) {
        EXPECT_TRUE(FinishInterruptedUpdate());
    }
    EXPECT_TRUE(NoTemporaryFilesLeft());
    EXPECT_EQ(ReadFile("patch/docs/readme.txt"), c.installed);
}

INSTANTIATE_TEST_SUITE_P(Renames, ProductUpdateDeployTest,
                         testing::Values(DeployCase{0, true, "new"}, DeployCase{1, false, "old"},
                                         DeployCase{2, false, "old"}, DeployCase{3, false, "old"},
                                         DeployCase{4, false, "old"}, DeployCase{5, false, "old"},
                                         DeployCase{6, false, "old"}));

// A deployment of three files (two over installed ones, one new) cut off by
// the process's end at any of its file steps: the product's next start
// finds the old product or the new one, whole (every file and the version
// of one of them), and nothing left beside it.
TEST_F(ProductUpdateTest, ADeploymentCutOffAtAnyStepLeavesTheOldOrTheNewProductAfterTheNextStart) {
    struct File {
        std::string target, name;
        bool installed;
    };
    const std::vector<File> files = {{"docs/readme.txt", "readme", true},
                                     {"data/game.dat", "game", true},
                                     {"data/extra.dat", "extra", false}};
    auto product = [&](bool updated) {
        std::string text = updated ? "version 2.0;" : "version ;";
        for (const File& f : files) text += f.target + "=" + (updated ? "new " + f.name : f.installed ? "old " + f.name : "") + ";";
        return text;
    };
    auto installed = [&] {
        std::string text = "version " + ReadFile("patch/version") + ";";
        for (const File& f : files) text += f.target + "=" + ReadFile("patch/" + f.target) + ";";
        return text;
    };
    // Deploys the files, the process ending at file step `crashStep` (0:
    // never), then starts again; the number of steps it took.
    auto deploy = [&](uint32_t crashStep, bool passTrial = true) {
        stdfs::remove_all(root / "patch");
        stdfs::create_directories(root / "patch");
        for (const File& f : files) {
            if (f.installed) WriteFile("patch/" + f.target, "old " + f.name);
            WriteFile("patch/_PATCH_UP_" + f.name, "new " + f.name);
        }
        ProductUpdateManagerStrategy manager(nullptr, nullptr);
        ProductUpdateInfo& info = manager.GetInfo();
        info.SetDirectories("d:/patch", "d:/patch");
        info.SetVersion("2.0");
        DictionaryConcrete description(
            256, "URL1=http://a TGT1=docs/readme.txt URL2=http://b TGT2=data/game.dat URL3=http://c TGT3=data/extra.dat",
            GetPersistentMemoryStrategy());
        EXPECT_TRUE(info.Parse(&description));
        for (uint32_t i = 0; i < files.size(); ++i)
            snprintf(info.GetFile(i).unpackedFile, sizeof info.GetFile(i).unpackedFile, "d:/patch/_PATCH_UP_%s",
                     files[i].name.c_str());
        uint32_t steps = 0;
        {
            platform::NativeFileCrash crash(root.c_str(), crashStep);
            ProductUpdateDeployStrategy step(&manager);
            while (step.Process() == ProductUpdateStage::kRunning) {
            }
            steps = crash.Steps();
            EXPECT_EQ(crash.Crashed(), crashStep != 0);
            if (crashStep != 0) {
                EXPECT_TRUE(crash.Restore());
            }
        }
        EXPECT_TRUE(FinishInterruptedUpdate());
        // The start that runs on it passes (a new product on trial).
        if (passTrial) ConfirmMainMovieLoaded();
        return steps;
    };
    auto whole = [&] {
        for (const auto& entry : stdfs::recursive_directory_iterator(root / "patch")) {
            const std::string file = entry.path().filename().string();
            EXPECT_EQ(file.find(".replaced"), std::string::npos) << file;
            EXPECT_NE(file.rfind("_PATCH_", 0), 0u) << file;
        }
    };
    const uint32_t steps = deploy(0);
    EXPECT_EQ(installed(), product(true));
    ASSERT_GT(steps, 10u);
    int old = 0, updated = 0;
    for (uint32_t crashStep = 1; crashStep <= steps; ++crashStep) {
        SCOPED_TRACE("crash at step " + std::to_string(crashStep) + " of " + std::to_string(steps));
        deploy(crashStep);
        const std::string now = installed();
        EXPECT_TRUE(now == product(false) || now == product(true)) << now;
        old += now == product(false);
        updated += now == product(true);
        whole();
    }
    // Cut off before its last record the deployment is undone, after it finished.
    EXPECT_GT(old, 0);
    EXPECT_GT(updated, 0);

    // The start on the update passes its trial, the process ending at each
    // file step of that: the next start finds the old product or the new
    // one, whole (once it has let go of the old copies, never the old).
    old = updated = 0;
    uint32_t confirmSteps = 0;
    for (uint32_t crashStep = 0; crashStep == 0 || crashStep <= confirmSteps; ++crashStep) {
        SCOPED_TRACE("the trial's end cut off at step " + std::to_string(crashStep));
        deploy(0, false);
        EXPECT_TRUE(UpdateOnTrial());
        {
            platform::NativeFileCrash crash(root.c_str(), crashStep);
            ConfirmMainMovieLoaded();
            if (crashStep == 0) confirmSteps = crash.Steps();
            EXPECT_EQ(crash.Crashed(), crashStep != 0);
            if (crashStep != 0) {
                EXPECT_TRUE(crash.Restore());
            }
        }
        // The next start, which passes.
        EXPECT_TRUE(FinishInterruptedUpdate());
        ConfirmMainMovieLoaded();
        const std::string now = installed();
        EXPECT_TRUE(now == product(false) || now == product(true)) << now;
        old += now == product(false);
        updated += now == product(true);
        whole();
    }
    EXPECT_GT(confirmSteps, 2u);
    EXPECT_GT(updated, 0);
}

TEST(ProductUpdateDescription, CountsOnlyConsecutiveFiles) {
    QuibTest::FilledGameFacade game;
    DictionaryConcrete description(512, "RETRIES=3 URL1=http://a/1 TGT1=one URL2=http://a/2 URL4=http://a/4 TYP1=0 FMT2=1",
                                   game.GetDefaultMemoryStrategy());
    ProductUpdateInfo info;
    EXPECT_TRUE(info.Parse(&description));
    EXPECT_EQ(info.GetFileCount(), 2u);
    EXPECT_EQ(info.GetRetries(), 3);
    EXPECT_EQ(info.GetFile(0).fileType, 0);
    EXPECT_EQ(info.GetFile(0).fileFormat, 0);
    EXPECT_EQ(info.GetFile(1).fileType, 1);
    EXPECT_EQ(info.GetFile(1).fileFormat, 1);
}

}  // namespace
}  // namespace QuibTest

namespace QuibTest {
namespace {

TEST_F(ProductUpdateTest, CancellingTheLoginDuringTheUpdateStopsEveryStep) {
    const std::string source(300000, 's');
    WriteFile("patch/game.dat", source);
    std::string added(200, 'a');
    http.Serve("/big.pat", PatchFor(source, "big.dat", added, 0));
    ServeDescription("URL1=" + http.Url("/big.pat") + " FMT1=1");
    LoginAndAccept();
    ASSERT_TRUE(PumpUntil([&] { return recorder.progressReports > 0; }, 20000));
    login->Cancel();
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_DISCONNECTED);
    EXPECT_FALSE(facade->IsLoginInProgress());
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_FALSE(recorder.Saw("UpdateComplete"));
}

// The application's stop ends the SDK before it takes the file system down:
// an update cut off in its download has closed its file by the time the
// SDK has gone, so the device's end finds none open.
TEST_F(ProductUpdateTest, TheSdksEndDuringADownloadLeavesNoFileOpen) {
    http.Serve("/big.bin", std::string(1 << 20, 'b'));
    ServeDescription("URL1=" + http.Url("/big.bin") + " FMT1=0 TGT1=big.bin");
    LoginAndAccept();
    const qv::core::filesys::Device* device = qv::core::filesys::Manager::GetInstance()->FindDevice("d:", 2);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return device->GetOpenFileCount() > 0; }));
    login = nullptr;
    recorder.lastAlert = nullptr;
    Quib::Facade::DestroyFacade();
    EXPECT_EQ(device->GetOpenFileCount(), 0u) << "the download's file outlived the SDK";
    EXPECT_FALSE(recorder.Saw("UpdateComplete"));
}

}  // namespace
}  // namespace QuibTest
