// The download streamer against the tests' HTTP server and a file device
// over a temporary directory: whole files in small chunks with their hash,
// each way a transfer fails, and a new transfer behind a slow close.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/filesys/manager.h"
#include "engine/filesys/pc_driver.h"
#include "pellnet/testing/http_fixture.h"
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
    // Frames until the transfer receives its data; false if it never does.
    bool RunUntilReceiving(DownloadStreamer& streamer) {
        for (int i = 0; i < 2000 && streamer.GetState() != DownloadStreamer::kReceiving; ++i) {
            facade->Process();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return streamer.GetState() == DownloadStreamer::kReceiving;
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
    http.Serve("/empty.bin", "");
    http.Serve("/one.bin", "x");
    struct Case {
        std::string url;
        const char* file;
        int32_t state;
    };
    const Case cases[] = {
        {http.Url("/one.bin"), "Q:/no/such/device.bin", DownloadStreamer::kOpenFailed},
        {http.Url("/empty.bin"), "D:/empty.bin", DownloadStreamer::kStreamError},
        {http.Url("/missing.bin"), "D:/missing.bin", DownloadStreamer::kStreamError},
    };
    DownloadStreamer streamer(&game.defaultHeap, 8192, 1024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + c.file);
        streamer.Start(c.url.c_str(), c.file);
        EXPECT_EQ(Run(streamer), DownloadStreamer::kFailed);
        EXPECT_EQ(streamer.GetState(), c.state);
    }
    streamer.Start(nullptr, "D:/x.bin");
    EXPECT_EQ(streamer.GetStatus(), DownloadStreamer::kFailed);
    EXPECT_EQ(streamer.GetState(), DownloadStreamer::kBadArguments);
    EXPECT_EQ(game.debug.Count("pObject should not be NULL"), 2);  // the failed open, the null URL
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

// The temporary directory's files, with closes that pass a gate so that a
// test can hold the device thread inside one.
class GatedCloseDriver final : public qv::core::filesys::PCFileDeviceDriver {
  public:
    explicit GatedCloseDriver(const char* root) : PCFileDeviceDriver("G:", root) {}
    void Close(void* handle) override {
        gate.Pass();
        PCFileDeviceDriver::Close(handle);
    }
    zqtest::HeldGate gate;
};

// A new transfer starts only once the old file is closed, however long the
// device takes over the close: its open would otherwise find the operation
// still busy and never be issued.
TEST_F(DownloadStreamerTest, ANewTransferWaitsForTheOldFilesSlowClose) {
    struct Registered {
        explicit Registered(const char* root) : driver(root) {
            device = qv::core::filesys::Manager::GetInstance()->RegisterDevice(&driver);
        }
        ~Registered() { qv::core::filesys::Manager::GetInstance()->UnregisterDevice(device); }
        GatedCloseDriver driver;
        qv::core::filesys::Device* device = nullptr;
    } registered(rootText.c_str());
    ASSERT_NE(registered.device, nullptr);
    zqtest::HeldGate& gate = registered.driver.gate;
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
        gate.WaitUntilHeld();
        // Far longer than the streamer ever waited for a close before.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(started.load()) << "the new transfer began while the old file was still closing";
        gate.Open();
        starter.join();
        ASSERT_EQ(Run(streamer), DownloadStreamer::kDone);
        EXPECT_EQ(ReadFile("small.bin"), "small file");
        EXPECT_EQ(game.debug.Count("Failed to close async op."), 0);
    }
}

}  // namespace
}  // namespace QuibTest
