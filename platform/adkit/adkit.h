// The advertising client kit that the ad manager drives, as a small stand-in:
// a client started with a start-up record, ticked by its owner, with a client
// state, zones entered and left by name, and one subscriber per advertising
// surface. Ads are served from local files: a client serves only a service
// that exists as a folder of the media folder (SetMediaFolder), and the media
// of a subscriber named N is the first file "N.*" in it.
//
// Threads: the client's worker thread calls the subscribers' callbacks (media
// download, download complete, view update) under the kit's own lock, never
// under its owner's. A subscriber is served only between Register and
// Unregister, which take that lock: the most derived class registers at the
// end of its constructor and unregisters first thing in its destructor, so no
// callback reaches a subscriber that is half built or half destroyed.
// Memory: every allocation of the kit goes to the buffer or the hooks set
// last (SetAllocationBuffer / SetAllocationHooks), else to the C heap.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace adkit {

enum ClientState : int32_t {
    kStateError = 0, kStateInitializing, kStateReady, kStatePaused, kStateShutdown, kStateNotConnected,
    kStateLocateService, kStateLocateServiceRequest, kStateOpenSession, kStateOpenSessionRequest, kStateConnected,
    kStateEnterZone, kStateEnterZoneRequest, kStateExitZone, kStateExitZoneRequest, kStateMediaRequest,
    kStateMediaDownload, kStateMediaDownloadComplete, kStateMediaClearBuffer, kStateMediaIdle, kStateMediaError,
    kStateRotateAsset, kStateMax,
};

// Flags of the start-up record.
inline constexpr uint16_t kFlagFlushMediaBuffer = 1u << 0;
inline constexpr uint16_t kFlagDownloadMediaImmediate = 1u << 1;
inline constexpr uint16_t kFlagCreateDebugCSV = 1u << 2;
inline constexpr uint16_t kFlagFastNetwork = 1u << 5;
inline constexpr uint16_t kFlagSmallNetwork = 1u << 6;

inline constexpr size_t kNameSize = 32;

struct StartupRecord {
    const char* pSKU = nullptr;
    const char* pSKUVersion = nullptr;
    const void* pPublicKey = nullptr;
    uint16_t uFlags = 0;
    int32_t iLogLevelFile = 0;
    int32_t iLogLevelConsole = 0;
    uint32_t uImpressionFlushTime = 0;
    int32_t iAngleUnits = 3;  // 0 dot product... as the kit codes them
    int32_t iSizeUnits = 2;
    char strName[kNameSize] = {};
    char strService[kNameSize] = {};
    uint8_t aReserved[16] = {};
};

// What a subscriber reports about its surface.
struct ViewReport {
    int32_t iSizeUnits;
    int32_t iAngleUnits;
    uint8_t uVisible;
    uint16_t uScreenWidth;
    uint16_t uScreenHeight;
    int32_t iValue;
    float fValue;
};

class Client;

class Subscriber {
  public:
    explicit Subscriber(const char* name);
    virtual bool MediaDownload(uint32_t assetId) = 0;
    virtual bool MediaDownloadComplete(const void* data, uint32_t size, uint32_t dataType, uint32_t assetId) = 0;
    virtual void ViewUpdate() = 0;
    virtual ~Subscriber();

    const char* GetName() const { return m_strName; }
    // 0 not seen, 1 seen, 2 partly, 3 fully: what the last report showed.
    int32_t GetViewState() const { return m_iViewState.load(); }
    void ReportView(const ViewReport& report);
    uint32_t GetImpressions() const { return m_uImpressions.load(); }

  protected:
    void Register();
    // Safe to call twice; the base destructor calls it too.
    void Unregister();

    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

  private:
    friend class Client;
    char m_strName[64];
    // Written by the worker, read by the owner's thread.
    std::atomic<int32_t> m_iViewState{0};
    std::atomic<uint32_t> m_uImpressions{0};
    uint32_t m_uServedAsset = 0;  // the asset last offered, 0 for none
    Subscriber* m_pNextSubscriber = nullptr;
    bool m_bRegistered = false;
};

// Data-type codes of the media files, by extension.
uint32_t DataTypeForExtension(const char* extension);

void SetMediaFolder(const char* folder);

void SetAllocationBuffer(void* buffer, size_t size);
void ClearAllocationBuffer();
using AllocateFunction = void* (*)(size_t size);
using FreeFunction = void (*)(void* block);
void SetAllocationHooks(AllocateFunction allocate, FreeFunction free);

// The client, or null when the record is not usable; its state tells whether
// it reached the service (ERROR when not).
Client* Start(const StartupRecord& record);
// Stops the worker and frees the client; non-zero on success.
int32_t Stop(Client* client, int32_t flag, void* object);
void Tick(Client* client, int32_t value);
// ERROR for a null client.
int32_t GetState(const Client* client);
void EnterZone(Client* client, const char* zone);
void ExitZone(Client* client, const char* zone);
void Suspend(Client* client);
void Resume(Client* client);
void SetOption(Client* client, uint32_t value);
void SetSecondOption(Client* client, uint32_t value);
uint32_t QueryOption(const Client* client);
// The current zone's name, "" outside zones; for tests and logs.
const char* GetZone(const Client* client);

}  // namespace adkit
