/*
 * Plays a list of web offer media entry by entry. PlaybackStart stores the list; from then on each
 * call of Process moves the state machine on by at most one state: open a stream, wait for its
 * first bytes, pick a factory, start the player, play, end, wait for the screen, tear down, then
 * go on or shut down. Most public calls only record a wish or change the state, and Process does
 * the work on its next run. SetState carries the side effects of a change, and Teardown releases
 * stream, player and keep-alive request together.
 */
#include "quibinterface/common/webmedia/web_media_manager.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/base/web_media_strategy.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/safe_string.h"
#include "quib/lobby/lobby.h"

using namespace Quib;

namespace {

// The manager constructed last; a manager being destroyed clears this only if it still points to
// itself.
WebMediaManager* gInstance = nullptr;

using Vy::Thread::ScopedLock;

// Indexed by the state value, so a new state needs its string at the same position. The assertion
// below checks the count only (12 strings for 0 to 11), not the order.
constexpr const char* kStateStrings[] = {"IDLE",    "STARTING", "BUFFERING",  "BUFFERFULL", "PLAYSTART", "PLAYING",
                                         "PAUSED",  "PLAYEND",  "RELOADWAIT", "STOPPED",    "ERROR",     "SHUTDOWN"};
constexpr const char* kErrorStrings[] = {"QUIB_NO_MEDIA_ERROR", "QUIB_NO_MEDIA_URL", "QUIB_VOZU_RETRIEVE_FAILURE",
                                         "QUIB_VOZU_RETRIEVE_FAILURE"};
static_assert(sizeof kStateStrings / sizeof kStateStrings[0] == WebMediaManager::kShutdown + 1,
              "WebMediaManager: Not enough state strings defined.");
static_assert(sizeof kErrorStrings / sizeof kErrorStrings[0] == WebMediaManager::kStreamError + 1,
              "WebMediaManager: Not enough error strings defined.");

constexpr uint32_t kFactoryCapacityStep = 4;

// All events go out under the one id 'WEBO'; the four characters passed in tell them apart.
void LogWebOffer(char a, char b, char c, char d, const char* text) {
    LogTelemetryEvent(uint32_t(MakeFourCharId('W', 'E', 'B', 'O')), uint32_t(MakeFourCharId(a, b, c, d)), text);
}

// The entry itself or the first one after it that has a URL.
WebOfferMediaResource* SkipEntriesWithoutURL(WebOfferMediaResource* entry) {
    while (entry != nullptr && (entry->GetURL() == nullptr || entry->GetURL()[0] == '\0')) entry = entry->GetNext();
    // Null means that no playable entry is left, which the callers take as the end of the list.
    return entry;
}

// Null covers both a missing facade and a missing lobby, so the keep-alive calls can be skipped
// with one test.
Lobby* AvailableLobby() {
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || !facade->IsLobbyAvailable()) return nullptr;
    return static_cast<Lobby*>(facade->GetLobby());
}

}  // namespace

WebMediaManager* WebMediaManager::GetInstance() { return gInstance; }

WebMediaManager::WebMediaManager()
    : m_Factories(sizeof(WebMediaFactory*), kFactoryCapacityStep, GetPersistentMemoryStrategy()) {
    gInstance = this;
    // Process is driven through the observer's ProcessComplete. Without Quib the manager is not
    // registered, and somebody has to call Process directly.
    if (Facade::IsQuibAvailable()) {
        Facade::GetInstance()->GetProcessObservers().AddObserver(this);
        m_bObserving = true;
    }
}

WebMediaManager::~WebMediaManager() {
    // The lock is a local, so it is released at the end of this body, before the mutex member
    // itself is destroyed.
    ScopedLock lock(m_Mutex);
    if (gInstance == this) gInstance = nullptr;
    if (m_bObserving && Facade::IsQuibAvailable()) Facade::GetInstance()->GetProcessObservers().RemoveObserver(this);
    Teardown();
    m_pResourceList = nullptr;
    // The factories belong to the host.
    while (m_Factories.GetNumberOfElements() > 0) m_Factories.RemoveElementAt(m_Factories.GetNumberOfElements() - 1);
}

Stream* WebMediaManager::OpenStream(const char* url) {
    return Stream::Create(url, kStreamBufferSize, GetWebOfferMemoryStrategy());
}

void WebMediaManager::AddFactory(WebMediaFactory* factory) {
    ScopedLock lock(m_Mutex);
    // The list does not grow by itself here: when full at 4, it is set to 8 before the fifth
    // factory goes in.
    if (m_Factories.GetNumberOfElements() == m_Factories.GetCapacity())
        m_Factories.SetCapacity(m_Factories.GetCapacity() + kFactoryCapacityStep);
    // The elements are pointers, so the address of the pointer is passed, and ProcessBuffering
    // casts back to a pointer to a pointer. The order of adding is the order in which factories
    // are asked.
    m_Factories.AddElement(&factory);
}

const char* WebMediaManager::GetStateString(int32_t state) {
    if (state < kIdle || state > kShutdown) return "UNKNOWN";
    return kStateStrings[state];
}

// Asking for the text of an error also sends a telemetry event, once per call, so this is not a
// plain lookup. Values outside the enum are logged as "Err.Unknown" and answered with the fallback
// text.
const char* WebMediaManager::GetErrorString(int32_t error) {
    ScopedLock lock(m_Mutex);
    if (error != kNoError) {
        const char* name = error == kNoURL ? "NoURL" : error == kNoData ? "NoData" : error == kStreamError ? "StreamError" : "Unknown";
        // The longest text, "Err.StreamError", has 15 characters and fills the buffer exactly with
        // its terminator; a longer error name needs a bigger one.
        char text[16];
        Snprintf(text, sizeof text, "Err.%s", name);
        LogWebOffer('E', 'R', 'O', 'R', text);
    }
    if (error < kNoError || error > kStreamError) return "UNKNOWN_MEDIA_ERROR";
    return kErrorStrings[error];
}

// Changes the state together with what must go with it. Only the moves between kPlaying and
// kPaused reach the player, so setting kPaused from any other state would not pause it.
void WebMediaManager::SetState(int32_t state) {
    if (state == kPlayStart) {
        if (WebMediaStrategy* strategy = GetWebMediaStrategy()) strategy->PauseSoundtrack();
        // Remembered here so that Teardown resumes the soundtrack only if this manager paused it.
        m_bSoundtrackPaused = true;
    }
    if (m_pWebMediaPlayer != nullptr) {
        if (m_eState == kPlaying && state == kPaused) {
            m_pWebMediaPlayer->WebMediaPause();
        } else if (m_eState == kPaused && state == kPlaying) {
            // Cleared on the way out of the pause, or a later pause by the screen would be taken
            // for a starved one and end by itself.
            m_bStarved = false;
            m_pWebMediaPlayer->WebMediaResume();
        }
    } else if (m_eState == kPaused && state == kPlaying) {
        m_bStarved = false;
    }
    m_ePreviousState = m_eState;
    m_eState = state;
}

// The error code stays readable until the next PlaybackStart resets it.
void WebMediaManager::Fail(int32_t error) {
    m_eError = error;
    SetState(kError);
}

// True when nothing may start after the current entry. PlaybackStop and Shutdown get the same
// answer by dropping the list.
bool WebMediaManager::IsLastEntry() const { return m_pResourceList == nullptr || m_bLastEntry; }

// The flag is set only when a request was really made, so each request is matched by one removal
// and repeated calls add none.
void WebMediaManager::AddKeepAlive() {
    if (m_bKeepAlive) return;
    if (Lobby* lobby = AvailableLobby()) {
        lobby->AddKeepAliveRequest();
        m_bKeepAlive = true;
    }
}

void WebMediaManager::RemoveKeepAlive() {
    if (!m_bKeepAlive) return;
    m_bKeepAlive = false;
    if (Lobby* lobby = AvailableLobby()) lobby->RemoveKeepAliveRequest();
}

// Only prepares the list and resets the per-playlist values; the first stream is opened by later
// Process calls. A null playlist leaves the manager in kIdle.
void WebMediaManager::PlaybackStart(const char* playlist) {
    ScopedLock lock(m_Mutex);
    m_eState = kIdle;
    m_ePreviousState = kIdle;
    m_eError = kNoError;
    m_bStarved = false;
    m_bMuted = false;
    m_uVolume = WebMedia::kMaxVolume;
    const bool streamUp = m_pQUIBStream != nullptr;
    const bool playerUp = m_pWebMediaPlayer != nullptr;
    QUIB_CHECK_AS(!streamUp, "m_pQUIBStream == NULL",
                  "WebMediaManager::PlaybackStart: QUIBStream is still up when playback wants to start.");
    QUIB_CHECK_AS(!playerUp, "m_pWebMediaPlayer == NULL",
                  "WebMediaManager::PlaybackStart: WebMediaPlayer is still up when playback wants to start.");
    // An earlier playback that was not finished is torn down at once, since ProcessStarting needs
    // the stream and player places empty.
    if (streamUp || playerUp) Teardown();
    if (!QUIB_CHECK_AS(playlist != nullptr, "pList != NULL",
                       "WebMediaManager::PlaybackStart: Incoming list is NULL - nothing to do."))
        return;
    QUIB_CHECK_AS(m_pResourceList == nullptr, "m_pResourceList == NULL",
                  "WebMediaManager::PlaybackStart: ResourceList still has entries when playback wants to start.");
    m_pResourceList = SkipEntriesWithoutURL(WebOfferMediaResource::CreateList(playlist));
    // For a list of no URL, A, no URL the current entry becomes A and this is true, because
    // nothing playable follows A.
    m_bLastEntry = m_pResourceList != nullptr && SkipEntriesWithoutURL(m_pResourceList->GetNext()) == nullptr;
    m_bTrackStarted = false;
}

void WebMediaManager::PlaybackStop() {
    ScopedLock lock(m_Mutex);
    // Dropping the list first makes IsLastEntry true, so the next Process tears down, resumes the
    // soundtrack and ends in kShutdown instead of starting the entry again.
    m_pResourceList = nullptr;
    SetState(kStopped);
    if (m_bTrackStarted) {
        LogWebOffer('S', 'K', 'I', 'P', "Skipped");
        m_bTrackStarted = false;
    }
}

void WebMediaManager::PlaybackPause() {
    ScopedLock lock(m_Mutex);
    // Outside kPlaying the request is dropped, not kept for later.
    if (m_eState != kPlaying) return;
    LogWebOffer('P', 'A', 'U', 'S', "Pause");
    SetState(kPaused);
}

void WebMediaManager::PlaybackResume() {
    ScopedLock lock(m_Mutex);
    if (m_eState != kPaused) return;
    LogWebOffer('U', 'N', 'P', 'S', "Unpause");
    SetState(kPlaying);
}

void WebMediaManager::PlaybackRestart() {
    ScopedLock lock(m_Mutex);
    // After the list has run out it still holds its last entry, so kIdle leads to that entry
    // playing again. After PlaybackStop or Shutdown there is no list, and kIdle just waits.
    if (m_eState == kShutdown) {
        SetState(kIdle);
    } else if (m_eState != kReloadWait) {
        SetState(kReloadWait);
        LogWebOffer('R', 'E', 'S', 'T', "Restart");
        // Otherwise kStopped would lead to kShutdown when the current entry is the last; now it
        // leads to kStarting with the same entry.
        m_bLastEntry = false;
    }
}

void WebMediaManager::PlaybackSkipNext() {
    ScopedLock lock(m_Mutex);
    WebOfferMediaResource* next = m_pResourceList != nullptr ? SkipEntriesWithoutURL(m_pResourceList->GetNext()) : nullptr;
    if (!QUIB_CHECK_AS(next != nullptr, "pNext != NULL", "WebMediaManager: PlaybackSkipNext: Not skipping to NULL track."))
        return;
    // The list moves on while the old player is still up; that player goes when the screen has
    // continued and Process reaches kStopped.
    m_pResourceList = next;
    LogWebOffer('N', 'E', 'X', 'T', "Next");
    SetState(kReloadWait);
}

void WebMediaManager::PlaybackReloadWaitContinue() {
    ScopedLock lock(m_Mutex);
    if (!QUIB_CHECK_AS(m_eState == kReloadWait, "m_eState == RELOADWAIT",
                       "WebMediaManager: Screen calling reloadwaitcontinue from incorrect state [ %s ]",
                       GetStateString(m_eState)))
        return;
    QUIB_CHECK_AS(!m_bReloadWaitContinue, "!m_bReloadWaitContinue",
                  "WebMediaManager: Screen calling PlaybackReloadWaitContinue too many times.");
    // Only a mark: ProcessReloadWait consumes it on the next Process call, which keeps the
    // teardown out of the screen's call.
    m_bReloadWaitContinue = true;
}

void WebMediaManager::SetMute(bool muted) {
    ScopedLock lock(m_Mutex);
    if (m_pWebMediaPlayer != nullptr) m_pWebMediaPlayer->WebMediaSetMute(muted);
    // Kept here as well because each entry gets a new player, and ProcessBuffering hands it this
    // value.
    m_bMuted = muted;
}

void WebMediaManager::SetVolume(uint32_t volume) {
    ScopedLock lock(m_Mutex);
    if (m_pWebMediaPlayer != nullptr) m_pWebMediaPlayer->WebMediaSetVolume(volume);
    m_uVolume = volume;
}

bool WebMediaManager::GetMute() {
    ScopedLock lock(m_Mutex);
    if (m_pWebMediaPlayer != nullptr) m_bMuted = m_pWebMediaPlayer->WebMediaGetMute();
    return m_bMuted;
}

uint32_t WebMediaManager::GetVolume() {
    ScopedLock lock(m_Mutex);
    // With a player up its own value counts and is copied, so the manager can still answer once
    // the player is gone.
    if (m_pWebMediaPlayer != nullptr) m_uVolume = m_pWebMediaPlayer->WebMediaGetVolume();
    return m_uVolume;
}

int32_t WebMediaManager::GetMediaType() {
    ScopedLock lock(m_Mutex);
    return m_pWebMediaPlayer != nullptr ? m_pWebMediaPlayer->WebMediaGetType() : kNoMediaType;
}

void WebMediaManager::PlaybackGetInfo(PlaybackInfo* info) {
    ScopedLock lock(m_Mutex);
    *info = PlaybackInfo{};
    // These are the states 2 to 6, in which a stream is expected. In kIdle and kStarting
    // everything stays zero.
    if (m_eState >= kBuffering && m_eState <= kPaused) {
        if (QUIB_CHECK_AS(m_pQUIBStream != nullptr, "m_pQUIBStream != NULL",
                          "WebMediaManager: Trying to get info without stream and in an unknown state [%s]",
                          GetStateString(m_eState))) {
            StreamInfo stream;
            m_pQUIBStream->GetStreamInfo(&stream);
            info->m_uTotalBytes = stream.m_uTotalFileSize;
            info->m_uBytesRead = stream.m_uTotalDownloaded;
            info->m_uBytesConsumed = stream.m_uCurrentFilePosition;
            info->m_eStreamState = stream.m_eState;
        }
    } else if (m_eState >= kPlayEnd) {
        // From kPlayEnd on the stream may be gone, so equal fixed values make the progress read as
        // 100 of 100.
        info->m_uTotalBytes = info->m_uBytesRead = info->m_uBytesConsumed = 100;
    }
    if (m_eState == kPlaying || m_eState == kPaused) {
        if (QUIB_CHECK_AS(m_pWebMediaPlayer != nullptr, "m_pWebMediaPlayer != NULL",
                          "WebMediaManager: PlaybackGetInfo: Trying to get info without player and in an unknown state [%s]",
                          GetStateString(m_eState))) {
            WebMediaFrameInfo frames;
            m_pWebMediaPlayer->WebMediaGetFrameInfo(&frames);
            info->m_uTotalFrames = frames.m_uTotalFrames;
            // The current frame is capped at the total: frame 130 of 120 is reported as 120 of
            // 120.
            info->m_uCurrentFrame = frames.m_uCurrentFrame < frames.m_uTotalFrames ? frames.m_uCurrentFrame : frames.m_uTotalFrames;
        }
    } else if (m_eState > kPaused) {
        info->m_uCurrentFrame = info->m_uTotalFrames = 100;
    }
    info->m_bSkipEnabled = m_pResourceList != nullptr && m_pResourceList->IsSkippable() &&
                           SkipEntriesWithoutURL(m_pResourceList->GetNext()) != nullptr;
}

void WebMediaManager::UpdatePlayer() {
    ScopedLock lock(m_Mutex);
    if (m_pWebMediaPlayer == nullptr) return;
    m_pWebMediaPlayer->WebMediaRender(m_pQUIBStream);
    // ProcessBuffering waits until the player is prepared, and this render path call is what
    // prepares it. If UpdatePlayer were not called, a player that needs preparing would stay in
    // kBuffering.
    if (m_eState == kBuffering && !m_pWebMediaPlayer->WebMediaIsPrepared()) m_pWebMediaPlayer->WebMediaPrepare();
}

void WebMediaManager::Shutdown() {
    ScopedLock lock(m_Mutex);
    // Without its adaptor nobody drives the playlist any more; it must not
    // start streaming again on the next frame.
    m_pResourceList = nullptr;
    // With the list already dropped, IsLastEntry is true here, so a paused soundtrack resumes at
    // once.
    Teardown();
    SetState(kShutdown);
}

// Can be called repeatedly: whatever it releases is set to null or false, so a second pass finds
// nothing to do. The stream stops first, then the player stops and shuts down, and the factory
// that made it destroys it.
void WebMediaManager::Teardown() {
    if (m_pQUIBStream != nullptr && m_pQUIBStream->IsStreaming()) m_pQUIBStream->Stop();
    if (m_pWebMediaPlayer != nullptr) {
        m_pWebMediaPlayer->WebMediaStop();
        m_pWebMediaPlayer->WebMediaShutdown();
        if (QUIB_CHECK_AS(m_pCurrentFactory != nullptr, "m_pCurrentFactory != NULL", "Current factory is NULL"))
            m_pCurrentFactory->Destroy(m_pWebMediaPlayer);
    }
    // Must be null before the next entry, because ProcessBuffering reads a null factory after its
    // search as an unrecognized stream.
    m_pCurrentFactory = nullptr;
    RemoveKeepAlive();
    m_pWebMediaPlayer = nullptr;
    m_pQUIBStream = nullptr;
    // Between two entries the soundtrack stays paused; it comes back only when no further entry
    // will start.
    if (m_bSoundtrackPaused && IsLastEntry()) {
        if (WebMediaStrategy* strategy = GetWebMediaStrategy()) strategy->ResumeSoundtrack();
        m_bSoundtrackPaused = false;
    }
}

// Counts calls without download progress and fails the playback when there are too many. The
// caller must have checked that a stream exists.
void WebMediaManager::StallCheck() {
    StreamInfo stream;
    m_pQUIBStream->GetStreamInfo(&stream);
    if (stream.m_eState == StreamConcrete::kError) {
        Fail(kStreamError);
        return;
    }
    // A full buffer normally explains why no bytes arrive, so it is watched only while the player
    // is starved.
    const bool watched = stream.m_eState == StreamConcrete::kReceiving || stream.m_eState == StreamConcrete::kNoNewData ||
                         (stream.m_eState == StreamConcrete::kBufferFull && m_bStarved);
    if (!watched) return;
    if (stream.m_uTotalDownloaded != m_uLastBytesRead || stream.m_uTotalDownloaded >= stream.m_uTotalFileSize)
        m_uStallCount = 0;
    m_uLastBytesRead = stream.m_uTotalDownloaded;
    // A call with progress leaves the count at 1. After that, 10000 watched calls in a row without
    // progress bring it to 10001 and fail; when starved, 2000 are enough. The limits count calls,
    // not time. A complete download restarts the count each time and so never fails here.
    ++m_uStallCount;
    if (m_uStallCount > (m_bStarved ? kStarvedStallLimit : kStallLimit)) Fail(kNoData);
}

void WebMediaManager::ProcessStarting() {
    if (!QUIB_CHECK_AS(m_pResourceList != nullptr, "m_pResourceList != NULL",
                       "WebMediaManager: Cannot start a stream on an empty list")) {
        SetState(kStopped);
        return;
    }
    if (!QUIB_CHECK_AS(m_pQUIBStream == nullptr, "m_pQUIBStream == NULL", "WebMediaManager: Still have a stream object!"))
        m_pQUIBStream = nullptr;
    // A null stream is not tested here; ProcessBuffering finds it on the next call and stops.
    m_pQUIBStream = OpenStream(m_pResourceList->GetURL());
    AddKeepAlive();
    m_uStallCount = 0;
    m_uLastBytesRead = 0;
    SetState(kBuffering);
}

// Works over several calls. The first call that finds stream data picks the factory and creates
// the player; later ones wait until the player is prepared, then start it.
void WebMediaManager::ProcessBuffering() {
    if (m_pWebMediaPlayer == nullptr) {
        if (!QUIB_CHECK_AS(m_pQUIBStream != nullptr, "m_pQUIBStream != NULL",
                           "WebMediaManager: ProcessBuffering: Incoming QUIB stream is NULL - halting buffering")) {
            SetState(kStopped);
            return;
        }
        if (m_pQUIBStream->GetState() == StreamConcrete::kError) {
            Fail(kStreamError);
            return;
        }
        const uint8_t* data = m_pQUIBStream->GetBuffer();
        const uint32_t size = m_pQUIBStream->GetBufferTail();
        if (data == nullptr || size == 0) {
            StallCheck();
            return;
        }
        // The first factory that accepts the data wins, so a broad one added early hides those
        // behind it.
        for (uint32_t i = 0; i < m_Factories.GetNumberOfElements(); ++i) {
            WebMediaFactory* factory = *static_cast<WebMediaFactory**>(m_Factories.GetElementAt(i));
            if (factory->CanPlay(data, size)) {
                m_pCurrentFactory = factory;
                break;
            }
        }
        if (!QUIB_CHECK_AS(m_pCurrentFactory != nullptr, "m_pCurrentFactory != NULL", "Unrecognized media type")) {
            SetState(kStopped);
            return;
        }
        m_pWebMediaPlayer = m_pCurrentFactory->Create();
        if (!QUIB_CHECK_AS(m_pWebMediaPlayer != nullptr, "m_pWebMediaPlayer != NULL",
                           "WebMediaManager: Could not get media player to play incoming stream."))
            SetState(kStopped);
        return;
    }
    if (!m_pWebMediaPlayer->WebMediaIsPrepared()) return;
    if (!QUIB_CHECK_AS(m_pWebMediaPlayer->WebMediaStartup(), "bStarted",
                       "WebMediaManager: ProcessBuffering: Failed to startup player")) {
        SetState(kStopped);
        return;
    }
    // Mute goes before volume. With the base class versions, a muted start at volume 40 then sends
    // only 0 to the player; the other way round 40 would be sent first.
    m_pWebMediaPlayer->WebMediaSetMute(m_bMuted);
    m_pWebMediaPlayer->WebMediaSetVolume(m_uVolume);
    if (!QUIB_CHECK_AS(m_pWebMediaPlayer->WebMediaPlay(), "bPlaying",
                       "WebMediaManager: ProcessBuffering: Failed to begin playback")) {
        SetState(kStopped);
        return;
    }
    SetState(kBufferFull);
}

// Moves to the next playable entry before the old player is torn down. At the end of the list the
// entry stays and m_bLastEntry is set, which leads kStopped to kShutdown.
void WebMediaManager::ProcessPlayEnd() {
    if (m_pResourceList != nullptr) {
        WebOfferMediaResource* next = SkipEntriesWithoutURL(m_pResourceList->GetNext());
        if (next != nullptr)
            m_pResourceList = next;
        else
            m_bLastEntry = true;
    }
    LogWebOffer('E', 'N', 'D', 'D', "End");
    SetState(kReloadWait);
}

void WebMediaManager::ProcessReloadWait() {
    if (!m_bReloadWaitContinue) return;
    m_bReloadWaitContinue = false;
    // Teardown is about to destroy the last player, so its volume and mute are saved for later
    // GetVolume and GetMute calls.
    if (IsLastEntry() && m_pWebMediaPlayer != nullptr) {
        m_uVolume = m_pWebMediaPlayer->WebMediaGetVolume();
        m_bMuted = m_pWebMediaPlayer->WebMediaGetMute();
    }
    SetState(kStopped);
}

void WebMediaManager::Process() {
    ScopedLock lock(m_Mutex);
    switch (m_eState) {
        case kIdle:
            if (m_pResourceList != nullptr) SetState(kStarting);
            break;
        case kStarting:
            ProcessStarting();
            break;
        case kBuffering:
            ProcessBuffering();
            break;
        case kBufferFull:
            if (!QUIB_CHECK_AS(m_pWebMediaPlayer != nullptr, "m_pWebMediaPlayer != NULL",
                               "WebMediaManager: ProcessBufferFull: Failed because player went NULL"))
                SetState(kStopped);
            else if (m_pWebMediaPlayer->WebMediaIsBufferReady(m_pQUIBStream))
                SetState(kPlayStart);
            break;
        case kPlayStart:
            if (m_pWebMediaPlayer == nullptr) {
                SetState(kStopped);
            } else if (m_pWebMediaPlayer->WebMediaIsPlaying()) {
                if (!m_bTrackStarted) {
                    LogWebOffer('S', 'T', 'R', 'T', "Start");
                    m_bTrackStarted = true;
                }
                SetState(kPlaying);
            }
            break;
        case kPlaying:
            if (m_pWebMediaPlayer == nullptr) {
                SetState(kStopped);
            } else if (!m_pWebMediaPlayer->WebMediaUpdate()) {
                SetState(kPlayEnd);
            } else if (m_pWebMediaPlayer->WebMediaIsStarved(m_pQUIBStream)) {
                // Must be set before the state changes, since kPaused uses it to tell this pause
                // from one the screen asked for.
                m_bStarved = true;
                SetState(kPaused);
            } else if (m_pQUIBStream != nullptr) {
                StallCheck();
            }
            break;
        case kPaused:
            // A pause the screen asked for stays until it resumes.
            if (!m_bStarved || m_pWebMediaPlayer == nullptr) break;
            // A refilled buffer is tested first and resumes playback. Otherwise kNoNewData fails
            // at once, while during kPlaying the same stream state only counts towards the stall
            // limit.
            if (m_pWebMediaPlayer->WebMediaIsBufferReady(m_pQUIBStream))
                SetState(kPlaying);
            else if (m_pQUIBStream != nullptr && m_pQUIBStream->GetState() == StreamConcrete::kNoNewData)
                Fail(kNoData);
            else if (m_pQUIBStream != nullptr)
                StallCheck();
            break;
        case kPlayEnd:
            ProcessPlayEnd();
            break;
        case kReloadWait:
            ProcessReloadWait();
            break;
        case kStopped:
            // The old stream and player must be gone before kStarting opens the next entry.
            Teardown();
            SetState(IsLastEntry() ? kShutdown : kStarting);
            break;
        case kError:
            // Runs again on each call but finds nothing left after the first. The state stays
            // kError until a public call changes it.
            Teardown();
            break;
        default:
            break;
    }
}

