// ProductUpdateFile: blocking file access with its own position over the
// asynchronous file system, for the patch thread. Every operation polls its
// asynchronous operation and sleeps a millisecond between polls; it stops
// waiting as soon as the owner's continue flag is cleared: a queued operation
// is cancelled, one the device thread already runs is let finish, so
// that no buffer or handle outlives the wait.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/filesys/async_op.h"
#include "engine/filesys/file_stream.h"
#include "quib/core/debug/debug_client.h"

namespace Quib {

class ProductUpdateFile final : public qv::core::filesys::IFileStream {
  public:
    explicit ProductUpdateFile(const std::atomic<bool>* keepGoing);
    // Closes (forced) a file still open.
    ~ProductUpdateFile() override;

    // 0 when open, -1 otherwise.
    int Open(const char* path, uint32_t flags);
    void Close(bool force);
    bool IsOpen() const { return m_pHandle != nullptr; }

    uint64_t Read(void* buffer, unsigned size) override;
    uint64_t Write(const void* buffer, unsigned size) override;
    uint64_t Tell() override { return m_uPosition; }
    int Seek(int64_t offset, SeekOrigin origin) override;
    uint64_t Size() override;

  private:
    // The final status, or OPSTATUS_CANCELLED when the wait was given up.
    int Wait(const char* what);
    // Cancels the current operation, or waits for its end when the device
    // thread has already taken it.
    void GiveUp();

    DebugClient m_DebugClient{"ProductUpdateModule"};
    const std::atomic<bool>* m_pKeepGoing;
    qv::core::filesys::AsyncOp m_Operation;
    qv::core::filesys::Handle* m_pHandle = nullptr;
    uint64_t m_uPosition = 0;
};

}  // namespace Quib
