// A file-system device whose one file is a network stream: the stream's
// owner pushes bytes in from the game's thread, and a player reads any path
// on the drive sequentially from a file-system worker thread, waiting until
// enough bytes arrived. The buffer is a sliding window: bytes read leave it
// and the rest moves to the front.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/filesys/device_driver.h"
#include "engine/thread/sync/mutex.h"
#include "engine/thread/sync/sync_parameters.h"
#include "quib/core/debug/debug_client.h"

namespace Quib {

class MemoryStrategy;

class VirtualDriveURL final : public qv::core::filesys::DeviceDriver {
  public:
    static constexpr uint32_t kWaitMs = 20;
    static constexpr int kDefaultReadSize = 32768;

    VirtualDriveURL(const char* driveName, uint32_t bufferSize, MemoryStrategy* memory);
    ~VirtualDriveURL() override;

    bool Init() override;
    void* Open(const char* path, uint32_t openFlags, void** parentHandle) override;
    void Close(void* driverHandle) override;
    int64_t Read(void* driverHandle, void* buffer, uint32_t size, qv::core::filesys::DeviceDriver* parentDriver,
                 void* parentHandle) override;
    // The drive reads strictly forwards: every seek answers the current position.
    uint64_t Seek(void* driverHandle, uint64_t offset, int whence, qv::core::filesys::DeviceDriver* parentDriver,
                  void* parentHandle) override;
    uint64_t GetSize(void* driverHandle) override;
    int GetOptimalReadSize() override;

    // The stream's side (game's thread).
    void SetupFileBuffer(uint32_t fileSize, uint32_t streamBufferSize);
    void RestartStream();
    uint32_t ReceiveData(const void* data, uint32_t size);
    bool ReadyToStream();
    // Stopping releases a reader that waits; answers the ready flag.
    bool StopStream(bool stop);

    const uint8_t* GetBuffer() const { return m_pFileBuffer; }
    uint32_t GetBufferTail();
    bool IsStreaming();
    uint32_t GetFreeRoom();
    uint32_t GetTotalFileSize();
    uint32_t GetTotalDownloaded();
    uint32_t GetCurrentFilePosition();

  private:
    // Under the mutex: hands out up to `amount` bytes; the count copied.
    uint32_t CopyOut(uint8_t* destination, uint32_t amount);

    DebugClient m_DebugClient{"VirtualDriveModule"};
    uint8_t* m_pFileBuffer = nullptr;
    uint32_t m_uBufferTail = 0;
    uint32_t m_uCurrentFilePosition = 0;
    uint32_t m_uTotalDownloaded = 0;
    uint32_t m_uTotalFileSize = 0;
    uint32_t m_uStreamBufferSize = 0;
    uint32_t m_uBufferSize;
    Vy::Thread::MutexParameters m_MutexParameters{true, "VDURLMutex"};
    bool m_bReadyToStream = false;
    bool m_bAllDataReceived = false;
    Vy::Thread::Mutex m_Mutex{nullptr, false};
    // The stop signal of a waiting reader: read outside the mutex.
    std::atomic<uint32_t> m_uStreamContinue{0};
    bool m_bStreaming = false;
    MemoryStrategy* m_pMemoryStrategy;
};

}  // namespace Quib
