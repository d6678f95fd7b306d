// DownloadStreamer: downloads one URL into one file through the network
// library's stream protocol, a little every frame (it is a per-frame
// observer of the facade while it lives). It keeps the running checksum of
// the bytes received, the same FNV-1 variant the patches use.
#pragma once

#include <cstdint>

#include "engine/filesys/async_op.h"
#include "pellnet/protostream.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/observer/observer_interfaces.h"

namespace Quib {

class MemoryStrategy;

class DownloadStreamer final : public ProcessObserver {
  public:
    enum Status : int32_t { kWorking = 0, kTransferring = 1, kDone = 2, kFailed = 3 };
    static constexpr uint32_t kTextSize = 256;

    DownloadStreamer(MemoryStrategy* heap, int32_t streamBufferSize, uint32_t copyBufferSize);
    ~DownloadStreamer() override;

    // Clears the previous transfer and starts this one.
    void Start(const char* url, const char* path);
    int32_t GetStatus() const { return m_iStatus; }
    // Percent of the announced size while transferring, 100 once complete.
    uint32_t GetProgress() const;
    uint32_t GetChecksum() const { return m_uChecksum; }

    // One frame's work.
    void ProcessComplete() override;

  private:
    void Clear();
    void Fail();
    bool WriteChunk(const char* data, uint32_t size);

    DebugClient m_DebugClient{"DownloadStreamer"};
    MemoryStrategy* m_pHeap;
    ProtoStreamRefT* m_pStream;
    char* m_pCopyBuffer;
    uint32_t m_uCopyBufferSize;
    char m_strUrl[kTextSize] = {};
    char m_strPath[kTextSize] = {};
    int32_t m_iStatus = kFailed;
    uint32_t m_uChecksum = 0;
    uint64_t m_uWritten = 0;
    qv::core::filesys::AsyncOp m_FileOperation;
    qv::core::filesys::Handle* m_pFile = nullptr;
    bool m_bRegistered = false;
};

}  // namespace Quib
