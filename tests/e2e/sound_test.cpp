// Sound end to end: the real sample host runs the real library with its
// sound going into the WAV-file sink of the sound output layer. A script
// presses start on the splash screen, which starts the soundtrack on the
// front end's own tracks (quibdata/audio/trax/os22.big, written by
// tools/soundsample), and later plays a sound effect by name. Each piece in
// the capture must match a decoding of one of the archive's tracks by an
// independent decoder (libavcodec) within a stated signal-to-noise ratio,
// pieces must be a second apart, and the effect must reach the game in the
// frame the script asked for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dsound/dsound.h"
#include "tests/support/needs_test_tools.h"
#include "tests/support/temp_path.h"
#include "tests/engine/zod9/coda/mp3_peer.h"

namespace {

constexpr int kTracks = 22;
constexpr int kEffectFrame = 300;
// The mixer's output against libavcodec's float decoding of the same frames
// (measured: 65 dB; the two decoders, the mixer and the 16-bit output).
constexpr double kMinimumSnrDb = 55.0;
constexpr int kSilence = 2;         // capture samples this small count as silent
constexpr int kOnsetLevel = 40;     // a piece starts where it first exceeds this
constexpr long kAlignSearch = 1200;  // samples searched around the aligned onsets

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One channel of the capture between two silences.
struct Piece {
    size_t start = 0, end = 0;  // [start, end) in samples
};

std::vector<Piece> FindPieces(const std::vector<float>& channel, size_t minimumGap) {
    std::vector<Piece> pieces;
    size_t quiet = minimumGap;
    for (size_t i = 0; i < channel.size(); ++i) {
        if (std::fabs(channel[i]) <= kSilence) {
            ++quiet;
            continue;
        }
        if (quiet >= minimumGap || pieces.empty()) pieces.push_back(Piece{i, i + 1});
        pieces.back().end = i + 1;
        quiet = 0;
    }
    return pieces;
}

size_t Onset(const std::vector<float>& samples, size_t from, float level) {
    for (size_t i = from; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > level) return i;
    return samples.size();
}

// Where `reference` sits in `capture`: the shift (capture index minus
// reference index) whose window of the piece's middle correlates best, over
// kAlignSearch samples either way of the aligned onsets.
long CoarseShift(const std::vector<float>& reference, const std::vector<float>& capture, size_t captureOnset,
                 double* correlation) {
    constexpr size_t kWindow = 2048, kInto = 24000;
    const size_t referenceOnset = Onset(reference, 0, kOnsetLevel / 0.3f);
    const long base = long(captureOnset) - long(referenceOnset);
    long best = base;
    *correlation = -1.0;
    for (long lag = -kAlignSearch; lag <= kAlignSearch; ++lag) {
        double rr = 0, rc = 0, cc = 0;
        for (size_t i = referenceOnset + kInto; i < referenceOnset + kInto + kWindow && i < reference.size(); ++i) {
            const long at = long(i) + base + lag;
            const double r = reference[i], c = at >= 0 && size_t(at) < capture.size() ? capture[size_t(at)] : 0.0;
            rr += r * r;
            rc += r * c;
            cc += c * c;
        }
        const double normalised = rr > 0 && cc > 0 ? rc / std::sqrt(rr * cc) : -1.0;
        if (normalised > *correlation) {
            *correlation = normalised;
            best = base + lag;
        }
    }
    return best;
}

// `reference` delayed by `fraction` of a sample (|fraction| < 1), through a
// Hann-windowed sinc: the mixer's resampler may start a voice between two
// output samples, which a whole-sample alignment would count as noise.
std::vector<float> FractionalDelay(const std::vector<float>& reference, double fraction) {
    constexpr int kTaps = 24;
    double weights[2 * kTaps + 1];
    for (int k = -kTaps; k <= kTaps; ++k) {
        const double x = k - fraction;
        const double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
        weights[k + kTaps] = sinc * (0.5 + 0.5 * std::cos(M_PI * x / (kTaps + 1)));
    }
    std::vector<float> out(reference.size());
    for (size_t i = 0; i < reference.size(); ++i) {
        double sum = 0;
        for (int k = -kTaps; k <= kTaps; ++k) {
            const long at = long(i) - k;
            if (at >= 0 && size_t(at) < reference.size()) sum += weights[k + kTaps] * reference[size_t(at)];
        }
        out[i] = float(sum);
    }
    return out;
}

// Signal to noise of the capture against the reference scaled by the gain
// that fits, at `shift` and delays of a tenth of a sample around it, over
// every sample of the track: the piece follows the peer's decoding from its
// first frame on, the decoder's start-up delay included.
double MatchSnr(const std::vector<float>& reference, const std::vector<float>& capture, long shift, double* gain) {
    double best = -1000.0;
    for (int tenth = -10; tenth <= 10; ++tenth) {
        const std::vector<float> delayed = FractionalDelay(reference, tenth / 10.0);
        double rr = 0, rc = 0, cc = 0;
        for (size_t i = 0; i < delayed.size(); ++i) {
            const long at = long(i) + shift;
            const double r = delayed[i], c = at >= 0 && size_t(at) < capture.size() ? capture[size_t(at)] : 0.0;
            rr += r * r;
            rc += r * c;
            cc += c * c;
        }
        if (rr <= 0 || rc <= 0) continue;
        const double g = rc / rr, signal = g * g * rr, noise = std::max(cc - 2 * g * rc + signal, 1e-9);
        const double snr = 10.0 * std::log10(signal / noise);
        if (snr > best) {
            best = snr;
            *gain = g;
        }
    }
    return best;
}

TEST(SoundEndToEnd, TheSoundtrackPlaysItsTracksIntoTheSinkAndAnEffectReachesTheGameInItsFrame) {
    ZQ_NEEDS_TEST_TOOLS();
    const std::string dir = zq_test::ProcessTempPath("sound_e2e");
    const std::string wav = dir + "/capture.wav", log = dir + "/host.log", script = dir + "/sound.script";
    ASSERT_EQ(std::system(("rm -rf " + dir + " && mkdir -p " + dir + "/trax").c_str()), 0);
    // A scripted host paces its frames (at least 10 ms each): 900 frames hold
    // four pieces and the gaps between them.
    std::ofstream(script) << "at 5\n"
                             "call SplashAdaptor.PressStart\n"
                             "at " << kEffectFrame << "\n"
                             "call GameAdaptor.PlaySound \"MENU_FOCUS\"\n"
                             "at 900\n"
                             "quit\n";
    const std::string command = std::string(ZQ_HOST_DIR) + "/host_sample --verbose --frames 1000 --script " + script +
                                " --sound-wav " + wav + " > " + log + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command << " (see " << log << ")";
    const std::string output = ReadText(log);

    // The effect is the game's to play: it reaches the game, by name, in the
    // frame the script played it.
    EXPECT_NE(output.find("host: sound effect MENU_FOCUS at frame " + std::to_string(kEffectFrame) + "\n"),
              std::string::npos)
        << output;

    uint16_t channels = 0;
    uint32_t rate = 0, frames = 0;
    int16_t* samples = nullptr;
    ASSERT_TRUE(platform::dsound::ReadWavFile(wav.c_str(), &channels, &rate, &samples, &frames));
    std::vector<std::vector<float>> capture(2);
    for (uint32_t i = 0; i < frames && channels >= 2; ++i)
        for (size_t c = 0; c < 2; ++c) capture[c].push_back(samples[size_t(i) * channels + c]);
    platform::dsound::FreeWavSamples(samples);
    ASSERT_GE(channels, 2u);
    ASSERT_EQ(rate, 48000u) << "the tracks are made at the mixer's rate";

    // The same tracks the host played, out of the same archive.
    const std::string unpack = std::string(ZQ_ZQBIG) + " unpack " + ZQ_HOST_DIR + "/quibdata/audio/trax/os22.big " +
                               dir + "/trax > /dev/null";
    ASSERT_EQ(std::system(unpack.c_str()), 0) << unpack;
    std::vector<std::vector<std::vector<float>>> references;
    for (int t = 0; t < kTracks; ++t) {
        char name[32];
        std::snprintf(name, sizeof name, "/trax/trax%02d.mp3", t);
        const std::vector<uint8_t> stream = ReadBytes(dir + name);
        ASSERT_FALSE(stream.empty()) << name;
        references.push_back(zqmp3::PeerDecode(stream, 2));
        ASSERT_GT(references.back()[0].size(), size_t(rate)) << name;
    }

    // Pieces are a second apart (the soundtrack's gap): shorter silences do
    // not split one.
    const std::vector<Piece> pieces = FindPieces(capture[0], rate / 2);
    ASSERT_GE(pieces.size(), 3u) << "two whole pieces in the capture; the log:\n" << output;
    size_t matched = 0;
    for (size_t p = 0; p < pieces.size(); ++p) {
        const Piece& piece = pieces[p];
        // The run may end in the middle of the last piece.
        if (p + 1 == pieces.size()) break;
        // The gap is a second of the application's clock; the capture holds
        // fewer samples of it when the mixing thread woke late meanwhile.
        if (p > 0) {
            const double gap = double(piece.start - pieces[p - 1].end) / rate;
            EXPECT_GE(gap, 0.5) << "piece " << p;
            EXPECT_LE(gap, 2.0) << "piece " << p;
        }
        // The track is the one whose middle correlates best.
        const size_t onset = Onset(capture[0], piece.start, kOnsetLevel);
        double bestCorrelation = -1.0;
        long shift = 0;
        int bestTrack = -1;
        for (int t = 0; t < kTracks; ++t) {
            double correlation = 0.0;
            const long s = CoarseShift(references[size_t(t)][0], capture[0], onset, &correlation);
            if (correlation > bestCorrelation) {
                bestCorrelation = correlation;
                shift = s;
                bestTrack = t;
            }
        }
        double bestGain = 0.0, rightGain = 0.0;
        const double bestSnr = MatchSnr(references[size_t(bestTrack)][0], capture[0], shift, &bestGain);
        const double rightSnr = MatchSnr(references[size_t(bestTrack)][1], capture[1], shift, &rightGain);
        std::printf("piece %zu: track %d (correlation %.3f), %.1f dB left, %.1f dB right, gain %.3f\n", p, bestTrack,
                    bestCorrelation, bestSnr, rightSnr, bestGain);
        EXPECT_GT(bestCorrelation, 0.95) << "piece " << p << " is one of the tracks";
        // The soundtrack's volume (0.3) scales what it plays.
        EXPECT_NEAR(bestGain, 0.3, 0.03) << "piece " << p;
        EXPECT_NEAR(rightGain, 0.3, 0.03) << "piece " << p;
        // The host's capture is lossless: a mixing thread that wakes late
        // delays the sound but loses none of it.
        EXPECT_GE(bestSnr, kMinimumSnrDb) << "piece " << p << " (track " << bestTrack << ")";
        EXPECT_GE(rightSnr, kMinimumSnrDb) << "piece " << p << " (track " << bestTrack << ")";
        ++matched;
    }
    EXPECT_GE(matched, 2u) << "whole pieces";
    // Each piece in the capture was announced, and each announced piece is
    // in the capture, but for a last one announced so close to the end that
    // the mixer (which runs behind the frames on a busy machine) had not
    // reached it when the host quit.
    size_t announced = 0;
    for (size_t at = output.find("Vy Trax: "); at != std::string::npos; at = output.find("Vy Trax: ", at + 1)) ++announced;
    EXPECT_GE(announced, pieces.size()) << output;
    EXPECT_LE(announced, pieces.size() + 1) << output;
    // Kept for a look when anything failed.
    if (!::testing::Test::HasFailure()) {
        EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
    }
}

}  // namespace
