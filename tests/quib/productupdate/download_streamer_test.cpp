// The download streamer against the tests' HTTP server and a file device
// over a temporary directory: whole files in small chunks with their hash,
// each way a transfer fails, a new transfer behind a slow close, and a clear
// or a frame at each awkward moment of a file operation.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/filesys/manager.h"
#include "engine/filesys/pc_driver.h"
#include "pellnet/testing/http_fixture.h"
#include "pellnet/testing/stalling_http.h"
#include "quib/core/util/hash.h"
#include "quib/productupdate/download_streamer.h"
#include "tests/quib/core/facade/facade_fixture.h"
#include "tests/support/held_gate.h"

namespace QuibTest {
namespace {

using namespace Quib;
namespace stdfs = std::filesystem;

class DownloadStreamerTest : public FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        static int counter = 0;
        root = stdfs::temp_directory_path() / ("zq_streamer_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        stdfs::remove_all(root);
        stdfs::create_directories(root);
        rootText = root.string();
        ASSERT_NE(qv::core::filesys::Manager::CreateInstance(qv::core::filesys::Options()), nullptr);
        driver = new qv::core::filesys::PCFileDeviceDriver("D:", rootText.c_str());
        ASSERT_NE(qv::core::filesys::Manager::GetInstance()->RegisterDevice(driver), nullptr);
        game.debugManager.configuration = "DownloadStreamerModule_enabled=1 DownloadStreamerModule_verbosity=0";
        facade = Create();
        ASSERT_TRUE(http.Started());
    }
    void TearDown() override {
        FacadeTest::TearDown();
        qv::core::filesys::Manager::DestroyInstance();
        delete driver;
        stdfs::remove_all(root);
    }
    std::string ReadFile(const std::string& name) {
        std::ifstream in(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Frames until `reached` holds; false if it never does.
    template <typename Condition>
    bool RunUntil(Condition reached) {
        for (int i = 0; i < 2000 && !reached(); ++i) {
            facade->Process();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return reached();
    }
    // Frames until the transfer receives its data; false if it never does.
    bool RunUntilReceiving(DownloadStreamer& streamer) {
        return RunUntil([&] { return streamer.GetState() == DownloadStreamer::kReceiving; });
    }
    // Frames until the streamer's status is final; the status.
    int32_t Run(DownloadStreamer& streamer, int deadlineMs = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
        while (std::chrono::steady_clock::now() < end) {
            const int32_t status = streamer.GetStatus();
            if (status == DownloadStreamer::kDone || status == DownloadStreamer::kFailed) return status;
            facade->Process();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "state " << streamer.GetState();
        return -1;
    }

    stdfs::path root;
    std::string rootText;
    qv::core::filesys::PCFileDeviceDriver* driver = nullptr;
    pellnet::testing::HttpTestServer http;
    Quib::FacadeConcrete* facade = nullptr;
};

std::string Pattern(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = char((i * 7 + i / 251) & 0xFF);  // zero bytes included
    return data;
}

TEST_F(DownloadStreamerTest, CopiesAFileChunkByChunkWithItsHash) {
    const std::string data = Pattern(20000);
    http.Serve("/patch.bin", data);
    DownloadStreamer streamer(&game.defaultHeap, 8192, 3000);
    streamer.Start(http.Url("/patch.bin").c_str(), "D:/patch.bin");
    EXPECT_EQ(streamer.GetStatus(), DownloadStreamer::kWorking);
    ASSERT_EQ(Run(streamer), DownloadStreamer::kDone);
    EXPECT_EQ(ReadFile("patch.bin"), data);
    EXPECT_EQ(streamer.GetHash(), HashBuffer(data.data(), data.size(), kFnvOffsetBasis));
    EXPECT_EQ(streamer.GetProgress(), 0u);
    EXPECT_TRUE(game.debug.Printed("DownloadStreamer: [D:/patch.bin][20000] completed successfully."));
}

TEST_F(DownloadStreamerTest, EachFailureEndsInTheFailedStatus) {
    http.Serve("/one.bin", "x");
    struct Case {
        std::string url;
        const char* file;
        int32_t state;
    };
    const Case cases[] = {
        {http.Url("/one.bin"), "Q:/no/such/device.bin", DownloadStreamer::kOpenFailed},
        {http.Url("/missing.bin"), "D:/missing.bin", DownloadStreamer::kStreamError},
        {"http://127.0.0.1:1/refused.bin", "D:/refused.bin", DownloadStreamer::kStreamError},
    };
    DownloadStreamer streamer(&game.defaultHeap, 8192, 1024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + c.file);
        streamer.Start(c.url.c_str(), c.file);
        EXPECT_EQ(Run(streamer), DownloadStreamer::kFailed);
        EXPECT_EQ(streamer.GetState(), c.state);
        EXPECT_EQ(streamer.GetFailure(), c.state == DownloadStreamer::kOpenFailed ? DownloadStreamer::kFileFailed
                                                                                  : DownloadStreamer::kNotServed);
    }
    streamer.Start(nullptr, "D:/x.bin");
    EXPECT_EQ(streamer.GetStatus(), DownloadStreamer::kFailed);
    EXPECT_EQ(streamer.GetState(), DownloadStreamer::kBadArguments);
    EXPECT_EQ(game.debug.Count("pObject should not be NULL"), 2);  // the failed open, the null URL
}

// A body whose length the server does not announce ends with the
// connection (HTTP/1.1 allows it), and an empty body is an empty file: each
// is a whole file, announced or not.
TEST_F(DownloadStreamerTest, ABodyEndedByItsConnectionAndAnEmptyBodyAreWholeFiles) {
    const std::string data = Pattern(70000);
    http.ServeUnsized("/unsized.bin", data);
    http.Serve("/empty.bin", "");
    http.ServeUnsized("/unsized-empty.bin", "");
    struct Case {
        const char* path;
        std::string data;
    };
    DownloadStreamer streamer(&game.defaultHeap, 8192, 3000);
    for (const Case& c : {Case{"/unsized.bin", data}, Case{"/empty.bin", ""}, Case{"/unsized-empty.bin", ""}}) {
        SCOPED_TRACE(c.path);
        const std::string file = std::string("D:") + c.path;
        streamer.Start(http.Url(c.path).c_str(), file.c_str());
        ASSERT_EQ(Run(streamer), DownloadStreamer::kDone) << streamer.GetState();
        EXPECT_EQ(ReadFile(c.path + 1), c.data);
        EXPECT_TRUE(stdfs::exists(root / (c.path + 1)));
        EXPECT_EQ(streamer.GetHash(), HashBuffer(c.data.data(), uint32_t(c.data.size()), kFnvOffsetBasis));
        EXPECT_EQ(streamer.GetFailure(), DownloadStreamer::kNoFailure);
    }
}

// Every transfer ends, whatever the server does: no answer at all, the
// headers and then nothing, half the body and then nothing (each past the
// bound on the time without progress), a byte at a time (below the least
// rate), or a steady trickle that would take too long (past the bound on
// the whole). The file written so far stays for the next attempt to replace.
TEST_F(DownloadStreamerTest, AStalledOrCrawlingTransferEndsWithinItsBoundAndSaysWhy) {
    using pellnet::testing::StallingHttpServer;
    StallingHttpServer stalling;
    ASSERT_TRUE(stalling.Started());
    const std::string data = Pattern(4000);
    stalling.Serve("/silent.bin", StallingHttpServer::kSilent, data);
    stalling.Serve("/headers.bin", StallingHttpServer::kHeadersOnly, data);
    stalling.Serve("/half.bin", StallingHttpServer::kHalfBody, data);
    stalling.Serve("/crawl.bin", StallingHttpServer::kCrawl, data, 100);
    stalling.Serve("/trickle.bin", StallingHttpServer::kCrawl, data, 5);
    struct Case {
        const char* path;
        DownloadStreamer::Bounds bounds;
        int32_t failure;
    };
    const Case cases[] = {
        {"/silent.bin", {400, 60000, 1, 60000}, DownloadStreamer::kStalled},
        {"/headers.bin", {400, 60000, 1, 60000}, DownloadStreamer::kStalled},
        {"/half.bin", {400, 60000, 1, 60000}, DownloadStreamer::kStalled},
        {"/crawl.bin", {5000, 600, 50, 60000}, DownloadStreamer::kTooSlow},
        {"/trickle.bin", {5000, 60000, 1, 700}, DownloadStreamer::kTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DownloadStreamer streamer(&game.defaultHeap, 8192, 1024, c.bounds);
        const std::string file = std::string("D:") + c.path;
        streamer.Start(stalling.Url(c.path).c_str(), file.c_str());
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(Run(streamer, 20000), DownloadStreamer::kFailed);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(streamer.GetState(), DownloadStreamer::kStreamError);
        EXPECT_EQ(streamer.GetFailure(), c.failure);
        streamer.Clear();
    }
    // The client went from every connection.
    for (int i = 0; i < 100 && stalling.OpenConnections() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(stalling.OpenConnections(), 0);
}

TEST_F(DownloadStreamerTest, ASecondStartClearsTheFirstTransfer) {
    const std::string big = Pattern(200000);
    http.Serve("/big.bin", big);
    http.Serve("/small.bin", "small file");
    DownloadStreamer streamer(&game.defaultHeap, 4096, 1024);
    streamer.Start(http.Url("/big.bin").c_str(), "D:/big.bin");
    ASSERT_TRUE(RunUntilReceiving(streamer));
    streamer.Start(http.Url("/small.bin").c_str(), "D:/small.bin");
    ASSERT_EQ(Run(streamer), DownloadStreamer::kDone);
    EXPECT_EQ(ReadFile("small.bin"), "small file");
    EXPECT_EQ(streamer.GetHash(), HashBuffer("small file", 10, kFnvOffsetBasis));
    EXPECT_LT(ReadFile("big.bin").size(), big.size());
}

// The temporary directory's files on "G:", with writes and closes that pass
// gates, so that a test can hold the device thread inside one, and a count of
// the files opened and closed.
class GatedDriver final : public qv::core::filesys::PCFileDeviceDriver {
  public:
    explicit GatedDriver(const char* root) : PCFileDeviceDriver("G:", root) {}
    void* Open(const char* path, uint32_t openFlags, void** parentHandle) override {
        void* handle = PCFileDeviceDriver::Open(path, openFlags, parentHandle);
        if (handle != nullptr) ++opened;
        return handle;
    }
    int64_t Write(void* handle, const void* buffer, uint32_t size, DeviceDriver* parentDriver,
                  void* parentHandle) override {
        writeGate.Pass();
        return PCFileDeviceDriver::Write(handle, buffer, size, parentDriver, parentHandle);
    }
    bool CloseChecked(void* handle) override {
        closeGate.Pass();
        const bool closedWell = PCFileDeviceDriver::CloseChecked(handle);
        if (handle != nullptr) ++closed;
        return closedWell;
    }
    zqtest::HeldGate writeGate;
    zqtest::HeldGate closeGate;
    std::atomic<int> opened{0};
    std::atomic<int> closed{0};
};

// The gated driver registered for the scope.
struct RegisteredGatedDriver {
    explicit RegisteredGatedDriver(const char* root) : driver(root) {
        device = qv::core::filesys::Manager::GetInstance()->RegisterDevice(&driver);
    }
    ~RegisteredGatedDriver() { qv::core::filesys::Manager::GetInstance()->UnregisterDevice(device); }
    GatedDriver driver;
    qv::core::filesys::Device* device = nullptr;
};

// A new transfer's start waits for the old file's close ten times ten
// milliseconds at most: a device that takes longer is reported and the start
// goes on. The new transfer's open waits in the frames until the old close
// has ended, and both files end closed.
TEST_F(DownloadStreamerTest, AStartWaitsForTheOldFilesSlowCloseOnlyBrieflyAndTheNewOpenComesAfterIt) {
    RegisteredGatedDriver registered(rootText.c_str());
    ASSERT_NE(registered.device, nullptr);
    zqtest::HeldGate& gate = registered.driver.closeGate;
    const std::string big = Pattern(200000);
    http.Serve("/big.bin", big);
    http.Serve("/small.bin", "small file");
    {
        DownloadStreamer streamer(&game.defaultHeap, 4096, 1024);
        streamer.Start(http.Url("/big.bin").c_str(), "G:/big.bin");
        ASSERT_TRUE(RunUntilReceiving(streamer));

        gate.Close();
        std::atomic<bool> started{false};
        std::thread starter([&] {
            streamer.Start(http.Url("/small.bin").c_str(), "G:/small.bin");
            started = true;
        });
        // The start gives up on the close long before the device lets it go.
        for (int i = 0; i < 5000 && !started.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(started.load()) << "the start waited for the stalled close";
        starter.join();
        // The close is the start's own, which it gave up on; or, when a write
        // of the old transfer was still on the device, the next frames' once
        // the write has ended. Either way the device now holds it.
        for (int i = 0; i < 5000 && !gate.IsHeld(); ++i) {
            facade->Process();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(gate.IsHeld()) << "the old file's close never reached the device";
        EXPECT_LE(game.debug.Count("DownloadStreamer: Failed to close async op."), 1);
        // Frames meanwhile ask nothing of the busy operation.
        for (int i = 0; i < 50; ++i) facade->Process();
        EXPECT_EQ(registered.driver.opened.load(), 1);
        gate.Open();
        ASSERT_EQ(Run(streamer), DownloadStreamer::kDone);
        EXPECT_EQ(ReadFile("small.bin"), "small file");
    }
    EXPECT_EQ(registered.driver.opened.load(), 2);
    EXPECT_EQ(registered.driver.closed.load(), 2);
}

// A start while the old transfer's write is stalled in the device neither
// waits for it nor lets its late completion touch the new transfer: the old
// file is closed and the new one opened once the write has ended.
TEST_F(DownloadStreamerTest, AStartDuringAStalledWriteGoesOnAndTheLateWriteChangesNothing) {
    RegisteredGatedDriver registered(rootText.c_str());
    ASSERT_NE(registered.device, nullptr);
    zqtest::HeldGate& gate = registered.driver.writeGate;
    http.Serve("/big.bin", Pattern(200000));
    http.Serve("/small.bin", "small file");
    {
        DownloadStreamer streamer(&game.defaultHeap, 4096, 1024);
        gate.Close();
        streamer.Start(http.Url("/big.bin").c_str(), "G:/big.bin");
        ASSERT_TRUE(RunUntil([&] { return gate.IsHeld(); }));
        std::atomic<bool> started{false};
        std::thread starter([&] {
            streamer.Start(http.Url("/small.bin").c_str(), "G:/small.bin");
            started = true;
        });
        for (int i = 0; i < 5000 && !started.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(started.load()) << "the start waited for the stalled write";
        starter.join();
        for (int i = 0; i < 50; ++i) facade->Process();
        EXPECT_EQ(streamer.GetState(), DownloadStreamer::kOpeningFile);
        gate.Open();
        ASSERT_EQ(Run(streamer), DownloadStreamer::kDone);
        EXPECT_EQ(ReadFile("small.bin"), "small file");
        EXPECT_EQ(streamer.GetHash(), HashBuffer("small file", 10, kFnvOffsetBasis));
    }
    EXPECT_EQ(registered.driver.opened.load(), 2);
    EXPECT_EQ(registered.driver.closed.load(), 2);
}

// Holds the device thread once, as the first file callback that the filter
// accepts returns: the streamer's state is updated and its lock free, while
// its file operation still counts as unfinished.
class HeldCallbackReturn {
  public:
    using Filter = bool (*)(DownloadStreamer* streamer);
    explicit HeldCallbackReturn(Filter filter) {
        s_filter = filter;
        s_armed = true;
        gate.Close();
        DownloadStreamer::s_FileCallbackReturnHook = &Hook;
    }
    ~HeldCallbackReturn() {
        gate.Open();
        DownloadStreamer::s_FileCallbackReturnHook = nullptr;
    }
    static inline zqtest::HeldGate gate;

  private:
    static void Hook(DownloadStreamer* streamer) {
        if (s_armed.load() && s_filter(streamer) && s_armed.exchange(false)) gate.Pass();
    }
    static inline Filter s_filter = nullptr;
    static inline std::atomic<bool> s_armed{false};
};

// Runs `step` on a thread of its own, lets it work for a while with the
// device held at the given gate, then opens the gate and waits for it.
template <typename Step>
void RunWhileHeld(zqtest::HeldGate& gate, Step step) {
    std::atomic<bool> done{false};
    std::thread thread([&] {
        step();
        done = true;
    });
    // Long enough for the step to reach whatever it does with the device.
    for (int i = 0; i < 300 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gate.Open();
    thread.join();
}

// A clear that meets the open callback's return (the handle stored, nothing
// marked in flight, the operation not yet free for the close) still closes
// the file.
TEST_F(DownloadStreamerTest, AClearAsTheOpenCallbackReturnsClosesTheFile) {
    RegisteredGatedDriver registered(rootText.c_str());
    ASSERT_NE(registered.device, nullptr);
    http.Serve("/small.bin", "small file");
    {
        DownloadStreamer streamer(&game.defaultHeap, 4096, 1024);
        HeldCallbackReturn held([](DownloadStreamer* s) { return s->GetState() == DownloadStreamer::kFileOpen; });
        streamer.Start(http.Url("/small.bin").c_str(), "G:/small.bin");
        facade->Process();
        HeldCallbackReturn::gate.WaitUntilHeld();
        RunWhileHeld(HeldCallbackReturn::gate, [&] { streamer.Clear(); });
        EXPECT_EQ(streamer.GetState(), DownloadStreamer::kCleared);
    }
    EXPECT_EQ(registered.driver.opened.load(), 1);
    EXPECT_EQ(registered.driver.closed.load(), 1) << "the file was left open";
}

// A frame that meets a write callback's return leaves its next write for a
// later frame: issued at once, the operation would refuse it and the
// transfer would wait for it for ever.
TEST_F(DownloadStreamerTest, AFrameAsAWriteCallbackReturnsLosesNoWrite) {
    RegisteredGatedDriver registered(rootText.c_str());
    ASSERT_NE(registered.device, nullptr);
    const std::string big = Pattern(50000);
    http.Serve("/big.bin", big);
    {
        DownloadStreamer streamer(&game.defaultHeap, 4096, 1024);
        HeldCallbackReturn held([](DownloadStreamer* s) { return s->GetState() == DownloadStreamer::kReceiving; });
        streamer.Start(http.Url("/big.bin").c_str(), "G:/big.bin");
        ASSERT_TRUE(RunUntil([] { return HeldCallbackReturn::gate.IsHeld(); }));
        // The stream refills the chunk meanwhile and a frame wants it written.
        for (int i = 0; i < 50; ++i) {
            facade->Process();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        HeldCallbackReturn::gate.Open();
        ASSERT_EQ(Run(streamer), DownloadStreamer::kDone);
        EXPECT_EQ(ReadFile("big.bin"), big);
    }
    EXPECT_EQ(registered.driver.opened.load(), registered.driver.closed.load());
}

// A clear that cancels the file's close before the device reached it still
// closes the file.
TEST_F(DownloadStreamerTest, AClearThatCancelsTheQueuedCloseClosesTheFile) {
    RegisteredGatedDriver registered(rootText.c_str());
    ASSERT_NE(registered.device, nullptr);
    GatedDriver& driver = registered.driver;
    http.Serve("/small.bin", "small file");
    // A file of the test's own, whose close keeps the device busy.
    qv::core::filesys::AsyncOp other;
    other.Open("G:/other.bin", qv::core::filesys::FOPEN_WRITE | qv::core::filesys::FOPEN_CREATE_ALWAYS);
    ASSERT_EQ(other.WaitForCompletion(), qv::core::filesys::AsyncOp::OPSTATUS_COMPLETE);
    qv::core::filesys::Handle* otherFile = other.GetResultHandle();
    {
        DownloadStreamer streamer(&game.defaultHeap, 4096, 1024);
        // The only write held until the stream has ended.
        driver.writeGate.Close();
        streamer.Start(http.Url("/small.bin").c_str(), "G:/small.bin");
        ASSERT_TRUE(RunUntil([&] { return driver.writeGate.IsHeld(); }));
        ASSERT_TRUE(RunUntil([&] { return streamer.GetState() == DownloadStreamer::kStreamComplete; }));
        // Behind the write: the test's close, held in the driver.
        driver.closeGate.Close();
        other.Close(otherFile);
        driver.writeGate.Open();
        driver.closeGate.WaitUntilHeld();
        ASSERT_EQ(streamer.GetState(), DownloadStreamer::kClosing);
        facade->Process();  // queues the streamer's close behind the held one
        RunWhileHeld(driver.closeGate, [&] { streamer.Clear(); });
    }
    EXPECT_EQ(other.WaitForCompletion(), qv::core::filesys::AsyncOp::OPSTATUS_COMPLETE);
    EXPECT_EQ(driver.opened.load(), 2);
    EXPECT_EQ(driver.closed.load(), 2) << "the streamer's file was left open";
}

}  // namespace
}  // namespace QuibTest
