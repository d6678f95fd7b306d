// Media uploads: one picture or video, with an optional XML description, as
// a multipart/form-data body built in the caller's buffer, signed with a
// SHA-1 digest over the body and the server's key, and posted with the
// HTTP utility. The game writes the media and description bytes straight
// into the body between the calls:
//     Init -> [GetMediaBuffer, write, SetMediaSize] -> [GetMetaDataBuffer,
//     write, SetMetaDataSize] -> Upload
#pragma once

#include <cstdint>

#include "quib/content/http/http_util_concrete.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/debug/debug_client.h"

namespace Quib {

class MemoryStrategy;

class MediaUploadObserver {
  public:
    virtual void UploadSucceeded() = 0;
    virtual void UploadFailed() = 0;

  protected:
    ~MediaUploadObserver() = default;
};

class QmvMediaUploadUtil : public Base {
  public:
    enum MediaType : int32_t { kVideo = 0, kImage = 16 };
    static QmvMediaUploadUtil* Create(MemoryStrategy* memory);

    ~QmvMediaUploadUtil() override = default;
    virtual void Init(char* sendBuffer, uint32_t sendBufferSize, int32_t mediaType) = 0;
    virtual char* GetMediaBuffer(const char* fileName) = 0;
    virtual uint32_t GetMediaBufferSize() = 0;
    virtual void SetMediaSize(uint32_t size) = 0;
    virtual char* GetMetaDataBuffer(const char* fileName) = 0;
    virtual uint32_t GetMetaDataBufferSize() = 0;
    virtual void SetMetaDataSize(uint32_t size) = 0;
    virtual void Upload(MediaUploadObserver* observer) = 0;
    virtual uint32_t GetProgress(uint32_t* done, uint32_t* total) = 0;
};

class QmvMediaUploadUtilConcrete final : public QmvMediaUploadUtil, public HttpUtilCallback {
  public:
    enum State : int32_t { STATE_INIT = 0, STATE_SENDING = 1, STATE_SUCCEEDED = 2, STATE_FAILED = 3 };
    // Room kept for the closing boundary.
    static constexpr uint32_t kClosingRoom = 60;
    static constexpr uint32_t kResponseSize = 256;
    static constexpr const char* kBoundary = "------------------------NwNgiKxFhkS0yamuHPK2m1vbT8cef";

    explicit QmvMediaUploadUtilConcrete(MemoryStrategy* memory);

    void Init(char* sendBuffer, uint32_t sendBufferSize, int32_t mediaType) override;
    char* GetMediaBuffer(const char* fileName) override;
    uint32_t GetMediaBufferSize() override { return Room(); }
    void SetMediaSize(uint32_t size) override;
    char* GetMetaDataBuffer(const char* fileName) override;
    uint32_t GetMetaDataBufferSize() override { return Room(); }
    void SetMetaDataSize(uint32_t size) override;
    void Upload(MediaUploadObserver* observer) override;
    uint32_t GetProgress(uint32_t* done, uint32_t* total) override;

    void HttpUtilSuccess(char* data, uint32_t length) override;
    void HttpUtilFailure(int32_t httpCode) override;
    int32_t GetState() const { return m_eState; }
    uint32_t GetBodySize() const { return m_uSendBufferSize - m_uRoomLeft; }

  private:
    uint32_t Room();
    // Appends formatted text at the write pointer; false (reported) when it
    // does not fit.
    bool Append(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool AppendField(const char* name, const char* value);
    bool AppendBoundary();
    char* StartPart(const char* field, const char* fileName, const char* contentType);
    void Advance(uint32_t size);

    DebugClient m_DebugClient{"QmvMediaModule"};
    RefPtr<HttpUtilConcrete> m_pHttpUtil;
    int32_t m_eState = STATE_INIT;
    int32_t m_eMediaType = kImage;
    char* m_pSendBuffer = nullptr;
    uint32_t m_uSendBufferSize = 0;
    char* m_pMediaBuffer = nullptr;
    uint32_t m_uMediaSize = 0;
    bool m_bMediaSized = false;
    char* m_pMetaDataBuffer = nullptr;
    uint32_t m_uMetaDataSize = 0;
    bool m_bMetaDataSized = false;
    char* m_pCurrentBufferPtr = nullptr;
    uint32_t m_uRoomLeft = 0;
    char m_aResponse[kResponseSize] = {};
    MediaUploadObserver* m_pObserver = nullptr;
    RefPtr<QmvMediaUploadUtilConcrete> m_pSelfWhileSending;
};

}  // namespace Quib
