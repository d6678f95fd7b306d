// The download streamer.
#include "quib/productupdate/download_streamer.h"

#include "engine/filesys/filesys_types.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/safe_string.h"
#include "quib/productupdate/patch_file.h"

namespace Quib {

using qv::core::filesys::AsyncOp;

DownloadStreamer::DownloadStreamer(MemoryStrategy* heap, int32_t streamBufferSize, uint32_t copyBufferSize)
    : m_pHeap(heap), m_pStream(ProtoStreamCreate(streamBufferSize)), m_uCopyBufferSize(copyBufferSize) {
    m_pCopyBuffer = heap != nullptr ? static_cast<char*>(heap->MemoryAllocate(copyBufferSize, __FILE__, __LINE__, 0))
                                    : nullptr;
    if (Facade* facade = Facade::GetInstance()) {
        facade->GetProcessObservers().AddObserver(this);
        m_bRegistered = true;
    }
}

DownloadStreamer::~DownloadStreamer() {
    Clear();
    if (m_bRegistered)
        if (Facade* facade = Facade::GetInstance()) facade->GetProcessObservers().RemoveObserver(this);
    if (m_pCopyBuffer != nullptr) m_pHeap->MemoryDeallocate(m_pCopyBuffer);
    ProtoStreamDestroy(m_pStream);
}

void DownloadStreamer::Clear() {
    if (m_pStream != nullptr) ProtoStreamClose(m_pStream);
    if (m_pFile != nullptr) {
        m_FileOperation.Close(m_pFile);
        m_FileOperation.WaitForCompletion();
        m_pFile = nullptr;
    }
    m_uWritten = 0;
    m_uChecksum = kPatchHashBasis;
}

void DownloadStreamer::Fail() {
    Clear();
    m_iStatus = kFailed;
}

void DownloadStreamer::Start(const char* url, const char* path) {
    Clear();
    if (!QUIB_CHECK_AS(url != NULL && path != NULL, "pURL != NULL && pPath != NULL", kNullObjectMessage) ||
        m_pStream == nullptr || m_pCopyBuffer == nullptr) {
        m_iStatus = kFailed;
        return;
    }
    StringnCopyTerminated(m_strUrl, url, sizeof m_strUrl);
    StringnCopyTerminated(m_strPath, path, sizeof m_strPath);
    m_FileOperation.Open(m_strPath, qv::core::filesys::FOPEN_WRITE | qv::core::filesys::FOPEN_CREATE_ALWAYS);
    if (m_FileOperation.WaitForCompletion() != AsyncOp::OPSTATUS_COMPLETE ||
        (m_pFile = m_FileOperation.GetResultHandle()) == nullptr) {
        m_DebugClient.Print(1, "DownloadStreamer: could not create [%s]", m_strPath);
        Fail();
        return;
    }
    if (ProtoStreamOpen(m_pStream, m_strUrl) != 0) {
        m_DebugClient.Print(1, "DownloadStreamer: refused address [%s]", m_strUrl);
        Fail();
        return;
    }
    m_iStatus = kWorking;
}

bool DownloadStreamer::WriteChunk(const char* data, uint32_t size) {
    m_FileOperation.Write(m_pFile, data, m_uWritten, size);
    if (m_FileOperation.WaitForCompletion() != AsyncOp::OPSTATUS_COMPLETE || m_FileOperation.GetResultSize() != size)
        return false;
    m_uWritten += size;
    m_uChecksum = PatchHash(data, size, m_uChecksum);
    return true;
}

void DownloadStreamer::ProcessComplete() {
    if (m_iStatus != kWorking && m_iStatus != kTransferring) return;
    ProtoStreamUpdate(m_pStream);
    for (;;) {
        const int32_t got = ProtoStreamRecv(m_pStream, m_pCopyBuffer, static_cast<int32_t>(m_uCopyBufferSize));
        if (got == PROTOSTREAM_ERR_FAILED) {
            m_DebugClient.Print(1, "DownloadStreamer: [%s] failed (%d)", m_strUrl,
                                ProtoStreamStatus(m_pStream, PELL_FOURCC('c', 'o', 'd', 'e')));
            Fail();
            return;
        }
        if (got == PROTOSTREAM_ERR_DONE) {
            m_FileOperation.Close(m_pFile);
            const bool closed = m_FileOperation.WaitForCompletion() == AsyncOp::OPSTATUS_COMPLETE;
            m_pFile = nullptr;
            m_iStatus = closed ? kDone : kFailed;
            return;
        }
        if (got == 0) return;
        m_iStatus = kTransferring;
        if (!WriteChunk(m_pCopyBuffer, static_cast<uint32_t>(got))) {
            Fail();
            return;
        }
    }
}

uint32_t DownloadStreamer::GetProgress() const {
    if (m_iStatus == kDone) return 100;
    if (m_iStatus != kTransferring) return 0;
    const int32_t size = ProtoStreamStatus(m_pStream, PELL_FOURCC('s', 'i', 'z', 'e'));
    if (size <= 0) return 0;
    const uint64_t percent = m_uWritten * 100 / static_cast<uint64_t>(size);
    return percent > 100 ? 100 : static_cast<uint32_t>(percent);
}

}  // namespace Quib
