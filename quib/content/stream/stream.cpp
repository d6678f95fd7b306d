// Streams; see stream.h.
#include "quib/content/stream/stream.h"

#include <atomic>

#include "engine/filesys/manager.h"
#include "pellnet/memgroup.h"
#include "pellnet/nettick.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/observer/observable.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

// Streams a URL into a virtual drive that the engine's file system can read. Startup opens the
// transfer and registers the stream as a process observer, ProcessComplete then drives the
// transfer, and the transfer's callback hands data to the drive through OnData. The callback only
// marks the end, and a later ProcessComplete closes the transfer. The throttle settings are shared
// by all streams of the process, while each stream counts its own bytes per second.
std::atomic<bool> gThrottleEnabled{false};
std::atomic<int32_t> gThrottleRate{StreamThrottle::kDefaultRate};
// When the last stream started a transfer (the process-wide transaction start).
std::atomic<uint32_t> gTransactionTickStart{0};

ObserverList<ProcessObserver>* ProcessList() { return static_cast<ObserverList<ProcessObserver>*>(GetProcessObservers()); }

}  // namespace

void StreamThrottle::Set(bool enabled, int32_t bytesPerSecond) {
    gThrottleEnabled = enabled;
    // A negative rate becomes 0, and a rate of 0 with throttling enabled stops all data. A running
    // stream picks up a new rate when its next one-second window begins.
    gThrottleRate = bytesPerSecond > 0 ? bytesPerSecond : 0;
}
bool StreamThrottle::IsEnabled() { return gThrottleEnabled; }
int32_t StreamThrottle::GetRate() { return gThrottleRate; }

// The strategy supplies the stream object and is also handed to it for the drive's window.
Stream* Stream::Create(const char* url, uint32_t windowSize, MemoryStrategy* memory) {
    auto* stream = new (__FILE__, __LINE__, 0, memory) StreamConcrete(url, windowSize, memory, "URL:");
    return stream != nullptr ? AutoRelease(stream) : nullptr;
}

StreamConcrete::StreamConcrete(const char* url, uint32_t windowSize, MemoryStrategy* memory, const char* driveName)
    : m_pMemoryStrategy(memory), m_Drive(driveName, windowSize, memory) {
    StringnCopyTerminated(m_strDriveName, driveName != nullptr ? driveName : "", kDriveNameSize);
    m_DebugClient.Print(2, "StreamConcrete: Registering a new Virtual Drive as [%s]", m_strDriveName);
    // Without a file system manager no device is registered, and the destructor then has nothing
    // to unregister. The transfer is started in either case.
    if (qv::core::filesys::Manager* manager = qv::core::filesys::Manager::GetInstance())
        m_pDevice = manager->RegisterDevice(&m_Drive, 0);
    Startup(url);
}

StreamConcrete::~StreamConcrete() {
    m_DebugClient.Print(2, "StreamConcrete: ~StreamConcrete: Clearing Stream.");
    // The transfer is ended before the device goes, so no more data can reach the drive while it
    // is being removed.
    StreamClear();
    if (m_pDevice != nullptr)
        if (qv::core::filesys::Manager* manager = qv::core::filesys::Manager::GetInstance())
            manager->UnregisterDevice(m_pDevice);
}

// The flag keeps the stream from being added twice. It stays false when there is no list, so a
// later Startup tries again.
void StreamConcrete::Register() {
    if (m_bRegistered) return;
    if (ObserverList<ProcessObserver>* list = ProcessList()) {
        list->AddObserver(this);
        m_bRegistered = true;
    }
}

void StreamConcrete::Unregister() {
    if (!m_bRegistered) return;
    if (ObserverList<ProcessObserver>* list = ProcessList()) list->RemoveObserver(this);
    m_bRegistered = false;
}

// Expects the previous transfer to be closed; if one is still open, the check reports it and it is
// cleared first. A null URL keeps the stored one, which is how Restart picks up what SetNextURL
// has set.
void StreamConcrete::Startup(const char* url) {
    if (!QUIB_CHECK(m_pStream == NULL, "StreamConcrete: Startup called while all sorts of stuff is still active. (memory leak?)"))
        StreamClear();
    m_bActive = true;
    m_eState = kOpening;
    m_bSecondStarted = false;
    m_iPreviousOffer = 0;
    m_iSmallOffers = 0;
    if (url != nullptr) StringnCopyTerminated(m_strURL, url, kUrlSize);
    m_Drive.RestartStream();
    const uint32_t group = m_pMemoryStrategy != nullptr ? static_cast<uint32_t>(m_pMemoryStrategy->GetMemGroup()) : 0;
    // The memory group is entered only around the creation and left before the null check, so the
    // early return cannot leave it entered.
    if (group != 0) PellMemGroupEnter(group);
    m_pStream = ProtoStreamCreate(kProtoStreamBuffer);
    if (group != 0) PellMemGroupLeave();
    if (m_pStream == nullptr) {
        // Returns before Register, so a stream without a transfer gets no ProcessComplete calls.
        m_eState = kError;
        m_bActive = false;
        return;
    }
    // Set before the open, so that the callback is in place for the first status.
    ProtoStreamSetCallback(m_pStream, kCallbackRate, &Callback, this);
    gTransactionTickStart = NetTick();
    m_DebugClient.Print(2, "Stream: ===>> Setting TransactionTickStart to 0 at absolute tick [%u]", gTransactionTickStart.load());
    ProtoStreamOpen(m_pStream, m_strURL, -1);
    m_DebugClient.Print(2, "Stream: ====>> Opening [%s][%ums]", m_strURL, static_cast<uint32_t>(kTimeoutMs));
    ProtoStreamControl(m_pStream, PELL_FOURCC('t', 'i', 'm', 'e'), kTimeoutMs, 0, nullptr);
    Register();
}

void StreamConcrete::StreamClear() {
    CloseTransfer();
    m_Drive.StopStream(true);
}

// Ends the transfer but leaves the drive's data readable; StreamClear also stops the drive.
// Unregistering comes first, because ProcessComplete would otherwise go on to update a destroyed
// transfer. A second call finds nothing left to do.
void StreamConcrete::CloseTransfer() {
    Unregister();
    if (m_pStream != nullptr) {
        m_DebugClient.Print(2, "StreamConcrete: StreamClear: Killing the protostream instance");
        ProtoStreamClose(m_pStream);
        ProtoStreamDestroy(m_pStream);
        m_pStream = nullptr;
    }
}

// The state is left as it was, so GetStreamInfo goes on reporting the last one until the next
// Startup.
void StreamConcrete::Stop() {
    m_DebugClient.Print(2, "StreamConcrete: Restarting the stream: Shutting down all the old stuff");
    StreamClear();
}

void StreamConcrete::Restart() {
    m_DebugClient.Print(2, "StreamConcrete: Restarting the stream: Starting up the new stuff");
    Startup(nullptr);
}

// Only stores the URL, and a running transfer carries on with the old one. To switch, call Stop
// and then Restart.
void StreamConcrete::SetNextURL(const char* url) {
    if (url != nullptr) StringnCopyTerminated(m_strURL, url, kUrlSize);
    QUIB_CHECK(StringLength(m_strURL) > 0, "StreamConcrete: No URL to skip to");
    m_DebugClient.Print(2, "StreamConcrete: Setting Next URL to [%s]", m_strURL);
}

void StreamConcrete::GetStreamInfo(StreamInfo* info) {
    if (info == nullptr) return;
    info->m_uTotalFileSize = m_Drive.GetTotalFileSize();
    info->m_uTotalDownloaded = m_Drive.GetTotalDownloaded();
    info->m_uCurrentFilePosition = m_Drive.GetCurrentFilePosition();
    info->m_eState = m_eState;
}

// OnStream clears m_bActive from inside ProtoStreamUpdate, where the transfer is still in use.
// Closing it is therefore left to the next call, which takes one of the other branches.
void StreamConcrete::ProcessComplete() {
    RefPtr<StreamConcrete> self = this;
    if (m_bActive)
        ProtoStreamUpdate(m_pStream);
    else if (m_eState == kDone)
        CloseTransfer();  // the drive keeps its last window for the player
    else
        StreamClear();
}

int32_t StreamConcrete::Callback(ProtoStreamRefT*, int32_t status, const uint8_t* data, int32_t size, void* user) {
    return static_cast<StreamConcrete*>(user)->OnStream(status, data, size);
}

// The return value is the number of bytes consumed, so 0 means that nothing was taken.
int32_t StreamConcrete::OnStream(int32_t status, const uint8_t* data, int32_t size) {
    switch (status) {
        case PROTOSTREAM_STATUS_BEGIN: {
            const int32_t body = m_pStream != nullptr ? ProtoStreamStatus(m_pStream, PELL_FOURCC('b', 'o', 'd', 'y'), nullptr, 0) : -1;
            const int32_t buffer = m_pStream != nullptr ? ProtoStreamStatus(m_pStream, PELL_FOURCC('b', 'u', 'f', 's'), nullptr, 0) : 0;
            // The drive's buffer has to be set up before OnData passes on the first bytes. A body
            // size of -1, which is also used when there is no transfer, reaches the drive as
            // 4294967295.
            m_Drive.SetupFileBuffer(static_cast<uint32_t>(body), static_cast<uint32_t>(buffer > 0 ? buffer : 0));
            m_DebugClient.Print(2, "StreamConcrete: Beginning stream of [%u] bytes", static_cast<uint32_t>(body));
            m_iSmallOffers = 0;
            m_eState = kReceiving;
            return OnData(data, size);
        }
        case PROTOSTREAM_STATUS_DATA: return OnData(data, size);
        case PROTOSTREAM_STATUS_DONE: {
            const int32_t done = m_pStream != nullptr ? ProtoStreamStatus(m_pStream, PELL_FOURCC('d', 'o', 'n', 'e'), nullptr, 0) : -1;
            // The DONE status covers both outcomes; a negative 'done' value is what marks an
            // error.
            if (done < 0) {
                m_DebugClient.Print(2, "StreamConcrete: Stream Error!");
                m_eState = kError;
            } else {
                m_DebugClient.Print(2, "StreamConcrete: Stream Done.");
                m_eState = kDone;
            }
            m_bActive = false;
            return 0;
        }
        default:
            QUIB_FAIL("iStatus", "StreamConcrete: _ProtoStreamCallback: Unhandled status: %d", status);
            return 0;
    }
}

// Takes data in large pieces where it can and returns how much it consumed. A small offer is put
// off until it grows, repeats or has been put off too often.
int32_t StreamConcrete::OnData(const uint8_t* data, int32_t size) {
    m_DebugClient.Print(2, "StreamConcrete: Asking for [%u] bytes, buffer [%d]", static_cast<uint32_t>(size), kPieceSize);
    const bool throttling = StreamThrottle::IsEnabled();
    if (throttling) {
        const uint32_t now = NetTick();
        // Opens a new window once more than 1000 ms have passed, with a fresh count and the
        // current rate.
        if (!m_bSecondStarted || now - m_uSecondStart > 1000) {
            m_bSecondStarted = true;
            m_uSecondStart = now;
            m_iConsumedThisSecond = 0;
            m_iThrottleCutoff = StreamThrottle::GetRate();
        }
        if (m_iConsumedThisSecond >= m_iThrottleCutoff) {
            // The size is noted even though nothing is taken, so the same offer counts as a repeat
            // once the window reopens.
            m_iPreviousOffer = size;
            return 0;
        }
    }
    int32_t n = 0;
    // If 300 is below kPieceSize, a first offer of 300 bytes is put off. A second offer of 300
    // equals m_iPreviousOffer, which shows that the data is not growing, and it is taken. Offers
    // that keep changing but stay small are taken after more than kMaxSmallOffers in a row.
    if (size > kPieceSize - 1 || size == m_iPreviousOffer || m_iSmallOffers > kMaxSmallOffers) {
        n = size < kPieceSize ? size : kPieceSize;
        if (throttling && m_iConsumedThisSecond < n) {
            m_DebugClient.Print(2, "StreamConcrete: Throttling Data - [%10d] available, [%10d] cutoff for this second", n,
                                m_iThrottleCutoff - m_iConsumedThisSecond);
        }
        // With a rate of 1000 and 900 bytes already consumed, a piece of 500 is cut to 100. Once
        // those are taken, further offers are refused until the next window.
        if (throttling && m_iThrottleCutoff - m_iConsumedThisSecond < n) n = m_iThrottleCutoff - m_iConsumedThisSecond;
        if (m_Drive.GetFreeRoom() == 0) {
            m_eState = kBufferFull;
            n = 0;
        } else if (n > 0) {
            // The drive may accept less than it is offered, so its answer is what counts against
            // the throttle and goes back to the transfer.
            n = static_cast<int32_t>(m_Drive.ReceiveData(data, static_cast<uint32_t>(n)));
            m_iConsumedThisSecond += n;
            m_eState = kReceiving;
        } else if (size == m_iPreviousOffer) {
            m_eState = kNoNewData;
        }
        m_DebugClient.Print(2, "StreamConcrete: Got pBuffer [0x%08X] and iBufSize [%d] Consuming [%d] bytes.",
                            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)), size, n);
        m_iSmallOffers = 0;
    } else {
        ++m_iSmallOffers;
        m_eState = kWaitingForLargerPiece;
    }
    // Kept for the repeat test on the next offer, whether or not this one was taken.
    m_iPreviousOffer = size;
    return n;
}

}  // namespace Quib
