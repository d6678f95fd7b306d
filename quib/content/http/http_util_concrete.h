// The HTTP utility over the network library's HTTP client. Update() advances
// one step; the operation each request returns calls it once per frame and
// reports the end to the request's callback.
#pragma once

#include <cstdint>

#include "pellnet/protohttp.h"
#include "quib/content/http/http_util.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"

namespace Quib {

class HttpUtilOperation;

class HttpUtilConcrete : public HttpUtil {
  public:
    enum State : int32_t {
        kIdle = 0,
        kWaitingForHeader = 1,
        kReceiving = 2,
        kSending = 3,
        kComplete = 4,
        kFailed = 5,
    };
    static constexpr uint32_t kHostSize = 256;

    // Owns a new handle of the network library.
    HttpUtilConcrete(int32_t protoHttpParameter, MemoryStrategy* memory);
    // Adopts the caller's handle (not destroyed here); the default strategy.
    explicit HttpUtilConcrete(ProtoHttpRefT* protoHttp);
    ~HttpUtilConcrete() override;

    Operation* GetToBuffer(const char* url, char* buffer, uint32_t bufferSize, HttpUtilCallback* callback) override;
    Operation* Get(const char* url, MemoryStrategy* memory, HttpUtilCallback* callback) override;
    Operation* PostToBuffer(const char* url, const char* data, uint32_t size, char* buffer, uint32_t bufferSize,
                            HttpUtilCallback* callback) override;
    Operation* Post(const char* url, const char* data, uint32_t size, MemoryStrategy* memory,
                    HttpUtilCallback* callback) override;
    int32_t Control(int32_t selector, int32_t value, int32_t value2, void* pointer) override;
    void Abort() override;
    void Reset() override;

    int32_t Status(int32_t selector, void* buffer, int32_t size);
    // Percent; both counts are reported even when the total is 0.
    uint32_t GetProgress(uint32_t* transferred, uint32_t* total) const;
    char* GetBuffer() const { return m_pBuffer; }
    uint32_t GetReceived() const { return m_uCount; }
    void SetHeaderCallback(ProtoHttpCustomHeaderCbT* customHeader, ProtoHttpReceiveHeaderCbT* receiveHeader);
    // One step of the transfer; the state afterwards.
    int32_t Update();
    int32_t GetState() const { return m_eState; }

  private:
    // Both start a request and wrap it in an operation.
    bool StartGet(const char* url, MemoryStrategy* memory, char* buffer, uint32_t bufferSize);
    bool StartPost(const char* url, const char* data, uint32_t size, MemoryStrategy* memory, char* buffer,
                   uint32_t bufferSize);
    Operation* MakeOperation(bool started, HttpUtilCallback* callback);
    void Fail();
    void WaitForHeader(const char* host);
    void Receive(const char* host);
    void Send();

    DebugClient m_DebugClient{"HttpUtilModule"};
    ProtoHttpRefT* m_pProtoHttp = nullptr;
    MemoryStrategy* m_pDownloadMemory = nullptr;
    MemoryStrategy* m_pMemoryStrategy = nullptr;
    char* m_pBuffer = nullptr;
    const char* m_pUploadData = nullptr;
    uint32_t m_uBufferSize = 0;
    int32_t m_eState = kIdle;
    uint32_t m_uTotal = 0;
    uint32_t m_uCount = 0;
    bool m_bOwnsProtoHttp = false;
    bool m_bCallersBuffer = false;
    bool m_bZeroTerminate = false;
};

// The operation of one request: steps the utility until it completes or
// fails, then calls the callback once. The utility must be a counted object
// (made with new from a memory strategy), never a member of another.
class HttpUtilOperation final : public OperationStrategy {
  public:
    enum Result : int32_t { kRunning = 0, kSucceeded = 1, kFailed = 2 };
    HttpUtilOperation(HttpUtilConcrete* util, HttpUtilCallback* callback, int32_t result)
        : m_pUtil(util), m_pCallback(this, callback), m_eResult(result) {}
    bool OperationProcess(Operation* operation) override;
    // The transfer goes on; only Abort stops it.
    void OperationCancel(Operation*) override {}

  private:
    // Keeps the utility alive while its request runs.
    RefPtr<HttpUtilConcrete> m_pUtil;
    OperationTargetLink<HttpUtilCallback> m_pCallback{this, nullptr};
    int32_t m_eResult;
};

}  // namespace Quib
