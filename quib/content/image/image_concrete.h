// Pictures decoded through the network library's picture decoder.
#pragma once

#include <cstdint>

#include "pellnet/pellgraph.h"
#include "quib/content/image/image.h"
#include "quib/content/resource/resource.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/debug/debug_client.h"

namespace Quib {

class ImageConcrete : public Image {
  public:
    static constexpr uint32_t kNameSize = 32;

    // Each builds the image from `memory`: over the resource's bytes (kept
    // alive by the image) or over a buffer that is decoded at once and not
    // kept. `out` gets the decoded image, or null when decoding failed.
    static void CreateFromResource(Resource* resource, MemoryStrategy* memory, RefPtr<Image>& out);
    static void CreateFromBuffer(const void* buffer, uint32_t length, MemoryStrategy* memory, RefPtr<Image>& out);
    static void Create(MemoryStrategy* memory, RefPtr<Image>& out);

    explicit ImageConcrete(MemoryStrategy* memory);
    ImageConcrete(const char* name, MemoryStrategy* memory);
    ImageConcrete(Resource* resource, MemoryStrategy* memory);
    ~ImageConcrete() override;

    bool Decode() override;
    bool DecodeFromBuffer(const void* buffer, uint32_t length) override;
    bool DecodeHeader() override;
    bool DecodeHeaderFromBuffer(const void* buffer, uint32_t length) override;
    void SetBuffer(const void* buffer, uint32_t length) override;
    void SetName(const char* name) override;
    const char* GetName() override { return m_strName; }
    int16_t GetHeight() override { return m_Info.iHeight; }
    int16_t GetWidth() override { return m_Info.iWidth; }
    void* GetPixels() override { return m_pPixels; }
    void SetUserValue(uint32_t value) override { m_uUserValue = value; }
    uint32_t GetUserValue() override { return m_uUserValue; }
    void SetUserValue2(uint32_t value) override { m_uUserValue2 = value; }
    uint32_t GetUserValue2() override { return m_uUserValue2; }
    void ReleaseData() override;
    void Release() override;
    void Initialize(MemoryStrategy* memory) override;
    void SetReleaseHook(ReleaseHook hook) override { m_pReleaseHook = hook; }

  private:
    DebugClient m_DebugClient{"ImageModule"};
    char m_strName[kNameSize] = {};
    void* m_pPixels = nullptr;
    uint32_t m_uUserValue = 0;
    uint32_t m_uUserValue2 = 0;
    const void* m_pBuffer = nullptr;
    uint32_t m_uLength = 0;
    // The bytes the decoder read the header of; it reads them again for the
    // pixels, so a decode over other bytes reads their header first.
    const void* m_pDecoderBuffer = nullptr;
    MemoryStrategy* m_pMemoryStrategy = nullptr;
    RefPtr<Resource> m_pResource;
    PellGraphRefT* m_pPellGraph = nullptr;
    PellGraphInfoT m_Info = {};
    bool m_bHeaderFailed = false;
    bool m_bDataFailed = false;
    ReleaseHook m_pReleaseHook = nullptr;
};

}  // namespace Quib
