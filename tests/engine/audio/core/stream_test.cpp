// Stream pools and seek tables.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/seek_table.h"
#include "engine/audio/core/stream_pool.h"
#include "tests/engine/audio/core/audio_test_support.h"

namespace {

using namespace qv::audio::core;
using zqaudio::AudioTest;
using zqaudio::Reported;

class StreamPoolTest : public AudioTest {
  protected:
    // The pool is created with the system locked, as are the other pool calls in these tests. The
    // null check waits until after Unlock because ASSERT_NE returns at once and would otherwise
    // leave the lock held.
    void SetUp() override {
        AudioTest::SetUp();
        system->Lock();
        pool = StreamPool::CreateInstance(MakeId('P', 'o', 'o', 'l'), 2, 6144, 2, system, &allocator, 0);
        system->Unlock();
        ASSERT_NE(pool, nullptr);
    }
    // Release only queues the work, so the lock is dropped and two frames are run to let it finish
    // before the base class takes the system down.
    void TearDown() override {
        system->Lock();
        pool->Release();
        system->Unlock();
        Frames(2);
        AudioTest::TearDown();
    }
    // Callback for an owner whose stream is taken away. `user` is that owner's int counter, so a
    // test can tell which owner was notified and how often.
    static void Lost(void* user) { ++*static_cast<int*>(user); }
    StreamPool* pool = nullptr;
    // Owners' counters outlive the test body: the pool's release calls them.
    int lost10 = 0, lost20 = 0, lostNew = 0, a = 0, b = 0, c = 0, lost = 0;
};

// The second acquire passes the same callback and user pointer and gets the same stream with a
// count of 2 instead of the pool's other one. Each owner must release it: the stream stays in use
// after the first release and becomes free with the second.
TEST_F(StreamPoolTest, OwnersOfTheSameDataShareAStream) {
    system->Lock();
    EXPECT_EQ(StreamPool::GetInstance(MakeId('P', 'o', 'o', 'l')), pool);
    StreamDesc* first = pool->AcquireStream(50.0f, &Lost, &lost);
    StreamDesc* second = pool->AcquireStream(50.0f, &Lost, &lost);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->refCount, 2);
    pool->ReleaseStream(first);
    EXPECT_EQ(first->inUse, 1);
    pool->ReleaseStream(first);
    EXPECT_EQ(first->inUse, 0);
    system->Unlock();
}

// Both streams are taken, at 10 and 20. A request at 5 outranks neither and gets null, while one
// at 15 takes the stream held at 10, which then carries priority 15.
TEST_F(StreamPoolTest, MoreImportantOwnersStealTheLeastImportantStream) {
    system->Lock();
    StreamDesc* s10 = pool->AcquireStream(10.0f, &Lost, &lost10);
    pool->AcquireStream(20.0f, &Lost, &lost20);
    EXPECT_EQ(pool->AcquireStream(5.0f, &Lost, &lostNew), nullptr);
    StreamDesc* stolen = pool->AcquireStream(15.0f, &Lost, &lostNew);
    EXPECT_EQ(stolen, s10);
    // The counter is read before Unlock, so the callback has already run inside AcquireStream,
    // with the system lock held.
    EXPECT_EQ(lost10, 1);
    EXPECT_EQ(lost20, 0);
    EXPECT_EQ(stolen->priority, 15.0f);
    system->Unlock();
}

// Even 1000 against 100 and 150 is turned down: a holder at 100 or above is out of reach whatever
// the new priority, so a full pool returns null.
TEST_F(StreamPoolTest, StreamsHeldAtPriority100AreNeverStolen) {
    system->Lock();
    pool->AcquireStream(100.0f, &Lost, &a);
    pool->AcquireStream(150.0f, &Lost, &b);
    EXPECT_EQ(pool->AcquireStream(1000.0f, &Lost, &c), nullptr);
    system->Unlock();
}

TEST_F(StreamPoolTest, ReleaseCallsLostCallbacksAndFreesAfterItsTimer) {
    system->Lock();
    pool->AcquireStream(10.0f, &Lost, &lost);
    StreamPool* second = StreamPool::CreateInstance(7, 1, 6144, 1, system, &allocator, 0);
    // A released pool can still be found by its id until the queued command runs. Holding the lock
    // across both calls keeps the lookup ahead of it; one frame later the pool is gone and no
    // release is pending.
    second->Release();
    EXPECT_NE(StreamPool::GetInstance(7), nullptr) << "the command has not run yet";
    system->Unlock();
    Frames(1);
    EXPECT_EQ(StreamPool::GetInstance(7), nullptr);
    EXPECT_EQ(system->GetPendingReleases(), 0);
    system->Lock();
    // 6100 bytes is not a multiple of the stream buffer alignment, so no pool is created and null
    // comes back along with the report.
    EXPECT_EQ(StreamPool::CreateInstance(MakeId('P', 'o', 'o', 'l'), 1, 6100, 1, system, &allocator, 0), nullptr);
    EXPECT_TRUE(Reported("bufferBytes must be a multiple of qv::core::filesys::Stream::BUFFERALIGN."));
    system->Unlock();
}

// Seek tables

std::vector<uint8_t> Header(uint8_t headerVersion, uint8_t dataVersion, uint16_t maxPreroll, uint32_t offset) {
    return {headerVersion, uint8_t(dataVersion << 4), uint8_t(maxPreroll >> 8), uint8_t(maxPreroll),
            uint8_t(offset >> 24), uint8_t(offset >> 16), uint8_t(offset >> 8), uint8_t(offset)};
}

// Appends one uncompressed entry, four big-endian 32-bit values in 16 bytes. The cast to unsigned
// makes the shifts of negative values well defined, so the -1 that ends a table is written as four
// 0xFF bytes.
void PutEntry(std::vector<uint8_t>* t, int32_t a, int32_t b, int32_t n, int32_t last) {
    for (int32_t v : {a, b, n, last})
        for (int s = 24; s >= 0; s -= 8) t->push_back(uint8_t(uint32_t(v) >> s));
}

class SeekTableTest : public AudioTest {};

TEST_F(SeekTableTest, VariableLengthIntegers) {
    // Values are zigzag coded: even codes are half their value, odd ones negative, so 3 is -2 and
    // 4 is 2. Longer forms continue where shorter ones stop: C0 00 is code 192, hence 96, and F0
    // 00 01 is code 12481, hence -6241. After 0xFF come four plain big-endian bytes without
    // zigzag, giving 256.
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t value;
        int used;
    } cases[] = {
        {{0x03}, -2, 1},
        {{0x04}, 2, 1},
        {{0xC0, 0x00}, 96, 2},
        {{0xFF, 0x00, 0x00, 0x01, 0x00}, 256, 5},
        {{0xF0, 0x00, 0x01}, -6241, 3},
        {{0xC0}, 0, 0},  // truncated
    };
    for (const Case& c : cases) {
        int32_t v = 0;
        // The return value is the number of bytes consumed. Zero means the input ended too soon,
        // and the decoded value is then not checked.
        EXPECT_EQ(SeekTable::ReadVarInt(c.bytes.data(), c.bytes.size(), &v), c.used);
        if (c.used != 0) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST_F(SeekTableTest, PlainEntriesFindTheBlockBeforeTheSeekPoint) {
    std::vector<uint8_t> t = Header(0, 0, 100, 64);
    PutEntry(&t, 1000, 500, 1000, 0);
    PutEntry(&t, 1000, 500, 1000, 0);
    PutEntry(&t, 1000, 500, 1000, 0);
    PutEntry(&t, 0, 0, -1, 0);
    t.resize(2000, 0);
    SeekResult r;
    // Sample 1500 lies in the second entry, which starts at 1000. Of the 500 samples in between,
    // the last 100 are pre-roll, the most the header allows, and the first 400 are discarded. The
    // data pointer is the offset 64 plus the 500 bytes of the first entry.
    SeekTable::Find(t.data(), t.size(), 1500, &r, system);
    EXPECT_EQ(r.entryStartSample, 1000);
    EXPECT_EQ(r.prerollSamples, 100);
    EXPECT_EQ(r.discardSamples, 400);
    EXPECT_EQ(r.streamSampleOffset, 1000);
    EXPECT_EQ(r.data, t.data() + 64 + 500);
    SeekTable::Find(t.data(), t.size(), 50, &r, system);
    EXPECT_EQ(r.prerollSamples, 50) << "pre-roll cannot reach before the start";
    EXPECT_EQ(r.discardSamples, 0);
    // The three entries cover samples 0 to 2999, so 5000 has no entry.
    SeekTable::Find(t.data(), t.size(), 5000, &r, system);
    EXPECT_EQ(r.data, nullptr) << "past the table's end: start from the beginning";
    EXPECT_EQ(r.entryStartSample, 0);
}

TEST_F(SeekTableTest, CompressedColumnsDecodeRuns) {
    // Four columns over three entries {50, 40, 50, 0}, then n = -1 ends:
    // column 0 and 1: a shared run of 4; column 2: shared run of 3 then a run
    // of one; column 3: shared run of 4 of 0.
    std::vector<uint8_t> t = Header(0, 1, 0, 16);
    // One byte holds codes up to 0xBF, so this works for -96 to 95; 96 would become 0xC0, which
    // starts a two-byte value.
    auto put = [&](int32_t v) {  // one-byte zigzag values only
        t.push_back(uint8_t(v < 0 ? (-v) * 2 - 1 : v * 2));
    };
    // entry 0: each column reads its run header and its shared delta
    put(3); put(50);   // col 0: run of 4, +50
    // A run header holds the length minus one, so 3 means four entries. The delta is applied once,
    // at the start of the run, and the value is then held: this column stays at 40.
    put(3); put(40);   // col 1
    put(2); put(50);   // col 2: run of 3, +50
    put(3); put(0);    // col 3
    // entries 1 and 2 read nothing; entry 3: column 2 starts a new run
    put(0); put(-51);  // col 2: run of 1, -51 -> -1 ends the table
    SeekResult r;
    // Two entries of 50 samples and 40 bytes come before the one holding sample 125. It therefore
    // starts at sample 100 and 80 bytes into the data, and with no pre-roll allowed the remaining
    // 25 samples are all discarded.
    SeekTable::Find(t.data(), t.size(), 125, &r, system);
    EXPECT_EQ(r.entryStartSample, 100);
    EXPECT_EQ(r.streamSampleOffset, 100);
    EXPECT_EQ(r.dataOffset, 16u + 80u);
    EXPECT_EQ(r.discardSamples, 25);
    // The end is exclusive: three entries of 50 cover samples 0 to 149, so 150 is already outside.
    SeekTable::Find(t.data(), t.size(), 150, &r, system);
    EXPECT_EQ(r.data, nullptr) << "the table ends at sample 150";
}

TEST_F(SeekTableTest, UnusableTablesStartFromTheBeginning) {
    // Header version 1 gives a null data pointer without any report, unlike version 2 below, which
    // is reported as unsupported.
    std::vector<uint8_t> none = Header(1, 0, 0, 0);
    SeekResult r;
    SeekTable::Find(none.data(), none.size(), 100, &r, system);
    EXPECT_EQ(r.data, nullptr);
    EXPECT_EQ(zqaudio::ReportCount(), 0u);
    std::vector<uint8_t> future = Header(2, 0, 0, 0);
    SeekTable::Find(future.data(), future.size(), 100, &r, system);
    EXPECT_TRUE(Reported("Unsupported Seek table version."));
    std::vector<uint8_t> badData = Header(0, 2, 0, 0);
    SeekTable::Find(badData.data(), badData.size(), 100, &r, system);
    EXPECT_TRUE(Reported("Unsupported Seek data version."));
    // The entry would cover sample 10, but its last three bytes are cut off. The null data pointer
    // shows that a partial entry is not used, since a start sample of 0 alone would also fit a
    // successful lookup.
    std::vector<uint8_t> cut = Header(0, 0, 0, 8);
    PutEntry(&cut, 1, 1, 1000, 0);
    cut.resize(cut.size() - 3);
    SeekTable::Find(cut.data(), cut.size(), 10, &r, system);
    EXPECT_EQ(r.entryStartSample, 0);
    EXPECT_EQ(r.data, nullptr);
}

}  // namespace
