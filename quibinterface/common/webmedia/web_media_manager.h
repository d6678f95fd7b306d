// WebMediaManager runs one web offer playlist at a time: a network stream
// per entry, a player made by the first factory that recognises the
// stream's first bytes, and a per-frame state machine through buffering,
// play, pause, end and the next entry, with a watch on stalled downloads.
// Every public operation, the frame step and the render path's UpdatePlayer
// hold the one recursive mutex, so players and factories are only ever
// called under it.
#pragma once

#include <cstdint>

#include "engine/thread/sync/mutex.h"
#include "quib/content/stream/stream.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list_array.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/weboffer/weboffer_media_resource.h"
#include "quibinterface/common/webmedia/web_media.h"

struct PlaybackInfo {
    uint32_t m_uCurrentFrame;
    uint32_t m_uTotalFrames;
    uint32_t m_uTotalBytes;
    uint32_t m_uBytesRead;
    uint32_t m_uBytesConsumed;
    int32_t m_eStreamState;
    bool m_bSkipEnabled;
};

class WebMediaManager : public Quib::ProcessObserver {
  public:
    enum State : int32_t {
        kIdle = 0,
        kStarting = 1,
        kBuffering = 2,
        kBufferFull = 3,
        kPlayStart = 4,
        kPlaying = 5,
        kPaused = 6,
        kPlayEnd = 7,
        kReloadWait = 8,
        kStopped = 9,
        kError = 10,
        kShutdown = 11,
    };
    enum Error : int32_t { kNoError = 0, kNoURL = 1, kNoData = 2, kStreamError = 3 };
    // What GetMediaType answers without a player.
    static constexpr int32_t kNoMediaType = 2;
    static constexpr uint32_t kStreamBufferSize = 0x64000;
    static constexpr uint32_t kStallLimit = 10000;
    static constexpr uint32_t kStarvedStallLimit = 2000;

    // The manager the binding facade holds, or null.
    static WebMediaManager* GetInstance();

    WebMediaManager();
    ~WebMediaManager() override;

    void PlaybackStart(const char* playlist);
    void PlaybackStop();
    void PlaybackPause();
    void PlaybackResume();
    void PlaybackRestart();
    void PlaybackSkipNext();
    void PlaybackReloadWaitContinue();
    void SetMute(bool muted);
    void SetVolume(uint32_t volume);
    bool GetMute();
    uint32_t GetVolume();
    void PlaybackGetInfo(PlaybackInfo* info);
    const char* GetStateString(int32_t state);
    const char* GetErrorString(int32_t error);
    int32_t GetMediaType();
    void UpdatePlayer();
    void AddFactory(WebMediaFactory* factory);
    void Shutdown();
    void Process();
    void ProcessComplete() override { Process(); }

    int32_t GetState() const { return m_eState; }
    int32_t GetError() const { return m_eError; }

    WebMediaManager(const WebMediaManager&) = delete;
    WebMediaManager& operator=(const WebMediaManager&) = delete;

  protected:
    // The stream of one playlist entry; tests hand in their own.
    virtual Quib::Stream* OpenStream(const char* url);

  private:
    void SetState(int32_t state);
    void ProcessStarting();
    void ProcessBuffering();
    void ProcessPlayEnd();
    void ProcessReloadWait();
    void StallCheck();
    void Teardown();
    void Fail(int32_t error);
    bool IsLastEntry() const;
    void AddKeepAlive();
    void RemoveKeepAlive();

    int32_t m_eState = kIdle;
    int32_t m_ePreviousState = kIdle;
    int32_t m_eError = kNoError;
    Quib::RefPtr<Quib::WebOfferMediaResource> m_pResourceList;
    Quib::RefPtr<Quib::Stream> m_pQUIBStream;
    WebMedia* m_pWebMediaPlayer = nullptr;
    bool m_bReloadWaitContinue = false;
    bool m_bSoundtrackPaused = false;
    bool m_bLastEntry = false;
    bool m_bStarved = false;
    bool m_bTrackStarted = false;
    bool m_bMuted = false;
    uint32_t m_uVolume = WebMedia::kMaxVolume;
    uint32_t m_uStallCount = 0;
    uint32_t m_uLastBytesRead = 0;
    Quib::ListArray m_Factories;
    WebMediaFactory* m_pCurrentFactory = nullptr;
    // Whether this manager holds one of the lobby's keep-alive requests.
    bool m_bKeepAlive = false;
    bool m_bObserving = false;
    Vy::Thread::MutexParameters m_MutexParameters{true, "MedManMutex"};
    Vy::Thread::Mutex m_Mutex{&m_MutexParameters};
};

