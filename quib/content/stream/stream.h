// Streams: a URL played as a file. The network library's stream feeds the
// bytes into a VirtualDriveURL registered with the file system, whose one
// file any player can read. Bytes move in pieces of at most 16 KB, and a
// process-wide throttle can cap them per second.
#pragma once

#include <cstdint>

#include "engine/filesys/device.h"
#include "pellnet/protostream.h"
#include "quib/content/stream/virtual_drive_url.h"
#include "quib/core/base/base.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/observer/observer_interfaces.h"

namespace Quib {

class MemoryStrategy;

struct StreamInfo {
    uint32_t m_uTotalFileSize = 0;
    uint32_t m_uTotalDownloaded = 0;
    uint32_t m_uCurrentFilePosition = 0;
    int32_t m_eState = 0;
};

// The host's throttle (its developer menu): off at start, 24,576 bytes per second.
struct StreamThrottle {
    static constexpr int32_t kDefaultRate = 24576;
    static constexpr int32_t kRateStep = 1024;
    static void Set(bool enabled, int32_t bytesPerSecond);
    static bool IsEnabled();
    static int32_t GetRate();
};

class Stream : public Base {
  public:
    // A stream on the drive "URL:" from `memory`, handed to the collector.
    static Stream* Create(const char* url, uint32_t windowSize, MemoryStrategy* memory);

    ~Stream() override = default;
    virtual bool ReadyToStream() = 0;
    virtual const uint8_t* GetBuffer() = 0;
    virtual uint32_t GetBufferTail() = 0;
    virtual bool IsStreaming() = 0;
    virtual void Stop() = 0;
    virtual void Restart() = 0;
    virtual void GetStreamInfo(StreamInfo* info) = 0;
    virtual const char* GetDriveName() = 0;
    virtual int32_t GetState() = 0;
};

class StreamConcrete final : public Stream, public ProcessObserver {
  public:
    enum State : int32_t {
        kOpening = 0,
        kReceiving = 1,
        kWaitingForLargerPiece = 2,
        kNoNewData = 3,
        kBufferFull = 4,
        kDone = 5,
        kError = 6,
    };
    static constexpr int32_t kPieceSize = 16384;
    static constexpr int32_t kProtoStreamBuffer = 32768;
    static constexpr int32_t kCallbackRate = 100;
    static constexpr int32_t kTimeoutMs = 270000000;
    static constexpr int32_t kMaxSmallOffers = 10;
    static constexpr uint32_t kUrlSize = 256;
    static constexpr uint32_t kDriveNameSize = 16;

    StreamConcrete(const char* url, uint32_t windowSize, MemoryStrategy* memory, const char* driveName);
    ~StreamConcrete() override;

    bool ReadyToStream() override { return m_Drive.ReadyToStream(); }
    const uint8_t* GetBuffer() override { return m_Drive.GetBuffer(); }
    uint32_t GetBufferTail() override { return m_Drive.GetBufferTail(); }
    bool IsStreaming() override { return m_Drive.IsStreaming(); }
    void Stop() override;
    void Restart() override;
    void GetStreamInfo(StreamInfo* info) override;
    const char* GetDriveName() override { return m_strDriveName; }
    int32_t GetState() override { return m_eState; }

    void SetNextURL(const char* url);
    void ProcessComplete() override;
    // What the stream's callback does with one offer; the bytes taken.
    int32_t OnStream(int32_t status, const uint8_t* data, int32_t size);
    VirtualDriveURL& GetDrive() { return m_Drive; }

  private:
    void Startup(const char* url);
    void StreamClear();
    // Ends the network transfer but leaves the drive readable.
    void CloseTransfer();
    void Register();
    void Unregister();
    int32_t OnData(const uint8_t* data, int32_t size);
    static int32_t Callback(ProtoStreamRefT* stream, int32_t status, const uint8_t* data, int32_t size, void* user);

    DebugClient m_DebugClient{"StreamModule"};
    MemoryStrategy* m_pMemoryStrategy;
    ProtoStreamRefT* m_pStream = nullptr;
    VirtualDriveURL m_Drive;
    qv::core::filesys::Device* m_pDevice = nullptr;
    char m_strURL[kUrlSize] = {};
    char m_strDriveName[kDriveNameSize] = {};
    bool m_bActive = false;
    int32_t m_eState = kOpening;
    int32_t m_iPreviousOffer = 0;
    int32_t m_iSmallOffers = 0;
    int32_t m_iThrottleCutoff = 0;
    int32_t m_iConsumedThisSecond = 0;
    uint32_t m_uSecondStart = 0;
    bool m_bSecondStarted = false;
    bool m_bRegistered = false;
};

}  // namespace Quib
