// The decoder and encoder frameworks with two tiny codecs: one that reads
// floats in any count, one that decodes fixed blocks of four samples.
#include <gtest/gtest.h>
#include <pthread.h>

#include <vector>

#include "engine/audio/core/decoder.h"
#include "engine/audio/core/encoder.h"
#include "tests/engine/audio/core/audio_test_support.h"

namespace {

using namespace qv::audio::core;
using zqaudio::AudioTest;
using zqaudio::Reported;

// Codec state: the request being read and the samples left in it.
struct FloatCodec {
    // Next sample to read; it points into the memory of the request, which must stay valid until
    // the samples are decoded.
    const float* src;
    // Samples of the current request not yet decoded; 0 makes the decode functions take the next
    // request.
    int left;
    int blockCalls;
};

int CodecSize(int, int* alignment) {
    *alignment = 16;
    // Counts the Decoder object together with the codec state, so one block can hold both.
    return int(sizeof(Decoder) + sizeof(FloatCodec));
}
bool CodecCreate(Decoder* d) {
    *static_cast<FloatCodec*>(d->GetCodecState()) = FloatCodec{nullptr, 0, 0};
    // The state starts with nothing left, so the first decode call fetches a request by itself.
    return true;
}
// Stands for a codec whose setup fails; the factory must then return null and give its memory
// back.
bool CodecRefuse(Decoder*) { return false; }

// Mono source data: request samples are read as floats from pSrc.
void NextRequest(Decoder* d, FloatCodec* s) {
    Decoder::RequestDesc* r = d->TakeNextRequest();
    // With nothing queued the state stays as it was, and left remains 0.
    if (r == nullptr) return;
    s->src = static_cast<const float*>(r->pSrc) + r->startSample;
    // For 10 samples starting at 2, src points at the third sample and left is 8.
    s->left = r->numSamples - r->startSample;
}

// Delivers exactly n samples and depends on the caller to ask for no more than the queued requests
// hold. Decoder::Process does that: asked for 64 samples with 8 in the request, it returns 8.
int StreamDecode(Decoder* d, SampleBuffer* out, int n) {
    auto* s = static_cast<FloatCodec*>(d->GetCodecState());
    for (int i = 0; i < n; ++i) {
        // Checked before every sample, so the read pointer never runs past the end of one request
        // into foreign memory while another is waiting.
        if (s->left == 0) NextRequest(d, s);
        out->GetChannel(0)[i] = *s->src++;
        --s->left;
    }
    return n;
}

// Ignores the requested count and writes one block of four samples. A request of 6 gives one full
// block, then a block of two samples and two zeros.
int BlockDecode(Decoder* d, SampleBuffer* out, int) {
    auto* s = static_cast<FloatCodec*>(d->GetCodecState());
    ++s->blockCalls;
    if (s->left == 0) NextRequest(d, s);
    int n = s->left < 4 ? s->left : 4;
    for (int i = 0; i < 4; ++i) out->GetChannel(0)[i] = i < n ? s->src[i] : 0.0f;
    s->src += n;
    s->left -= n;
    // Reports the full block even when it was padded; Decoder::Process drops the padding by the
    // length of the request.
    return 4;
}

// The last field is the block size. Here 0 selects stream mode, where the codec accepts any count;
// gBlock sets 4 to have its blocks buffered.
DecoderDesc gStream = {&CodecSize, &CodecCreate, nullptr, &StreamDecode, nullptr, MakeId('T', 'S', 't', '0'), 0};
DecoderDesc gBlock = {&CodecSize, &CodecCreate, nullptr, &BlockDecode, nullptr, MakeId('T', 'B', 'l', '0'), 4};
// Has the id of gStream but is another object, so the pointer the registry returns shows which of
// the two it kept.
DecoderDesc gStreamTwin = {&CodecSize, &CodecRefuse, nullptr, &StreamDecode, nullptr, MakeId('T', 'S', 't', '0'), 0};
// Has an id of its own and is handed straight to the factory, without being registered.
DecoderDesc gRefuser = {&CodecSize, &CodecRefuse, nullptr, &StreamDecode, nullptr, MakeId('T', 'R', 'f', '0'), 0};

// Fixture that holds the system lock through the whole test, with both codecs registered and a
// mono output buffer of 64 samples over outData, so tests can read results directly from the
// array.
class CodecTest : public AudioTest {
  protected:
    void SetUp() override {
        AudioTest::SetUp();
        // Taken after the base SetUp, which locks and unlocks the system itself.
        system->Lock();
        registry = system->GetDecoderRegistry();
        registry->RegisterDecoder(&gStream);
        registry->RegisterDecoder(&gBlock);
        // Sample i has the value i, so an output value tells which source sample it came from.
        for (int i = 0; i < 64; ++i) data[i] = float(i);
        // Raw storage for the buffer header, which Construct builds in place. It is static and
        // gets rebuilt for every test.
        alignas(16) static uint8_t header[sizeof(SampleBuffer)];
        out = SampleBuffer::Construct(header, 1, 64, outData, system);
    }
    void TearDown() override {
        // Must come before the base TearDown, which releases the system and with it the lock.
        system->Unlock();
        AudioTest::TearDown();
    }
    DecoderRegistry* registry = nullptr;
    float data[64];
    alignas(16) float outData[64];
    SampleBuffer* out = nullptr;
};

TEST_F(CodecTest, RegistryKeepsTheFirstDescriptorOfAnId) {
    // Returns the descriptor already held for the id rather than the one passed in.
    EXPECT_EQ(registry->RegisterDecoder(&gStreamTwin), &gStream);
    EXPECT_EQ(registry->GetCount(), 2);
    EXPECT_EQ(registry->GetDecoderHandle(MakeId('T', 'B', 'l', '0')), &gBlock);
    EXPECT_EQ(registry->GetDecoderHandle(MakeId('N', 'o', 'n', 'e')), nullptr);
}

TEST_F(CodecTest, StreamModeServesOneRequestPerCall) {
    Decoder* d = registry->DecoderFactory(&gStream, 1, 4, system);
    ASSERT_NE(d, nullptr);
    // An empty ring gives 0 samples and does not call the codec, which would have nothing to read.
    EXPECT_EQ(d->Process(out, 10), 0) << "empty ring";
    d->QueueRequest(data, 10, false, 2);
    // The position already counts the start offset, before anything is decoded.
    EXPECT_EQ(d->GetPosition(), 2) << "queued into an empty ring";
    d->QueueRequest(data + 20, 5, true);
    EXPECT_EQ(d->GetPosition(), 2);
    // Only 10 - 2 = 8 samples come back although 64 were asked for and a second request waits: one
    // call does not cross a request boundary.
    EXPECT_EQ(d->Process(out, 64), 8);
    EXPECT_EQ(outData[0], 2.0f);
    EXPECT_EQ(outData[7], 9.0f);
    EXPECT_EQ(d->Process(out, 64), 5);
    // The second request overwrites the buffer from index 0, and its first sample is data[20].
    EXPECT_EQ(outData[0], 20.0f);
    d->Release();
}

TEST_F(CodecTest, BlockModeKeepsTheRestOfABlock) {
    Decoder* d = registry->DecoderFactory(&gBlock, 1, 2, system);
    ASSERT_NE(d, nullptr);
    d->QueueRequest(data, 6, false);
    // One sample is delivered, but the codec decodes a block of four, so three are kept for later
    // calls.
    EXPECT_EQ(d->Process(out, 1), 1);
    EXPECT_EQ(outData[0], 0.0f);
    EXPECT_EQ(d->GetDecodedSamplesAvailable(), 3);
    // The 3 kept samples plus the 2 real ones of the second block make 5; its two padding zeros
    // are dropped.
    EXPECT_EQ(d->Process(out, 10), 5) << "the last block is cut to what the request holds";
    EXPECT_EQ(outData[0], 1.0f);
    EXPECT_EQ(outData[4], 5.0f);
    EXPECT_EQ(d->GetDecodedSamplesAvailable(), 0);
    EXPECT_EQ(d->Process(out, 10), 0);
    EXPECT_EQ(zqaudio::ReportCount(), 0u);
    d->Release();
}

TEST_F(CodecTest, FullRingRefusesRequests) {
    Decoder* d = registry->DecoderFactory(&gStream, 1, 2, system);
    EXPECT_EQ(d->QueueRequest(data, 4, false), 0);
    EXPECT_EQ(d->QueueRequest(data, 4, true), 1);
    // The ring holds two requests, so the third is refused with 0. The first request also returned
    // 0, so this value by itself does not tell a refusal.
    EXPECT_EQ(d->QueueRequest(data, 4, true), 0);
    EXPECT_EQ(d->GetRequest(0)->numSamples, 4);
    d->Release();
}

TEST_F(CodecTest, FactoryChecksAndFailures) {
    // Baseline for the leak checks: a failed factory call must bring the number of live blocks
    // back to this count.
    const int live = allocator.live;
    EXPECT_EQ(registry->DecoderFactory(&gRefuser, 1, 4, system), nullptr);
    EXPECT_EQ(allocator.live, live);
    EXPECT_EQ(registry->DecoderFactory(&gStream, 1, 256, system), nullptr);
    EXPECT_TRUE(Reported("maxRequests must be less than 256."));
    // 255 is the largest ring accepted, one below the refused 256.
    Decoder* d = registry->DecoderFactory(&gStream, 1, 255, system);
    EXPECT_NE(d, nullptr);
    d->Release();
    // Makes only the allocation of this name fail. gBlock is used below because block mode needs
    // that storage, and whatever the factory had allocated before it must be freed again.
    allocator.failNamed = "Decoder block storage";
    EXPECT_EQ(registry->DecoderFactory(&gBlock, 1, 4, system), nullptr);
    EXPECT_EQ(allocator.live, live);
}

TEST_F(CodecTest, ExtendedPullsInFourLayouts) {
    DecoderExtended* x = registry->DecoderExtendedFactory(&gStream, 1, 4, system);
    ASSERT_NE(x, nullptr);
    x->QueueRequest(data, 64, false);
    float planar[10];
    // One pointer for each channel; the decoder was made with a single channel.
    float* channels[1] = {planar};
    EXPECT_EQ(x->Decode(channels, 10), 10);
    EXPECT_EQ(planar[9], 9.0f);
    int16_t shorts[100];
    int16_t* shortChannels[1] = {shorts};
    // 64 - 10 leaves 54 samples, fewer than the 100 asked for.
    EXPECT_EQ(x->Decode16(shortChannels, 100), 54) << "a pull stops at the end of the request";
    EXPECT_EQ(shorts[0], 32767) << "10.0 clamps";
    // The request is used up, so the pull returns 0.
    EXPECT_EQ(x->DecodeInterleaved16(shorts, 10), 0);
    x->Release();
}

TEST(FloatToShortRule, ClampsAndTruncates) {
    // 1.0 scales to 32768, one more than a 16-bit sample can hold, so it clamps. -1.0 gives
    // -32768, which fits exactly.
    EXPECT_EQ(FloatToShort(1.0f), 32767);
    EXPECT_EQ(FloatToShort(-1.0f), -32768);
    EXPECT_EQ(FloatToShort(0.5f / 32768), 0);
    // Half a step below zero becomes 0, not -1, because the conversion cuts toward zero instead of
    // rounding down.
    EXPECT_EQ(FloatToShort(-0.5f / 32768), 0);
}

// Encoder: counts what Encode receives. Release frees it without running
// its destructor, so it holds no owning members.
class CountingEncoder : public Encoder {
  public:
    int calls[8] = {};
    int numCalls = 0;
    float lastFrame = 0;
    int Encode(const float* src, void*, int samples, int* bytes, void*, int* side) override {
        // Keeps the sample counts of the first eight calls and ignores later ones, so the array
        // cannot overflow.
        if (numCalls < 8) calls[numCalls++] = samples;
        // Reads the first channel of the last of 256 interleaved frames, even when samples is
        // smaller. This relies on the adapter always passing a full frame buffer.
        lastFrame = src[255 * numChannels];
        *bytes = samples * 2 * numChannels;
        // The side output is optional and may be null.
        if (side != nullptr) *side = 0;
        return samples;
    }
    int Flush(void*, int* bytes, void*, int*) override {
        *bytes = 0;
        // Nothing is held back between calls, so there is nothing to flush.
        return 0;
    }
    static Encoder* Create(int numChannels, int sampleRate, System* system) {
        // Comes from the system's allocator, since Release returns the block there; plain new
        // would not match.
        void* m = system->Alloc(sizeof(CountingEncoder), "CountingEncoder", 16);
        auto* e = new (m) CountingEncoder();
        e->bytesPerSecond = float(numChannels * sampleRate * 2);
        e->targetValue = 4000;
        return e;
    }
};
EncoderDesc gEncoder = {MakeId('T', 'E', 'n', '0'), &CountingEncoder::Create, nullptr, {0, 0, 0, 1}};

TEST_F(CodecTest, EncoderAdapterFeedsFramesOf256) {
    EncoderRegistry* encoders = system->GetEncoderRegistry();
    encoders->RegisterEncoder(&gEncoder);
    EncoderExtended* x = encoders->EncoderExtendedFactory(encoders->GetEncoderHandle(gEncoder.id), 2, 22050, system);
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(x->IsSeekable());
    // The bound grows with the channel count: 1024 + 2 * 10240 = 21504 bytes for two channels.
    EXPECT_EQ(x->GetMaxEncodedBytes(0), 1024 + 2 * 10240);
    // 300 samples split into a full frame of 256 and a rest of 44.
    std::vector<int16_t> left(300), right(300);
    for (int i = 0; i < 300; ++i) left[i] = right[i] = int16_t(i);
    int16_t* channels[2] = {left.data(), right.data()};
    std::vector<uint8_t> dst(4096);
    int bytes = 0, side = 0;
    EXPECT_EQ(x->Encode16(channels, dst.data(), 300, &bytes, nullptr, &side), 300);
    auto* enc = static_cast<CountingEncoder*>(x->GetEncoder());
    ASSERT_EQ(enc->numCalls, 2);
    EXPECT_EQ(enc->calls[0], 256);
    // The encoder is told the true count of 44 although the frame it receives is filled up to 256.
    EXPECT_EQ(enc->calls[1], 44);
    EXPECT_FLOAT_EQ(enc->lastFrame, 299.0f / 32768) << "the rest of the frames repeat sample 299";
    // Bytes add up over both calls: 256 * 2 * 2 = 1024 and 44 * 2 * 2 = 176.
    EXPECT_EQ(bytes, 1200);
    x->SetQuality(1.0f);
    // Both ends of the range, 1 and 0, are accepted without a report.
    x->SetQuality(0.0f);
    EXPECT_EQ(zqaudio::ReportCount(), 0u);
    x->SetQuality(1.01f);
    EXPECT_TRUE(Reported("(quality <= 1.0f)"));
    // Starts the count again, so the check below sees the second Encode16 call alone.
    enc->numCalls = 0;
    EXPECT_EQ(x->Encode16(channels, dst.data(), 300, &bytes, nullptr, &side), 300) << "the frame buffer is reused";
    EXPECT_EQ(enc->numCalls, 2);
    x->Release();
}

// Thread-local buffers live in every thread's static block, carved from its stack: a large one keeps threads
// with small stacks (as games start for their helpers) from starting at all.
TEST(EncoderAdapterThreads, AThreadWithASmallStackStarts) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 32 * 1024), 0);
    pthread_t thread;
    // pthread_create returns its error instead of setting errno. The result is kept so that the
    // attributes are destroyed before the test can stop on it.
    const int started = pthread_create(&thread, &attributes, [](void*) -> void* { return nullptr; }, nullptr);
    pthread_attr_destroy(&attributes);
    // Leaves the test before the join when no thread was started, as the handle would then be
    // unset.
    ASSERT_EQ(started, 0);
    pthread_join(thread, nullptr);
}

TEST_F(CodecTest, EncoderAdapterRefusesMoreChannelsThanItsFrameBufferHolds) {
    EncoderRegistry* encoders = system->GetEncoderRegistry();
    encoders->RegisterEncoder(&gEncoder);
    // One channel above the limit of 64. Creating the adapter still works; the limit applies when
    // Encode16 is called.
    EncoderExtended* x = encoders->EncoderExtendedFactory(encoders->GetEncoderHandle(gEncoder.id), 65, 22050, system);
    ASSERT_NE(x, nullptr);
    std::vector<std::vector<int16_t>> samples(65, std::vector<int16_t>(16, 1));
    std::vector<int16_t*> channels;
    // The pointers go into the inner vectors, so samples must not be resized while channels is in
    // use.
    for (auto& c : samples) channels.push_back(c.data());
    std::vector<uint8_t> dst(65 * 2 * 256);
    // Starts at -1, so that the 0 expected in bytes must have been written by the refused call.
    int bytes = -1, side = -1;
    EXPECT_EQ(x->Encode16(channels.data(), dst.data(), 16, &bytes, nullptr, &side), 0);
    EXPECT_EQ(bytes, 0);
    EXPECT_TRUE(Reported("numChannels <= 64"));
    // The refusal happens before the encoder is reached.
    EXPECT_EQ(static_cast<CountingEncoder*>(x->GetEncoder())->numCalls, 0);
    x->Release();
}

}  // namespace
