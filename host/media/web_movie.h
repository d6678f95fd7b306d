// The host's web movie: movie streams of web offers, played through the
// Movie facade from the "URL:" device without auto-render (the web media
// manager's draw renders it). It lays itself out below the UI runtime's
// current transform, 320 pixels wide and centred across. Its factory takes
// streams that begin with a movie header or an audio stream header. Game's
// thread only.
#pragma once

#include <cstdint>

#include "host/media/movie_player.h"
#include "quibinterface/common/webmedia/web_media.h"

namespace Voro {

// What the last buffer test of a web movie saw of its stream: the bytes its
// video buffer holds, the stream's total size and the buffer's fill in
// percent. The developer menu's "Stream Info" shows it. Game's thread only.
struct WebMovieStreamInfo {
  int32_t bufferedBytes = 0;
  uint32_t totalBytes = 0;
  float bufferedPercent = 0.0f;
};
const WebMovieStreamInfo& GetWebMovieStreamInfo();

class WebMovie final : public WebMedia, private MovieFinishListener {
 public:
  static constexpr int32_t kWidth = 320;
  // Percent of the video buffer below which a playing stream starves, and
  // at which a waiting one has enough.
  static constexpr uint32_t kStarvingPercent = 8;
  static constexpr uint32_t kBufferedEnoughPercent = 50;

  // The buffer tests on the player's video buffer: `percent` of it filled;
  // a stream that buffered nothing or has all its bytes is never watched.
  static bool IsStarving(int32_t buffered, int32_t size, bool downloadComplete);
  static bool IsBufferedEnough(int32_t buffered, int32_t size, bool downloadComplete);

  bool WebMediaStartup() override { return true; }
  bool WebMediaPlay() override;
  bool WebMediaIsPlaying() override;
  void WebMediaPause() override;
  void WebMediaResume() override;
  bool WebMediaUpdate() override;
  void WebMediaStop() override;
  void WebMediaShutdown() override;
  void WebMediaRender(Quib::Stream* stream) override;
  // The frame shown and the frame count.
  void WebMediaGetFrameInfo(WebMediaFrameInfo* info) override;
  uint32_t WebMediaGetPlayerVolume() override;
  void WebMediaSetPlayerVolume(uint32_t volume) override;
  bool WebMediaIsStarved(Quib::Stream* stream) override;
  bool WebMediaIsBufferReady(Quib::Stream* stream) override;
  void WebMediaPrepare() override;
  bool WebMediaIsPrepared() override { return mbLayoutPrepared; }
  int32_t WebMediaGetType() override { return kMediaMovie; }

  int32_t GetHandle() const { return mHandle; }
  const MovieLayout& GetLayout() const { return mLayout; }
  bool IsFinished() const { return mbFinished; }

 private:
  void MovieFinished(int32_t) override { mbFinished = true; }
  static bool DownloadComplete(Quib::Stream* stream);
  // Reads the video buffer's fill into `buffered` and `size` and publishes
  // it with the stream's total size.
  void ObserveBuffer(Quib::Stream* stream, int32_t* buffered, int32_t* size);

  MovieLayout mLayout;
  bool mbLayoutPrepared = false;
  int32_t mHandle = -1;
  uint32_t mCurrentFrame = 0;
  int32_t mFrameRate = 0;
  bool mbFinished = false;
};

class WebMovieFactory final : public WebMediaFactory {
 public:
  bool CanPlay(const uint8_t* data, uint32_t size) override;
  WebMedia* Create() override { return new WebMovie(); }
  void Destroy(WebMedia* player) override { delete player; }
};

}  // namespace Voro
