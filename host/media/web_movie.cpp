/*
 * Drives one movie of the Movie facade by its handle, where -1 means that none is open.
 * WebMediaPrepare must set the layout before WebMediaPlay opens the movie; WebMediaUpdate then
 * copies the frame numbers for WebMediaGetFrameInfo. The facade reports the end through
 * MovieFinished, which sets a flag that the next update turns into false. The buffer tests compare
 * the video buffer's fill with two thresholds and publish what they saw for the developer menu.
 */
#include "host/media/web_movie.h"

#include <cstdio>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "kiv/script/natives/math/kiv_transform_stack.h"
#include "platform/debug/debug_output.h"
#include "quib/content/stream/stream.h"

namespace Voro {
namespace {

uint32_t gWebMoviePlays = 0;
// Starts at neither 0 nor 1, so the first query is traced whatever its answer. The value is shared
// by all web movies.
int32_t gLastPlayingStatus = -1;

void TraceWebMovie(const char* text) {
  platform::DebugOutput(text);
  platform::DebugOutput("\n");
}

}  // namespace

bool WebMovieFactory::CanPlay(const uint8_t* data, uint32_t size) {
  // The stream's first four bytes are there whenever a factory is asked.
  (void)size;
  return data != nullptr && (std::memcmp(data, "SCHl", 4) == 0 || std::memcmp(data, "MVhd", 4) == 0);
}

bool WebMovie::WebMediaPlay() {
  // A second play leaves the running movie alone and reports success.
  if (mHandle != -1) {
    QV_FAIL_MSG("WebMovie: Movie Player already created.");
    return true;
  }
  TraceWebMovie("WebMovie: WebMediaPlay: Movie Player Handle Invalid - Calling PlayMovie");
  QV_ASSERT_MSG(WebMediaIsPrepared(), "WebMovie: WebMediaPlay: Play params not valid.");
  // Cleared before the movie opens, so a finish reported from then on is not wiped out.
  mbFinished = false;
  char name[40];
  snprintf(name, sizeof name, "URL:\\webmovie_%08X.vp6", gWebMoviePlays++);
  char text[96];
  snprintf(text, sizeof text, "WebMovie: WebMediaPlay: Movie Player starting play on [ %s ]", name);
  TraceWebMovie(text);
  mHandle = Movie::PlayMovie(name, mLayout, this, false);
  // Has to follow PlayMovie, because setting the volume does nothing without a handle. The movie
  // gets 0 while muted, and m_uVolume keeps the wanted level.
  WebMediaSetPlayerVolume(m_bMuted ? 0 : m_uVolume);
  return mHandle != -1;
}

bool WebMovie::WebMediaIsPlaying() {
  const bool playing = mHandle != -1 && Movie::IsMoviePlaying(mHandle);
  // Traces only when the answer changes, so frequent polling does not flood the debug output.
  if (int32_t(playing) != gLastPlayingStatus) {
    gLastPlayingStatus = int32_t(playing);
    TraceWebMovie(playing ? "WebMovie: IsPlaying: [true]" : "WebMovie: IsPlaying: [false]");
  }
  return playing;
}

void WebMovie::WebMediaPause() {
  if (mHandle == -1) return;
  char text[48];
  snprintf(text, sizeof text, "WebMovie: [%d] WebMediaPause", mHandle);
  TraceWebMovie(text);
  Movie::Pause(mHandle);
}

void WebMovie::WebMediaResume() {
  if (mHandle == -1) return;
  char text[48];
  snprintf(text, sizeof text, "WebMovie: [%d] WebMediaResume", mHandle);
  TraceWebMovie(text);
  Movie::Resume(mHandle);
}

bool WebMovie::WebMediaUpdate() {
  // Tested before the handle, so a movie that ended by itself is a normal end and not reported as
  // a lost handle.
  if (mbFinished) {
    TraceWebMovie("WebMovie: Update: Finished.");
    return false;
  }
  if (mHandle == -1) {
    QV_FAIL_MSG("WebMovie: Movie player handle went away.");
    return false;
  }
  SetTotalFrames(uint32_t(Movie::GetNumFrames(mHandle)));
  mCurrentFrame = uint32_t(Movie::GetCurrentFrame(mHandle));
  mFrameRate = Movie::GetFrameRate(mHandle);
  return true;
}

// The handle is let go with the movie: the player may serve another movie
// before this object is destroyed.
void WebMovie::WebMediaStop() {
  TraceWebMovie("WebMovie::Stop");
  if (mHandle == -1) return;
  Movie::StopMovie(mHandle);
  mHandle = -1;
}

// Closes nothing: the movie is let go in WebMediaStop, which must be called for that.
void WebMovie::WebMediaShutdown() { TraceWebMovie("WebMovie::Shutdown"); }

void WebMovie::WebMediaRender(Quib::Stream*) {
  if (mHandle != -1) Movie::Render(mHandle);
}

void WebMovie::WebMediaGetFrameInfo(WebMediaFrameInfo* info) {
  info->m_uCurrentFrame = mCurrentFrame;
  info->m_uTotalFrames = m_uTotalFrames;
}

uint32_t WebMovie::WebMediaGetPlayerVolume() {
  return mHandle != -1 ? uint32_t(Movie::GetVolume(mHandle)) : 0;
}

void WebMovie::WebMediaSetPlayerVolume(uint32_t volume) {
  if (mHandle != -1) Movie::SetVolume(mHandle, int32_t(volume));
}

bool WebMovie::DownloadComplete(Quib::Stream* stream) {
  Quib::StreamInfo info;
  stream->GetStreamInfo(&info);
  // A total size of 0 counts as complete, which turns both buffer tests off for that stream.
  return info.m_uTotalDownloaded >= info.m_uTotalFileSize;
}

// The product is 64-bit because a buffer above about 21 MB times 100 would overflow 32 bits. The
// percentage is cut to a whole number: 79,999 of 1,000,000 bytes is 7 and starves, 80,000 is 8 and
// does not.
bool WebMovie::IsStarving(int32_t buffered, int32_t size, bool downloadComplete) {
  if (buffered < 1 || downloadComplete || size <= 0) return false;
  return int64_t(buffered) * 100 / size < kStarvingPercent;
}

// Cases that cannot be judged answer true here and false in IsStarving, so neither test holds up
// playback. The wide gap between 8 and 50 percent keeps a stream from flipping between waiting and
// playing.
bool WebMovie::IsBufferedEnough(int32_t buffered, int32_t size, bool downloadComplete) {
  if (buffered <= 0 || downloadComplete || size <= 0) return true;
  return int64_t(buffered) * 100 / size >= kBufferedEnoughPercent;
}

namespace {
// One record for all web movies; the latest buffer test overwrites it.
WebMovieStreamInfo gStreamInfo;
}  // namespace

const WebMovieStreamInfo& GetWebMovieStreamInfo() { return gStreamInfo; }

void WebMovie::ObserveBuffer(Quib::Stream* stream, int32_t* buffered, int32_t* size) {
  *buffered = Movie::GetBufferedBytes(mHandle);
  *size = Movie::GetBufferSize(mHandle);
  Quib::StreamInfo info;
  stream->GetStreamInfo(&info);
  gStreamInfo.bufferedBytes = *buffered;
  gStreamInfo.totalBytes = info.m_uTotalFileSize;
  // A buffer size of 0 or less gives 0 percent and avoids the division.
  gStreamInfo.bufferedPercent = *size > 0 ? float(*buffered) * 100.0f / float(*size) : 0.0f;
}

bool WebMovie::WebMediaIsStarved(Quib::Stream* stream) {
  if (stream == nullptr) return false;
  int32_t buffered = 0, size = 0;
  // Observed before the verdict, so the published figures are refreshed whatever the answer.
  ObserveBuffer(stream, &buffered, &size);
  return IsStarving(buffered, size, DownloadComplete(stream));
}

bool WebMovie::WebMediaIsBufferReady(Quib::Stream* stream) {
  if (stream == nullptr) return true;
  int32_t buffered = 0, size = 0;
  ObserveBuffer(stream, &buffered, &size);
  return IsBufferedEnough(buffered, size, DownloadComplete(stream));
}

void WebMovie::WebMediaPrepare() {
  mLayout.bFitToScreen = 0;
  // An empty transform stack has no entry to read, so the movie then sits at y 0.
  const KivTransformEntry* top = KivMath::StackCapacity() > 0 ? KivMath::GetStackEntry() : nullptr;
  // Takes the vertical translation as it is now and cuts the fraction, 96.7 becoming 96; a later
  // change of the transform needs another prepare.
  mLayout.y = top != nullptr ? int32_t(top->matrix[3][1]) : 0;
  mLayout.width = kWidth;
  mLayout.x = -1;
  mLayout.height = -1;
  mbLayoutPrepared = true;
}

}  // namespace Voro
