// The fast FIR engine: partitioned convolution against a direct one, channel
// layouts, the block schedule and the configuration checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/audio/core/fast_fir.h"
#include "engine/audio/core/sample_buffer.h"
#include "tests/engine/audio/core/audio_test_support.h"
#include "tests/engine/audio/core/ir_test_support.h"

namespace {

using namespace qv::audio::core;
using namespace zqaudio;

// Samples per channel in one Process call. Run advances its inputs by this much, and the block
// sizes given to Configure must be multiples of it.
constexpr int M = 256;

// A planar buffer of `channels` x M floats.
struct Planar {
    // The SampleBuffer header is built in place inside `memory`, while its samples live in `data`.
    // `buffer` therefore points into storage owned by the other two members: `data` must not be
    // resized after construction, and `buffer` is never freed on its own.
    Planar(int channels, System* system) : data(size_t(channels) * M, 0.0f) {
        memory.reset(static_cast<uint8_t*>(std::aligned_alloc(16, 256 + size_t(SampleBuffer::GetSize(channels, system)))));
        buffer = SampleBuffer::Construct(memory.get(), channels, M, data.data(), system);
        buffer->SetNumSamples(M);
    }
    // Channels lie one after another, so channel 1 starts at float 256.
    float* Channel(int c) { return data.data() + size_t(c) * M; }
    struct Free {
        // The block comes from std::aligned_alloc, which must be paired with std::free; the
        // default deleter of unique_ptr would use delete.
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> memory;
    std::vector<float> data;
    SampleBuffer* buffer = nullptr;
};

class FastFirTest : public AudioTest {
  protected:
    // Runs `frames` mix frames of the inputs through the engine; returns the
    // outputs, one vector per channel.
    std::vector<std::vector<float>> Run(FastFirEngine& engine, const std::vector<std::vector<float>>& inputs,
                                        int outputs, int frames) {
        // One input and one output buffer serve all frames, so the engine sees a steady stream and
        // its history carries from call to call. The engine must already be configured for the
        // same channel counts.
        Planar in(int(inputs.size()), system), out(outputs, system);
        std::vector<std::vector<float>> result(static_cast<size_t>(outputs));
        for (int f = 0; f < frames; ++f) {
            for (size_t c = 0; c < inputs.size(); ++c)
                for (int i = 0; i < M; ++i) {
                    const size_t at = size_t(f * M + i);
                    // Inputs shorter than frames x M are padded with silence, which lets a caller
                    // run on until the filter's tail has come out.
                    in.Channel(int(c))[i] = at < inputs[c].size() ? inputs[c][at] : 0.0f;
                }
            engine.Process(in.buffer, out.buffer, system);
            // The output buffer is overwritten by the next frame, so each channel is appended to
            // its result now.
            for (int c = 0; c < outputs; ++c) result[size_t(c)].insert(result[size_t(c)].end(), out.Channel(c), out.Channel(c) + M);
        }
        return result;
    }
    // Reference result straight from the definition, y[i] = sum of x[i - k] * h[k], cut to n
    // samples. The bound k <= i keeps the unsigned i - k from wrapping, and samples past the end
    // of x count as zero.
    static std::vector<float> Convolve(const std::vector<float>& x, const std::vector<float>& h, size_t n) {
        std::vector<float> y(n, 0.0f);
        for (size_t i = 0; i < n; ++i)
            for (size_t k = 0; k < h.size() && k <= i; ++k)
                if (i - k < x.size()) y[i] += x[i - k] * h[k];
        return y;
    }
};

// The engine's output is twice the convolution (the real transform pair
// doubles), two blocks less one frame late.
TEST_F(FastFirTest, MatchesDirectConvolutionAcrossPartitions) {
    // Retaining 2 * B floats keeps the whole spectrum apart from the last pair that
    // BuildPartitions leaves out, so nearly all the error left comes from 16-bit quantisation.
    const int B = 1024, R = 2 * B;
    // The length of 2348 taps is not a multiple of B on purpose: two full partitions and one of
    // 300 taps make the expected 3. The 4 frames per block are 1024 / 256.
    std::vector<float> h(size_t(2 * B + 300), 0.0f);
    for (size_t i = 0; i < h.size(); ++i) h[i] = std::exp(-float(i) / 400.0f) * std::sin(float(i) * 0.05f) * 0.5f;
    std::vector<int16_t> data = BuildPartitions({h}, B, R, system);
    FastFirEngine engine;
    engine.SetChannels(1, 1);
    ASSERT_EQ(engine.Configure(M, B, B, R, 1, int(h.size()), data.data(), false, system), 1);
    EXPECT_EQ(engine.GetPartitions(), 3);
    EXPECT_EQ(engine.GetFramesPerBlock(), 4);

    std::vector<float> x(4096);
    for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(float(i) * 0.013f) + 0.3f * std::sin(float(i) * 0.21f);
    // 40 frames are 10240 samples. The input ends at 4096, the filter adds 2347 more and the lag
    // 1792, so the last nonzero output falls before sample 8235 and the complete tail is compared.
    const int frames = 40;
    const std::vector<float> y = Run(engine, {x}, 1, frames)[0];
    // With B = 1024 and M = 256 the lag is 1792 samples: y[1792] corresponds to direct[0].
    const size_t lag = size_t(2 * B - M);
    for (size_t i = 0; i < size_t(B); ++i) ASSERT_EQ(y[i], 0.0f) << "the first block is silent";
    const std::vector<float> direct = Convolve(x, h, y.size() - lag);
    float worst = 0.0f, peak = 0.0f;
    for (size_t i = 0; i < direct.size(); ++i) {
        worst = std::max(worst, std::fabs(y[i + lag] - 2.0f * direct[i]));
        peak = std::max(peak, std::fabs(2.0f * direct[i]));
    }
    // The bound is relative to the peak because the spectra are rounded to 16 bits, which rules
    // out an exact match.
    EXPECT_LT(worst, peak * 0.01f) << "peak " << peak;
    engine.Release();
    EXPECT_FALSE(engine.IsConfigured());
    EXPECT_EQ(ReportCount(), 0u);
}

TEST_F(FastFirTest, ChannelLayouts) {
    const int B = 256, R = 2 * B;
    // Single-tap filters make a mixed-up channel visible: delay5 gives the input 5 samples late at
    // twice its level, delay9 gives it 9 samples late at its own level (2 x 0.5).
    std::vector<float> delay5(64, 0.0f), delay9(64, 0.0f);
    delay5[5] = 1.0f;
    delay9[9] = 0.5f;
    std::vector<float> left(1024), right(1024);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = std::sin(float(i) * 0.1f);
        right[i] = std::cos(float(i) * 0.07f);
    }
    const size_t lag = size_t(2 * B - M);
    // ASSERT_NEAR returns only from this lambda, so a mismatch ends the check of one output and
    // the remaining outputs and cases still run.
    auto check = [&](const std::vector<float>& out, const std::vector<float>& in, const std::vector<float>& h) {
        const std::vector<float> direct = Convolve(in, h, out.size() - lag);
        for (size_t i = 0; i < direct.size(); ++i) ASSERT_NEAR(out[i + lag], 2.0f * direct[i], 0.05f) << i;
    };
    struct Case {
        const char* name;
        int inputs, outputs;
        std::vector<std::vector<float>> taps;
    };
    const Case cases[] = {
        {"mono filter on two channels", 2, 2, {delay5}},
        {"one filter channel per channel", 2, 2, {delay5, delay9}},
        {"one input spread over two outputs", 1, 2, {delay5, delay9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> data = BuildPartitions(c.taps, B, R, system);
        FastFirEngine engine;
        engine.SetChannels(c.inputs, c.outputs);
        ASSERT_EQ(engine.Configure(M, B, B, R, int(c.taps.size()), 64, data.data(), false, system), 1);
        std::vector<std::vector<float>> in = {left};
        if (c.inputs == 2) in.push_back(right);
        const auto out = Run(engine, in, c.outputs, 8);
        // Picks the expected source the way the engine must route it: a lone input feeds every
        // output, and a lone filter channel serves every output. Otherwise output o uses input o
        // and filter channel o.
        for (int o = 0; o < c.outputs; ++o)
            check(out[size_t(o)], in[c.inputs == 1 ? 0 : size_t(o)], c.taps[c.taps.size() == 1 ? 0 : size_t(o)]);
        engine.Release();
    }
    EXPECT_EQ(ReportCount(), 0u);
}

TEST_F(FastFirTest, ByteSwappedDataPlaysLikeNativeData) {
    // Only 256 of the 512 spectrum floats are kept, so this also runs the engine with a shortened
    // spectrum, and the 300 taps need two partitions.
    const int B = 256, R = 256;
    std::vector<float> h(300);
    for (size_t i = 0; i < h.size(); ++i) h[i] = 0.2f * std::cos(float(i) * 0.3f) * std::exp(-float(i) / 80.0f);
    std::vector<int16_t> native = BuildPartitions({h}, B, R, system);
    std::vector<int16_t> swapped = native;
    for (int16_t& v : swapped) v = int16_t(uint16_t(v) >> 8 | uint16_t(v) << 8);
    std::vector<float> x(2048);
    // A repeatable signal rich in steps: the remainder moves by 2 modulo 13 for each sample,
    // giving values from -0.5 to about 0.42 with a period of 13.
    for (size_t i = 0; i < x.size(); ++i) x[i] = float((i * 7919) % 13) / 13.0f - 0.5f;
    FastFirEngine a, b;
    a.SetChannels(1, 1);
    b.SetChannels(1, 1);
    ASSERT_EQ(a.Configure(M, B, B / 2, R, 1, int(h.size()), native.data(), false, system), 1);
    ASSERT_EQ(b.Configure(M, B, B / 2, R, 1, int(h.size()), swapped.data(), true, system), 1);
    // Configure writes to the caller's data when the swap flag is set. The buffer must therefore
    // be writable, and passing it a second time with the flag set would swap it back.
    EXPECT_EQ(swapped, native) << "swapped in place";
    EXPECT_FLOAT_EQ(a.GetPercentCut(), 50.0f);
    // Exact equality is fair here because both engines now work from identical partition values.
    EXPECT_EQ(Run(a, {x}, 1, 12), Run(b, {x}, 1, 12));
    a.Release();
    b.Release();
}

TEST_F(FastFirTest, ScheduleSpreadsEveryJobOfABlock) {
    // A block of 2048 samples spans 8 frames, and 6 * 2048 taps make 6 partitions for each of the
    // two filter channels.
    const int B = 2048, R = 256;
    std::vector<float> h(size_t(B) * 6, 0.0f);
    h[0] = 1.0f;
    std::vector<int16_t> data = BuildPartitions({h, h}, B, R, system);
    FastFirEngine engine;
    engine.SetChannels(2, 2);
    ASSERT_EQ(engine.Configure(M, B, B / 8, R, 2, int(h.size()), data.data(), false, system), 1);
    // Sums over one whole block. The transforms come to one per channel in each direction, while
    // the multiply count is 6, one for each partition and not one for each partition and channel.
    int ffts = 0, macs = 0, iffts = 0, busiest = 0;
    for (int f = 0; f < engine.GetFramesPerBlock(); ++f) {
        const FastFirEngine::ScheduleEntry& e = engine.GetSchedule()[f];
        ffts += e.inputFfts;
        macs += e.macBlocks;
        iffts += e.outputIffts;
        busiest = std::max(busiest, e.inputFfts + e.macBlocks + e.outputIffts);
    }
    EXPECT_EQ(ffts, 2);
    EXPECT_EQ(macs, 6);
    EXPECT_EQ(iffts, 2);
    // All the work adds up to 2 + 6 + 2 = 10, so a frame reaching 10 would be doing everything by
    // itself.
    EXPECT_LT(busiest, 10) << "no frame carries the whole block";
    EXPECT_EQ(ReportCount(), 0u);
    engine.Release();
}

TEST_F(FastFirTest, ConfigurationsItCannotRunAreReportedAndRefused) {
    std::vector<int16_t> data(size_t(1024 + 8) * 4, 0);
    // BuildPartitions stores a divisor in the first value of a partition. The 1 puts a nonzero
    // divisor at the head of the data; the samples can stay zero since every case is refused.
    for (size_t i = 0; i < data.size(); i += 1032) data[i] = 1;
    struct Case {
        const char* name;
        int inputs, outputs, B, R, F;
        const char* report;
    };
    // The values are chosen around M = 256. 768 is three whole frames, so only the power-of-two
    // rule stops it, while 128 is a power of two but shorter than a frame. The last case differs
    // from the accepted mono layout in having one input for two outputs.
    const Case cases[] = {
        {"retained floats not a multiple of 32", 1, 1, 512, 48, 1, "mFFTSamplesRetained not an acceptable multiple"},
        {"block not a power of two", 1, 1, 768, 256, 1, "FFT Size Not a Power of 2!!"},
        {"block not a multiple of the frame", 1, 1, 128, 64, 1, "invalid filter file!"},
        {"two filter channels for three", 3, 3, 512, 256, 2, "must be either mono"},
        {"one input, filter not per output", 1, 2, 512, 256, 1, "same number of channels the IR Reverb output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reports accumulate, so they are cleared for each case; otherwise a message from an
        // earlier case could satisfy the check.
        ClearReports();
        FastFirEngine engine;
        engine.SetChannels(c.inputs, c.outputs);
        // The filter length equals the block size, which makes every case a single partition per
        // channel.
        EXPECT_EQ(engine.Configure(M, c.B, c.B, c.R, c.F, c.B, data.data(), false, system), 0);
        EXPECT_TRUE(Reported(c.report));
        EXPECT_FALSE(engine.IsConfigured());
        Planar in(c.inputs, system), out(c.outputs, system);
        engine.Process(in.buffer, out.buffer, system);  // does nothing
        // Release must also be callable after a refused Configure.
        engine.Release();
    }
    ClearReports();
}

TEST_F(FastFirTest, LoadEstimate) {
    FastFirEngine engine;
    engine.SetChannels(2, 2);
    const float fft = 33.62f * 1024.0f * 10.0f;
    // The parts are two forward and two inverse transforms, the multiplies for 30000 taps on two
    // channels, scaled by 512 / 1024, and a per-sample cost. Dividing by 4, the frames in a block
    // of 1024, gives the load of one frame. The factor 10 in `fft` is log2(1024).
    const float expected = (2 * fft + 2 * fft + 30000.0f * 36.32f * 2.0f * 0.5f + 1024.0f * 15.23f * 2.0f) / 4.0f;
    EXPECT_NEAR(engine.EstimateLoad(30000, 1024, 512, 256), expected, expected * 1e-5f);
    ClearReports();
    // A block of 128 is shorter than the 256-sample frame.
    engine.EstimateLoad(30000, 128, 64, 256);
    EXPECT_TRUE(Reported("FFT block size too small."));
    ClearReports();
}

}  // namespace
