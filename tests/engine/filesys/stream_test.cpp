// The ring-buffer stream over the test drive: chunk cutting, offsets,
// stalls, cancels, skipped files, filters and taps, and the request that
// can never be read through.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/debug/assert.h"
#include "engine/filesys/stream.h"
#include "tests/engine/filesys/filesys_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::core::filesys::Stream;
using qv::core::filesys::TapStruct;

class AssertCount {
  public:
    AssertCount() {
        sCount = 0;
        qv::core::debug::SetAssertHook(&Hook);
    }
    ~AssertCount() { qv::core::debug::SetAssertHook(nullptr); }
    int Count() const { return sCount; }

  private:
    static bool Hook(const char*, const char*, const char*, int, const char*, va_list, int) {
        ++sCount;
        return false;
    }
    static inline std::atomic<int> sCount{0};
};

std::string Pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
    return s;
}

struct Taken {
    uint32_t size;
    uint32_t tap;
    uint32_t reqId;
    std::string data;
};

class StreamTest : public zqtest::FileSysTest {
  protected:
    void SetUp() override {
        zqtest::FileSysTest::SetUp();
        mBuffer = static_cast<uint8_t*>(std::aligned_alloc(16, kBufferSize));
    }
    void TearDown() override {
        std::free(mBuffer);
        zqtest::FileSysTest::TearDown();
    }

    template <typename Pred>
    static bool WaitFor(Pred pred) {
        for (int i = 0; i < 5000; ++i) {
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Takes and releases chunks from every tap until the stream is idle.
    static std::vector<Taken> Drain(const std::vector<TapStruct*>& taps) {
        std::vector<Taken> taken;
        WaitFor([&] {
            bool any = false;
            for (TapStruct* tap : taps) {
                while (Stream::ChunkInfo* c = Stream::GetChunk(tap)) {
                    taken.push_back({c->size, Stream::GetTapNumber(tap), c->reqId,
                                     std::string(reinterpret_cast<char*>(c->pData), c->size)});
                    Stream::ReleaseChunk(tap, c);
                    any = true;
                }
            }
            bool idle = true;
            for (TapStruct* tap : taps) idle = idle && Stream::IsIdle(tap);
            return !any && idle;
        });
        return taken;
    }

    static constexpr uint32_t kBufferSize = 6144;
    uint8_t* mBuffer = nullptr;
};

TEST_F(StreamTest, CutsAFileIntoDefaultChunks) {
    const std::string content = Pattern(5000);
    WriteHostFile("s/file", content);
    TapStruct* tap = Stream::Create(2, mBuffer, kBufferSize, 0);
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ(Stream::GetReadBlockSize(tap), 2048u);
    EXPECT_EQ(mBuffer[100], 0x55);

    for (uint64_t offset : {uint64_t(0), uint64_t(6)}) {
        const uint32_t id = Stream::QueueFile(tap, "T:/s/file", offset);
        ASSERT_NE(id, 0u);
        const std::vector<Taken> taken = Drain({tap});
        std::string joined;
        for (const Taken& t : taken) {
            EXPECT_EQ(t.reqId, id);
            EXPECT_EQ(t.tap, 1u);
            joined += t.data;
        }
        EXPECT_EQ(joined, content.substr(offset)) << offset;
        if (offset == 0) {
            ASSERT_EQ(taken.size(), 3u);
            EXPECT_EQ(taken[0].size, 2048u);
            EXPECT_EQ(taken[1].size, 2048u);
            EXPECT_EQ(taken[2].size, 904u);
        } else {
            ASSERT_EQ(taken.size(), 3u);
            EXPECT_EQ(taken[2].size, 5000u - 6 - 4096);
        }
        EXPECT_EQ(Stream::GetCurrentSize(tap), 5000u);
        EXPECT_EQ(Stream::GetBufferedBytes(tap), 0u);
    }
    Stream::Destroy(tap);
}

TEST_F(StreamTest, StallsUntilAChunkIsReleased) {
    const std::string content = Pattern(20000);
    WriteHostFile("s/big", content);
    TapStruct* tap = Stream::Create(2, mBuffer, kBufferSize, 0);
    Stream::QueueFile(tap, "T:/s/big", 0);
    ASSERT_TRUE(WaitFor([&] { return Stream::GetState(tap) == Stream::STATE_STALLED; }));
    EXPECT_EQ(Stream::GetGettableBytes(tap), 4096u);
    EXPECT_EQ(Stream::GetBufferedBytes(tap), 4096u);

    Stream::ChunkInfo* first = Stream::GetChunk(tap);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(first->pData), first->size), content.substr(0, 2048));
    EXPECT_EQ(Stream::GetState(tap), Stream::STATE_STALLED) << "taking a chunk does not make room";
    Stream::ReleaseChunk(tap, first);
    // One block of room needs more than one released chunk in this small buffer.
    Stream::ChunkInfo* second = Stream::GetChunk(tap);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Stream::GetGettableBytes(tap), 0u);
    Stream::ReleaseChunk(tap, second);
    ASSERT_TRUE(WaitFor([&] { return Stream::GetGettableBytes(tap) == 4096u; })) << "released room was refilled";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(mBuffer), 16), content.substr(4096, 16))
        << "the reader went back to the front of the ring";

    std::string rest;
    for (const Taken& t : Drain({tap})) rest += t.data;
    EXPECT_TRUE(rest == content.substr(4096)) << rest.size();
    Stream::Destroy(tap);
}

// A stalled reader goes on for half the ring of room, so that one wake-up of
// the device's thread reads several blocks, but at once for a tap that has run
// dry, whose user may be waiting while it still holds chunks, and for a stream
// that becomes urgent.
TEST_F(StreamTest, AStalledReaderWaitsForHalfTheRingUnlessItsTapRunsDry) {
    constexpr uint32_t kRing = 8 * 2048;
    uint8_t* ring = static_cast<uint8_t*>(std::aligned_alloc(16, kRing));
    const std::string content = Pattern(60000);
    WriteHostFile("s/long", content);
    for (const bool urgent : {false, true}) {
        SCOPED_TRACE(urgent ? "made urgent" : "tap run dry");
        TapStruct* tap = Stream::Create(2, ring, kRing, 2048);
        Stream::QueueFile(tap, "T:/s/long", 0);
        ASSERT_TRUE(WaitFor([&] { return Stream::GetState(tap) == Stream::STATE_STALLED; }));
        ASSERT_EQ(Stream::GetGettableBytes(tap), 7u * 2048) << "seven blocks fill the ring";

        std::string joined;
        std::vector<Stream::ChunkInfo*> held;
        auto take = [&] {
            Stream::ChunkInfo* c = Stream::GetChunk(tap);
            if (c == nullptr) return false;
            joined.append(reinterpret_cast<char*>(c->pData), c->size);
            held.push_back(c);
            return true;
        };
        auto releaseHeld = [&] {
            for (Stream::ChunkInfo* c : held) Stream::ReleaseChunk(tap, c);
            held.clear();
        };
        // Three blocks of room, less than half the ring, and chunks still to take.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(take());
        releaseHeld();
        EXPECT_EQ(Stream::GetState(tap), Stream::STATE_STALLED);
        EXPECT_EQ(Stream::GetGettableBytes(tap), 4u * 2048);
        if (urgent) {
            // Two blocks fit in the three free ones (the ring keeps a gap
            // before the oldest live data).
            Stream::EnableHighPriority(tap);
            ASSERT_TRUE(WaitFor([&] { return Stream::GetGettableBytes(tap) == 6u * 2048; }))
                << Stream::GetGettableBytes(tap) << " bytes gettable";
        } else {
            // Taking the last chunk leaves the tap dry: the reader fills the
            // free room while the taken chunks are still held.
            for (int i = 0; i < 4; ++i) ASSERT_TRUE(take());
            ASSERT_TRUE(WaitFor([&] { return Stream::GetGettableBytes(tap) == 2u * 2048; }))
                << Stream::GetGettableBytes(tap) << " bytes gettable";
            ASSERT_TRUE(WaitFor([&] { return Stream::GetState(tap) == Stream::STATE_STALLED; }));
            // Releasing those four makes half the ring free: the reader goes on.
            releaseHeld();
            EXPECT_TRUE(WaitFor([&] { return Stream::GetGettableBytes(tap) > 2u * 2048; }));
        }

        for (;;) {
            while (take()) releaseHeld();
            if (Stream::IsIdle(tap)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(joined == content) << joined.size() << " of " << content.size() << " bytes, or out of order";
        Stream::Destroy(tap);
    }
    std::free(ring);
}

TEST_F(StreamTest, CancelReleasesTheRequestsChunks) {
    WriteHostFile("s/big", Pattern(20000));
    WriteHostFile("s/next", Pattern(3000));
    TapStruct* tap = Stream::Create(4, mBuffer, kBufferSize, 0);
    const uint32_t id = Stream::QueueFile(tap, "T:/s/big", 0);
    ASSERT_TRUE(WaitFor([&] { return Stream::GetState(tap) == Stream::STATE_STALLED; }));
    Stream::ChunkInfo* held = Stream::GetChunk(tap);
    ASSERT_NE(held, nullptr);
    const uint32_t next = Stream::QueueFile(tap, "T:/s/next", 0);

    Stream::CancelRequest(tap, id);
    EXPECT_EQ(Stream::GetRequestStatus(tap, id), Stream::REQUESTSTATE_CANCELLED);
    EXPECT_EQ(Stream::GetRequestGettable(tap, id), 0u);
    Stream::ReleaseChunk(tap, held);
    const std::vector<Taken> taken = Drain({tap});
    std::string joined;
    for (const Taken& t : taken) {
        EXPECT_EQ(t.reqId, next) << "chunks of the cancelled request are skipped";
        joined += t.data;
    }
    EXPECT_EQ(joined, Pattern(3000));
    EXPECT_EQ(Stream::GetRequestStatus(tap, id), Stream::REQUESTSTATE_FREE);

    // Cancelling everything while chunks wait leaves nothing gettable.
    Stream::QueueFile(tap, "T:/s/big", 0);
    ASSERT_TRUE(WaitFor([&] { return Stream::GetState(tap) == Stream::STATE_STALLED; }));
    Stream::CancelAllRequests(tap);
    EXPECT_EQ(Stream::GetChunk(tap), nullptr);
    EXPECT_EQ(Stream::GetBufferedBytes(tap), 0u);
    EXPECT_TRUE(Stream::IsIdle(tap));
    Stream::Destroy(tap);
}

TEST_F(StreamTest, AMissingFileIsSkipped) {
    WriteHostFile("s/there", Pattern(100));
    TapStruct* tap = Stream::Create(3, mBuffer, kBufferSize, 0);
    const uint32_t missing = Stream::QueueFile(tap, "T:/s/not-there", 0);
    const uint32_t there = Stream::QueueFile(tap, "T:/s/there", 0);
    const std::vector<Taken> taken = Drain({tap});
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].reqId, there);
    EXPECT_EQ(taken[0].data, Pattern(100));
    EXPECT_EQ(Stream::GetRequestStatus(tap, missing), Stream::REQUESTSTATE_FREE);
    Stream::Destroy(tap);
}

// Cuts 100-byte records; the filter claims records that start with 'B'.
Stream::ParseReturnValue Records(const uint8_t* data, uint32_t available, uint32_t, void*,
                                 Stream::FilterFunction filter, void* filterContext, uint32_t* size) {
    if (available < 100) return Stream::PARSE_NONE;
    if (filter != nullptr && !filter(filterContext, data)) return Stream::PARSE_NONE;
    *size = 100;
    return Stream::PARSE_CHUNK;
}
bool StartsWithB(void*, const uint8_t* data) { return data[0] == 'B'; }

TEST_F(StreamTest, FiltersRouteMemoryChunksToTaps) {
    std::string memory;
    for (int i = 0; i < 150; ++i) memory += std::string(100, i % 3 == 0 ? 'B' : 'a');
    memory += "tail";
    TapStruct* tap1 = Stream::Create(2, mBuffer, kBufferSize, 0, &Records);
    TapStruct* tap2 = Stream::AddTap(tap1);
    EXPECT_EQ(Stream::GetTapNumber(tap2), 2u);
    Stream::SetFilter(tap2, &StartsWithB, nullptr);  // takes over the first record
    Stream::SetFilter(tap1, 1, nullptr, nullptr);     // everything else to tap 1

    std::vector<uint32_t> ids;
    for (int round = 0; round < 3; ++round) {
        const uint32_t id = Stream::QueueMem(tap1, memory.data(), static_cast<uint32_t>(memory.size()));
        ASSERT_NE(id, 0u);
        ids.push_back(id);
        const std::vector<Taken> taken = Drain({tap1, tap2});
        size_t toB = 0, toA = 0;
        for (const Taken& t : taken) {
            if (t.tap == 2) {
                ++toB;
                EXPECT_EQ(t.data, std::string(100, 'B'));
            } else if (t.size == 100) {
                ++toA;
                EXPECT_EQ(t.data, std::string(100, 'a'));
            } else {
                EXPECT_EQ(t.data, "tail") << "the rest goes to tap 1 as the last chunk";
            }
        }
        EXPECT_EQ(toB, 50u);
        EXPECT_EQ(toA, 100u);
    }
    // Two records for three requests: one record was used twice, with new ids.
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_NE(ids[0], ids[2]);
    EXPECT_TRUE((ids[0] & 0xFF) == (ids[2] & 0xFF) || (ids[0] & 0xFF) == (ids[1] & 0xFF) ||
                (ids[1] & 0xFF) == (ids[2] & 0xFF));
    Stream::Destroy(tap1);
}

Stream::ParseReturnValue NeverCuts(const uint8_t*, uint32_t, uint32_t, void*, Stream::FilterFunction, void*,
                                   uint32_t*) {
    return Stream::PARSE_NONE;
}

TEST_F(StreamTest, ARequestThatCanNeverGoOnFailsInsteadOfStalling) {
    ZQ_NEEDS_ASSERTIONS();
    WriteHostFile("s/big", Pattern(20000));
    WriteHostFile("s/small", Pattern(500));
    TapStruct* tap = Stream::Create(3, mBuffer, kBufferSize, 0);
    AssertCount asserts;
    const uint32_t stuck = Stream::QueueFile(tap, "T:/s/big", 0, &NeverCuts);
    const uint32_t after = Stream::QueueFile(tap, "T:/s/small", 0);
    const std::vector<Taken> taken = Drain({tap});
    EXPECT_EQ(asserts.Count(), 1) << "the deadlock is still reported";
    EXPECT_EQ(tap->mLastFailedRequestId, stuck);
    ASSERT_EQ(taken.size(), 1u) << "the stream went on with the next request";
    EXPECT_EQ(taken[0].reqId, after);
    EXPECT_EQ(taken[0].data, Pattern(500));
    Stream::Destroy(tap);
}

TEST_F(StreamTest, CreateRefusesBadArguments) {
    ZQ_NEEDS_ASSERTIONS();
    AssertCount asserts;
    EXPECT_EQ(Stream::Create(2, mBuffer + 8, kBufferSize, 0), nullptr);
    EXPECT_EQ(Stream::Create(2, mBuffer, 4096, 0), nullptr);
    EXPECT_EQ(Stream::Create(1, mBuffer, kBufferSize, 0), nullptr);
    EXPECT_EQ(Stream::Create(2, mBuffer, kBufferSize, 4096), nullptr);
    EXPECT_EQ(asserts.Count(), 4);
}

// Chunks taken and released on a thread of their own, as fast as they come:
// most releases find the reader stalled and restart it from that thread. With
// `hold`, the thread keeps that many chunks and releases the oldest only once
// it has taken a newer one.
class ConsumerThread {
  public:
    explicit ConsumerThread(TapStruct* tap, size_t hold = 0) : mTap(tap), mHold(hold), mThread([this] { Run(); }) {}
    ~ConsumerThread() { Finish(); }
    // The stream has nothing more to come once it is idle.
    void EndWhenIdle() { mEndWhenIdle = true; }
    // False when the stream did not become idle in time.
    bool Finish() {
        if (mThread.joinable()) mThread.join();
        return mReachedIdle;
    }
    int Count() const { return mCount.load(); }
    const std::vector<Taken>& Chunks() const { return mChunks; }  // after Finish

  private:
    void Run() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Stream::ChunkInfo* c = Stream::GetChunk(mTap)) {
                mChunks.push_back({c->size, 1, c->reqId, std::string(reinterpret_cast<char*>(c->pData), c->size)});
                mHeld.push_back(c);
                if (mHeld.size() > mHold) {
                    Stream::ReleaseChunk(mTap, mHeld.front());
                    mHeld.erase(mHeld.begin());
                }
                ++mCount;
            } else if (mEndWhenIdle.load() && Stream::IsIdle(mTap)) {
                for (Stream::ChunkInfo* held : mHeld) Stream::ReleaseChunk(mTap, held);
                mHeld.clear();
                mReachedIdle = true;
                return;
            } else {
                std::this_thread::yield();
            }
        }
    }

    TapStruct* mTap;
    size_t mHold;
    std::vector<Stream::ChunkInfo*> mHeld;
    std::vector<Taken> mChunks;
    std::atomic<int> mCount{0};
    std::atomic<bool> mEndWhenIdle{false};
    bool mReachedIdle = false;
    std::thread mThread;
};

// Chunks of 456 to 631 bytes, their size read from their first byte, so that
// a block mostly leaves an unparsed tail and now and then none.
Stream::ParseReturnValue VariedChunks(const uint8_t* data, uint32_t available, uint32_t, void*,
                                      Stream::FilterFunction, void*, uint32_t* size) {
    const uint32_t wanted = 1 + data[0] * 7u - 'A' * 7u + 455;
    if (available < wanted) return Stream::PARSE_NONE;
    *size = wanted;
    return Stream::PARSE_CHUNK;
}

TEST_F(StreamTest, ReleasesOnAnotherThreadRestartTheReaderUntilEveryByteIsIn) {
    struct Case {
        uint32_t ring;
        uint32_t block;  // 0: the stream's default
        size_t hold;
        size_t bytes;
        Stream::ParseFunction parse;
    };
    // The second case keeps five of eight blocks, so releases alone never
    // free half the ring: the reader must go on whenever the tap runs dry.
    // In the cases with the default parse function every chunk uses up its
    // block, and in the last two the file ends on a block's end, so its end
    // is only seen by a read that brings nothing.
    for (const Case& c : {Case{kBufferSize, 0, 0, 300000, nullptr}, Case{8 * 2048, 2048, 5, 400000, nullptr},
                          Case{8 * 2048, 2048, 0, 300000, &VariedChunks},
                          Case{8 * 2048, 2048, 3, 300000, &VariedChunks}, Case{8 * 2048, 2048, 0, 150 * 2048, nullptr},
                          Case{8 * 2048, 2048, 5, 150 * 2048, nullptr}}) {
        SCOPED_TRACE(testing::Message() << c.ring << " byte ring, " << c.hold << " held");
        uint8_t* ring = static_cast<uint8_t*>(std::aligned_alloc(16, c.ring));
        const std::string content = Pattern(c.bytes);
        WriteHostFile("s/long", content);
        TapStruct* tap = Stream::Create(2, ring, c.ring, c.block, c.parse);
        const uint32_t id = Stream::QueueFile(tap, "T:/s/long", 0);
        {
            ConsumerThread consumer(tap, c.hold);
            consumer.EndWhenIdle();
            EXPECT_TRUE(consumer.Finish());
            std::string joined;
            for (const Taken& t : consumer.Chunks()) {
                EXPECT_EQ(t.reqId, id);
                joined += t.data;
            }
            EXPECT_TRUE(joined == content) << joined.size() << " of " << content.size() << " bytes, or out of order";
        }
        EXPECT_EQ(Stream::GetBufferedBytes(tap), 0u);
        Stream::Destroy(tap);
        std::free(ring);
    }
}

// Requests that change drives: the reader's callback on one drive's worker
// queues the next open on the other drive, whose worker must be woken for it.
TEST_F(StreamTest, RequestsOnTwoDrivesAreReadInTurn) {
    qv::core::filesys::PCFileDeviceDriver second("U:", mDriveRoot.c_str());
    ASSERT_NE(Manager()->RegisterDevice(&second), nullptr);
    const std::string a = Pattern(20000), b(15000, 'b'), c = Pattern(9000);
    WriteHostFile("s/a", a);
    WriteHostFile("s/b", b);
    WriteHostFile("s/c", c);
    TapStruct* tap = Stream::Create(4, mBuffer, kBufferSize, 0);
    const uint32_t ids[] = {Stream::QueueFile(tap, "T:/s/a", 0), Stream::QueueFile(tap, "U:/s/b", 0),
                            Stream::QueueFile(tap, "T:/s/c", 0)};
    std::string read[3];
    {
        ConsumerThread consumer(tap);
        consumer.EndWhenIdle();
        ASSERT_TRUE(consumer.Finish());
        for (const Taken& t : consumer.Chunks())
            for (int i = 0; i < 3; ++i)
                if (t.reqId == ids[i]) read[i] += t.data;
    }
    EXPECT_TRUE(read[0] == a);
    EXPECT_TRUE(read[1] == b);
    EXPECT_TRUE(read[2] == c);
    Stream::Destroy(tap);
    EXPECT_TRUE(Manager()->UnregisterDevice(qv::core::filesys::Device::GetInstance("U:")));
}

TEST_F(StreamTest, ACancelWhileAnotherThreadReleasesLeavesTheNextRequestWhole) {
    const std::string first = Pattern(1000000);
    const std::string second(5000, 'z');
    WriteHostFile("s/first", first);
    WriteHostFile("s/second", second);
    TapStruct* tap = Stream::Create(4, mBuffer, kBufferSize, 0);
    const uint32_t firstId = Stream::QueueFile(tap, "T:/s/first", 0);
    ConsumerThread consumer(tap);
    ASSERT_TRUE(WaitFor([&] { return consumer.Count() >= 20; }));
    Stream::CancelRequest(tap, firstId);
    const uint32_t secondId = Stream::QueueFile(tap, "T:/s/second", 0);
    consumer.EndWhenIdle();
    ASSERT_TRUE(consumer.Finish());

    std::string fromFirst, fromSecond;
    for (const Taken& t : consumer.Chunks()) {
        if (t.reqId == firstId) {
            EXPECT_TRUE(fromSecond.empty()) << "a chunk of the cancelled request came after the next one's";
            fromFirst += t.data;
        } else {
            EXPECT_EQ(t.reqId, secondId);
            fromSecond += t.data;
        }
    }
    EXPECT_TRUE(first.compare(0, fromFirst.size(), fromFirst) == 0) << "the cancelled request's bytes";
    EXPECT_EQ(fromSecond, second);
    EXPECT_EQ(Stream::GetRequestStatus(tap, firstId), Stream::REQUESTSTATE_FREE);
    Stream::Destroy(tap);
}

}  // namespace
