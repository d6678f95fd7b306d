// Blocking file access for the patch thread.
#include "quib/productupdate/product_update_file.h"

#include "engine/filesys/queries.h"
#include "engine/thread/thread.h"
#include "engine/thread/thread_time.h"
#include "quib/core/base/debug_report.h"

namespace Quib {

using qv::core::filesys::AsyncOp;

namespace {
constexpr int kGiveUpWaitMs = 10;

const char* StatusName(int status) {
    switch (status) {
        case AsyncOp::OPSTATUS_NEW: return "NEW";
        case AsyncOp::OPSTATUS_PENDING: return "PENDING";
        case AsyncOp::OPSTATUS_COMPLETE: return "COMPLETE";
        case AsyncOp::OPSTATUS_CANCELLED: return "CANCELLED";
        default: return "FAILED";
    }
}
}  // namespace

ProductUpdateFile::ProductUpdateFile(const std::atomic<bool>* keepGoing) : m_pKeepGoing(keepGoing) {
    m_DebugClient.Print(0, "ProductUpdateFile::Constructor");
}

ProductUpdateFile::~ProductUpdateFile() {
    m_DebugClient.Print(0, "ProductUpdateFile::Destructor");
    if (m_pHandle != nullptr) {
        m_DebugClient.Print(0, "ProductUpdateFile::Destructor - file handle still set - attempting Close");
        Close(true);
    }
}

int ProductUpdateFile::Wait(const char* what) {
    for (;;) {
        const int status = m_Operation.GetStatus();
        if (status != AsyncOp::OPSTATUS_PENDING && status != AsyncOp::OPSTATUS_NEW) {
            m_DebugClient.Print(1, "ProductUpdateFile::%s - %s", what, StatusName(status));
            return status;
        }
        if (m_pKeepGoing != nullptr && !m_pKeepGoing->load()) {
            GiveUp();
            return AsyncOp::OPSTATUS_CANCELLED;
        }
        Vy::Thread::Sleep(1);
    }
}

void ProductUpdateFile::GiveUp() {
    // A queued operation is cancelled; one the device thread has already
    // taken (or queued again for its next piece) still ends, and is waited
    // for: it may write into the caller's buffer or make a handle that only
    // this object can close.
    while (m_Operation.GetStatus() == AsyncOp::OPSTATUS_PENDING) {
        m_Operation.Cancel();
        m_Operation.GetStatus(Vy::Thread::GetThreadTime() + kGiveUpWaitMs);
    }
}

int ProductUpdateFile::Open(const char* path, uint32_t flags) {
    m_DebugClient.Print(1, "ProductUpdateFile::Open [%s][%08X]", path != nullptr ? path : "", flags);
    if (!QUIB_CHECK_AS(m_pHandle == NULL, "m_pHandle == NULL", "File already open!")) return -1;
    m_DebugClient.Print(0, "ProductUpdateFile::Open - opening file");
    m_Operation.Open(path, flags);
    m_uPosition = 0;
    if (Wait("Open") == AsyncOp::OPSTATUS_COMPLETE) {
        m_pHandle = m_Operation.GetResultHandle();
    } else if (m_Operation.GetStatus() == AsyncOp::OPSTATUS_COMPLETE) {
        // The open ended after the wait was given up: its handle is closed
        // here, nobody else knows it.
        m_pHandle = m_Operation.GetResultHandle();
        Close(true);
    }
    if (m_pHandle == nullptr && (m_pKeepGoing == nullptr || m_pKeepGoing->load()))
        m_DebugClient.Print(1, "ProductUpdateFile::Open - File could not be opened!");
    return m_pHandle != nullptr ? 0 : -1;
}

void ProductUpdateFile::Close(bool force) {
    if (m_pHandle == nullptr) return;
    if ((m_pKeepGoing != nullptr && m_pKeepGoing->load()) || force) {
        m_Operation.Close(m_pHandle);
        // A forced close waits for its end whatever the flag says: the handle
        // must not outlive the step.
        if (force)
            m_Operation.WaitForCompletion();
        else
            Wait("Close");
        // A close given up may still have ended on the device thread.
        if (m_Operation.GetStatus() == AsyncOp::OPSTATUS_COMPLETE) {
            m_pHandle = nullptr;
            m_uPosition = 0;
        }
    }
    QUIB_CHECK_AS(m_pHandle == NULL, "m_pHandle == NULL", "File still open!");
}

uint64_t ProductUpdateFile::Read(void* buffer, unsigned size) {
    if (!QUIB_CHECK(m_pHandle != NULL, kNullObjectMessage)) return 0;
    m_Operation.Read(m_pHandle, buffer, m_uPosition, size);
    const uint64_t done = Wait("Read") == AsyncOp::OPSTATUS_COMPLETE ? m_Operation.GetResultSize() : 0;
    m_uPosition += done;
    return done;
}

uint64_t ProductUpdateFile::Write(const void* buffer, unsigned size) {
    if (!QUIB_CHECK(m_pHandle != NULL, kNullObjectMessage)) return 0;
    m_Operation.Write(m_pHandle, buffer, m_uPosition, size);
    const uint64_t done = Wait("Write") == AsyncOp::OPSTATUS_COMPLETE ? m_Operation.GetResultSize() : 0;
    m_uPosition += done;
    return done;
}

int ProductUpdateFile::Seek(int64_t offset, SeekOrigin origin) {
    switch (origin) {
        case kSeekCurrent: m_uPosition += static_cast<uint64_t>(offset); break;
        case kSeekBegin: m_uPosition = static_cast<uint64_t>(offset); break;
        case kSeekEnd: m_uPosition = Size() - static_cast<uint64_t>(offset); break;
        default: QUIB_FAIL("false", "Unknown file seek origin value"); return -1;
    }
    return 0;
}

uint64_t ProductUpdateFile::Size() {
    return m_pHandle != nullptr ? qv::core::filesys::GetSize(m_pHandle) : 0;
}

}  // namespace Quib
