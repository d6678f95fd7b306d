// The download streamer; see download_streamer.h.
#include "quib/productupdate/download_streamer.h"

#include <cstring>

#include "engine/filesys/filesys_types.h"
#include "engine/thread/thread.h"
#include "pellnet/memgroup.h"
#include "pellnet/nettick.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/hash.h"
#include "quib/core/util/safe_string.h"

namespace Quib {

using qv::core::filesys::AsyncOp;

namespace {

// Holds the streamer's mutex for a scope.
class Locked {
  public:
    explicit Locked(Vy::Thread::Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~Locked() { m_Mutex.Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

  private:
    Vy::Thread::Mutex& m_Mutex;
};

}  // namespace

DownloadStreamer::DownloadStreamer(MemoryStrategy* memory, uint32_t streamBufferSize, uint32_t chunkSize)
    : DownloadStreamer(memory, streamBufferSize, chunkSize, Bounds()) {}

DownloadStreamer::DownloadStreamer(MemoryStrategy* memory, uint32_t streamBufferSize, uint32_t chunkSize,
                                   Bounds bounds)
    : m_pMemoryStrategy(memory), m_uHash(kFnvOffsetBasis), m_uChunkSize(chunkSize),
      m_uStreamBufferSize(streamBufferSize), m_Bounds(bounds) {
    Clear();
    if (memory != nullptr)
        m_pChunk = static_cast<uint8_t*>(memory->MemoryAllocate(chunkSize, __FILE__, __LINE__, 0));
    if (m_pChunk == nullptr) m_uChunkSize = 0;
    if (Facade* facade = Facade::GetInstance()) {
        facade->GetProcessObservers().AddObserver(this);
        m_bRegistered = true;
    }
}

DownloadStreamer::~DownloadStreamer() {
    Clear();
    // The operation writes from the chunk buffer and calls back into this
    // object: it ends before either goes, and so does the close of a file
    // that the clear could not close yet.
    if (IsOperationUnfinished()) {
        m_DebugClient.Print(2, "DownloadStreamer: Waiting for the file operation to end.");
        m_AsyncOp.WaitForCompletion();
    }
    if (CloseOrphan()) m_AsyncOp.WaitForCompletion();
    if (m_pChunk != nullptr) m_pMemoryStrategy->MemoryDeallocate(m_pChunk);
    if (m_bRegistered)
        if (Facade* facade = Facade::GetInstance()) facade->GetProcessObservers().RemoveObserver(this);
}

void DownloadStreamer::DestroyStream() {
    if (m_pStream == nullptr) return;
    m_DebugClient.Print(2, "DownloadStreamer: Destroying Stream.");
    ProtoStreamClose(m_pStream);
    ProtoStreamDestroy(m_pStream);
    m_pStream = nullptr;
}

bool DownloadStreamer::IsOperationUnfinished() {
    Locked lock(m_Mutex);
    return OperationPending();
}

bool DownloadStreamer::OperationPending() {
    return m_bOperationStarted && m_AsyncOp.GetStatus() == AsyncOp::OPSTATUS_PENDING;
}

bool DownloadStreamer::CloseOrphan() {
    qv::core::filesys::Handle* file;
    {
        Locked lock(m_Mutex);
        if (m_pOrphanHandle == nullptr || OperationPending()) return false;
        file = m_pOrphanHandle;
        m_pOrphanHandle = nullptr;
        m_bOperationStarted = true;
    }
    m_DebugClient.Print(2, "DownloadStreamer: Closing open file handle");
    m_AsyncOp.Close(file);
    return true;
}

void DownloadStreamer::Clear() {
    m_DebugClient.Print(2, "DownloadStreamer: Clear");
    bool cancel = false;
    {
        Locked lock(m_Mutex);
        DestroyStream();
        // A request of this transfer still out is cancelled, not awaited: its
        // callback, whenever it comes, leaves the next transfer alone.
        if (m_bOpenIssued || m_bOperationInFlight) {
            m_bAbandoned = true;
            cancel = true;
        }
        // The file is closed as soon as the operation is free for it.
        if (m_pFileHandle != nullptr) {
            QUIB_CHECK_AS(m_pOrphanHandle == NULL, "m_pOrphanHandle == NULL", kNullObjectMessage);
            m_pOrphanHandle = m_pFileHandle;
            m_pFileHandle = nullptr;
        }
        m_eState = kCleared;
        m_uBytesWritten = 0;
        m_uBytesWaiting = 0;
        m_bOpenIssued = false;
        m_bOperationInFlight = false;
        m_uHash = kFnvOffsetBasis;
        m_uTotalSize = 0;
        m_uTotalDownloaded = 0;
        m_bSizeKnown = false;
        m_eFailure = kNoFailure;
    }
    // Outside the mutex: a request cancelled while still queued calls back
    // on this thread.
    if (cancel) {
        m_DebugClient.Print(2, "DownloadStreamer: Cancelling asynchronous file operation");
        m_AsyncOp.Cancel();
    }
    if (!CloseOrphan()) return;
    // A device that takes longer leaves the close running: the next request
    // waits for it in the frames, never here.
    for (uint32_t poll = 0; poll < kClosePolls; ++poll) {
        if (m_AsyncOp.GetStatus() != AsyncOp::OPSTATUS_PENDING) {
            m_DebugClient.Print(2, "DownloadStreamer: File closed.");
            return;
        }
        m_DebugClient.Print(2, "DownloadStreamer: Waiting for file to close.");
        Vy::Thread::Sleep(Vy::Thread::ThreadTime(kClosePollMs));
    }
    QUIB_CHECK_AS(m_AsyncOp.GetStatus() != AsyncOp::OPSTATUS_PENDING,
                  "m_AsyncOp.GetStatus() != qv::core::filesys::AsyncOp::OPSTATUS_PENDING",
                  "DownloadStreamer: Failed to close async op.");
}

void DownloadStreamer::Start(const char* url, const char* file) {
    Clear();
    Locked lock(m_Mutex);
    const char* pSourceURL = url;
    const char* pDestinationFilename = file;
    if (!QUIB_CHECK(pSourceURL != NULL, kNullObjectMessage) ||
        !QUIB_CHECK(pDestinationFilename != NULL, kNullObjectMessage) || m_pChunk == nullptr) {
        Fail(kBadArguments, kNotServed);
        return;
    }
    StringnCopyTerminated(m_strURL, url, kTextSize);
    StringnCopyTerminated(m_strFile, file, kTextSize);
    m_DebugClient.Print(1, "DownloadStreamer: Fetching URL to FILE");
    m_DebugClient.Print(1, "   SOURCE URL:  [%s]", m_strURL);
    m_DebugClient.Print(1, "   TARGET FILE: [%s]", m_strFile);
    m_eState = kOpeningFile;
}

int32_t DownloadStreamer::GetState() {
    Locked lock(m_Mutex);
    return m_eState;
}

int32_t DownloadStreamer::GetStatus() {
    Locked lock(m_Mutex);
    switch (m_eState) {
        case kReceiving:
        case kStreamComplete:
        case kClosing: return kTransferring;
        case kComplete: return kDone;
        case kOpenFailed:
        case kBadArguments:
        case kStreamError:
        case kWriteFailed: return kFailed;
        default: return kWorking;
    }
}

uint32_t DownloadStreamer::GetProgress() {
    Locked lock(m_Mutex);
    if (m_eState == kStreamComplete || m_eState == kClosing) return 100;
    // An announced length of 0 has no percentage.
    if (m_eState != kReceiving || !m_bSizeKnown || m_uTotalSize == 0) return 0;
    return static_cast<uint32_t>(uint64_t(m_uBytesWritten) * 100 / m_uTotalSize);
}

int32_t DownloadStreamer::GetFailure() {
    Locked lock(m_Mutex);
    return m_eFailure;
}

void DownloadStreamer::Fail(int32_t state, int32_t failure) {
    m_eState = state;
    if (m_eFailure == kNoFailure) m_eFailure = failure;
}

void DownloadStreamer::CheckBounds() {
    if (m_pStream == nullptr || (m_eState != kStreamOpened && m_eState != kReceiving)) return;
    const uint32_t now = NetTick();
    const int32_t status = ProtoStreamStatus(m_pStream, PELL_FOURCC('r', 'c', 'v', 'd'), nullptr, 0);
    const uint32_t received = status > 0 ? static_cast<uint32_t>(status) : 0;
    // Bytes written count too: while the file is slow the stream waits.
    const uint32_t progress = received + m_uBytesWritten;
    if (progress != m_uProgressCount) {
        m_uProgressCount = progress;
        m_uProgressTick = now;
    }
    if (now - m_uOpenTick >= m_Bounds.wholeMs) {
        m_DebugClient.Print(1, "DownloadStreamer: [%s] took longer than %u ms: aborting download.", m_strURL,
                            m_Bounds.wholeMs);
        Fail(kStreamError, kTooLong);
    } else if (now - m_uProgressTick >= m_Bounds.stallMs) {
        m_DebugClient.Print(1, "DownloadStreamer: [%s] sent nothing for %u ms: aborting download.", m_strURL,
                            m_Bounds.stallMs);
        Fail(kStreamError, kStalled);
    } else if (now - m_uWindowTick >= m_Bounds.slowWindowMs) {
        if (received - m_uWindowCount < m_Bounds.slowWindowBytes) {
            m_DebugClient.Print(1, "DownloadStreamer: [%s] sent %u bytes in %u ms, less than %u: aborting download.",
                                m_strURL, received - m_uWindowCount, m_Bounds.slowWindowMs, m_Bounds.slowWindowBytes);
            Fail(kStreamError, kTooSlow);
        } else {
            m_uWindowTick = now;
            m_uWindowCount = received;
        }
    }
}

uint32_t DownloadStreamer::GetHash() {
    Locked lock(m_Mutex);
    return m_uHash;
}

void DownloadStreamer::ProcessComplete() {
    // Outside the mutex: the stream callback takes it itself.
    ProtoStreamRefT* stream;
    {
        Locked lock(m_Mutex);
        stream = m_pStream;
    }
    if (stream != nullptr) ProtoStreamUpdate(stream);
    {
        Locked lock(m_Mutex);
        CheckBounds();
    }
    // A file that a clear left open goes before anything else is asked.
    CloseOrphan();

    // What to do is decided under the mutex; the file operation is issued
    // after leaving it (its completion takes the mutex on the device thread).
    enum class FileStep { kNone, kOpen, kWrite, kClose } step = FileStep::kNone;
    qv::core::filesys::Handle* file = nullptr;
    uint32_t offset = 0, size = 0;
    // A request meeting the last callback's return waits for the next frame.
    const bool operationFree = !IsOperationUnfinished();
    {
        Locked lock(m_Mutex);
        switch (m_eState) {
            case kOpeningFile:
                if (!m_bOpenIssued && operationFree && m_pOrphanHandle == nullptr) {
                    m_bOpenIssued = true;
                    step = FileStep::kOpen;
                }
                break;
            case kFileOpen:
                m_DebugClient.Print(2, "DownloadStreamer: Opening stream to [%s]", m_strURL);
                PellMemGroupEnter(PELL_FOURCC('m', 'p', 'e', 'r'));
                m_pStream = ProtoStreamCreate(static_cast<int32_t>(m_uStreamBufferSize));
                PellMemGroupLeave();
                if (m_pStream == nullptr) {
                    Fail(kStreamError, kNotServed);
                    break;
                }
                ProtoStreamSetCallback(m_pStream, kCallbackRate, &StreamCallback, this);
                ProtoStreamOpen(m_pStream, m_strURL, -1);
                m_eState = kStreamOpened;
                m_uOpenTick = m_uProgressTick = m_uWindowTick = NetTick();
                m_uProgressCount = m_uWindowCount = 0;
                break;
            case kReceiving:
            case kStreamComplete:
                if (m_uBytesWaiting > 0 && !m_bOperationInFlight && operationFree) {
                    m_DebugClient.Print(2, "DownloadStreamer: Writing [%u] bytes to file", m_uBytesWaiting);
                    m_bOperationInFlight = true;
                    step = FileStep::kWrite;
                    file = m_pFileHandle;
                    offset = m_uBytesWritten;
                    size = m_uBytesWaiting;
                }
                break;
            case kClosing:
                DestroyStream();
                if (!m_bOperationInFlight && m_pFileHandle != nullptr && operationFree) {
                    m_DebugClient.Print(2, "DownloadStreamer: Closing File");
                    m_bOperationInFlight = true;
                    QUIB_CHECK_AS(!m_bSizeKnown || m_uTotalSize == m_uTotalDownloaded, "m_uTotalSize == m_uTotalDownloaded",
                                  "DownloadStreamer: Got incorrect number of bytes downloaded.  Got [%u] expected [%u]",
                                  m_uBytesWritten, m_uTotalDownloaded);
                    step = FileStep::kClose;
                    file = m_pFileHandle;
                }
                break;
            default: break;
        }
        if (step != FileStep::kNone) m_bOperationStarted = true;
    }
    switch (step) {
        case FileStep::kOpen:
            m_AsyncOp.Open(m_strFile, qv::core::filesys::FOPEN_WRITE | qv::core::filesys::FOPEN_CREATE_ALWAYS,
                           &OpenCallback, this);
            break;
        case FileStep::kWrite: m_AsyncOp.Write(file, m_pChunk, offset, size, &WriteCallback, this); break;
        case FileStep::kClose: m_AsyncOp.Close(file, &CloseCallback, this); break;
        default: break;
    }
}

std::atomic<DownloadStreamer::FileCallbackReturnHook> DownloadStreamer::s_FileCallbackReturnHook{nullptr};

void DownloadStreamer::CallbackReturning(DownloadStreamer* self) {
    if (FileCallbackReturnHook hook = s_FileCallbackReturnHook.load()) hook(self);
}

void DownloadStreamer::OpenCallback(AsyncOp* op) {
    auto* self = static_cast<DownloadStreamer*>(op->GetUserData());
    {
        Locked lock(self->m_Mutex);
        if (self->TakeAbandoned()) {
            // A cleared transfer's open: its file is closed once the
            // operation is free.
            if (op->GetStatus() == AsyncOp::OPSTATUS_COMPLETE) self->m_pOrphanHandle = op->GetResultHandle();
        } else {
            self->OpenCompleted(op);
        }
    }
    CallbackReturning(self);
}

void DownloadStreamer::OpenCompleted(AsyncOp* op) {
    m_pFileHandle = op->GetStatus() == AsyncOp::OPSTATUS_COMPLETE ? op->GetResultHandle() : nullptr;
    DownloadStreamer* pThis = this;
    if (QUIB_CHECK(pThis->m_pFileHandle != NULL, kNullObjectMessage)) {
        m_DebugClient.Print(2, "DownloadStreamer: FileOpenCallback: Successfully opened file [%s]", m_strFile);
        m_eState = kFileOpen;
    } else {
        m_DebugClient.Print(2, "DownloadStreamer: FileOpenCallback: Failed to open file [%s]", m_strFile);
        Fail(kOpenFailed, kFileFailed);
    }
    m_bOpenIssued = false;
}

int32_t DownloadStreamer::StreamCallback(ProtoStreamRefT* stream, int32_t status, const uint8_t* data, int32_t size,
                                         void* user) {
    auto* self = static_cast<DownloadStreamer*>(user);
    Locked lock(self->m_Mutex);
    switch (status) {
        case PROTOSTREAM_STATUS_BEGIN: {
            self->m_eState = kReceiving;
            // A body without a length ends with its connection (HTTP/1.1 allows it).
            const int32_t announced = ProtoStreamStatus(stream, PELL_FOURCC('b', 'o', 'd', 'y'), nullptr, 0);
            self->m_bSizeKnown = announced >= 0;
            self->m_uTotalSize = self->m_bSizeKnown ? static_cast<uint32_t>(announced) : 0;
            self->m_uTotalDownloaded = 0;
            self->m_DebugClient.Print(2, "DownloadStreamer: Beginning stream of [%u] bytes", self->m_uTotalSize);
            return self->OnStreamData(data, size);
        }
        case PROTOSTREAM_STATUS_DATA: return self->OnStreamData(data, size);
        case PROTOSTREAM_STATUS_SYNC:
            QUIB_FAIL("iStatus != PROTOSTREAM_STATUS_SYNC",
                      "DownloadStreamer: ProtoStreamCallback: File download got out of sync!  Forcing error state and "
                      "aborting download.");
            self->Fail(kStreamError, kNotServed);
            return 0;
        case PROTOSTREAM_STATUS_DONE: {
            self->m_DebugClient.Print(
                2, "DownloadStreamer: Stream Complete, downloaded [%u] bytes (stream said we'd get [%u] bytes)",
                self->m_uTotalDownloaded, self->m_uTotalSize);
            // Whole: the fetch ended well (an empty file too) with every byte
            // announced, or, unannounced, with the connection's end.
            const bool fetched = ProtoStreamStatus(stream, PELL_FOURCC('f', 'a', 'i', 'l'), nullptr, 0) == 0;
            const bool whole = !self->m_bSizeKnown || self->m_uTotalDownloaded == self->m_uTotalSize;
            if (fetched && whole && self->m_eState == kReceiving) {
                // With the last write already done nothing would move it on.
                self->m_eState = self->m_uBytesWaiting == 0 && !self->m_bOperationInFlight ? kClosing : kStreamComplete;
            } else if (self->m_eState == kReceiving || self->m_eState == kStreamOpened) {
                // The server's fault, not ours: refused, or cut off short.
                self->m_DebugClient.Print(1, "DownloadStreamer: [%s] was not served whole (HTTP %d): aborting download.",
                                          self->m_strURL,
                                          ProtoStreamStatus(stream, PELL_FOURCC('c', 'o', 'd', 'e'), nullptr, 0));
                self->Fail(kStreamError, kNotServed);
            }
            return 0;
        }
        default:
            QUIB_FAIL("iStatus", "DownloadStreamer: ProtoStreamCallback: Unhandled status [%d]", status);
            self->Fail(kStreamError, kNotServed);
            return 0;
    }
}

int32_t DownloadStreamer::OnStreamData(const uint8_t* data, int32_t size) {
    if (m_eState != kReceiving || size <= 0) return 0;
    if (m_uBytesWaiting > 0) {
        m_DebugClient.Print(2, "DownloadStreamer: Waiting [%d] bytes ready, file save not complete.", size);
        return 0;
    }
    const uint32_t n = static_cast<uint32_t>(size) < m_uChunkSize ? static_cast<uint32_t>(size) : m_uChunkSize;
    memcpy(m_pChunk, data, n);
    m_uBytesWaiting = n;
    m_uTotalDownloaded += n;
    m_uHash = HashBuffer(data, n, m_uHash);
    m_DebugClient.Print(2, "DownloadStreamer: Copying [%u] bytes to temp buffer, making a total of [%u] bytes downloaded",
                        n, m_uTotalDownloaded);
    return static_cast<int32_t>(n);
}

void DownloadStreamer::WriteCallback(AsyncOp* op) {
    auto* self = static_cast<DownloadStreamer*>(op->GetUserData());
    {
        Locked lock(self->m_Mutex);
        if (!self->TakeAbandoned()) self->WriteCompleted(op);
    }
    CallbackReturning(self);
}

void DownloadStreamer::WriteCompleted(AsyncOp* op) {
    if (op->GetStatus() == AsyncOp::OPSTATUS_COMPLETE && op->GetResultSize() == m_uBytesWaiting) {
        m_DebugClient.Print(2, "DownloadStreamer: Wrote   [%u] bytes at offset [%u].", m_uBytesWaiting, m_uBytesWritten);
        m_uBytesWritten += m_uBytesWaiting;
        m_uBytesWaiting = 0;
    } else {
        m_DebugClient.Print(2, "DownloadStreamer: FileWriteCallback: Operation failed.");
        Fail(kWriteFailed, kFileFailed);
    }
    m_bOperationInFlight = false;
    if (m_eState == kStreamComplete) {
        m_DebugClient.Print(2, "DownloadStreamer: FileWriteCallback: Done writing file to disk.");
        m_eState = kClosing;
    }
}

void DownloadStreamer::CloseCallback(AsyncOp* op) {
    auto* self = static_cast<DownloadStreamer*>(op->GetUserData());
    {
        Locked lock(self->m_Mutex);
        if (self->TakeAbandoned()) {
            // A cleared transfer's close: a file it closed is no longer the
            // clear's to close; one cancelled before it ran still is.
            if (op->GetStatus() == AsyncOp::OPSTATUS_COMPLETE) self->m_pOrphanHandle = nullptr;
        } else {
            self->CloseCompleted(op);
        }
    }
    CallbackReturning(self);
}

void DownloadStreamer::CloseCompleted(AsyncOp* op) {
    if (op->GetStatus() == AsyncOp::OPSTATUS_COMPLETE) {
        m_DebugClient.Print(1, "DownloadStreamer: [%s][%u] completed successfully.", m_strFile, m_uTotalSize);
        m_eState = kComplete;
        m_pFileHandle = nullptr;
    } else {
        m_DebugClient.Print(1, "DownloadStreamer: [%s][%u] failed.", m_strFile, m_uTotalSize);
        Fail(kWriteFailed, kFileFailed);
        // A close cancelled before it ran leaves the file open: the handle
        // stays for the clear to close.
    }
    m_bOperationInFlight = false;
}

bool DownloadStreamer::TakeAbandoned() {
    const bool abandoned = m_bAbandoned;
    m_bAbandoned = false;
    return abandoned;
}

}  // namespace Quib
