// XML feeds: one XML document fetched by URL while the SDK is connected to
// the lobby, then read as named properties (text or integers).
#pragma once

#include <cstdint>

#include "pellnet/xmllist.h"
#include "quib/core/base/base.h"
#include "quib/core/observer/observer_interfaces.h"

namespace Quib {

class MemoryStrategy;
class XmlFeedUtil;

// Not counted: it must outlive the fetch or cancel it.
class XmlFeedObserver {
  public:
    enum Failure : int32_t { kTooSlow = 1, kFailed = 2 };
    virtual void XmlFeedComplete(XmlFeedUtil* feed) = 0;
    virtual void XmlFeedFailed(XmlFeedUtil* feed, int32_t code) = 0;
    virtual ~XmlFeedObserver() = default;
};

class XmlFeedUtil : public Base {
  public:
    // From `memory`, handed to the garbage collector.
    static XmlFeedUtil* Create(int32_t listParameter, MemoryStrategy* memory);

    ~XmlFeedUtil() override = default;
    // False (and nothing happens) before the SDK is connected to the lobby.
    virtual bool Fetch(const char* url, XmlFeedObserver* observer) = 0;
    // Stops listening; no observer call follows.
    virtual void Cancel() = 0;
    virtual const char* GetURL() = 0;
    virtual void Refetch() = 0;
    // The first property of that name (any case), or the default.
    virtual int32_t GetInteger(const char* name, int32_t defaultValue) = 0;
    // Copies at most outSize - 1 characters; answers the length of `out`.
    virtual uint32_t GetString(const char* name, const char* defaultValue, char* out, uint32_t outSize) = 0;
};

class XmlFeedUtilConcrete final : public XmlFeedUtil, public ProcessObserver {
  public:
    enum State : int32_t { kFetching = 0, kWaiting = 1, kComplete = 2, kHttpFailed = 3, kNoList = 4, kBadXml = 5 };
    static constexpr uint32_t kUrlSize = 256;
    static constexpr uint32_t kWaitLimitMs = 1000;

    XmlFeedUtilConcrete(int32_t listParameter, MemoryStrategy* memory);
    ~XmlFeedUtilConcrete() override;

    bool Fetch(const char* url, XmlFeedObserver* observer) override;
    void Cancel() override;
    const char* GetURL() override { return m_strURL; }
    void Refetch() override { Start(); }
    int32_t GetInteger(const char* name, int32_t defaultValue) override;
    uint32_t GetString(const char* name, const char* defaultValue, char* out, uint32_t outSize) override;
    void ProcessComplete() override;
    int32_t GetState() const { return m_eState; }

  private:
    void Start();
    void Register();
    void Unregister();
    // The content of the first property named `name`, into `out`; false when none.
    bool Find(const char* name, char* out, uint32_t outSize);
    static void ListCallback(XmlListRefT* list, int32_t status, void* user);

    XmlFeedObserver* m_pObserver = nullptr;
    MemoryStrategy* m_pMemoryStrategy;
    bool m_bResultsAvailable = false;
    bool m_bRegistered = false;
    int32_t m_eState = kFetching;
    uint32_t m_uStartTick = 0;
    int32_t m_iListParameter;
    char m_strURL[kUrlSize] = {};
    XmlListRefT* m_pList = nullptr;
};

}  // namespace Quib
