// The movie glue's pure parts: colour conversion, placement on the back
// buffer, the frame quad, the chunk parser, and the web movie's stream tests.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/movie/zod9audio/movie_audio_glue.h"
#include "host/media/movie_chunk_parse.h"
#include "host/media/movie_player.h"
#include "host/media/movie_video_glue.h"
#include "host/media/web_movie.h"
#include "host/media/yuv_convert.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using Voro::YUV_convert;

// A w x h picture in YV12 planes of one value each.
struct Planes {
  // The chroma planes are halved in both directions, so an 8 x 2 picture has 16 Y bytes and 4
  // bytes each of U and V. The halves are integer divisions; an odd size would drop its last
  // chroma column or row.
  Planes(int32_t w, int32_t h, uint8_t y, uint8_t u, uint8_t v)
      : Y(size_t(w) * h, y), U(size_t(w / 2) * (h / 2), u), V(size_t(w / 2) * (h / 2), v) {}
  std::vector<uint8_t> Y, U, V;
};

TEST(YuvConvert, RefusesBadArgumentsAndWritesNothing) {
  Planes p(8, 2, 16, 128, 128);
  alignas(16) uint8_t out[256];
  // Each row breaks one rule and names the code it must give. Rows with type 1 ask for an 8-byte
  // pitch and those with type 0 for a 4-byte one, so 36 fails the first and 18 the second.
  struct Case {
    int32_t stride, width, pitch, offset, type, result;
    const char* what;
  } cases[] = {
      {8, 8, 32, 0, 8, 1, "unknown type"},
      {7, 8, 32, 0, 1, 2, "odd Y stride"},
      {8, 8, 36, 0, 1, 3, "type 1 pitch not a multiple of 8"},
      {8, 8, 18, 0, 0, 3, "pitch not a multiple of 4"},
      {8, 8, 32, 2, 1, 4, "type 1 two bytes off"},
      {8, 8, 32, 1, 0, 4, "odd destination"},
  };
  for (const Case& c : cases) {
    // The pattern is laid down again for each case, so a refused call that had written even one
    // byte shows up in the loop below. The buffer is 16-aligned, which leaves c.offset as the sole
    // cause of a misaligned destination.
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(YUV_convert(p.Y.data(), p.U.data(), p.V.data(), c.stride, c.width, 2, out + c.offset, c.pitch, c.type),
              c.result)
        << c.what;
    for (uint8_t b : out) ASSERT_EQ(b, 0xEE) << c.what;
  }
  std::vector<uint8_t> wide(1100 * 2 * 4 * 2);
  Planes w(1100, 2, 16, 128, 128);
  // Type 7 has a width limit: with one row from the same source, 1100 pixels are refused with 5
  // and 1024 are converted. A width of 0 counts as success, not as a bad argument.
  EXPECT_EQ(YUV_convert(w.Y.data(), w.U.data(), w.V.data(), 1100, 1100, 1, wide.data(), 1100 * 4, 7), 5);
  EXPECT_EQ(YUV_convert(w.Y.data(), w.U.data(), w.V.data(), 1100, 1024, 1, wide.data(), 1024 * 4, 7), 0);
  EXPECT_EQ(YUV_convert(p.Y.data(), p.U.data(), p.V.data(), 8, 0, 2, out, 32, 1), 0) << "nothing to convert";
}

TEST(YuvConvert, VideoRangeBlackAndWhiteAndThePackedLayouts) {
  // Luma runs from 16 to 235, so 0 and 255 lie outside it and must clamp to black and white
  // instead of wrapping. Chroma of 128 is neutral, which is why the three colour bytes have to be
  // equal.
  struct Case {
    uint8_t y;
    uint8_t expected;
  } cases[] = {{16, 0}, {235, 255}, {0, 0}, {255, 255}};
  for (const Case& c : cases) {
    Planes p(4, 2, c.y, 128, 128);
    alignas(16) uint8_t out[4 * 4 * 2];
    ASSERT_EQ(YUV_convert(p.Y.data(), p.U.data(), p.V.data(), 4, 4, 2, out, 16, Voro::YUVCONVERT_ARGB32), 0);
    // Two rows of four pixels at a pitch of 16 bytes leave no padding, so the eight pixels can be
    // walked as one run. The fourth byte is alpha and stays 255 whatever the luma.
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(out[4 * i + 0], c.expected) << int(c.y);
      EXPECT_EQ(out[4 * i + 1], c.expected);
      EXPECT_EQ(out[4 * i + 2], c.expected);
      EXPECT_EQ(out[4 * i + 3], 255);
    }
  }
  // Pure red in BT.601: Y 81, U 90, V 240.
  Planes red(2, 2, 81, 90, 240);
  alignas(16) uint8_t bgra[16];
  ASSERT_EQ(YUV_convert(red.Y.data(), red.U.data(), red.V.data(), 2, 2, 2, bgra, 8, Voro::YUVCONVERT_ARGB32), 0);
  // Bytes lie in the order blue, green, red, alpha. Red comes to about 1.164 * (81 - 16) + 1.596 *
  // (240 - 128) = 254, while green and blue land near zero; the margin of 5 leaves room for
  // rounding.
  EXPECT_GE(bgra[2], 250);
  EXPECT_LE(bgra[1], 5);
  EXPECT_LE(bgra[0], 5);

  // YUY2 copies the samples; 5-6-5 white is all ones; a width of 5 loses a column.
  Planes q(4, 2, 200, 60, 70);
  q.Y = {1, 2, 3, 4, 5, 6, 7, 8};
  alignas(16) uint8_t yuy2[16] = {};
  ASSERT_EQ(YUV_convert(q.Y.data(), q.U.data(), q.V.data(), 4, 4, 2, yuy2, 8, Voro::YUVCONVERT_YUY2), 0);
  // Each pair of pixels is stored as Y, U, Y, V. The single chroma row serves both picture rows,
  // so 60 and 70 repeat in the second row while the luma goes on with 5 to 8.
  const uint8_t expected[16] = {1, 60, 2, 70, 3, 60, 4, 70, 5, 60, 6, 70, 7, 60, 8, 70};
  EXPECT_EQ(std::memcmp(yuy2, expected, 16), 0);
  Planes white(6, 2, 235, 128, 128);
  alignas(16) uint8_t rgb565[24];
  std::memset(rgb565, 0xAB, sizeof rgb565);
  // Pixels are converted in pairs here, so a width of 5 gives 4 pixels of 2 bytes. Byte 7 is the
  // last one written and byte 8 must still hold the 0xAB fill.
  ASSERT_EQ(YUV_convert(white.Y.data(), white.U.data(), white.V.data(), 6, 5, 1, rgb565, 12,
                        Voro::YUVCONVERT_RGB565),
            0);
  EXPECT_EQ(rgb565[0], 0xFF);
  EXPECT_EQ(rgb565[7], 0xFF);
  EXPECT_EQ(rgb565[8], 0xAB) << "the fifth pixel is left out";
}

TEST(MoviePlacement, CentredOrPlacedOnTheBackBuffer) {
  struct Case {
    float W, H, w, h;
    Voro::MovieLayout layout;
    Voro::MoviePlacement expected;
  } cases[] = {
      {1600, 900, 640, 480, {0, -1, -1, -1, -1, 0}, {480, 210, 1, 1}},
      {1024, 576, 640, 480, {0, -1, -1, -1, -1, 0}, {256, 96, 0.8f, 0.8f}},
      {1600, 900, 640, 480, {0, 100, 50, -1, -1, 0}, {260, 140, 1, 1}},
      {1024, 576, 640, 480, {0, 100, 50, -1, -1, 0}, {80, 40, 0.8f, 0.8f}},
      {800, 600, 400, 300, {1, 10, 10, -1, -1, 0}, {0, 0, 2, 2}},
  };
  // The expected numbers agree with a 1280 x 720 layout area that shrinks to fit but is not
  // enlarged. On 1024 x 576 the scale is 0.8, the picture 512 wide, and x = (1024 - 512) / 2 =
  // 256. On 1600 x 900 the scale stays 1 and the area is centred, so a given x of 100 becomes 100
  // + 160 = 260. The last row, with its first layout field set, ignores the position and stretches
  // 400 x 300 by 2.
  for (const Case& c : cases) {
    const Voro::MoviePlacement p = Voro::ComputeMoviePlacement(c.W, c.H, c.w, c.h, c.layout);
    EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.W;
    EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.W;
    EXPECT_FLOAT_EQ(p.scaleX, c.expected.scaleX) << c.W;
    EXPECT_FLOAT_EQ(p.scaleY, c.expected.scaleY) << c.W;
  }
}

TEST(VideoQuad, ThePictureCornerOfAPowerOfTwoTextureFlippedWhenStoredBottomUp) {
  EXPECT_EQ(Voro::NextPow2(0), 1u);
  EXPECT_EQ(Voro::NextPow2(1), 1u);
  EXPECT_EQ(Voro::NextPow2(320), 512u);
  EXPECT_EQ(Voro::NextPow2(256), 256u);
  Voro::VideoQuadVertex q[4];
  // The position loses its fraction, 10.7 becoming 10, and the far corner is 10 + 320 * 2 = 650 by
  // 20 + 240 = 260. Texture coordinates stop at the picture's edge within the larger texture: 320
  // / 512 = 0.625 and 240 / 256 = 0.9375.
  Voro::ComputeVideoQuad(10.7f, 20.2f, 2.0f, 1.0f, 320, 240, 512, 256, false, q);
  EXPECT_EQ(q[0].x, 10);
  EXPECT_EQ(q[0].y, 20);
  EXPECT_EQ(q[3].x, 650);
  EXPECT_EQ(q[3].y, 260);
  EXPECT_FLOAT_EQ(q[3].u, 0.625f);
  EXPECT_FLOAT_EQ(q[3].v, 0.9375f);
  EXPECT_FLOAT_EQ(q[0].v, 0.0f);
  // Flipping swaps the v values and leaves u alone. The corners run top left, bottom left, top
  // right, bottom right, so q[0] now takes 0.9375 and q[1] takes 0.
  Voro::ComputeVideoQuad(0, 0, 1, 1, 320, 240, 512, 256, true, q);
  EXPECT_FLOAT_EQ(q[0].v, 0.9375f) << "the top edge shows the last stored row";
  EXPECT_FLOAT_EQ(q[1].v, 0.0f);
  EXPECT_FLOAT_EQ(q[2].u, 0.625f);
}

// The first `total` bytes of a chunk header with that size, zeros after it.
std::vector<uint8_t> ChunkBytes(const char* tag, uint32_t size, size_t total) {
  // At least 8 bytes are allocated so that the tag and the little-endian size can be written
  // whole; the final resize then cuts the header short for a total such as 7.
  std::vector<uint8_t> out(total < 8 ? 8 : total, 0);
  std::memcpy(out.data(), tag, 4);
  for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(size >> (8 * i));
  out.resize(total);
  return out;
}

// The parser's filter answers true for a chunk to keep, so this one turns the audio test round.
bool RefuseAudio(void*, const uint8_t* data) { return !Voro::MyFileStreamerIsAudioChunk(data); }

TEST(MovieChunkParse, CutsWholeChunksAndEndsARequestAtItsTagOrLimit) {
  using S = qv::core::filesys::Stream;
  uint32_t size = 0;
  // The size in a header counts the 8 header bytes too. With 16 declared, 16 bytes make a chunk
  // and 15 do not; extra bytes behind it do not change the 16 reported. When nothing is cut the
  // size stays at the 0 set before the call.
  struct Case {
    std::vector<uint8_t> bytes;
    S::ParseReturnValue result;
    uint32_t size;
    const char* what;
  } cases[] = {
      {ChunkBytes("MV0F", 16, 16), S::PARSE_CHUNK, 16, "a whole chunk"},
      {ChunkBytes("MV0F", 16, 40), S::PARSE_CHUNK, 16, "a chunk and more"},
      {ChunkBytes("MV0F", 16, 15), S::PARSE_NONE, 0, "one byte short"},
      {ChunkBytes("MV0F", 16, 7), S::PARSE_NONE, 0, "no whole header"},
      {ChunkBytes("SCDl", 8, 8), S::PARSE_NONE, 0, "refused by the filter"},
  };
  for (const Case& c : cases) {
    size = 0;
    EXPECT_EQ(Voro::MyFileStreamerParseFunc(c.bytes.data(), uint32_t(c.bytes.size()), 1, nullptr, RefuseAudio,
                                            nullptr, &size),
              c.result)
        << c.what;
    EXPECT_EQ(size, c.size) << c.what;
  }
  {
    zqtest::DispatchCapture capture;
    // One size is far too large, one is zero and one is smaller than the header itself. Each must
    // yield no chunk and, where assertions are compiled in, one report.
    for (uint32_t bad : {0x01000010u, 0u, 7u}) {
      const std::vector<uint8_t> bytes = ChunkBytes("MV0F", bad, 64);
      EXPECT_EQ(Voro::MyFileStreamerParseFunc(bytes.data(), 64, 1, nullptr, nullptr, nullptr, &size), S::PARSE_NONE)
          << bad;
    }
    EXPECT_EQ(capture.asserts.size(), zqtest::WhereChecked(3u));
  }
  // The tag is packed with its first letter in the lowest byte, as a little-endian read of the
  // chunk would give it. The 100 is the byte limit and the 0 the count so far, which the parser
  // advances by each chunk it cuts.
  Voro::MyFileStreamerParseState state{uint32_t('S' | 'C' << 8 | 'E' << 16 | 'l' << 24), 100, 0};
  const std::vector<uint8_t> video = ChunkBytes("MV0F", 40, 40), end = ChunkBytes("SCEl", 8, 8);
  EXPECT_EQ(Voro::MyFileStreamerParseFunc(video.data(), 40, 1, &state, nullptr, nullptr, &size), S::PARSE_CHUNK);
  EXPECT_EQ(state.bytesSoFar, 40u);
  EXPECT_EQ(Voro::MyFileStreamerParseFunc(end.data(), 8, 1, &state, nullptr, nullptr, &size), S::PARSE_LAST_CHUNK)
      << "the stop tag";
  // From 70, a chunk of 40 brings the count to 110 and past the limit of 100. That chunk is still
  // handed out, marked as the last.
  state.bytesSoFar = 70;
  EXPECT_EQ(Voro::MyFileStreamerParseFunc(video.data(), 40, 1, &state, nullptr, nullptr, &size), S::PARSE_LAST_CHUNK)
      << "the byte limit";
  // The leading M is not enough to make a chunk video: MP passes and MX does not.
  const uint8_t mp[4] = {'M', 'P', 0, 0}, sc[4] = {'S', 'C', 'H', 'l'}, mx[4] = {'M', 'X', 0, 0};
  EXPECT_TRUE(Voro::MyFileStreamerIsVideoChunk(mp));
  EXPECT_FALSE(Voro::MyFileStreamerIsVideoChunk(mx));
  EXPECT_TRUE(Voro::MyFileStreamerIsAudioChunk(sc));
}

TEST(WebMovie, TheFactoryTakesMovieStreamsAndTheBufferTestsWatchOnlyIncompleteDownloads) {
  Voro::WebMovieFactory factory;
  const uint8_t movie[] = {'M', 'V', 'h', 'd', 0}, audio[] = {'S', 'C', 'H', 'l'}, other[] = {'M', 'V', 'h', 'e'};
  EXPECT_TRUE(factory.CanPlay(movie, sizeof movie));
  EXPECT_TRUE(factory.CanPlay(audio, 1)) << "the length is not examined";
  EXPECT_FALSE(factory.CanPlay(other, sizeof other));

  // Starving begins below 8 buffered bytes of 100 and 50 is already enough; at 8 neither holds, so
  // the two tests are not opposites. A complete download is enough even with 5 bytes. Zero
  // buffered and the unknown size of -1 also count as enough, not as starving.
  struct Case {
    int32_t buffered, size;
    bool complete, starving, enough;
  } cases[] = {
      {5, 100, false, true, false},   {60, 100, false, false, true}, {7, 100, false, true, false},
      {8, 100, false, false, false},  {50, 100, false, false, true}, {5, 100, true, false, true},
      {0, 100, false, false, true},   {-1, -1, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Voro::WebMovie::IsStarving(c.buffered, c.size, c.complete), c.starving) << c.buffered;
    EXPECT_EQ(Voro::WebMovie::IsBufferedEnough(c.buffered, c.size, c.complete), c.enough) << c.buffered;
  }

  Voro::WebMovie idle;
  idle.WebMediaStop();  // never got a handle: nothing happens
  EXPECT_EQ(idle.GetHandle(), -1);
  EXPECT_EQ(idle.WebMediaGetPlayerVolume(), 0u);
  EXPECT_FALSE(idle.WebMediaIsPrepared());
  // Preparing needs no player handle: it marks the movie prepared, and the layout read afterwards
  // is 320 wide with x and height left at -1.
  idle.WebMediaPrepare();
  EXPECT_TRUE(idle.WebMediaIsPrepared());
  EXPECT_EQ(idle.GetLayout().width, 320);
  EXPECT_EQ(idle.GetLayout().x, -1);
  EXPECT_EQ(idle.GetLayout().height, -1);
  zqtest::DispatchCapture capture;
  // An update without a valid handle answers false, the same answer that tells the caller a movie
  // has ended. The report is expected just in builds that compile the debug checks.
  EXPECT_FALSE(idle.WebMediaUpdate());
  EXPECT_EQ(capture.ReportedMessage("WebMovie: Movie player handle went away."), zqtest::kDebugChecksCompiled);
}

TEST(MovieAudioRenderer, VolumesOutsideZeroToOneAreReported) {
  // The test looks for assertion messages, so it has nothing to check in a build without them.
  ZQ_NEEDS_ASSERTIONS();
  qv::movie::AudioRenderer_Zod9 renderer;
  zqtest::DispatchCapture capture;
  renderer.SetVolume(0.5f);
  EXPECT_TRUE(capture.asserts.empty());
  EXPECT_EQ(renderer.GetVolume(), 0.5f);
  renderer.SetVolume(1.5f);
  EXPECT_TRUE(capture.ReportedMessage("AudioRenderer_Zod9::SetVolume: Volume must be <= 1.0\n"));
  renderer.SetVolume(-0.1f);
  EXPECT_TRUE(capture.ReportedMessage("AudioRenderer_Zod9::SetVolume: Volume must be >= 0.0\n"));
  EXPECT_EQ(renderer.GetRenderingPosition(), -1.0f) << "no stream yet";
}

}  // namespace
