// The sample players: SndPlayer1 with memory, looped and streamed assets,
// start times, queues and stop; PacketPlayer with its packet queue.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "engine/audio/core/decoder.h"
#include "engine/audio/core/stream_pool.h"
#include "engine/audio/decoders/pcm16_decoders.h"
#include "engine/audio/plugins/packet_player.h"
#include "engine/audio/plugins/snd_player.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/pc_driver.h"
#include "tests/engine/audio/plugins/players_test_support.h"
#include "tests/engine/audio/plugins/plugins_test_support.h"
#include "tests/support/counting_core_allocator.h"

namespace {

using namespace zqaudio;

// Drives SndPlayer1 and PacketPlayer on an offline voice that ends in a tap, and compares the
// recorded samples with generated test data whose values identify their index. A test builds the
// player first, then sends events under the system lock, runs frames with the lock released, and
// looks for the first non-zero sample so that start-up delay need not be known. StreamedPlayerTest
// adds a file device and a stream pool, whose reads finish on another thread. PacketPlayerTest
// reuses the tap checks with its own player. Assets and packets are read while frames run, so
// tests keep them alive until then.
class PlayerTest : public OfflineTest {
  protected:
    void SetUp() override {
        // The base set-up comes first, as system is used right after it; the decoders must be
        // registered before an asset of their format is played.
        OfflineTest::SetUp();
        system->Lock();
        system->GetDecoderRegistry()->RegisterDecoder(Pcm16BigDec::GetDecoderDesc());
        system->GetDecoderRegistry()->RegisterDecoder(Pcm16LittleDec::GetDecoderDesc());
        system->Unlock();
    }
    void MakeSndPlayer(int maxRequests) {
        const SndPlayer1::ConstructorParams params{float(maxRequests)};
        system->Lock();
        Build(0, {{&params, SndPlayer1::GetPlugInDescRunTime(), 2}, {nullptr, &gTapDesc, 2}}, &p);
        system->Unlock();
        player = p[0];
        tap = static_cast<Tap*>(p[1]);
    }
    float Play(const std::vector<uint8_t>& asset, double startTime = 0.0) {
        // The event call writes requestHandle back into this struct before it returns, even though
        // playback itself starts only as frames run. The asset is passed by pointer, so the caller
        // must keep it until it has been played.
        SndPlayer1::PlayParams play{startTime, 0.0, nullptr, asset.data(), 0, 0.0f, 0.0f};
        system->Lock();
        player->Event(SndPlayer1::EVENT_PLAY, &play);
        system->Unlock();
        return play.requestHandle;
    }
    bool IsDone(float handle) {
        SndPlayer1::IsRequestDoneParams done{handle, 0.0f};
        system->Lock();
        player->Event(SndPlayer1::EVENT_ISREQUESTDONE, &done);
        system->Unlock();
        return done.isRequestDone != 0.0f;
    }
    void Event(int event, void* params = nullptr) {
        system->Lock();
        player->Event(event, params);
        system->Unlock();
    }
    // Index of the first sample that is not zero on channel 0.
    size_t FirstSound() const {
        const std::vector<float>& s = tap->channels[0];
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] != 0.0f) return i;
        // An all-silent tap yields the size, which makes the length assertion in ExpectSamples
        // fail instead of reading past the end.
        return s.size();
    }
    // Expects channel data from `at` to follow the given sample indices.
    void ExpectSamples(size_t at, const std::vector<int>& indices) {
        for (int c = 0; c < 2; ++c) {
            const std::vector<float>& s = tap->channels[size_t(c)];
            // A failed assertion returns only from this helper, not from the calling test; the
            // check protects the indexing below.
            ASSERT_GE(s.size(), at + indices.size());
            for (size_t k = 0; k < indices.size(); ++k)
                // The PCM decoders scale by 1/32768 (big-endian) or 1/32767 (little-endian).
                ASSERT_NEAR(s[at + k], TestFloat(indices[k], c), 1e-4f) << "channel " << c << " sample " << k;
        }
    }
    static std::vector<int> Range(int first, int count) {
        std::vector<int> v;
        for (int i = 0; i < count; ++i) v.push_back(first + i);
        return v;
    }
    // Builds a playable stereo asset in memory: a header followed directly by one block. The value
    // of first selects which part of the test signal it holds, so two assets can be told apart in
    // the tap.
    static std::vector<uint8_t> RamAsset(int first, int n) {
        AssetSpec spec;
        spec.numSamples = n;
        std::vector<uint8_t> asset = AssetHeader(spec);
        const std::vector<uint8_t> block = PcmBlock(first, n, 2);
        asset.insert(asset.end(), block.begin(), block.end());
        return asset;
    }

    std::vector<PlugIn*> p;
    // Both player and tap point into the chain held in p and stay null until a test builds its
    // chain, which the streamed TearDown relies on when it checks player.
    PlugIn* player = nullptr;
    Tap* tap = nullptr;
};

TEST_F(PlayerTest, FileInfoAndHeaderChecks) {
    AssetSpec spec;
    spec.channels = 3;
    spec.rate = 44100;
    spec.numSamples = 12345;
    std::vector<uint8_t> header = AssetHeader(spec);
    SndPlayer1::FileInfo info;
    ASSERT_TRUE(SndPlayer1::GetFileInfo(header.data(), &info));
    EXPECT_EQ(info.numChannels, 3);
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.numSamples, 12345);

    struct Case {
        const char* name;
        AssetSpec spec;
        const char* report;
    };
    // Each bad header starts as a copy of the valid one and changes only what its case is about,
    // so the expected report can be tied to that field.
    AssetSpec badRate = spec, noSamples = spec, badType = spec, badLoop = spec, tooWide = spec;
    badRate.rate = 0;
    noSamples.numSamples = 0;
    badType.playType = 3;
    badLoop.looped = true;
    // Equal to the sample count: valid loop points run from 0 to 12344, so this is the first value
    // outside the range.
    badLoop.loopStart = 12345;
    tooWide.channels = 9;
    const Case cases[] = {
        {"sample rate 0", badRate, "Unsupported sample rate, file may be corrupt."},
        {"no samples", noSamples, "Invalid number of samples, file may be corrupt."},
        {"play type 3", badType, "Invalid play type (must be ram giga or stream), file may be corrupt."},
        {"loop at the end", badLoop, "Invalid loop point, file may be corrupt."},
        {"more channels than the player", tooWide, "Play request has too many channels!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a report left by the previous one cannot satisfy the check.
        ClearReports();
        SndPlayer1::AssetHeader h;
        // The 8 is the channel limit of the player, which the 9-channel header exceeds; the other
        // headers have 3 channels and must fail for their own reason.
        EXPECT_FALSE(SndPlayer1::ReadHeader(AssetHeader(c.spec).data(), 8, &h, system));
        EXPECT_TRUE(Reported(c.report));
    }
    ClearReports();
}

TEST_F(PlayerTest, PlaysAMemorySampleExactly) {
    MakeSndPlayer(1);
    const std::vector<uint8_t> asset = RamAsset(0, 1000);
    const float handle = Play(asset);
    EXPECT_EQ(handle, 1.0f);
    EXPECT_FALSE(IsDone(handle));
    // Eight frames give 2048 samples, enough for the start-up delay, the 1000 samples and a
    // stretch of silence after them.
    Frames(8);
    const size_t start = FirstSound();
    ExpectSamples(start, Range(0, 1000));
    for (size_t i = start + 1000; i < tap->channels[0].size(); ++i) ASSERT_EQ(tap->channels[0][i], 0.0f);
    EXPECT_TRUE(IsDone(handle));
    float current = 0.0f;
    system->Lock();
    player->GetAttribute(SndPlayer1::ATTRIBUTE_GETCURRENTREQUEST, &current);
    system->Unlock();
    // The current request still names the finished one; it does not fall back to 0 when playback
    // ends.
    EXPECT_EQ(current, 1.0f);
    EXPECT_EQ(ReportCount(), 0u);
    system->Lock();
    EXPECT_GT(player->GetTimerCost(), 0) << "the feeding timer's cycles";
    system->Unlock();
}

TEST_F(PlayerTest, QueuedRequestsFollowWithoutAGap) {
    MakeSndPlayer(2);
    // The first asset ends at 500 samples, which is not a multiple of the 256-sample frame, so the
    // second must be joined on inside a frame. Their indices run on from 499 to 500, so a gap or
    // repeat shows up as a mismatch.
    const std::vector<uint8_t> a = RamAsset(0, 500), b = RamAsset(500, 700);
    const float first = Play(a);
    const float second = Play(b);
    EXPECT_EQ(second, first + 1.0f);
    Frames(8);
    ExpectSamples(FirstSound(), Range(0, 1200));
    EXPECT_TRUE(IsDone(first));
    EXPECT_TRUE(IsDone(second));
}

TEST_F(PlayerTest, AFullQueueDropsThePlayButIssuesItsHandle) {
    MakeSndPlayer(1);
    // The second asset starts at index 5000, so its samples would not match if any of it were
    // played.
    const std::vector<uint8_t> a = RamAsset(0, 600), b = RamAsset(5000, 600);
    const float first = Play(a);
    const float dropped = Play(b);
    // Handles count up from 1 for every play call here, including the one that the full queue
    // turns away.
    EXPECT_EQ(dropped, 2.0f);
    Frames(1);
    EXPECT_FALSE(IsDone(dropped)) << "done only once nothing plays";
    Frames(6);
    const size_t start = FirstSound();
    ExpectSamples(start, Range(0, 600));
    for (size_t i = start + 600; i < tap->channels[0].size(); ++i) ASSERT_EQ(tap->channels[0][i], 0.0f);
    EXPECT_TRUE(IsDone(first));
    EXPECT_TRUE(IsDone(dropped));
}

TEST_F(PlayerTest, LoopedSampleReturnsToItsLoopStart) {
    // Room for two requests, so the refusal checked at the end comes from the looping sample and
    // not from a full queue.
    MakeSndPlayer(2);
    AssetSpec spec;
    spec.numSamples = 600;
    spec.looped = true;
    spec.loopStart = 200;
    std::vector<uint8_t> asset = AssetHeader(spec);
    // The data is split at the loop start, so sample 200 begins a block of its own.
    for (const auto& block : {PcmBlock(0, 200, 2), PcmBlock(200, 400, 2)}) asset.insert(asset.end(), block.begin(), block.end());
    Play(asset);
    Frames(16);
    std::vector<int> expected = Range(0, 600);
    // One full pass and five more of 400 samples make 600 + 5 * 400 = 2600 expected samples,
    // within the 4096 that 16 frames produce.
    for (int pass = 0; pass < 5; ++pass)
        for (int i = 200; i < 600; ++i) expected.push_back(i);
    ExpectSamples(FirstSound(), expected);
    ClearReports();
    const std::vector<uint8_t> another = RamAsset(0, 100);  // read when the command runs
    Play(another);
    Frames(1);
    EXPECT_TRUE(Reported("It is illegal to queue any further requests while a looping sample is already in the queue."));
    ClearReports();
}

TEST_F(PlayerTest, AStartTimeInsideAFrameStartsThereExactly) {
    MakeSndPlayer(1);
    Frames(2);
    const std::vector<uint8_t> asset = RamAsset(0, 400);
    // The start lies 128 samples after the current time, half of a 256-sample frame at 48000.
    Play(asset, system->GetTime() + 128.0 / 48000.0);
    Frames(4);
    const size_t start = FirstSound();
    // Only the offset within the frame is checked, so a delay of whole frames is allowed.
    EXPECT_EQ(start % 256, 128u);
    ExpectSamples(start, Range(0, 400));
}

TEST_F(PlayerTest, StopRampsTheLastValuesToZero) {
    MakeSndPlayer(1);
    // Far longer than the 768 samples of three frames, so the stop arrives while the sample is
    // still playing.
    const std::vector<uint8_t> asset = RamAsset(0, 20000);
    Play(asset);
    Frames(3);
    const size_t played = tap->channels[0].size();
    const float last = tap->channels[0].back();
    // With a last value of 0 the ramp check below would pass on plain silence.
    ASSERT_NE(last, 0.0f);
    Event(SndPlayer1::EVENT_STOP);
    Frames(2);
    const std::vector<float>& s = tap->channels[0];
    // The ramp takes 16 samples and its first step is already below the last value: from 0.8 it
    // goes 0.75, 0.70 and so on down to 0 at k = 15.
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(s[played + size_t(k)], last * float(15 - k) / 16.0f, 1e-5f) << k;
    for (size_t i = played + 16; i < s.size(); ++i) ASSERT_EQ(s[i], 0.0f);
}

// A stream asset read from a file through a stream pool.
class StreamedPlayerTest : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        mRoot = std::filesystem::temp_directory_path() / ("zq_snd_" + std::to_string(getpid()));
        std::filesystem::create_directories(mRoot);
        qv::core::filesys::Options options(&mFileAllocator);
        ASSERT_NE(qv::core::filesys::Manager::CreateInstance(options), nullptr);
        mRootText = mRoot.string();  // the driver keeps the pointer
        mDriver = new qv::core::filesys::PCFileDeviceDriver("T:", mRootText.c_str());
        ASSERT_NE(qv::core::filesys::Manager::PeekInstance()->RegisterDevice(mDriver), nullptr);
        system->Lock();
        // The id given here is the one a play request must name to stream through this pool.
        pool = StreamPool::CreateInstance(MakeId('S', 'n', 'd', 'P'), 1, 16384, 4, system, &allocator, 0);
        system->Unlock();
        ASSERT_NE(pool, nullptr);
    }
    void TearDown() override {
        system->Lock();
        // The player is stopped before the pool is released, as a request may still be using it.
        // It is null when a test ended before building its chain.
        if (player != nullptr) player->Event(SndPlayer1::EVENT_STOP, nullptr);
        pool->Release();
        system->Unlock();
        // Pending releases complete only while frames run and the reading thread gets time, so
        // both are given here. The bound of 200 rounds keeps a stuck release from hanging the run.
        for (int i = 0; i < 200 && system->GetPendingReleases() > 0; ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        PlayerTest::TearDown();
        // The file system manager goes after the audio system, whose streams read through it, and
        // before the driver registered with it; the directory is removed last.
        qv::core::filesys::Manager::DestroyInstance();
        delete mDriver;
        std::filesystem::remove_all(mRoot);
    }
    // Reads run on the file system's thread: frames go on until the request is done.
    void FramesUntilDone(float handle) {
        // Bounded, so a read that never completes ends in failed checks after a second or more
        // instead of a hang.
        for (int i = 0; i < 5000 && !IsDone(handle); ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        Frames(2);
    }

    StreamPool* pool = nullptr;
    zqtest::CountingCoreAllocator mFileAllocator;
    std::filesystem::path mRoot;
    std::string mRootText;
    qv::core::filesys::PCFileDeviceDriver* mDriver = nullptr;
};

TEST_F(StreamedPlayerTest, PlaysAStreamedSampleFromItsFile) {
    MakeSndPlayer(1);
    const int total = 3000, perBlock = 500;
    std::ofstream file(mRoot / "stream.bin", std::ios::binary);
    for (int first = 0; first < total; first += perBlock) {
        // The last argument is true only for the final block: 2500 + 500 == 3000.
        const std::vector<uint8_t> block = PcmBlock(first, perBlock, 2, first + perBlock == total);
        file.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
    }
    // Closing flushes the blocks to disk; the player opens the file by name and would otherwise
    // find it incomplete.
    file.close();
    AssetSpec spec;
    spec.playType = 1;
    spec.numSamples = total;
    const std::vector<uint8_t> header = AssetHeader(spec);
    // Only the header is passed in memory; the sample blocks come from the named file. The struct
    // must be a named variable, because the handle is read from it after the event.
    SndPlayer1::PlayParams play{0.0, 0.0, "T:/stream.bin", header.data(), MakeId('S', 'n', 'd', 'P'), 0.0f, 0.0f};
    Event(SndPlayer1::EVENT_PLAY, &play);
    FramesUntilDone(play.requestHandle);
    ASSERT_FALSE(tap->channels.empty());
    const size_t start = FirstSound();
    // FirstSound returns the size when nothing was heard, so this separates silence from wrong
    // samples.
    ASSERT_LT(start, tap->channels[0].size());
    ExpectSamples(start, Range(0, total));
    EXPECT_TRUE(IsDone(play.requestHandle));
    EXPECT_EQ(ReportCount(), 0u);
}

// ---- PacketPlayer ----

class PacketPlayerTest : public PlayerTest {
  protected:
    void Make() {
        system->Lock();
        Build(0, {{nullptr, PacketPlayer::GetPlugInDescRunTime(), 2}, {nullptr, &gTapDesc, 2}}, &p);
        system->Unlock();
        player = p[0];
        tap = static_cast<Tap*>(p[1]);
    }
    // Interleaved little-endian samples [first, first + n).
    static std::vector<uint8_t> Data(int first, int n) {
        std::vector<uint8_t> d;
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c) {
                // The cast to unsigned makes the byte split well defined for negative samples: -2
                // becomes 0xFFFE and is stored as FE FF.
                const uint16_t v = uint16_t(TestSample(first + i, c));
                d.push_back(uint8_t(v));
                d.push_back(uint8_t(v >> 8));
            }
        return d;
    }
    // The packet is handed over by pointer and is also the key that Done asks about, so it must
    // stay at the same address while the player has it.
    void Submit(PacketPlayer::Packet* packet) {
        PacketPlayer::SubmitParams submit{packet};
        Event(PacketPlayer::EVENT_SUBMIT, &submit);
    }
    bool Done(PacketPlayer::Packet* packet) {
        PacketPlayer::IsPacketDoneParams done{packet, 0.0f};
        Event(PacketPlayer::EVENT_ISPACKETDONE, &done);
        return done.isPacketDone != 0.0f;
    }
    void StartPlay() {
        PacketPlayer::PlayParams play{0.0f, 48000.0f, 2.0f};
        Event(PacketPlayer::EVENT_PLAY, &play);
    }
};

TEST_F(PacketPlayerTest, PacketsSubmittedBeforeThePlayPlayInOrder) {
    Make();
    // The middle packet is shorter than a frame, so playback has to cross from one packet to the
    // next more than once within 256 samples.
    const std::vector<uint8_t> d0 = Data(0, 300), d1 = Data(300, 100), d2 = Data(400, 500);
    PacketPlayer::Packet packets[3] = {{300, 0, d0.data(), nullptr}, {100, 0, d1.data(), nullptr}, {500, 0, d2.data(), nullptr}};
    for (auto& packet : packets) Submit(&packet);
    Frames(1);
    // A mixed frame alone does not use up packets; they wait until the play event.
    for (auto& packet : packets) EXPECT_FALSE(Done(&packet));
    StartPlay();
    Frames(8);
    ExpectSamples(FirstSound(), Range(0, 900));
    for (auto& packet : packets) EXPECT_TRUE(Done(&packet));
    system->Lock();
    EXPECT_GT(player->GetTimerCost(), 0) << "the feeding timer's cycles";
    system->Unlock();
    ClearReports();
    // All packets are done by now, yet the play counts as in progress: running out of data does
    // not end it, so a second play is reported.
    StartPlay();
    Frames(1);
    EXPECT_TRUE(Reported("PacketPlayer: got EVENT_PLAY when play already in progress"));
    ClearReports();
}

TEST_F(PacketPlayerTest, StopRampsDownAndReleasesEveryPacket) {
    Make();
    const std::vector<uint8_t> d0 = Data(0, 4000), d1 = Data(4000, 4000);
    PacketPlayer::Packet packets[2] = {{4000, 0, d0.data(), nullptr}, {4000, 0, d1.data(), nullptr}};
    // Here the play comes before any packet, the reverse of the test above, so the player must
    // pick up data that arrives later.
    StartPlay();
    for (auto& packet : packets) Submit(&packet);
    Frames(3);
    // Three frames take at most 768 of the 4000 samples, so the first packet is still in use and
    // the second has not been reached.
    EXPECT_FALSE(Done(&packets[0]));
    const size_t played = tap->channels[0].size();
    const float last = tap->channels[0].back();
    ASSERT_NE(last, 0.0f);
    Event(PacketPlayer::EVENT_STOP);
    Frames(2);
    // The stop also completes the packet that was never played, so its owner can reuse the memory.
    for (auto& packet : packets) EXPECT_TRUE(Done(&packet));
    const std::vector<float>& s = tap->channels[0];
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(s[played + size_t(k)], last * float(15 - k) / 16.0f, 1e-5f) << k;
    for (size_t i = played + 16; i < s.size(); ++i) ASSERT_EQ(s[i], 0.0f);
    StartPlay();  // a stopped player takes a new play
    Frames(1);
    EXPECT_EQ(ReportCount(), 0u);
}

}  // namespace
