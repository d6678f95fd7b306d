// Legacy streams over a file-system Stream of memory blocks: requests in the
// stream file format play back to back through one packet player, hold on a
// negative prebuffer, restart the sound for a different header, and give
// every chunk back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/filesys/manager.h"
#include "engine/zod9/cmn/base/snd_codes.h"
#include "engine/zod9/cmn/snd_packet_player.h"
#include "engine/zod9/cmn/snd_stream.h"
#include "engine/zod9/mix/variable_clients.h"
#include "tests/engine/zod9/cmn/bank_builder.h"
#include "tests/engine/zod9/cmn/zod9_test_support.h"
#include "tests/support/counting_core_allocator.h"

namespace {

using namespace zqzod9;
using zqaudio::Reported;

// Builds stream requests byte by byte and plays them through a legacy stream, polling each
// request's status while rendering. The fixture starts the file system, then creates the stream in
// its own memory block, and takes them down in the reverse order. Because rendering is offline
// while a reader thread cuts the chunks, tests wait for a status in a bounded loop instead of
// assuming a fixed number of ticks.
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void PutChunk(std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& payload) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
    // The stored size counts the 8 bytes of tag and size too, so a chunk without payload says 8.
    PutLe32(out, uint32_t(8 + payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
}

// One request: a mono PCM16 header at `rate` (with `stretch` as the
// channel's time-stretch data when given), `chunks` data chunks of `frames`
// samples of `value`, and the end chunk.
std::vector<uint8_t> Request(int rate, int chunks, int frames, int16_t value, const std::vector<uint8_t>& stretch = {}) {
    std::vector<uint8_t> out;
    Tags header;
    // Tag 0x85 announces the frames of all chunks together: 4 chunks of 1200 give 4800.
    header.Add(0x80, 1, 1).Add(0x82, 1, 1).Add(0x84, rate, 2).Add(0xA0, 8, 1).Add(0x85, chunks * frames);
    if (!stretch.empty()) header.Block(0x98, stretch);
    std::vector<uint8_t> headerPayload = {'P', 'T', 0, 0};
    headerPayload.insert(headerPayload.end(), header.bytes.begin(), header.bytes.end());
    // Zeros after the closing 0xFF pad the payload to a multiple of four, so the data chunk behind
    // it starts on a four-byte boundary of the request.
    headerPayload.push_back(0xFF);
    while (headerPayload.size() % 4 != 0) headerPayload.push_back(0);
    PutChunk(out, "SCHl", headerPayload);
    for (int c = 0; c < chunks; ++c) {
        std::vector<uint8_t> data;
        // The frame count and a zero word put 8 bytes before the samples. The test that falsifies
        // the count finds it by this layout.
        PutLe32(data, uint32_t(frames));
        PutLe32(data, 0);
        for (int f = 0; f < frames; ++f) {
            data.push_back(uint8_t(value));
            // Going through uint16_t keeps the shift free of sign extension; 3000 is 0x0BB8 and is
            // stored as B8 0B.
            data.push_back(uint8_t(uint16_t(value) >> 8));
        }
        PutChunk(out, "SCDl", data);
    }
    PutChunk(out, "SCEl", {});
    return out;
}

// Owns one stream with room for 4 requests and 30 packets. The memory block and the allocator are
// members, so they outlive the stream and the file system manager that TearDown destroys.
class LegacyStreamTest : public LegacyTest {
  protected:
    void SetUp() override {
        LegacyTest::SetUp();
        Start();
        qv::core::filesys::Options options(&files);
        ASSERT_NE(qv::core::filesys::Manager::CreateInstance(options), nullptr);
        memory.resize(size_t(SNDSTRM_memsizealigned(4, 30) + 0x10000));
        SNDPLAYOPTS o;
        SNDplaysetdef(&o);
        stream = SNDSTRM_createownstream(&o, 4, 30, memory.data(), int(memory.size()), 0);
        ASSERT_GE(stream, 0);
    }
    void TearDown() override {
        // The handle is still negative when SetUp failed before creating the stream, and then
        // there is nothing to destroy.
        if (stream >= 0) SNDSTRM_destroy(stream);
        qv::core::filesys::Manager::DestroyInstance();
        LegacyTest::TearDown();
    }
    // Takes the lock for the query alone, so tests can poll between renders. They expect 0 for a
    // held request, 2 for one that is playing and 3 for one that has finished.
    SNDREQUESTSTATUS RequestStatus(SNDREQUESTHANDLE r) {
        SNDREQUESTSTATUS status;
        system->Lock();
        SNDSTRM_requeststatus(r, &status);
        system->Unlock();
        return status;
    }
    // Renders until `done` holds (the reader thread cuts chunks meanwhile).
    template <typename Done>
    bool RenderUntil(Done done, int ticks = 400) {
        // The condition is tested before each tick, so nothing is rendered if it already holds,
        // and once more after the last. The short sleep gives the reader thread real time, as
        // offline rendering does not keep pace with the clock.
        for (int t = 0; t < ticks; ++t) {
            if (done()) return true;
            Render(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    }
    static float Energy(const std::vector<std::vector<float>>& out) {
        // Absolute values are summed so that positive and negative samples cannot cancel out.
        float sum = 0.0f;
        for (const auto& channel : out)
            for (float v : channel) sum += v < 0 ? -v : v;
        return sum;
    }

    zqtest::CountingCoreAllocator files;
    std::vector<uint8_t> memory;
    int stream = -1;
};

TEST(StreamMemory, OneMoreRequestOrPacketCostsExactlyItsRecord) {
    EXPECT_GT(SNDSTRM_memsize(1, 30), SNDSTRM_memsize(0, 30));
    // The first and second request must cost the same, so the size grows linearly with the request
    // count.
    EXPECT_EQ(SNDSTRM_memsize(2, 30) - SNDSTRM_memsize(1, 30), SNDSTRM_memsize(1, 30) - SNDSTRM_memsize(0, 30));
    EXPECT_EQ(SNDSTRM_memsize(1, 31) - SNDSTRM_memsize(1, 30), SNDPKTPLAY_memsize(31) - SNDPKTPLAY_memsize(30));
    EXPECT_EQ(SNDSTRM_memsizealigned(1, 30), SNDSTRM_memsize(1, 30) + 16);
}

TEST_F(LegacyStreamTest, ARequestPlaysItsChunksAndLeavesTheQueueWhenItHasPlayed) {
    const auto data = Request(48000, 4, 1200, 3000);
    const SNDREQUESTHANDLE r = SNDSTRM_queuemem(stream, 0, data.data(), int(data.size()), 0);
    ASSERT_GE(r, 0);
    // The low byte of a request handle names its stream, which is why status calls need no
    // separate stream argument.
    EXPECT_EQ(r & 0xFF, stream);
    ASSERT_TRUE(RenderUntil([&] { return RequestStatus(r).status == 2; }));
    EXPECT_GT(Energy(Render(2)), 0.0f);
    ASSERT_TRUE(RenderUntil([&] { return RequestStatus(r).status == 3; }));
    SNDSTRMSTATUS status;
    system->Lock();
    SNDSTRM_status(stream, &status);
    system->Unlock();
    EXPECT_EQ(status.numrequests, 0);
}

TEST_F(LegacyStreamTest, ANegativePrebufferHoldsTheRequestUntilItIsReleased) {
    const auto data = Request(48000, 2, 1200, 3000);
    const SNDREQUESTHANDLE r = SNDSTRM_queuemem(stream, -1, data.data(), int(data.size()), 0);
    ASSERT_GE(r, 0);
    // A condition that never holds renders exactly 30 ticks, or 300 ms. The request lasts only
    // 2400 frames, 50 ms, so without the hold it would be over by now.
    RenderUntil([] { return false; }, 30);
    EXPECT_EQ(RequestStatus(r).status, 0) << "held: no data submitted";
    EXPECT_EQ(SNDSTRM_setprebuffer(r, 0), 0);
    EXPECT_TRUE(RenderUntil([&] { return RequestStatus(r).status == 3; }));
    EXPECT_EQ(SNDSTRM_setprebuffer(r, 0), Zod9::SND_INVALIDHANDLE) << "no longer queued";
}

TEST_F(LegacyStreamTest, ARequestWithAnotherRateWaitsForTheFirstToDrain) {
    const auto first = Request(48000, 3, 1200, 3000);
    const auto second = Request(32000, 3, 1200, 3000);
    const SNDREQUESTHANDLE a = SNDSTRM_queuemem(stream, 0, first.data(), int(first.size()), 0);
    const SNDREQUESTHANDLE b = SNDSTRM_queuemem(stream, 0, second.data(), int(second.size()), 0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    ASSERT_TRUE(RenderUntil([&] { return RequestStatus(a).status == 2; }));
    EXPECT_NE(RequestStatus(b).status, 2) << "the other rate waits for the first request to drain";
    // Both states must be seen in the same poll. The second request lasts 3600 / 32000 s, about
    // 112 ms, so a poll on each 10 ms tick does not miss it.
    ASSERT_TRUE(RenderUntil([&] { return RequestStatus(a).status == 3 && RequestStatus(b).status == 2; }));
    EXPECT_TRUE(RenderUntil([&] { return RequestStatus(b).status == 3; }));
}

TEST_F(LegacyStreamTest, ControlsClampReportAndRamp) {
    zqaudio::ClearReports();
    system->Lock();
    EXPECT_EQ(SNDSTRM_pitchmult(stream, 20000), 0);
    EXPECT_EQ(SNDSTRM_setazimuth(stream, 5, 90.0f), 0);
    // The refused channel still returns 0, so the report checked below is the only sign of the
    // error.
    EXPECT_EQ(SNDSTRM_setvol(stream, 7, 0.5f), 0);
    EXPECT_EQ(SNDSTRM_setvol(stream, -1, 0.0f), 0);
    EXPECT_EQ(SNDSTRM_getprogvol(stream), 0);
    EXPECT_EQ(SNDSTRM_autovol(stream, 500, 127), 0);
    system->Unlock();
    EXPECT_TRUE(Reported("SNDSTRM_setazimuth - THE LFE CHANNEL CANNOT BE PANNED."));
    EXPECT_TRUE(Reported("SNDSTRM_setvol - SOURCE CHANNEL OF 7 IS OUT OF RANGE."));
    Render(10);
    system->Lock();
    // 500 ms are 50 ticks, so ten of them cover a fifth of the way: 25.4 before rounding.
    EXPECT_EQ(SNDSTRM_getprogvol(stream), Zod9::SNDI_ftoround(0.2f * 127.0f)) << "0.02 per 10-ms tick";
    system->Unlock();
    // With these the ramp has had 70 ticks, past the 50 it needs, so the volume must stop at its
    // target.
    Render(60);
    system->Lock();
    EXPECT_EQ(SNDSTRM_getprogvol(stream), 127);
    system->Unlock();
    EXPECT_EQ(Zod9::SNDI_clientcount(), 0) << "the ramps removed themselves";
}

TEST(StreamChunks, SizesThatCannotBeAChunkEndTheRequest) {
    struct Case {
        uint32_t size;
        int expected;
    } cases[] = {{16, qv::core::filesys::Stream::PARSE_CHUNK},
                 {0x1000000, qv::core::filesys::Stream::PARSE_LAST_CHUNK},
                 {4, qv::core::filesys::Stream::PARSE_LAST_CHUNK},
                 {64, qv::core::filesys::Stream::PARSE_NONE}};
    for (const Case& c : cases) {
        std::vector<uint8_t> data = {'S', 'C', 'D', 'l'};
        PutLe32(data, c.size);
        // The buffer holds 32 bytes: a chunk of 16 is complete, one of 64 has to wait for more
        // data, and 4 is less than the chunk's own 8-byte header.
        data.resize(32, 0);
        uint32_t chunk = 0;
        EXPECT_EQ(Zod9::sndStreamChunkParser(data.data(), uint32_t(data.size()), 1, nullptr, nullptr, nullptr, &chunk),
                  c.expected)
            << c.size;
    }
}

// A data chunk whose frame count is larger than the samples it carries plays
// those samples and then silence (never the bytes after the chunk), and the
// request still ends.
TEST_F(LegacyStreamTest, ADataChunkCountingMoreFramesThanItHoldsPlaysSilencePastItsEnd) {
    // Plays one request to its end before returning, so the second measurement starts with the
    // first request finished.
    auto peak = [&](const std::vector<uint8_t>& data, int* status) {
        const SNDREQUESTHANDLE r = SNDSTRM_queuemem(stream, 0, data.data(), int(data.size()), 0);
        EXPECT_GE(r, 0);
        float loudest = 0.0f;
        RenderUntil([&] {
            for (const auto& channel : Render(1))
                for (float v : channel) loudest = std::max(loudest, std::abs(v));
            return RequestStatus(r).status == 3;
        });
        *status = RequestStatus(r).status;
        return loudest;
    };
    int status = 0;
    const float honest = peak(Request(48000, 2, 1200, 3000), &status);
    ASSERT_EQ(status, 3);
    ASSERT_GT(honest, 0.0f);

    // One chunk claims 4800 frames but holds 100; the end chunk's tag follows it.
    std::vector<uint8_t> data = Request(48000, 1, 100, 3000);
    // Counted back from the end: 8 bytes of end chunk, then the data chunk's 8-byte header, 8
    // bytes of count and zero word, and 100 samples of 2 bytes.
    const size_t dataChunk = data.size() - 8 - (8 + 8 + 200);
    ASSERT_EQ(data[dataChunk], 'S');
    ASSERT_EQ(data[dataChunk + 3], 'l');
    // Only the frame count changes, to C0 12 00 00; the chunk's size field keeps its true value.
    for (int i = 0; i < 4; ++i) data[dataChunk + 8 + size_t(i)] = uint8_t(4800u >> (8 * i));
    const float cut = peak(data, &status);
    EXPECT_EQ(status, 3) << "the request still ends";
    // Reading on into the end chunk would take its first letters, S and C, as the sample 0x4353 =
    // 17235, far above 3000.
    EXPECT_LE(cut, honest * 1.01f) << "nothing louder than the chunk's own samples was played";
}

// Time-stretch data that counts more frames than the request delivers: once
// the request's data has all come, the stretched voice plays the frames it
// has and the request ends, instead of the voice waiting for ever for frames
// that never come (and holding the next request back).
TEST_F(LegacyStreamTest, AStretchedRequestWhoseStretchDataCountsMoreFramesThanItHoldsEnds) {
    // Version 1, L = 200, 48000 frames, one lag per segment; the request
    // holds 300 frames, fewer than one pull of the stretcher takes.
    std::vector<uint8_t> stretch = {1, 100, 0, 0, uint8_t(48000 >> 8), uint8_t(48000 & 0xFF)};
    // One lag byte for each 200-frame segment makes 240 entries, enough for 48000 frames although
    // only 300 are delivered.
    stretch.resize(stretch.size() + 48000 / 200, 60);
    const auto first = Request(48000, 1, 300, 3000, stretch);
    const auto second = Request(48000, 2, 1200, 2000);
    const SNDREQUESTHANDLE a = SNDSTRM_queuemem(stream, 0, first.data(), int(first.size()), 0);
    ASSERT_GE(a, 0);
    system->Lock();
    EXPECT_EQ(SNDSTRM_timemult(stream, 6144), 0);  // one and a half times as long
    system->Unlock();
    float heard = 0.0f;
    // The loop is written out because the output of each tick has to be added up, which
    // RenderUntil would discard.
    for (int tick = 0; tick < 400 && RequestStatus(a).status != 3; ++tick) {
        heard += Energy(Render(1));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(RequestStatus(a).status, 3) << "the stretched request ended";
    EXPECT_GT(heard, 0.0f) << "with its frames played";
    // Queued only after the first has ended, and without stretch data, to show that the stream
    // still accepts and plays requests.
    const SNDREQUESTHANDLE b = SNDSTRM_queuemem(stream, 0, second.data(), int(second.size()), 0);
    ASSERT_GE(b, 0);
    EXPECT_TRUE(RenderUntil([&] { return RequestStatus(b).status == 3; })) << "the next request plays after it";
}

}  // namespace
