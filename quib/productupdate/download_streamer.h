// DownloadStreamer: copies one URL into one file. The network library's
// stream offers the data to a callback on the game's thread; the streamer
// takes one chunk at a time into its buffer, and the per-frame step writes
// that chunk with an asynchronous file operation whose completion arrives
// on the file system's device thread. A mutex guards everything both
// threads touch. It keeps the running FNV-1 hash of the bytes received.
//
// The device of its file must outlive it: a clear (or the destructor) closes
// the file through that device, so the streamer is cleared before the device
// is unregistered. The SDK's end does so (the facade cancels every operation
// first, and with the product update's its steps and their streamer) before
// the host takes the file system down; a device that goes with a file still
// open reports it.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/filesys/async_op.h"
#include "engine/thread/sync/mutex.h"
#include "pellnet/protostream.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/observer/observer_interfaces.h"

namespace Quib {

class MemoryStrategy;

class DownloadStreamer final : public ProcessObserver {
  public:
    // What GetStatus reports.
    enum Status : int32_t { kWorking = 0, kTransferring = 1, kDone = 2, kFailed = 3 };
    // The steps of a transfer.
    enum State : int32_t {
        kCleared = 0,
        kOpeningFile = 1,
        kFileOpen = 2,
        kStreamOpened = 3,
        kReceiving = 4,
        kStreamComplete = 5,
        kClosing = 6,
        kComplete = 7,
        kOpenFailed = 8,
        kBadArguments = 9,
        kStreamError = 10,
        kWriteFailed = 11,
    };
    // Why a transfer failed, for the words the player reads.
    enum Failure : int32_t {
        kNoFailure = 0,
        kStalled = 1,      // nothing arrived for the stall bound (headers included)
        kTooSlow = 2,      // less than the least rate over a window
        kTooLong = 3,      // the whole transfer took longer than its bound
        kNotServed = 4,    // refused, cut off or never answered
        kFileFailed = 5,   // the local file could not be written
    };
    // Every transfer ends: bounds on the time without progress, on the
    // rate, and on the whole transfer (milliseconds of NetTick).
    struct Bounds {
        uint32_t stallMs = 20000;
        uint32_t slowWindowMs = 20000;
        uint32_t slowWindowBytes = 1024;
        uint32_t wholeMs = 30u * 60u * 1000u;
    };
    static constexpr uint32_t kTextSize = 256;
    static constexpr int32_t kCallbackRate = 100;
    // How long a clear waits for the close of an open file: the game's
    // thread never waits longer on a slow or stalled device.
    static constexpr uint32_t kClosePolls = 10;
    static constexpr uint32_t kClosePollMs = 10;

    DownloadStreamer(MemoryStrategy* memory, uint32_t streamBufferSize, uint32_t chunkSize);
    DownloadStreamer(MemoryStrategy* memory, uint32_t streamBufferSize, uint32_t chunkSize, Bounds bounds);
    ~DownloadStreamer() override;

    // Clears the previous transfer and starts this one.
    void Start(const char* url, const char* file);
    int32_t GetStatus();
    // Percent of the announced size while receiving, 100 until the file is
    // closed, else 0 (also for a body of unannounced length).
    uint32_t GetProgress();
    // Why the last transfer failed; kNoFailure while it has not.
    int32_t GetFailure();
    uint32_t GetHash();
    int32_t GetState();
    // Ends the transfer: the stream goes, a file request still out is
    // cancelled and its late callback ignored, and an open file is closed,
    // waited for at most kClosePolls times kClosePollMs (then reported, and
    // the next transfer's requests wait for the close in the frames).
    void Clear();

    void ProcessComplete() override;

    // Runs on the completing thread as each file callback returns: the
    // streamer's lock is free again while the operation still counts as
    // unfinished for every other thread. Tests set it to hold that moment;
    // the library never does.
    using FileCallbackReturnHook = void (*)(DownloadStreamer* streamer);
    static std::atomic<FileCallbackReturnHook> s_FileCallbackReturnHook;

  private:
    static void OpenCallback(qv::core::filesys::AsyncOp* op);
    static void WriteCallback(qv::core::filesys::AsyncOp* op);
    static void CloseCallback(qv::core::filesys::AsyncOp* op);
    // The completions of this transfer's requests, under the mutex.
    void OpenCompleted(qv::core::filesys::AsyncOp* op);
    void WriteCompleted(qv::core::filesys::AsyncOp* op);
    void CloseCompleted(qv::core::filesys::AsyncOp* op);
    // Under the mutex: whether this completion is of a request that a clear
    // abandoned (and forgets the mark).
    bool TakeAbandoned();
    // Issues the close of a file that a clear took over, once the operation
    // is free; true when it was issued.
    bool CloseOrphan();
    static void CallbackReturning(DownloadStreamer* self);
    static int32_t StreamCallback(ProtoStreamRefT* stream, int32_t status, const uint8_t* data, int32_t size,
                                  void* user);
    int32_t OnStreamData(const uint8_t* data, int32_t size);
    void DestroyStream();
    // Under the mutex, each frame of a stream: ends a transfer past a bound.
    void CheckBounds();
    void Fail(int32_t state, int32_t failure);
    // The operation takes a new request only once its last callback has
    // returned; that callback clears the in-flight flags a moment earlier.
    bool IsOperationUnfinished();
    // The same, for a caller that holds the mutex.
    bool OperationPending();

    DebugClient m_DebugClient{"DownloadStreamerModule"};
    int32_t m_eState = kCleared;
    uint32_t m_uBytesWritten = 0;
    char m_strFile[kTextSize] = {};
    char m_strURL[kTextSize] = {};
    Vy::Thread::Mutex m_Mutex;
    MemoryStrategy* m_pMemoryStrategy;
    qv::core::filesys::AsyncOp m_AsyncOp;
    qv::core::filesys::Handle* m_pFileHandle = nullptr;
    // A file of a cleared transfer, closed as soon as the operation is free;
    // no open is issued while one is left.
    qv::core::filesys::Handle* m_pOrphanHandle = nullptr;
    bool m_bOpenIssued = false;
    bool m_bOperationInFlight = false;
    bool m_bOperationStarted = false;  // the operation has had a request
    // The request out belongs to a cleared transfer: its completion only
    // hands over a file it opened or forgets one it closed.
    bool m_bAbandoned = false;
    uint32_t m_uHash;
    uint8_t* m_pChunk = nullptr;
    uint32_t m_uBytesWaiting = 0;
    uint32_t m_uChunkSize;
    ProtoStreamRefT* m_pStream = nullptr;
    uint32_t m_uTotalSize = 0;
    uint32_t m_uTotalDownloaded = 0;
    uint32_t m_uStreamBufferSize;
    bool m_bRegistered = false;
    bool m_bSizeKnown = false;  // the server announced the body's length
    int32_t m_eFailure = kNoFailure;
    Bounds m_Bounds;
    // The bounds' clocks: the stream's open, the last progress, the rate's window.
    uint32_t m_uOpenTick = 0;
    uint32_t m_uProgressTick = 0;
    uint32_t m_uProgressCount = 0;
    uint32_t m_uWindowTick = 0;
    uint32_t m_uWindowCount = 0;
};

}  // namespace Quib
