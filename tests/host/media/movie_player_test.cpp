// The movie player over the real movie library: a small chunk-container
// movie (FFV1 pictures through the decoder kit) played to its end on the
// recording graphics device, the handle pool, and movies that cannot start.
#include "host/media/movie_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "engine/graphics/active_state.h"
#include "engine/graphics/device.h"
#include "engine/graphics/immediate_mode.h"
#include "engine/graphics/shader.h"
#include "host/media/movie_video_glue.h"
#include "host/media/web_movie.h"
#include "host/media/media_host.h"
#include "platform/d3d9/d3d9_types.h"
#include "platform/dsound/dsound.h"
#include "platform/vp6/vp6_kit.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/engine/movie/support/ffv1_codec.h"
#include "tests/engine/movie/support/movie_builder.h"
#include "tests/engine/movie/support/movie_with_sound.h"
#include "tests/host/media/media_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"
#include "tests/support/temp_path.h"

namespace {

using Voro::Movie;
using Voro::MovieLayout;

// Handles are kept in order of arrival and duplicates stay, so comparing the whole list also
// proves that no end was told twice.
class RecordingListener final : public Voro::MovieFinishListener {
 public:
  void MovieFinished(int32_t handle) override { handles.push_back(handle); }
  std::vector<int32_t> handles;
};

// The shell's render-callback slots, as the test sees them.
std::vector<Voro::RenderCallback*> gCallbacks;
// Nothing is filtered out here, so a player that registered twice and left once would remain in
// the list and fail the check in TearDown.
void AddCallback(Voro::RenderCallback* c) { gCallbacks.push_back(c); }
// The answer is the slot the callback held, or 6 when it is not in the list. Later entries move
// down by one.
int RemoveCallback(Voro::RenderCallback* c) {
  for (size_t i = 0; i < gCallbacks.size(); ++i)
    if (gCallbacks[i] == c) {
      gCallbacks.erase(gCallbacks.begin() + long(i));
      return int(i);
    }
  return 6;
}

// The graphics fixture is the base class and the file fixture a member, because both are test
// fixtures with their own SetUp and TearDown. This class runs the two in a fixed order and starts
// the movie system on top of them.
class MoviePlayerTest : public zqtest::GraphicsDeviceTest {
 protected:
  MoviePlayerTest() : zqtest::GraphicsDeviceTest(d3d9::CapsPreset::PowerOfTwoOnly) {}

  void SetUp() override {
    GraphicsDeviceTest::SetUp();
    files.SetUp();
    shader.Initialize(0x80000001, [](qv::graphics::Shader*, const qv::graphics::Mesh*) { return true; });
    ASSERT_TRUE(qv::graphics::ImmediateMode::Initialize());
    // The test pictures are FFV1, so the decoder kit has to be switched before a movie opens. The
    // choice outlives the test, which is why TearDown sets it back.
    platform::vp6::SetCodec(platform::vp6::Codec::kFfv1);
    gCallbacks.clear();
    // The players reach the per-frame handlers and the render slots through these services, so
    // they are in place before the movie system starts.
    Voro::SetMediaFrameServices(&handlers, AddCallback, RemoveCallback);
    Movie::Initialize();
  }
  void TearDown() override {
    // Shutdown comes first: the checks below ask whether it made each player leave the callbacks
    // and handlers, and the services it needs for that are reset after them.
    Movie::Shutdown();
    EXPECT_TRUE(gCallbacks.empty()) << "every player left the render callbacks";
    for (uint32_t i = 0; i < Voro::ProcessManager::MAX_PROCESS_HANDLERS; ++i)
      EXPECT_EQ(handlers.GetHandler(i), nullptr) << "every player left the per-frame handlers";
    Voro::ResetMediaHost();
    platform::vp6::SetCodec(platform::vp6::Codec::kVp6);
    qv::graphics::ImmediateMode::Release();
    shader.Release();
    // The active state is static and would go on pointing at this fixture's shader and descriptor
    // after they are gone.
    qv::graphics::ActiveState::SetVertexDescriptor(nullptr);
    qv::graphics::D3D9ActiveState::m_shader = nullptr;
    files.TearDown();
    // Counted after the file fixture is down, so whatever the sound and file system held has been
    // returned. The allocator is a member of that fixture and is still there to ask.
    EXPECT_EQ(files.engineMemory.Live(), 0) << "the pipeline's memory is all back";
    GraphicsDeviceTest::TearDown();
  }

  // `frames` flat pictures of 64 x 32 at `rate` per second, a data chunk
  // after the second; picture `empty` has no data (the previous one stands).
  movietest::Bytes MakeMovie(int frames, int empty = -1, uint32_t rate = 25) {
    // Each picture is a flat brightness of 40 + 20 * i, so six pictures run from 40 to 140. The
    // value is cut to a byte and would wrap from the twelfth picture on. The header counts an
    // empty picture like the others, and the data chunk needs at least two pictures to appear.
    movietest::Ffv1Encoder encoder(64, 32);
    EXPECT_TRUE(encoder.ok);
    movietest::Bytes movie = movietest::MovieHeader(64, 32, uint32_t(frames), rate, 1);
    for (int i = 0; i < frames; ++i) {
      movietest::Append(movie, movietest::Chunk("MV0F", i == empty ? movietest::Bytes{}
                                                                   : encoder.Encode(uint8_t(40 + 20 * i))));
      if (i == 1) movietest::Append(movie, movietest::Chunk("DATA", movietest::Payload(12, 0xD0)));
    }
    return movie;
  }

  // One frame of the shell: the per-frame handlers, then the render phase.
  void Frame() {
    handlers.Process();
    ASSERT_TRUE(qv::graphics::Device::SceneBegin());
    // The loop runs over a copy because a callback may take itself out of gCallbacks while it
    // renders, which would upset an iteration over the list itself.
    for (Voro::RenderCallback* c : std::vector<Voro::RenderCallback*>(gCallbacks)) c->Render(nullptr);
    qv::graphics::Device::SceneEnd();
    // Playback follows real time, so a frame has to let some of it pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  struct Files : mediatest::MediaFixture {
    // Sound stays off unless a derived test turns it on before SetUp. The empty TestBody makes the
    // fixture a concrete class that can be a member.
    Files() { startSound = false; }
    void TestBody() override {}
    using MediaFixture::SetUp;
    using MediaFixture::TearDown;
  } files;
  Voro::ProcessManager handlers;
  qv::graphics::Shader shader;
  RecordingListener listener;
};

TEST_F(MoviePlayerTest, AMoviePlaysToItsEndDrawingItselfAndDumpingItsData) {
  // The empty picture repeats the one before and still counts: the movie
  // reaches its end. At 5 pictures a second it plays for longer than a
  // frame of the test takes on a loaded machine, so it is seen playing.
  files.WriteFile("intro.vp6", MakeMovie(6, 3, 5));
  MovieLayout layout;
  const int32_t handle = Movie::PlayMovie("intro.vp6", layout, &listener, true);
  ASSERT_EQ(handle, 0);
  EXPECT_TRUE(handlers.GetHandler(0) != nullptr) << "the player runs from the shell's handlers";
  Voro::VoroMoviePlayer* player = Movie::GetPlayer(handle);
  // The volume is set before the first update has opened the file. The check inside the loop shows
  // that it survives the start of playback.
  Movie::SetVolume(handle, 37);
  EXPECT_EQ(Movie::GetVolume(handle), 37);

  bool sawPlaying = false, sawCallback = false;
  int32_t frames = 0, rate = 0;
  // Frames until the end is told, bounded by time rather than by a count of
  // frames, which a loaded machine runs slowly.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (listener.handles.empty() && std::chrono::steady_clock::now() < deadline) {
    Frame();
    if (Movie::IsMoviePlaying(handle)) {
      // These values are taken while the movie plays; after its end the player is idle and the
      // buffer size, for one, answers -1.
      sawPlaying = true;
      frames = Movie::GetNumFrames(handle);
      rate = Movie::GetFrameRate(handle);
      EXPECT_EQ(Movie::GetVolume(handle), 37);
      EXPECT_GT(Movie::GetBufferSize(handle), 0);
    }
    // A player registers its callback once it has something to draw with, so from here on a
    // renderer must exist.
    if (!gCallbacks.empty()) {
      sawCallback = true;
      ASSERT_NE(player->GetVideoRenderer(), nullptr);
      EXPECT_EQ(player->GetVideoRenderer()->GetTextureWidth(), 64);
      EXPECT_EQ(player->GetVideoRenderer()->GetRasterFormat(), uint32_t(d3d9::D3DFMT_A8R8G8B8));
    }
  }
  ASSERT_EQ(listener.handles, std::vector<int32_t>{0}) << "the end is told once, with the handle";
  EXPECT_TRUE(sawPlaying);
  EXPECT_TRUE(sawCallback) << "auto-render draws from the shell's render callbacks";
  EXPECT_EQ(frames, 6);
  EXPECT_EQ(rate, 5);
  EXPECT_TRUE(player->IsIdle());
  EXPECT_FALSE(Movie::IsMoviePlaying(handle));
  EXPECT_EQ(Movie::GetBufferSize(handle), -1);
  EXPECT_GT(Count(d3d9::Call::DrawPrimitive), 0u) << "frames were drawn as quads";

  std::ifstream dump(files.root / "data.out", std::ios::binary);
  const std::vector<uint8_t> data{std::istreambuf_iterator<char>(dump), std::istreambuf_iterator<char>()};
  const movietest::Bytes payload = movietest::Payload(12, 0xD0);
  // The payload is searched for, not compared with the whole file, so other bytes around it in the
  // dump are allowed.
  EXPECT_NE(std::search(data.begin(), data.end(), payload.begin(), payload.end()), data.end())
      << "the data chunk went to data.out (" << data.size() << " bytes)";
}

TEST_F(MoviePlayerTest, FourHandlesAtMostAndAMissingFileEndsAtTheFirstUpdate) {
  ZQ_NEEDS_ASSERTIONS();
  MovieLayout layout;
  // PlayMovie just reserves a player and does not look for the file, so four missing movies get
  // handles 0 to 3 and the fifth call gets -1. The failure comes out in the first Process, which
  // ends them in handle order and frees them.
  for (int32_t i = 0; i < Movie::NUM_MOVIE_PLAYERS; ++i)
    EXPECT_EQ(Movie::PlayMovie("missing.vp6", layout, &listener, false), i);
  EXPECT_EQ(Movie::PlayMovie("missing.vp6", layout, &listener, false), -1) << "all four are busy";
  {
    zqtest::DispatchCapture capture;
    handlers.Process();
    EXPECT_TRUE(capture.ReportedMessage("Unable to find movie file"));
  }
  EXPECT_EQ(listener.handles, (std::vector<int32_t>{0, 1, 2, 3}));
  for (int32_t i = 0; i < Movie::NUM_MOVIE_PLAYERS; ++i) EXPECT_TRUE(Movie::GetPlayer(i)->IsIdle());
  Movie::StopMovie(2);  // an idle handle: nothing changes
  EXPECT_TRUE(Movie::GetPlayer(2)->IsIdle());
  EXPECT_EQ(Movie::PlayMovie("missing.vp6", layout, nullptr, false), 0) << "a stopped player is free again";
  EXPECT_EQ(Movie::GetVolume(1), 100);
  // No update has run since PlayMovie, so the stop cancels a start that is still pending, and the
  // next Process has nothing to open.
  Movie::StopMovie(0);
  EXPECT_TRUE(Movie::GetPlayer(0)->IsIdle()) << "a start not yet taken up is called off";
  handlers.Process();
  EXPECT_EQ(listener.handles.size(), 4u) << "and nothing starts later";
}

TEST_F(MoviePlayerTest, AWebMovieLaysItselfOutPlaysFromTheStreamDeviceAndEnds) {
  // The stream device: every name the web movie opens is a file of the folder.
  auto* urlDriver = new qv::core::filesys::PCFileDeviceDriver("URL:", files.rootText.c_str());
  // The manager hands back a device of its own for the driver. That pointer is needed to
  // unregister it, while the driver still belongs to the test.
  qv::core::filesys::Device* urlDevice = qv::core::filesys::Manager::PeekInstance()->RegisterDevice(urlDriver);
  const movietest::Bytes movie = MakeMovie(6);
  char name[40];
  // The web movie makes up the name it opens from a number. Eight copies are written so that the
  // movie is found under any number from 0 to 7.
  for (unsigned i = 0; i < 8; ++i) {
    snprintf(name, sizeof name, "webmovie_%08X.vp6", i);
    files.WriteFile(name, movie);
  }
  Voro::WebMovieFactory factory;
  ASSERT_TRUE(factory.CanPlay(movie.data(), uint32_t(movie.size())));
  WebMedia* web = factory.Create();
  auto* webMovie = static_cast<Voro::WebMovie*>(web);
  EXPECT_FALSE(web->WebMediaIsPrepared());
  web->WebMediaPrepare();
  ASSERT_TRUE(web->WebMediaStartup());
  web->WebMediaSetVolume(50);
  ASSERT_TRUE(web->WebMediaPlay());
  EXPECT_EQ(webMovie->GetHandle(), 0);
  EXPECT_EQ(web->WebMediaGetPlayerVolume(), 50u) << "the manager's volume reaches the movie";
  EXPECT_TRUE(gCallbacks.empty()) << "a web movie is drawn by the manager, not by itself";

  bool sawPlaying = false, ended = false;
  // Each pass advances the player, draws inside a scene and then asks for an update, whose false
  // answer ends the loop. Six pictures at 25 a second last 0.24 seconds; 600 passes of at least 5
  // ms give 3 seconds.
  for (int i = 0; i < 600 && !ended; ++i) {
    handlers.Process();
    ASSERT_TRUE(qv::graphics::Device::SceneBegin());
    web->WebMediaRender(nullptr);
    qv::graphics::Device::SceneEnd();
    if (web->WebMediaIsPlaying()) sawPlaying = true;
    ended = !web->WebMediaUpdate();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(sawPlaying);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(webMovie->IsFinished());
  // The frame count is still available after the end, before the movie is stopped.
  WebMediaFrameInfo info;
  web->WebMediaGetFrameInfo(&info);
  EXPECT_EQ(info.m_uTotalFrames, 6u);
  EXPECT_GT(Count(d3d9::Call::DrawPrimitive), 0u);
  // The order matters: the movie is stopped and destroyed by its factory while the stream device
  // still exists, then the device is unregistered, and the driver is deleted last.
  web->WebMediaStop();
  web->WebMediaShutdown();
  factory.Destroy(web);
  qv::core::filesys::Manager::PeekInstance()->UnregisterDevice(urlDevice);
  delete urlDriver;
}

// The movie's sound: the viewer sound started into the WAV sink, the movie
// carrying a stream request (header, one data chunk per picture, end) among
// its pictures.
class MovieSoundTest : public MoviePlayerTest {
 protected:
  // The Files constructor has already set this to false; it is overwritten here, before SetUp
  // reads it.
  MovieSoundTest() { files.startSound = true; }
  void SetUp() override {
    wavPath = zq_test::ProcessTempPath("movie_sound_") + std::to_string(getpid()) + ".wav";
    platform::dsound::DeviceOptions wav;
    wav.sink = platform::dsound::Sink::kWavFile;
    wav.wavPath = wavPath.c_str();
    wav.channelCounts = 1u << 2;
    // The sink has to be chosen before the base SetUp, which starts the sound. The path is a
    // member so that the pointer in the options outlives this method.
    platform::dsound::Configure(wav);
    MoviePlayerTest::SetUp();
  }
  void TearDown() override {
    // The base releases the sound first, so the capture is no longer being written when the sink
    // changes and the file is removed.
    MoviePlayerTest::TearDown();
    // Back to the null sink the other tests of this program play into.
    platform::dsound::DeviceOptions null;
    null.sink = platform::dsound::Sink::kNull;
    platform::dsound::Configure(null);
    std::remove(wavPath.c_str());
  }

  // The captured left channel once the sound has been released.
  std::vector<int16_t> CapturedLeft() {
    uint16_t channels = 0;
    uint32_t rate = 0, frames = 0;
    int16_t* samples = nullptr;
    std::vector<int16_t> left;
    if (!platform::dsound::ReadWavFile(wavPath.c_str(), &channels, &rate, &samples, &frames)) return left;
    // Samples are interleaved, so with two channels frame 3 has its left sample at index 6. If the
    // file cannot be read the list stays empty and outputRate stays 0, which the test asserts
    // against.
    for (uint32_t i = 0; i < frames; ++i) left.push_back(samples[size_t(i) * channels]);
    platform::dsound::FreeWavSamples(samples);
    outputRate = rate;
    return left;
  }

  movietest::SoundMovie soundMovie;
  std::string wavPath;
  uint32_t outputRate = 0;
};

TEST_F(MovieSoundTest, AMovieWithSoundPlaysItsToneAtTheMovieVolume) {
  const movietest::Bytes movie = soundMovie.Build();
  ASSERT_FALSE(movie.empty());
  files.WriteFile("sound.vp6", movie);
  MovieLayout layout;
  const int32_t handle = Movie::PlayMovie("sound.vp6", layout, &listener, true);
  ASSERT_EQ(handle, 0);
  Movie::SetVolume(handle, 50);  // before the movie starts
  for (int i = 0; i < 1000 && listener.handles.empty(); ++i) Frame();
  ASSERT_EQ(listener.handles, std::vector<int32_t>{0});
  Movie::StopMovie(handle);
  // Released here and not left to TearDown, because the capture is read next.
  files.sound.Release();

  const std::vector<int16_t> left = CapturedLeft();
  ASSERT_GT(outputRate, 0u);
  uint32_t active = 0;
  int crossings = 0, peak = 0;
  for (size_t i = 1; i < left.size(); ++i) {
    // Stretches of silence before and after the tone are skipped, so active measures the sounding
    // part. A single zero within the wave still counts.
    if (left[i] == 0 && left[i - 1] == 0) continue;
    ++active;
    peak = std::max(peak, std::abs(int(left[i])));
    // Zero counts as positive. A tone changes sign twice per cycle, so half the crossings divided
    // by the active seconds is its frequency: 880 crossings in one second mean 440 Hz.
    if ((left[i - 1] >= 0) != (left[i] >= 0)) ++crossings;
  }
  ASSERT_GT(active, outputRate / 4) << "the movie's sound reached the output";
  EXPECT_NEAR(crossings / 2.0 / (active / double(outputRate)), soundMovie.toneHz, 50.0);
  // A centred mono source reaches each side at 1/sqrt(2) of its level.
  EXPECT_NEAR(peak, 0.5 * soundMovie.toneLevel / std::sqrt(2.0), 0.05 * soundMovie.toneLevel)
      << "the movie's volume applies";
}

}  // namespace
