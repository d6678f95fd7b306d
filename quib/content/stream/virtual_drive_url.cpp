// The stream drive; see virtual_drive_url.h.
#include "quib/content/stream/virtual_drive_url.h"

#include <atomic>
#include <cstring>

#include "engine/filesys/filesys_types.h"
#include "engine/thread/thread.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/memory_strategy.h"

namespace Quib {
namespace {

// Buffers what a network stream delivers until a player takes it, with the shared counters guarded
// by one mutex that Locked holds for a scope. SetupFileBuffer clears the counters and lets the
// stream run; ReceiveData then appends at m_uBufferTail, and Read polls until CopyOut can take
// bytes from the front. The tail equals bytes downloaded minus bytes read, so these counters
// change together under one lock. StopStream clears the continue flag, at which both the reader
// and the writer give up.
class Locked {
  public:
    explicit Locked(Vy::Thread::Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~Locked() { m_Mutex.Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

  private:
    Vy::Thread::Mutex& m_Mutex;
};

uint32_t Tag(const void* object) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object)); }

// The last optimal read size any drive logged, so repeats stay quiet.
std::atomic<int> gLastLoggedReadSize{-1};

}  // namespace

VirtualDriveURL::VirtualDriveURL(const char* driveName, uint32_t bufferSize, MemoryStrategy* memory)
    : DeviceDriver(driveName), m_uBufferSize(bufferSize), m_pMemoryStrategy(memory) {
    m_DebugClient.Print(2, "VirtualDriveURL: Construction of drive [%s]", GetName());
    // One byte is the smallest request, so a window of size 0 still gets a pointer of its own for
    // Open to hand out.
    if (memory != nullptr)
        m_pFileBuffer = static_cast<uint8_t*>(memory->MemoryAllocate(bufferSize == 0 ? 1 : bufferSize, __FILE__, __LINE__, 0));
    // Without a buffer the window shrinks to 0, which keeps the copying methods off the null
    // pointer: ReceiveData finds no room, and Read cuts its request to 0 bytes and returns.
    if (!QUIB_CHECK(m_pFileBuffer != NULL, "Unable to allocate memory for m_pFileBuffer")) m_uBufferSize = 0;
    m_Mutex.Init(&m_MutexParameters);
}

VirtualDriveURL::~VirtualDriveURL() {
    m_DebugClient.Print(2, "VirtualDriveURL: Destructor");
    if (m_pFileBuffer != nullptr) m_pMemoryStrategy->MemoryDeallocate(m_pFileBuffer);
}

bool VirtualDriveURL::Init() {
    m_DebugClient.Print(2, "VirtualDriveURL: Init()");
    return true;
}

void* VirtualDriveURL::Open(const char* path, uint32_t, void**) {
    m_DebugClient.Print(2, "VirtualDriveURL: Opening file [%s]", path != nullptr ? path : "");
    // Any path opens the one stream; the buffer stands for its handle.
    return m_pFileBuffer;
}

// Releases nothing: the handle is the drive's own buffer, which lives until the destructor.
void VirtualDriveURL::Close(void*) { m_DebugClient.Print(2, "VirtualDriveURL: Closing file."); }

uint64_t VirtualDriveURL::GetSize(void*) {
    Locked lock(m_Mutex);
    m_DebugClient.Print(2, "VirtualDriveURL: Returning total file size of [%u]", m_uTotalFileSize);
    return m_uTotalFileSize;
}

int VirtualDriveURL::GetOptimalReadSize() {
    uint32_t streamBufferSize;
    {
        Locked lock(m_Mutex);
        streamBufferSize = m_uStreamBufferSize;
    }
    const int size = streamBufferSize != 0 ? static_cast<int>(streamBufferSize) : kDefaultReadSize;
    // The exchange stores and compares in one step, so when several threads bring the same new
    // size just one of them logs it.
    if (gLastLoggedReadSize.exchange(size) != size)
        m_DebugClient.Print(2, "VirtualDriveURL: Returning max (optimal) read size of [%u]", static_cast<uint32_t>(size));
    return size;
}

// A mismatch is reported but nothing moves, since bytes already read have left the buffer. At
// position 4096, a seek to 4096 from the beginning passes quietly, while a seek to 0 is reported
// and still answers 4096.
uint64_t VirtualDriveURL::Seek(void*, uint64_t offset, int whence, qv::core::filesys::DeviceDriver*, void*) {
    Locked lock(m_Mutex);
    if (whence != qv::core::filesys::FSEEK_BEGIN || offset != m_uCurrentFilePosition)
        QUIB_FAIL("offset == m_uCurrentFilePosition", "VirtualDriveURL: Cannot seek to anything other than the current file position");
    m_DebugClient.Print(2, "VirtualDriveURL: Seeked to absolute file position [%u]", m_uCurrentFilePosition);
    return m_uCurrentFilePosition;
}

void VirtualDriveURL::SetupFileBuffer(uint32_t fileSize, uint32_t streamBufferSize) {
    m_DebugClient.Print(2, "VirtualDriveURL: SetupFileBuffer with total file size [%u] and pellnet buffer size [%u]",
                        fileSize, streamBufferSize);
    // The restart has to come first, because it zeroes both sizes and the continue flag that are
    // set below.
    RestartStream();
    Locked lock(m_Mutex);
    m_uTotalFileSize = fileSize;
    m_uStreamBufferSize = streamBufferSize;
    m_uStreamContinue = 1;
}

void VirtualDriveURL::RestartStream() {
    m_DebugClient.Print(2, "VirtualDriveURL: Restarting Stream");
    Locked lock(m_Mutex);
    if (m_pFileBuffer != nullptr) memset(m_pFileBuffer, 0, m_uBufferSize);
    m_uBufferTail = 0;
    m_uCurrentFilePosition = 0;
    m_uTotalDownloaded = 0;
    m_uTotalFileSize = 0;
    m_uStreamBufferSize = 0;
    m_bReadyToStream = false;
    m_bAllDataReceived = false;
    m_uStreamContinue = 0;
}

// Takes what fits and returns that count, so the caller has to offer the remainder again. With a
// window of 65536 and a tail of 60000, an offer of 16384 bytes gives n = 5536; a full window gives
// 0.
uint32_t VirtualDriveURL::ReceiveData(const void* data, uint32_t size) {
    Locked lock(m_Mutex);
    if (m_bAllDataReceived && size != 0) {
        QUIB_FAIL("!m_bAllDataReceived",
                  "VirtualDriveURL: Got another data update when we've already gotten all required data!");
        return 0;
    }
    // Streaming can begin only while nothing has been read. After the last chunk the position is
    // past 0, so a late empty call can't switch the flag back on.
    if (!m_bStreaming && m_uCurrentFilePosition == 0) m_bStreaming = true;
    if (m_uStreamContinue == 0) {
        m_bStreaming = false;
        m_DebugClient.Print(2, "VirtualDriveURL: Copying 0 because m_uStreamContinue == 0");
        return 0;
    }
    uint32_t n = m_uBufferSize - m_uBufferTail;
    if (size < n) n = size;
    if (n > 0 && data != nullptr) {
        m_DebugClient.Print(2,
                            "VirtualDriveURL: CopyingToFileBuffer: [0x%08X] ProtoStream --> VirtualURL [0x%08X] Source "
                            "Size [%6u] AmountToCopy [%6u]",
                            Tag(data), Tag(m_pFileBuffer + m_uBufferTail), size, n);
        memcpy(m_pFileBuffer + m_uBufferTail, data, n);
        m_uBufferTail += n;
        m_uTotalDownloaded += n;
        if (m_uTotalDownloaded == m_uTotalFileSize) {
            m_DebugClient.Print(2, "VirtualDriveURL: Incoming data stream complete.");
            m_bAllDataReceived = true;
        }
    }
    return n;
}

bool VirtualDriveURL::ReadyToStream() {
    Locked lock(m_Mutex);
    m_DebugClient.Print(2, "VirtualDriveURL: Current ReadyToStream[%s] FileSize[%u] TotalDownloaded[%u] BufferTail[%u]",
                        m_bReadyToStream ? "TRUE" : "FALSE", m_uTotalFileSize, m_uTotalDownloaded, m_uBufferTail);
    if (m_uStreamContinue == 0) return false;
    // The ready flag latches until the last byte is read or the stream restarts. The tail test
    // keeps a stream that was read to its end from becoming ready again.
    if (!m_bReadyToStream && m_uTotalFileSize != 0 && m_uBufferTail != 0) {
        // A file larger than the window is ready once a windowful has arrived, a smaller one once
        // it is complete. With a window of 65536, a file of 200000 bytes is ready at 65536 and one
        // of 40000 bytes at 40000.
        if (m_uTotalFileSize > m_uBufferSize && m_uTotalDownloaded >= m_uBufferSize) {
            m_DebugClient.Print(2, "VirtualDriveURL: Ready to stream because QUIB's buffer is full");
            m_bReadyToStream = true;
        } else if (m_uTotalDownloaded >= m_uTotalFileSize) {
            QUIB_CHECK(m_uTotalDownloaded == m_uTotalFileSize, "VirtualDriveURL: Buffer Overrun!");
            m_DebugClient.Print(2, "VirtualDriveURL: Ready to stream because we have the entire buffer in memory at once");
            m_bReadyToStream = true;
        }
    }
    m_DebugClient.Print(2, "VirtualDriveURL: ReadyToStream returning [%s]", m_bReadyToStream ? "TRUE" : "FALSE");
    return m_bReadyToStream;
}

bool VirtualDriveURL::StopStream(bool stop) {
    Locked lock(m_Mutex);
    m_uStreamContinue = stop ? 0 : 1;
    // When the stream is ready, the streaming flag is left for Read, CopyOut or ReceiveData to
    // clear as they meet the stop.
    if (!m_bReadyToStream) m_bStreaming = false;
    return m_bReadyToStream;
}

uint32_t VirtualDriveURL::CopyOut(uint8_t* destination, uint32_t amount) {
    Locked lock(m_Mutex);
    if (m_uStreamContinue == 0) {
        m_bStreaming = false;
        return 0;
    }
    // Clamped again here, because Read measured the tail under an earlier lock and a restart may
    // have emptied the buffer since.
    const uint32_t n = amount < m_uBufferTail ? amount : m_uBufferTail;
    if (n == 0) return 0;
    memcpy(destination, m_pFileBuffer, n);
    if (m_uBufferTail > n) {
        m_DebugClient.Print(2, "VirtualDriveURL: Moving memory from [0x%08X] to [0x%08X] amounttomove [%u] amounttocopy [%u]",
                            Tag(m_pFileBuffer + n), Tag(m_pFileBuffer), m_uBufferTail - n, n);
        // The two ranges can overlap, which memcpy doesn't allow. With a tail of 10 and n = 4, six
        // bytes move down by four.
        memmove(m_pFileBuffer, m_pFileBuffer + n, m_uBufferTail - n);
    }
    m_uCurrentFilePosition += n;
    m_uBufferTail -= n;
    if (m_uCurrentFilePosition == m_uTotalFileSize) {
        m_DebugClient.Print(2, "VirtualDriveURL: Got the last chunk.  Setting things to *finished* state.");
        m_uBufferTail = 0;
        m_bReadyToStream = false;
        m_bStreaming = false;
    }
    return n;
}

int64_t VirtualDriveURL::Read(void*, void* buffer, uint32_t size, qv::core::filesys::DeviceDriver*, void*) {
    auto* destination = static_cast<uint8_t*>(buffer);
    {
        Locked lock(m_Mutex);
        m_DebugClient.Print(2,
                            "VirtualDriveURL: Requested [%6u] Amount available [%6u] Amount to Copy [%6u] TotalFileSize "
                            "[%8u] TotalDownloaded [%8u] CurrentFilePosition [%8u]",
                            size, m_uBufferTail, size, m_uTotalFileSize, m_uTotalDownloaded, m_uCurrentFilePosition);
    }
    uint32_t wanted = size;
    if (wanted > m_uBufferSize) {
        QUIB_WARN("uSize <= m_uBufferSize", "Amount to copy is larger than the buffer size.");
        wanted = m_uBufferSize;
    }
    uint32_t copied = 0;
    uint32_t waits = 0;
    for (;;) {
        // The four values are copied under one lock so that they describe the same moment. The
        // lock is gone again before the sleep below, as ReceiveData needs it to add the bytes
        // waited for.
        uint32_t tail, downloaded, total, position;
        {
            Locked lock(m_Mutex);
            tail = m_uBufferTail;
            downloaded = m_uTotalDownloaded;
            total = m_uTotalFileSize;
            position = m_uCurrentFilePosition;
        }
        // A full buffer can never take more: hand out what is wanted of it.
        if (tail == m_uBufferSize && tail > 0) {
            copied = CopyOut(destination, wanted);
            break;
        }
        // Once everything has arrived the tail can't grow, so a request past the end is cut to
        // what is left. With total 100000, position 90000 and wanted 32768 it becomes 10000; at
        // the very end it becomes 0 and Read returns 0. Testing total > 0 keeps a size not yet
        // known from passing for the end.
        if (downloaded >= total && total > 0 && total - position < wanted) {
            wanted = total - position;
            m_DebugClient.Print(2, "VirtualDriveURL: Buffer done streaming.  Adjusting the amount to copy to [%6u]", wanted);
        }
        if (tail >= wanted) {
            copied = CopyOut(destination, wanted);
            break;
        }
        if (++waits % 100 == 0)
            m_DebugClient.Print(2, "VirtualDriveURL: Read does not have enough data [%6u] to fill a request for [%6u] bytes - entering wait loop [%u]",
                                tail, wanted, waits);
        // Checked on each round that lacks data, so a waiting reader notices a stop after about
        // one kWaitMs sleep. Nothing has been copied by then, and the caller gets 0.
        if (m_uStreamContinue == 0) {
            m_DebugClient.Print(2, "VirtualDriveURL: Stream Aborted.");
            Locked lock(m_Mutex);
            m_bStreaming = false;
            return copied;
        }
        Vy::Thread::Sleep(Vy::Thread::ThreadTime(kWaitMs));
    }
    m_DebugClient.Print(2, "VirtualDriveURL: Read: VirtualURL  --> Player. Copied [%6u] of [%6u] after [%6u] waits",
                        copied, size, waits);
    m_DebugClient.Print(2, "VirtualDriveURL: Read of [%6u] bytes complete, CurrentFilePosition [%8u] BufferTail [%6u]",
                        copied, GetCurrentFilePosition(), GetBufferTail());
    return copied;
}

uint32_t VirtualDriveURL::GetBufferTail() {
    Locked lock(m_Mutex);
    return m_uBufferTail;
}
bool VirtualDriveURL::IsStreaming() {
    Locked lock(m_Mutex);
    return m_bStreaming;
}
// Of the streaming calls, ReceiveData alone uses up room while a reader adds to it, so the feeding
// thread can count on at least this much for its next offer.
uint32_t VirtualDriveURL::GetFreeRoom() {
    Locked lock(m_Mutex);
    return m_uBufferSize - m_uBufferTail;
}
uint32_t VirtualDriveURL::GetTotalFileSize() {
    Locked lock(m_Mutex);
    return m_uTotalFileSize;
}
uint32_t VirtualDriveURL::GetTotalDownloaded() {
    Locked lock(m_Mutex);
    return m_uTotalDownloaded;
}
uint32_t VirtualDriveURL::GetCurrentFilePosition() {
    Locked lock(m_Mutex);
    return m_uCurrentFilePosition;
}

}  // namespace Quib
