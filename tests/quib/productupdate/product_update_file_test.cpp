// Blocking file access when its owner's continue flag is cleared while the
// device thread is inside the operation.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/filesys/device_driver.h"
#include "engine/filesys/manager.h"
#include "quib/productupdate/product_update_file.h"
#include "tests/support/held_gate.h"

namespace QuibTest {
namespace {

// A driver whose opens and closes pass a gate, so a test can hold the
// device thread inside one. It counts the handles it has open.
class GatedOpenCloseDriver : public qv::core::filesys::DeviceDriver {
  public:
    GatedOpenCloseDriver() : DeviceDriver("gate:") {}

    void* Open(const char*, uint32_t, void**) override {
        mGate.Pass();
        ++mLive;
        return &mLive;
    }
    void Close(void*) override {
        mGate.Pass();
        --mLive;
    }
    int64_t Read(void*, void*, uint32_t size, DeviceDriver*, void*) override { return size; }
    uint64_t Seek(void*, uint64_t offset, int, DeviceDriver*, void*) override { return offset; }
    uint64_t GetSize(void*) override { return 0; }

    void CloseGate() { mGate.Close(); }
    void OpenGate() { mGate.Open(); }
    // Until the device thread waits at the gate.
    void WaitUntilHeld() { mGate.WaitUntilHeld(); }
    int Live() const { return mLive.load(); }

  private:
    zqtest::HeldGate mGate;
    std::atomic<int> mLive{0};
};

// The waiting thread polls its flag every millisecond; this leaves it ample
// time to notice the flag while the device thread is still held.
void LetTheWaiterSeeTheFlag() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

class ProductUpdateFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(qv::core::filesys::Manager::CreateInstance(qv::core::filesys::Options()), nullptr);
        ASSERT_NE(qv::core::filesys::Manager::GetInstance()->RegisterDevice(&driver), nullptr);
    }
    void TearDown() override { qv::core::filesys::Manager::DestroyInstance(); }

    GatedOpenCloseDriver driver;
    std::atomic<bool> keepGoing{true};
};

// The owner stops while the device thread is making the handle: the handle
// made once the gate opens is closed, not lost.
TEST_F(ProductUpdateFileTest, AnOpenGivenUpWhileRunningClosesTheHandleItMade) {
    {
        Quib::ProductUpdateFile file(&keepGoing);
        driver.CloseGate();
        std::atomic<int> result{1};
        std::thread opener([&] { result = file.Open("gate:target", 0); });
        driver.WaitUntilHeld();
        keepGoing = false;
        LetTheWaiterSeeTheFlag();
        driver.OpenGate();
        opener.join();
        // Seen finished before the flag, the open may also have succeeded.
        EXPECT_EQ(file.IsOpen(), result.load() == 0);
    }
    EXPECT_EQ(driver.Live(), 0) << "a handle outlived its file";
}

// The owner stops while the device thread is closing: the file must not stay
// marked open, or its destructor would close the handle a second time.
TEST_F(ProductUpdateFileTest, ACloseGivenUpWhileRunningLeavesTheFileClosed) {
    {
        Quib::ProductUpdateFile file(&keepGoing);
        ASSERT_EQ(file.Open("gate:target", 0), 0);
        driver.CloseGate();
        std::thread closer([&] { file.Close(false); });
        driver.WaitUntilHeld();
        keepGoing = false;
        LetTheWaiterSeeTheFlag();
        driver.OpenGate();
        closer.join();
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(driver.Live(), 0);
}

// Stopped before the device thread takes it, the open is cancelled in the
// queue and makes nothing.
TEST_F(ProductUpdateFileTest, AnOpenGivenUpInTheQueueMakesNoHandle) {
    Quib::ProductUpdateFile holder(nullptr);
    driver.CloseGate();
    std::thread held([&] { EXPECT_EQ(holder.Open("gate:busy", 0), 0); });
    driver.WaitUntilHeld();
    {
        Quib::ProductUpdateFile file(&keepGoing);
        std::atomic<int> result{1};
        std::thread opener([&] { result = file.Open("gate:target", 0); });
        keepGoing = false;
        opener.join();
        EXPECT_EQ(result.load(), -1);
    }
    driver.OpenGate();
    held.join();
    holder.Close(true);
    EXPECT_EQ(driver.Live(), 0);
}

}  // namespace
}  // namespace QuibTest
