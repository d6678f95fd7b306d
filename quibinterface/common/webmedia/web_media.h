// WebMedia, the base of the host's streamed players (web audio and web
// movies), and WebMediaFactory, which recognises a stream by its first bytes
// and makes the player for it. The manager drives every player through
// these slots only; the volume and mute bookkeeping lives here so that
// every player applies it the same way.
#pragma once

#include <cstdint>

namespace Quib {
class Stream;
}


struct WebMediaFrameInfo {
    uint32_t m_uCurrentFrame = 0;
    uint32_t m_uTotalFrames = 0;
};

class WebMedia {
  public:
    enum MediaType : int32_t { kMediaMovie = 0, kMediaAudio = 1 };
    static constexpr uint32_t kMaxVolume = 100;

    virtual ~WebMedia() = default;
    virtual bool WebMediaStartup() = 0;
    virtual bool WebMediaPlay() = 0;
    virtual bool WebMediaIsPlaying() = 0;
    virtual void WebMediaPause() = 0;
    virtual void WebMediaResume() = 0;
    // False once the media has ended.
    virtual bool WebMediaUpdate() = 0;
    virtual void WebMediaStop() = 0;
    virtual void WebMediaShutdown() = 0;
    virtual void WebMediaSetVolume(uint32_t volume);
    virtual uint32_t WebMediaGetVolume();
    virtual bool WebMediaGetMute();
    virtual void WebMediaSetMute(bool muted);
    // Per-frame hook of the render path.
    virtual void WebMediaRender(Quib::Stream* stream) {}
    virtual void WebMediaGetFrameInfo(WebMediaFrameInfo* info) = 0;
    virtual uint32_t WebMediaGetPlayerVolume() = 0;
    virtual void WebMediaSetPlayerVolume(uint32_t volume) = 0;
    virtual bool WebMediaIsStarved(Quib::Stream* stream) = 0;
    virtual bool WebMediaIsBufferReady(Quib::Stream* stream) = 0;
    virtual void WebMediaPrepare() {}
    virtual bool WebMediaIsPrepared() { return true; }
    virtual int32_t WebMediaGetType() = 0;

    // Keeps the larger of the current total and n (0 only reads); the total.
    uint32_t SetTotalFrames(uint32_t n);
    // Keeps the larger total and derives the bytes per frame from it; those.
    uint32_t SetTotalBytes(uint32_t n);
    uint32_t GetBytesPerFrame() const { return m_uBytesPerFrame; }

  protected:
    bool m_bMuted = false;
    uint32_t m_uVolume = kMaxVolume;
    uint32_t m_uBytesPerFrame = 0;
    uint32_t m_uTotalFrames = 0;
    uint32_t m_uTotalBytes = 0;

  private:
    void ApplyVolume() { WebMediaSetPlayerVolume(m_bMuted ? 0 : m_uVolume); }
};

class WebMediaFactory {
  public:
    // Whether this factory's player can play a stream that begins so.
    virtual bool CanPlay(const uint8_t* data, uint32_t size) = 0;
    virtual WebMedia* Create() = 0;
    virtual void Destroy(WebMedia* player) = 0;
    virtual ~WebMediaFactory() = default;
};

