// The stream drive fed on the game's thread and read on another, and the
// stream that feeds it: when pieces move, the throttle, and a whole file
// read through the file system while it downloads.
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine/filesys/async_op.h"
#include "engine/filesys/manager.h"
#include "quib/content/stream/stream.h"
#include "tests/quib/content/support/content_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;
using qv::core::filesys::AsyncOp;

// Makes data in which a misplaced piece shows. Letters alternate 13 apart and move on by one every
// 97 bytes: index 0 gives 'a', 1 gives 'n' and 97 gives 'o'. The whole repeats only after 26 * 97
// = 2522 bytes, so pieces swapped at 8192-byte steps do not match.
std::string Pattern(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = char('a' + (i * 13 + i / 97) % 26);
    return data;
}

// Fills a drive by hand, without a stream or a server, so each test decides exactly which bytes
// are there at each moment.
class DriveTest : public ContentTest {
  protected:
    void Feed(VirtualDriveURL& drive, const std::string& data) {
        // The drive must take the whole piece. A failed ASSERT leaves just this helper, so the
        // test itself carries on.
        ASSERT_EQ(drive.ReceiveData(data.data(), uint32_t(data.size())), uint32_t(data.size()));
    }
    CountingMemoryStrategy heap{MakeFourCharId('m', 'd', 'e', 'f')};
};

TEST_F(DriveTest, ReadinessWaitsForTheWholeFileOrAFullBuffer) {
    VirtualDriveURL small("T1:", 100, &heap);
    // A file of 60 bytes never fills the buffer of 100, so readiness has to come from the file
    // being complete: not at 30, but at 60.
    small.SetupFileBuffer(60, 0);
    Feed(small, std::string(30, 'x'));
    EXPECT_FALSE(small.ReadyToStream());
    Feed(small, std::string(30, 'y'));
    EXPECT_TRUE(small.ReadyToStream());

    VirtualDriveURL large("T2:", 100, &heap);
    // This file is larger than the buffer, so a full buffer is enough: not yet at 99 bytes, but at
    // 100.
    large.SetupFileBuffer(1000, 0);
    Feed(large, std::string(99, 'x'));
    EXPECT_FALSE(large.ReadyToStream());
    Feed(large, std::string(1, 'x'));
    EXPECT_TRUE(large.ReadyToStream());
    EXPECT_EQ(large.ReceiveData("more", 4), 0u);  // the buffer is full
    large.StopStream(true);
    // The buffer is still full, yet a stopped drive is no longer ready.
    EXPECT_FALSE(large.ReadyToStream());
}

TEST_F(DriveTest, ReadsAreCutToTheBufferAndToTheFilesEnd) {
    VirtualDriveURL drive("T3:", 100, &heap);
    drive.SetupFileBuffer(150, 0);
    const std::string data = Pattern(150);
    Feed(drive, data.substr(0, 100));
    char out[200] = {};
    // A request for more than the buffer can ever hold is cut to its 100 bytes. Waiting for all
    // 200 would never end.
    EXPECT_EQ(drive.Read(nullptr, out, 200, nullptr, nullptr), 100);
    EXPECT_EQ(std::string(out, 100), data.substr(0, 100));
    EXPECT_EQ(game.debug.Count("Amount to copy is larger than the buffer size."), 1);
    // The last 50 bytes fit because the read above made room in the buffer.
    Feed(drive, data.substr(100));
    // Of the 80 bytes asked for, 50 remain in the file. The read returns those at once instead of
    // waiting for more.
    EXPECT_EQ(drive.Read(nullptr, out, 80, nullptr, nullptr), 50);
    EXPECT_EQ(std::string(out, 50), data.substr(100));
    EXPECT_EQ(drive.GetCurrentFilePosition(), 150u);
    // Seeks never move the position.
    EXPECT_EQ(drive.Seek(nullptr, 10, 0, nullptr, nullptr), 150u);
    EXPECT_EQ(game.debug.Count("Cannot seek to anything other than the current file position"), 1);
}

TEST_F(DriveTest, StoppingReleasesAWaitingReader) {
    VirtualDriveURL drive("T4:", 100, &heap);
    drive.SetupFileBuffer(1000, 0);
    Feed(drive, "abc");
    // Starts at a value that no read here returns, so the test can see whether the reader is still
    // inside Read.
    std::atomic<int64_t> result{-2};
    std::thread reader([&] {
        char out[50];
        // The buffer holds 3 bytes of a file of 1000. The 50 asked for fit the buffer and lie
        // within the file, so the read has to wait.
        result = drive.Read(nullptr, out, 50, nullptr, nullptr);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(result.load(), -2);  // still waiting for 50 bytes
    const auto stopped = std::chrono::steady_clock::now();
    // The stop must come before the join, because nothing else would wake the reader.
    drive.StopStream(true);
    reader.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::milliseconds(500));
    // An interrupted read returns 0 and does not hand over the 3 bytes it had.
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(drive.IsStreaming());
}

class StreamTest : public ContentTest {
  protected:
    void SetUp() override {
        ContentTest::SetUp();
        // The file system manager exists before the first stream is opened. TearDown goes the
        // other way: the stream first, the manager last.
        ASSERT_NE(qv::core::filesys::Manager::CreateInstance(qv::core::filesys::Options()), nullptr);
        // The throttle is shared by all streams in the process, so it is set before each test and
        // put back after it.
        StreamThrottle::Set(false, StreamThrottle::kDefaultRate);
    }
    void TearDown() override {
        stream = nullptr;
        StreamThrottle::Set(false, StreamThrottle::kDefaultRate);
        ContentTest::TearDown();
        qv::core::filesys::Manager::DestroyInstance();
    }
    StreamConcrete* Open(const std::string& path, uint32_t window) {
        // The fixture holds the reference and the returned pointer is borrowed. Opening another
        // stream replaces the one held here.
        stream = static_cast<StreamConcrete*>(Stream::Create(http.Url(path).c_str(), window, &heap));
        return stream;
    }
    CountingMemoryStrategy heap{MakeFourCharId('m', 'd', 'e', 'f')};
    RefPtr<StreamConcrete> stream;
};

TEST_F(StreamTest, SmallGrowingOffersWaitAndRepeatedOrLongRunsDrain) {
    StreamConcrete* s = Open("/never-served", 409600);
    const std::string data(20000, 'd');
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    // The test calls OnStream itself and never pumps, so the real transfer does not mix its own
    // calls in.
    s->OnStream(PROTOSTREAM_STATUS_BEGIN, bytes, 0);
    // OnStream returns how many bytes it took. While small offers keep growing it takes none and
    // waits for a larger piece.
    for (int32_t size : {1000, 2000, 3000}) {
        EXPECT_EQ(s->OnStream(PROTOSTREAM_STATUS_DATA, bytes, size), 0);
        EXPECT_EQ(s->GetState(), StreamConcrete::kWaitingForLargerPiece);
    }
    // The offer has stopped growing, so waiting longer would gain nothing, and all 3000 bytes are
    // taken.
    EXPECT_EQ(s->OnStream(PROTOSTREAM_STATUS_DATA, bytes, 3000), 3000);
    // The count of waits starts afresh after a drain. Eleven growing offers, 100 to 1100 bytes,
    // are put off, and the twelfth of 1200 is taken even though it grew again.
    for (int32_t i = 1; i <= 11; ++i) EXPECT_EQ(s->OnStream(PROTOSTREAM_STATUS_DATA, bytes, 100 * i), 0) << i;
    EXPECT_EQ(s->OnStream(PROTOSTREAM_STATUS_DATA, bytes, 1200), 1200);
    // Large offers move at most one piece.
    EXPECT_EQ(s->OnStream(PROTOSTREAM_STATUS_DATA, bytes, 20000), StreamConcrete::kPieceSize);
}

TEST_F(StreamTest, TheThrottleCapsTheBytesOfASecond) {
    StreamThrottle::Set(true, StreamThrottle::kDefaultRate);
    StreamConcrete* s = Open("/never-served", 409600);
    const std::string data(20000, 't');
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    s->OnStream(PROTOSTREAM_STATUS_BEGIN, bytes, 0);
    int32_t taken = 0;
    // Up to 100000 bytes are offered without a pause. The sum meets the rate exactly only if the
    // calls fall within one second of the throttle's count.
    for (int i = 0; i < 5; ++i) taken += s->OnStream(PROTOSTREAM_STATUS_DATA, bytes, 20000);
    EXPECT_EQ(taken, StreamThrottle::kDefaultRate);
}

TEST_F(StreamTest, APlayerReadsTheWholeFileThroughTheDrive) {
    // Nearly three times the window of 40960 bytes, so the file can finish only if the player
    // reads while the download goes on.
    const std::string data = Pattern(120000);
    http.Serve("/song.bin", data);
    StreamConcrete* s = Open("/song.bin", 40960);
    ASSERT_NE(s, nullptr);
    // A player starts once the drive says it may (a read before the stream
    // began finds it stopped and returns nothing).
    ASSERT_TRUE(PumpUntil([&] { return s->ReadyToStream(); }));
    std::atomic<bool> finished{false};
    // Written by the player thread alone and read by the test after the join, so it needs no lock.
    std::string received;
    std::thread player([&] {
        AsyncOp op;
        // The part of the path after the drive name is arbitrary here. The drive serves the
        // stream's file whatever it is called.
        op.Open("URL:anything/song", 0);
        if (op.WaitForCompletion() != AsyncOp::OPSTATUS_COMPLETE) {
            // Set on every way out of the thread. Otherwise the test would keep pumping until its
            // time limit.
            finished = true;
            return;
        }
        qv::core::filesys::Handle* file = op.GetResultHandle();
        std::string piece(8192, '\0');
        while (received.size() < data.size()) {
            // The offset is the number of bytes received so far, which matches the drive's
            // position. The drive cannot seek anywhere else.
            op.Read(file, piece.data(), received.size(), piece.size());
            if (op.WaitForCompletion() != AsyncOp::OPSTATUS_COMPLETE || op.GetResultSize() == 0) break;
            received.append(piece.data(), size_t(op.GetResultSize()));
        }
        op.Close(file);
        op.WaitForCompletion();
        finished = true;
    });
    // The download moves only while this thread pumps, so the test must not simply join the player
    // here.
    const bool done = PumpUntil([&] { return finished.load(); }, 20000);
    // Frees a player that is still waiting in a read. Without it the join below could block
    // forever.
    if (!done) s->Stop();
    player.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(received.size(), data.size());
    // Compared as a plain truth value, so a failure does not print 120000 characters twice.
    EXPECT_TRUE(received == data);
    // The player can hold every byte before the transfer's end reaches the
    // stream on a later pump.
    EXPECT_TRUE(PumpUntil([&] { return s->GetState() == StreamConcrete::kDone; })) << s->GetState();
    StreamInfo info;
    s->GetStreamInfo(&info);
    EXPECT_EQ(info.m_uTotalFileSize, data.size());
    EXPECT_EQ(info.m_uCurrentFilePosition, data.size());
}

TEST_F(StreamTest, TheLastWindowStaysReadableAfterTheTransferEnds) {
    const std::string data = Pattern(30000);
    // The whole file fits into the window of 40960 bytes, so the transfer can end before anything
    // is read.
    http.Serve("/short.bin", data);
    StreamConcrete* s = Open("/short.bin", 40960);
    ASSERT_TRUE(PumpUntil([&] { return s->GetState() == StreamConcrete::kDone; }));
    PumpFor(20);  // the finished transfer is closed
    std::string out(30000, '\0');
    // Closing the transfer must not take away the bytes that are still in the buffer.
    EXPECT_EQ(s->GetDrive().Read(nullptr, out.data(), 30000, nullptr, nullptr), 30000);
    EXPECT_TRUE(out == data);
    // Stopping still releases the drive.
    s->Stop();
    EXPECT_FALSE(s->ReadyToStream());
}

TEST_F(StreamTest, AFailedTransferEndsInTheErrorState) {
    StreamConcrete* s = Open("/missing.bin", 4096);
    ASSERT_TRUE(PumpUntil([&] { return s->GetState() == StreamConcrete::kError; }));
    EXPECT_STREQ(s->GetDriveName(), "URL:");
    // Restart opens the URL again from the start.
    http.Serve("/missing.bin", "now here");
    // The same stream object leaves the error state, so the holder need not create a new one.
    s->Restart();
    ASSERT_TRUE(PumpUntil([&] { return s->GetState() == StreamConcrete::kDone; }));
    // The 8 bytes of "now here". The failed first attempt adds nothing to the total.
    EXPECT_EQ(s->GetDrive().GetTotalDownloaded(), 8u);
}

}  // namespace
}  // namespace QuibTest
