// The movie pipeline over the movie library: a real chunk-container movie of
// FFV1 pictures on drive "T:", decoded on the library's thread, converted to
// a 32-bit texture in memory and drawn through a recording geometry; a movie
// with sound plays it through the legacy sound library into the WAV sink.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/movie/moviedecoder/video_renderable.h"
#include "host/viewersound/viewer_sound.h"
#include "kivaux/core/base_render_params.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/core/movie/movie_pipeline.h"
#include "platform/dsound/dsound.h"
#include "tests/engine/movie/support/ffv1_codec.h"
#include "tests/engine/movie/support/movie_builder.h"
#include "tests/engine/movie/support/movie_with_sound.h"
#include "tests/kivaux/support/package_files_fixture.h"
#include "tests/support/counting_core_allocator.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"
#include "tests/support/temp_path.h"

namespace {

using namespace Vy::kivaux::runtime;

// The encoder, the movie header and the expected texture width all use these, so they cannot drift
// apart.
constexpr int kWidth = 32, kHeight = 16;

// Pixels start at 0, a value the opaque colours of output order 0 cannot have, so an unconverted
// texture does not pass for a drawn frame.
class MemoryTexture final : public ITexture {
  public:
    MemoryTexture(uint16_t w, uint16_t h) : width(w), height(h), pixels(size_t(w) * h, 0) {}
    int32_t GetId() const override { return 0; }
    uint32_t GetSize() const override { return uint32_t(pixels.size() * 4); }
    uint16_t GetWidth() const override { return width; }
    uint16_t GetHeight() const override { return height; }
    float GetScaleU() const override { return 1.0f; }
    float GetScaleV() const override { return 1.0f; }
    uint16_t width, height;
    std::vector<uint32_t> pixels;
};

class MemoryManipulator final : public ITextureManipulator {
  public:
    // The manipulator keeps no list of its textures: whoever asked for one has to destroy it, with
    // CoreDelete to match.
    ITexture* Create(uint16_t w, uint16_t h) override { return CoreNew<MemoryTexture>("texture", w, h); }
    // The pitch is in bytes, here 32 * 4 = 128, although the pixels are stored as 32-bit words.
    // The texture must not be null, and the record is left unset.
    uint8_t* Lock(ITexture* texture, uint32_t* pitch, void**) override {
        auto* t = static_cast<MemoryTexture*>(texture);
        *pitch = t->width * 4u;
        ++locks;
        return reinterpret_cast<uint8_t*>(t->pixels.data());
    }
    void Unlock(ITexture*, void*) override {}
    int locks = 0;
};

class RecordingRenderer final : public IMovieRenderer {
  public:
    int32_t GetShader() const override { return shader; }
    void SetShader(int32_t id) override {
        shader = id;
        shaders.push_back(id);
    }
    void Flush() override { ++flushes; }
    // Starts at a value different from the one a test sets, so that putting the old shader back
    // shows up in `shaders`.
    int32_t shader = 7;
    std::vector<int32_t> shaders;
    int flushes = 0;
};

// Counts draws and remembers the first texture it was given.
class RecordingGeometry final : public IGeometry {
  public:
    int32_t GetId() const override { return 1; }
    bool HasBitmaps() const override { return true; }
    void GetBounds(GeometryBounds* b) const override { *b = {0, 0, 1, 1}; }
    // A null source is stored too but not counted, which lets a test see that the source was taken
    // away again after the draw.
    void SetTextureSource(TextureSource* source) override {
        mSource = source;
        if (source != nullptr) sourcesSet++;
    }
    // The cast holds because the textures here come from MemoryManipulator. The pixel is copied
    // during the draw since the texture may be gone by the time a test looks.
    void Render(const BaseRenderParams&) override {
        ++renders;
        if (mSource != nullptr && mSource->GetTextureCount() > 0) {
            // The textures go with their pipeline: keep what was seen.
            if (auto* texture = static_cast<MemoryTexture*>(mSource->GetTexture(0))) {
                lastPixel = texture->pixels[0];
                lastWidth = texture->width;
            }
        }
    }
    void Flush() override {}
    TextureSource* mSource = nullptr;
    uint32_t lastPixel = 0;
    uint16_t lastWidth = 0;
    int renders = 0, sourcesSet = 0;
};

// Decoders are made with plain new, so they must come back through DestroyVideoDecoder and its
// plain delete, not through CoreDelete. Comparing the two counters shows whether a pipeline still
// holds one.
class Ffv1Source final : public IVideoDecoderSource {
  public:
    explicit Ffv1Source(std::vector<uint8_t> extradata) : mExtradata(std::move(extradata)) {}
    qv::movie::IVideoDecoder* CreateVideoDecoder(Vy::Allocator::ICoreAllocator*) override {
        ++made;
        return new movietest::Ffv1VideoDecoder(mExtradata);
    }
    void DestroyVideoDecoder(qv::movie::IVideoDecoder* decoder) override {
        ++destroyed;
        delete decoder;
    }
    int made = 0, destroyed = 0;

  private:
    std::vector<uint8_t> mExtradata;
};

class MoviePipelineTest : public zqtest::PackageFilesTest {
  protected:
    // The base fixture goes first because it provides the folder the movie is written to. The
    // player factory comes last: it is handed the converter, renderer, manipulator and decoder
    // source, which must exist by then.
    void SetUp() override {
        PackageFilesTest::SetUp();
        movietest::Ffv1Encoder encoder(kWidth, kHeight);
        ASSERT_TRUE(encoder.ok);
        movietest::Bytes movie = movietest::MovieHeader(kWidth, kHeight, 3, 25, 1);
        // The header announces three pictures, so the loop must append three. All have the same
        // level, so the expected pixel does not depend on which frame was drawn last.
        for (int i = 0; i < 3; ++i) movietest::Append(movie, movietest::Chunk("MV0F", encoder.Encode(uint8_t(100))));
        // The stream is a temporary that closes at the end of the statement, so the whole file is
        // on disk before a player opens it.
        std::ofstream(mRoot / "movie.vy", std::ios::binary)
            .write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
        decoders = new Ffv1Source(encoder.Extradata());
        converter = CoreNew<FrameYuvConverter>("converter", &manipulator, 0);
        impl = CoreNew<QvMoviePlayerImplFactory>("impl", &game.allocator, converter, &renderer, &manipulator, decoders);
    }
    // Runs in reverse of SetUp: the factory goes before the objects it was given. The decoder
    // counts are compared after the factory is gone, when no pipeline may be left, and before the
    // source that holds them is deleted.
    void TearDown() override {
        CoreDelete(impl);
        CoreDelete(converter);
        EXPECT_EQ(decoders->made, decoders->destroyed) << "every pipeline went";
        delete decoders;
        PackageFilesTest::TearDown();
    }
    // The same text serves as the descriptor's path and as the user path, which is why the report
    // about an absent file names it twice. The caller owns the player and frees it with
    // CoreDelete.
    QvMoviePlayer* Make(const char* path = "T:/movie.vy") {
        AssetDescriptor descriptor(path, 0, 0);
        return static_cast<QvMoviePlayer*>(impl->CreatePlayer(descriptor, path));
    }
    // Render-thread frames until `done` or ten seconds pass.
    template <class F>
    bool Frames(QvMoviePlayer* player, F done) {
        // The condition is tested before the deadline and again after each frame, so the loop
        // stops at the first frame that fulfils it. The short sleep gives the library's thread
        // time to decode; without the deadline a movie that never ends would hang the test.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            player->Begin();
            player->Process(params, &geometry);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    MemoryManipulator manipulator;
    RecordingRenderer renderer;
    RecordingGeometry geometry;
    BaseRenderParams params;
    Ffv1Source* decoders = nullptr;
    FrameYuvConverter* converter = nullptr;
    QvMoviePlayerImplFactory* impl = nullptr;
};

// Status 4 is how these tests recognise the end of a movie. Loop, render times and shader are all
// set before Start, so the player has to carry them over to the pipeline it starts.
TEST_F(MoviePipelineTest, AMovieWithoutLoopDrawsItsFramesThenStopsOnce) {
    QvMoviePlayer* player = Make();
    player->SetLoop(false);
    player->SetRenderTimes(2);
    player->SetShader(5);
    player->Start();
    player->RequestStart();
    EXPECT_TRUE(player->IsPlaying());
    ASSERT_TRUE(Frames(player, [&] { return player->GetStatus() == 4; })) << "the movie never ended";
    EXPECT_EQ(player->GetState(), QvMoviePlayer::kStopped);
    ASSERT_GT(geometry.renders, 0);
    // With two render times each frame adds two draws, so an odd total would mean that a frame was
    // cut short.
    EXPECT_EQ(geometry.renders % 2, 0) << "two draws per frame";
    EXPECT_EQ(geometry.lastWidth, kWidth);
    // Y 100 with neutral chroma through the table of output order 0.
    EXPECT_EQ(geometry.lastPixel, converter->Lookup(100, 128, 128));
    EXPECT_EQ(geometry.mSource, nullptr) << "the texture source is taken back after the draw";
    EXPECT_GT(renderer.flushes, 0);
    ASSERT_GE(renderer.shaders.size(), 2u);
    // The first draw switches from 7 to the player's shader 5 and then back, so the list begins 5,
    // 7.
    EXPECT_EQ(renderer.shaders[0], 5);
    EXPECT_EQ(renderer.shaders[1], 7) << "the previous shader is restored";
    // Further calls after the end must neither draw the last frame again nor start the movie anew.
    const int drawn = geometry.renders;
    for (int i = 0; i < 5; ++i) player->Process(params, &geometry);
    EXPECT_EQ(geometry.renders, drawn) << "a stopped movie draws nothing more";
    CoreDelete(player);
    // Finishes what the deleted player left for the render thread; TearDown expects every decoder
    // to have been returned.
    impl->ProcessUnloadQueue();
}

// SetLoop is not called, so this relies on looping being the default. The end is still reported as
// status 4 although the state stays at playing.
TEST_F(MoviePipelineTest, ALoopingMovieRestartsSilentForOneFrame) {
    QvMoviePlayer* player = Make();
    player->Start();
    player->RequestStart();
    ASSERT_TRUE(Frames(player, [&] { return player->GetStatus() == 4; }));
    EXPECT_EQ(player->GetState(), QvMoviePlayer::kPlaying) << "looping: it plays on";
    EXPECT_EQ(decoders->made, 2) << "the restart built a new pipeline";
    EXPECT_EQ(decoders->destroyed, 1) << "and the old one went at once on this thread";
    // Holds because Frames stops right after the frame that restarted the movie; one more Process
    // would already have counted it down to 0, as the next step shows.
    EXPECT_EQ(player->GetMuteCounter(), 1) << "the first frame after the restart was drawn muted";
    player->Process(params, &geometry);
    EXPECT_EQ(player->GetMuteCounter(), 0);
    // The unload queue is not run here, so deleting the factory in TearDown has to let the second
    // pipeline go.
    CoreDelete(player);
}

TEST_F(MoviePipelineTest, AMissingFileIsReportedAndDrawsNothing) {
    ZQ_NEEDS_ASSERTIONS();
    // Must be in place before the player starts, since the report comes while the movie is being
    // opened or processed.
    zqtest::DispatchCapture capture;
    QvMoviePlayer* player = Make("T:/absent.vy");
    player->Start();
    player->RequestStart();
    // Several frames, to show that the failure is reported once and not again at each of them.
    for (int i = 0; i < 5; ++i) player->Process(params, &geometry);
    EXPECT_EQ(geometry.renders, 0);
    EXPECT_TRUE(capture.ReportedMessage("Unable to find movie file T:/absent.vy (user path: T:/absent.vy)"));
    EXPECT_EQ(capture.asserts.size(), 1u) << "the unstarted library player is left alone";
    CoreDelete(player);
}

TEST_F(MoviePipelineTest, RenderableBuffersArePaddedAndAlignedAndReleasedClean) {
    VideoRenderableOperations ops(&game.allocator);
    qv::movie::VideoRenderable r;
    ops.Prepare(&r, 30, 10, qv::movie::VideoRenderable::VIDEOFORMAT_YV12, 3);
    ASSERT_EQ(r.GetNumDataBufs(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(r.GetDataBuf(i)) % 128, 0u);
        // A row of 30 luma samples has 15 chroma samples. Neither pitch is rounded up, so the
        // 128-byte alignment holds for the start of each buffer and not for each row.
        EXPECT_EQ(r.GetPitch(i), i == 0 ? 30u : 15u);
    }
    EXPECT_EQ(r.GetDataBufSize(0), 300u);
    // Release has to reset the size and format along with the buffers, so that the emptied
    // renderable does not describe memory it no longer has.
    ops.Release(&r);
    EXPECT_EQ(r.GetDataBuf(0), nullptr);
    EXPECT_EQ(r.GetWidth(), 0u);
    EXPECT_EQ(r.GetFormat(), qv::movie::VideoRenderable::VIDEOFORMAT_NONE);
}

// The sound of a movie: the viewer sound started into the WAV sink, as the
// shell starts it, and a movie whose stream request carries a tone.
TEST_F(MoviePipelineTest, AMovieWithSoundPlaysItsToneAtThePlayersVolume) {
    movietest::SoundMovie sound;
    sound.width = kWidth;
    sound.height = kHeight;
    const movietest::Bytes movie = sound.Build();
    ASSERT_FALSE(movie.empty());
    std::ofstream(mRoot / "sound.vy", std::ios::binary)
        .write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));

    // The process id in the name keeps test processes that run side by side from writing to the
    // same file.
    const std::string wavPath = zq_test::ProcessTempPath("pipeline_sound_") + std::to_string(getpid()) + ".wav";
    platform::dsound::DeviceOptions wav;
    wav.sink = platform::dsound::Sink::kWavFile;
    wav.wavPath = wavPath.c_str();
    wav.channelCounts = 1u << 2;
    // The sink has to be chosen before the viewer sound is initialised, or the sound would start
    // on another output.
    platform::dsound::Configure(wav);
    zqtest::CountingCoreAllocator audioMemory;
    voro::ViewerQV45Sound& viewerSound = voro::ViewerQV45Sound::GetInstance();
    viewerSound.Initialize(&audioMemory);
    ASSERT_TRUE(viewerSound.IsInitialized());

    QvMoviePlayer* player = Make("T:/sound.vy");
    player->SetLoop(false);
    // No pipeline exists yet to take the volume, so the player must remember it and apply it
    // later.
    player->SetVolume(0.5f);  // before the pipeline starts
    player->Start();
    player->RequestStart();
    // Expects rather than asserts: the viewer sound and the sink settings are shared by the whole
    // process, and the steps below must put them back even when the movie did not end.
    EXPECT_TRUE(Frames(player, [&] { return player->GetStatus() == 4; })) << "the movie never ended";
    CoreDelete(player);
    impl->ProcessUnloadQueue();
    // The player and its queued remains go first, as they may still use the sound. The file is
    // read only after the sound is released and the sink replaced, when nothing writes to it any
    // more.
    viewerSound.Release();
    platform::dsound::Configure(platform::dsound::DeviceOptions{});
    EXPECT_EQ(audioMemory.Live(), 0);

    uint16_t channels = 0;
    uint32_t rate = 0, frames = 0;
    int16_t* samples = nullptr;
    ASSERT_TRUE(platform::dsound::ReadWavFile(wavPath.c_str(), &channels, &rate, &samples, &frames));
    std::vector<int16_t> left;
    // Samples are interleaved, so stepping by the channel count picks the first channel.
    for (uint32_t i = 0; i < frames; ++i) left.push_back(samples[size_t(i) * channels]);
    platform::dsound::FreeWavSamples(samples);
    // Removed before the checks on the sound, so that a failure among them leaves no file behind.
    std::remove(wavPath.c_str());
    uint32_t active = 0;
    int crossings = 0, peak = 0;
    for (size_t i = 1; i < left.size(); ++i) {
        // Skips silence before and after the tone, which would otherwise stretch the measured time
        // and lower the frequency. A single zero inside the wave still counts, as its neighbour is
        // not zero.
        if (left[i] == 0 && left[i - 1] == 0) continue;
        ++active;
        // Widened to int before abs, since 32768 does not fit into 16 bits.
        peak = std::max(peak, std::abs(int(left[i])));
        if ((left[i - 1] >= 0) != (left[i] >= 0)) ++crossings;
    }
    ASSERT_GT(active, rate / 4) << "the movie's sound reached the output";
    // A full wave crosses zero twice. For example, 880 crossings in 48000 active samples at a rate
    // of 48000 give 880 / 2 / 1 s = 440 Hz.
    EXPECT_NEAR(crossings / 2.0 / (active / double(rate)), sound.toneHz, 50.0);
    // A centred mono source reaches each side at 1/sqrt(2) of its level.
    EXPECT_NEAR(peak, 0.5 * sound.toneLevel / std::sqrt(2.0), 0.05 * sound.toneLevel) << "the player's volume applies";
}

}  // namespace
