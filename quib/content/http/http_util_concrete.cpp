// The HTTP utility; see http_util_concrete.h.
#include "quib/content/http/http_util_concrete.h"

#include "pellnet/memgroup.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/operation/operation_manager.h"

namespace Quib {
namespace {

// Runs one HTTP GET or POST at a time on a ProtoHttp handle and collects the reply body in an
// allocated block or in the caller's own buffer. A request method resets the old transfer, starts
// the new one and wraps the outcome in an HttpUtilOperation. That operation calls Update(), which
// moves the state from sending (POST only) through waiting for the header to receiving, and ends
// in complete or failed. Upload and download share the counters m_uTotal and m_uCount. An
// allocated body lives until Reset(), which a new request, Fail() and the destructor all run.
constexpr uint32_t Selector(char a, char b, char c, char d) { return uint32_t(MakeFourCharId(a, b, c, d)); }

MemoryStrategy* PersistentStrategy() {
    GameFacade* game = GameFacade::GetInstance();
    return game != nullptr ? game->GetPersistentMemoryStrategy() : nullptr;
}

MemoryStrategy* DefaultStrategy() {
    GameFacade* game = GameFacade::GetInstance();
    return game != nullptr ? game->GetDefaultMemoryStrategy() : nullptr;
}

}  // namespace

HttpUtil* HttpUtil::Create(int32_t protoHttpParameter, MemoryStrategy* memory) {
    // The null test matters because PersistentStrategy() is itself null while there is no game
    // facade; without it a null `memory` would compare equal and pick the persistent group.
    const bool persistent = memory != nullptr && memory == PersistentStrategy();
    PellMemGroupEnter(persistent ? Selector('m', 'p', 'e', 'r') : Selector('m', 'd', 'e', 'f'));
    // The constructor creates the network handle, so it has to run between entering and leaving
    // the group for the handle to be made under it.
    auto* util = new (__FILE__, __LINE__, 0, memory) HttpUtilConcrete(protoHttpParameter, memory);
    PellMemGroupLeave();
    return util != nullptr ? AutoRelease(util) : nullptr;
}

HttpUtilConcrete::HttpUtilConcrete(int32_t protoHttpParameter, MemoryStrategy* memory)
    : m_pProtoHttp(ProtoHttpCreate(protoHttpParameter)), m_pMemoryStrategy(memory), m_bOwnsProtoHttp(true) {
    QUIB_CHECK(m_pProtoHttp != NULL, "Unable to create ProtoHttpRefT");
}

HttpUtilConcrete::HttpUtilConcrete(ProtoHttpRefT* protoHttp)
    : m_pProtoHttp(protoHttp), m_pMemoryStrategy(DefaultStrategy()) {}

HttpUtilConcrete::~HttpUtilConcrete() {
    Reset();
    if (m_bOwnsProtoHttp && m_pProtoHttp != nullptr) ProtoHttpDestroy(m_pProtoHttp);
}

// A request that failed to start still gets an operation, one that begins as kFailed, so the
// callback hears of it from OperationProcess() and not from inside the request call.
Operation* HttpUtilConcrete::MakeOperation(bool started, HttpUtilCallback* callback) {
    auto* strategy = new (__FILE__, __LINE__, 0, m_pMemoryStrategy)
        HttpUtilOperation(this, callback, started ? HttpUtilOperation::kRunning : HttpUtilOperation::kFailed);
    if (strategy == nullptr) return nullptr;
    AutoRelease(strategy);
    OperationManager* manager = GetOperationManager();
    return manager != nullptr ? manager->CreateOperation(0, strategy, m_pMemoryStrategy) : nullptr;
}

bool HttpUtilConcrete::StartGet(const char* url, MemoryStrategy* memory, char* buffer, uint32_t bufferSize) {
    Reset();
    if (!QUIB_CHECK(m_pProtoHttp != NULL, "ProtoHttpRef is NULL")) {
        m_eState = kFailed;
        return false;
    }
    m_pDownloadMemory = memory;
    m_bCallersBuffer = buffer != nullptr;
    m_pBuffer = buffer;
    m_uBufferSize = buffer != nullptr ? bufferSize : 0;
    if (ProtoHttpGet(m_pProtoHttp, url, 0) < 0) {
        m_eState = kFailed;
        return false;
    }
    m_eState = kWaitingForHeader;
    return true;
}

// `data` is kept by pointer and read again by Send() on later steps, so the caller must leave it
// alive and unchanged until the upload is done. Until then m_uTotal holds the upload size, not
// that of the reply.
bool HttpUtilConcrete::StartPost(const char* url, const char* data, uint32_t size, MemoryStrategy* memory,
                                 char* buffer, uint32_t bufferSize) {
    Reset();
    if (!QUIB_CHECK(m_pProtoHttp != NULL, "ProtoHttpRef is NULL")) {
        m_eState = kFailed;
        return false;
    }
    m_pUploadData = data;
    m_uTotal = size;
    m_pDownloadMemory = memory;
    m_bCallersBuffer = buffer != nullptr;
    m_pBuffer = buffer;
    m_uBufferSize = buffer != nullptr ? bufferSize : 0;
    const int32_t sent = ProtoHttpPost(m_pProtoHttp, url, data, static_cast<int32_t>(size), 0);
    if (sent < 0) {
        m_eState = kFailed;
        return false;
    }
    // The first call may take only part of the data. With 10000 bytes and 4000 accepted, m_uCount
    // starts at 4000 and Send() goes on from that offset.
    m_uCount = static_cast<uint32_t>(sent);
    m_eState = kSending;
    return true;
}

Operation* HttpUtilConcrete::GetToBuffer(const char* url, char* buffer, uint32_t bufferSize,
                                         HttpUtilCallback* callback) {
    return MakeOperation(StartGet(url, nullptr, buffer, bufferSize), callback);
}

Operation* HttpUtilConcrete::Get(const char* url, MemoryStrategy* memory, HttpUtilCallback* callback) {
    return MakeOperation(StartGet(url, memory, nullptr, 0), callback);
}

Operation* HttpUtilConcrete::PostToBuffer(const char* url, const char* data, uint32_t size, char* buffer,
                                          uint32_t bufferSize, HttpUtilCallback* callback) {
    return MakeOperation(StartPost(url, data, size, nullptr, buffer, bufferSize), callback);
}

Operation* HttpUtilConcrete::Post(const char* url, const char* data, uint32_t size, MemoryStrategy* memory,
                                  HttpUtilCallback* callback) {
    return MakeOperation(StartPost(url, data, size, memory, nullptr, 0), callback);
}

int32_t HttpUtilConcrete::Control(int32_t selector, int32_t value, int32_t value2, void* pointer) {
    // This selector is handled here and needs no network handle. Reset() leaves the flag alone, so
    // the choice holds for later requests too.
    if (static_cast<uint32_t>(selector) == Selector('t', 'e', 'r', 'm')) {
        m_bZeroTerminate = value != 0;
        return 0;
    }
    if (!QUIB_CHECK(m_pProtoHttp != NULL, "ProtoHttpRef is NULL")) return -1;
    return ProtoHttpControl(m_pProtoHttp, static_cast<uint32_t>(selector), value, value2, pointer);
}

int32_t HttpUtilConcrete::Status(int32_t selector, void* buffer, int32_t size) {
    if (!QUIB_CHECK(m_pProtoHttp != NULL, "ProtoHttpRef is NULL")) return -1;
    return ProtoHttpStatus(m_pProtoHttp, static_cast<uint32_t>(selector), buffer, size);
}

void HttpUtilConcrete::Abort() {
    if (QUIB_CHECK(m_pProtoHttp != NULL, "ProtoHttpRef is NULL")) ProtoHttpAbort(m_pProtoHttp);
}

// Frees the body only when it was allocated here, and through the strategy that supplied it, so
// that pointer is cleared after the call. A caller's buffer is merely forgotten. The network
// handle is not touched, so this does not abort a running transfer.
void HttpUtilConcrete::Reset() {
    if (m_pBuffer != nullptr && !m_bCallersBuffer && m_pDownloadMemory != nullptr)
        m_pDownloadMemory->MemoryDeallocate(m_pBuffer);
    m_pDownloadMemory = nullptr;
    m_pBuffer = nullptr;
    m_pUploadData = nullptr;
    m_uBufferSize = 0;
    m_eState = kIdle;
    m_uTotal = 0;
    m_uCount = 0;
    m_bCallersBuffer = false;
}

uint32_t HttpUtilConcrete::GetProgress(uint32_t* transferred, uint32_t* total) const {
    if (transferred != nullptr) *transferred = m_uCount;
    if (total != nullptr) *total = m_uTotal;
    // A total of 0 stands for a size not known yet and would divide by zero below. The 64-bit
    // product is needed for large transfers: 50,000,000 times 100 is 5,000,000,000, more than 32
    // bits hold. 300 of 800 bytes gives 37, rounded down.
    if (m_uCount == 0 || m_uTotal == 0) return 0;
    return static_cast<uint32_t>(uint64_t(m_uCount) * 100 / m_uTotal);
}

void HttpUtilConcrete::SetHeaderCallback(ProtoHttpCustomHeaderCbT* customHeader,
                                         ProtoHttpReceiveHeaderCbT* receiveHeader) {
    if (QUIB_CHECK(m_pProtoHttp != NULL, "ProtoHttpRef is NULL"))
        ProtoHttpCallback(m_pProtoHttp, customHeader, receiveHeader, this);
}

void HttpUtilConcrete::Fail() {
    Reset();
    // Reset() sets kIdle, so the failed state has to be written after it.
    m_eState = kFailed;
}

void HttpUtilConcrete::WaitForHeader(const char* host) {
    m_DebugClient.Print(2, "HttpUtilConcrete: Waiting for HTTP header from [%s]", host);
    const int32_t header = ProtoHttpStatus(m_pProtoHttp, Selector('h', 'e', 'a', 'd'), nullptr, 0);
    if (header < 0) return;
    const int32_t body = ProtoHttpStatus(m_pProtoHttp, Selector('b', 'o', 'd', 'y'), nullptr, 0);
    m_DebugClient.Print(2, "HttpUtilConcrete: Received header of length [%d] from [%s]", header, host);
    m_DebugClient.Print(2, "HttpUtilConcrete: Received body of length   [%d] from [%s]", body, host);
    // Without a length there is no size to allocate, so only a caller's buffer can take the body.
    // m_uTotal stays 0, and Receive() then uses the buffer size as its limit.
    if (body < 0) {
        if (m_bCallersBuffer) {
            m_DebugClient.Print(2, "HttpUtilConcrete: No content length available - assuming chunked content and "
                                   "using pre-defined buffer.");
            m_eState = kReceiving;
        } else {
            QUIB_FAIL("m_bCallersBuffer", "HttpUtilConcrete: Chunked HTTP download unable to determine buffer size, "
                                          "requires static buffer sent to Resource.");
            Fail();
        }
        return;
    }
    m_uTotal = static_cast<uint32_t>(body);
    if (m_bCallersBuffer) {
        // The comparison leaves out the terminator: a 100-byte body fits a 100-byte buffer, but
        // Update() then finds no spare byte and writes none. A caller who wants one must give at
        // least 101 bytes.
        if (m_uBufferSize < m_uTotal) {
            QUIB_FAIL("m_uBufferSize >= m_uTotal",
                      "HttpUtilConcrete: Not enough room in external buffer of size [%u] to store download of size [%u]",
                      m_uBufferSize, m_uTotal);
            Fail();
            return;
        }
        m_DebugClient.Print(2, "HttpUtilConcrete: Using external buffer of size [%u] to store download of size [%u]",
                            m_uBufferSize, m_uTotal);
        m_eState = kReceiving;
        return;
    }
    // A terminator adds one byte, so a body of 100 takes 101. An empty body without a terminator
    // still asks the strategy for 1 byte, never 0, while m_uBufferSize records 0.
    const uint32_t size = m_bZeroTerminate ? m_uTotal + 1 : m_uTotal;
    void* block = m_pDownloadMemory != nullptr
                      ? m_pDownloadMemory->MemoryAllocate(size == 0 ? 1 : size, __FILE__, __LINE__, 0)
                      : nullptr;
    if (block == nullptr) {
        QUIB_FAIL("m_pBuffer != NULL",
                  "HttpUtilConcrete: Could not allocate buffer of size [%u] to store download of size [%u]", size,
                  m_uTotal);
        Fail();
        return;
    }
    m_pBuffer = static_cast<char*>(block);
    m_uBufferSize = size;
    m_DebugClient.Print(2, "HttpUtilConcrete: Allocated buffer of size [%u] to store download of size [%u]", size,
                        m_uTotal);
    m_eState = kReceiving;
}

void HttpUtilConcrete::Receive(const char* host) {
    // The known length wins over the buffer size, which keeps the terminator's byte out of the
    // receive. With a total of 1000 and 400 received, room is 600. With an unknown length, a full
    // buffer also ends the download.
    const uint32_t limit = m_uTotal != 0 ? m_uTotal : m_uBufferSize;
    const uint32_t room = limit > m_uCount ? limit - m_uCount : 0;
    m_DebugClient.Print(2, "HttpUtilConcrete: Downloading [%8u/%-8u] waiting for [%8u] bytes from [%s]", m_uCount,
                        m_uTotal, room, host);
    if (room == 0) {
        m_eState = kComplete;
        return;
    }
    const int32_t got = ProtoHttpRecv(m_pProtoHttp, m_pBuffer + m_uCount, 0, static_cast<int32_t>(room));
    if (got > 0)
        m_uCount += static_cast<uint32_t>(got);
    else if (got == PROTOHTTP_RECVDONE)
        m_eState = kComplete;
}

void HttpUtilConcrete::Send() {
    const uint32_t remaining = m_uTotal - m_uCount;
    m_DebugClient.Print(2, "HttpUtilConcrete: Uploading [%8u/%-8u] still have [%8u] bytes remaining", m_uCount,
                        m_uTotal, remaining);
    if (remaining > 0) {
        const int32_t sent = ProtoHttpSend(m_pProtoHttp, m_pUploadData + m_uCount, static_cast<int32_t>(remaining));
        if (sent < 0) {
            m_DebugClient.Print(1, "HttpUtilConcrete: PellSDK ProtoHttpData failed (%d)", sent);
            Fail();
        } else {
            m_uCount += static_cast<uint32_t>(sent);
        }
        return;
    }
    m_DebugClient.Print(1, "HttpUtilConcrete: Upload complete [%u]", m_uTotal);
    // The counters start over for the reply. After a 500-byte upload, a reply of unknown length
    // would otherwise see 500 of 500 and end at once with nothing received.
    m_uTotal = 0;
    m_uCount = 0;
    m_eState = kWaitingForHeader;
}

int32_t HttpUtilConcrete::Update() {
    if (m_eState == kIdle || m_eState == kComplete || m_eState == kFailed) return m_eState;
    char host[kHostSize] = "";
    ProtoHttpStatus(m_pProtoHttp, Selector('h', 'o', 's', 't'), host, sizeof host);
    ProtoHttpUpdate(m_pProtoHttp);
    if (ProtoHttpStatus(m_pProtoHttp, Selector('t', 'i', 'm', 'e'), nullptr, 0) != 0) {
        m_DebugClient.Print(2, "HttpUtilConcrete: Failing on timeout from [%s]", host);
        Fail();
        return m_eState;
    }
    switch (m_eState) {
        case kWaitingForHeader: WaitForHeader(host); break;
        case kReceiving: Receive(host); break;
        case kSending: Send(); break;
        default: break;
    }
    if (m_eState != kFailed) {
        const int32_t done = ProtoHttpStatus(m_pProtoHttp, Selector('d', 'o', 'n', 'e'), nullptr, 0);
        if (done != 0) {
            const int32_t code = ProtoHttpStatus(m_pProtoHttp, Selector('c', 'o', 'd', 'e'), nullptr, 0);
            // This comes after the state's own step, so even a body just completed turns into a
            // failure when the code is outside 200 to 299: 204 is rounded down to 200 and passes,
            // 404 to 400 and fails.
            if (done < 0 || code / 100 * 100 != 200) {
                m_DebugClient.Print(2, "HttpUtilConcrete: Failing on status error [%d] or error code [%d] from [%s]",
                                    done, code, host);
                Fail();
            } else if (done > 0 && m_eState != kReceiving) {
                // While receiving, a finished exchange is not enough, since part of the body may
                // still have to be read; Receive() ends that state itself.
                m_eState = kComplete;
            }
        }
    }
    if (m_eState == kComplete) {
        m_DebugClient.Print(1, "HttpUtilConcrete: Download complete [%u]", m_uTotal);
        if (m_bZeroTerminate && m_pBuffer != nullptr && m_uCount < m_uBufferSize) m_pBuffer[m_uCount] = '\0';
    }
    return m_eState;
}

bool HttpUtilOperation::OperationProcess(Operation*) {
    if (m_eResult == kRunning) {
        const int32_t state = m_pUtil->Update();
        if (state == HttpUtilConcrete::kComplete) m_eResult = kSucceeded;
        if (state == HttpUtilConcrete::kFailed) m_eResult = kFailed;
    }
    // Tested again after the step, so a result reached there is reported in the same call, and a
    // request that failed to start on the first one.
    if (m_eResult == kSucceeded) {
        // The callback gets the utility's own pointer. An allocated body is freed by the next
        // request or Reset(), so the callback must copy what it wants to keep.
        if (m_pCallback != nullptr) m_pCallback->HttpUtilSuccess(m_pUtil->GetBuffer(), m_pUtil->GetReceived());
        return false;
    }
    if (m_eResult == kFailed) {
        if (m_pCallback != nullptr) m_pCallback->HttpUtilFailure(m_pUtil->Status(MakeFourCharId('c', 'o', 'd', 'e'), nullptr, 0));
        return false;
    }
    return true;
}

}  // namespace Quib
