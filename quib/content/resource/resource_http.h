// The "http" and "https" schemes: one HTTP transfer per resource, received
// into a block of the announced length or into the caller's buffer.
#pragma once

#include <cstdint>

#include "pellnet/protohttp.h"
#include "quib/content/resource/resource_manager.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/text/string_concrete.h"

namespace Quib {

// Holds one transfer and its bytes: Process drives it from header to end, and GetData then hands
// out the result, which lives as long as the object unless the caller supplied the buffer.
class ResourceHttp final : public Resource {
  public:
    ResourceHttp(const char* url, void* buffer, uint32_t size, MemoryStrategy* memory);
    ~ResourceHttp() override;
    const char* GetURL() override { return m_URL.GetString(); }
    void* GetData(const char* requester, uint32_t* size) override;
    int32_t Process(uint32_t* total, uint32_t* received);

  private:
    // Progress within kResourceLoading; once m_eState has changed, the step is no longer
    // consulted.
    enum Step : int32_t { kNotStarted = 0, kWaitingForHeader = 1, kReceiving = 2, kComplete = 3, kError = 4 };
    void FailTransfer();
    void DestroyHandle();

    DebugClient m_DebugClient{"ResourceModule"};
    StringConcrete m_URL;
    uint8_t* m_pData = nullptr;
    uint32_t m_uBufferSize = 0;
    // Null when the caller supplied the buffer; otherwise it allocates and frees m_pData.
    MemoryStrategy* m_pMemoryStrategy;
    bool m_bCallersBuffer;
    int32_t m_eState = kResourceLoading;
    ProtoHttpRefT* m_pHttp = nullptr;
    uint32_t m_uTotal = 0;
    uint32_t m_uReceived = 0;
    int32_t m_eStep = kNotStarted;
    // The received count at which the body is complete: the announced length, or the whole
    // caller's buffer when none was announced.
    uint32_t m_uRoom = 0;
};

// Keeps no state of its own; everything about a transfer is in its ResourceHttp.
class ResourceProtocolHttp final : public ResourceProtocol {
  public:
    bool HandlesScheme(const char* scheme) override;
    void CreateResource(const char* url, MemoryStrategy* memory, RefPtr<Resource>& out) override;
    void CreateResource(const char* url, void* buffer, uint32_t size, RefPtr<Resource>& out) override;
    int32_t ProcessResource(Resource* resource, uint32_t* total, uint32_t* received) override;
    bool UsesNetwork() override { return true; }
};

}  // namespace Quib
