// Advertising elements: one surface of the current zone, named in the zone
// map, with the host's observer. While connected, an element owns a kit
// subscriber built inside its own storage; the kit calls the subscriber from
// its worker thread, without the ad manager's mutex.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "admanager/admanager_types.h"
#include "platform/adkit/adkit.h"

namespace AdManager {

class AdElement {
  public:
    virtual const char* GetName() const = 0;
    virtual uint32_t GetAssetId() const = 0;
    virtual int32_t GetViewState() const = 0;
    virtual ~AdElement() = default;
};

class AdElementAbstract : public AdElement {
  public:
    AdElementAbstract(const char* name, AdElementObserver* observer, uint32_t context);
    ~AdElementAbstract() override;

    const char* GetName() const override { return m_pName; }
    AdElementObserver* GetObserver() const { return m_pObserver; }
    uint32_t GetContext() const { return m_uContext; }

  protected:
    const char* m_pName;
    AdElementObserver* m_pObserver;
    uint32_t m_uContext;
};

class AdElementConcrete;

// The kit's subscriber of one connected element.
class AdElementSubscriber : public adkit::Subscriber {
  public:
    AdElementSubscriber(const char* name, AdElementConcrete* element) : adkit::Subscriber(name), m_pElement(element) {
        Register();
    }
    ~AdElementSubscriber() override { Unregister(); }
    bool MediaDownload(uint32_t assetId) override;
    bool MediaDownloadComplete(const void* data, uint32_t size, uint32_t dataType, uint32_t assetId) override;
    void ViewUpdate() override;

  private:
    AdElementConcrete* m_pElement;
};

class AdElementConcrete : public AdElementAbstract {
  public:
    static constexpr size_t kSubscriberStorageSize = 128;

    AdElementConcrete(const char* name, AdElementObserver* observer, uint32_t context);
    ~AdElementConcrete() override;

    uint32_t GetAssetId() const override { return m_uAssetId.load(); }
    int32_t GetViewState() const override;
    virtual void Connect();
    virtual void Disconnect();
    bool IsConnected() const { return m_pConcreteSubscriber != nullptr; }

    static uint32_t GetFormatFromMassiveFormat(uint32_t kitType);

  private:
    friend class AdElementSubscriber;
    alignas(alignof(std::max_align_t)) unsigned char m_aSubscriberStorage[kSubscriberStorageSize];
    AdElementSubscriber* m_pConcreteSubscriber = nullptr;
    std::atomic<uint32_t> m_uAssetId{0};  // set by the kit's thread
};

static_assert(sizeof(AdElementSubscriber) <= AdElementConcrete::kSubscriberStorageSize,
              "the subscriber is built inside the element");

}  // namespace AdManager
