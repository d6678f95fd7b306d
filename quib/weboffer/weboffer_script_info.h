// Script information: for one kind of web offer, which configuration keys hold
// its script's URL and latest date, the texts of the generated wait and error
// screens and the exit codes of the generated script. Entries form one
// singly linked list held together by counted next pointers.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/debug/debug_client.h"
#include "quib/weboffer/weboffer_script_string.h"

namespace Quib {

// Which requests an entry serves.
enum WebOfferTimeCheckMode : int {
    WEBOFFER_TIMECHECK_WITHOUT = 0,  // only requests without the date check
    WEBOFFER_TIMECHECK_WITH = 1,     // only requests with it
    WEBOFFER_TIMECHECK_BOTH = 2,
};

class WebOfferScriptInfo : public Base {
  public:
    virtual void SetTimeCheckMode(int mode) = 0;
    virtual void SetURLTag(const char* text) = 0;
    virtual void SetURLDateTag(const char* text) = 0;
    virtual void SetWaitTitle(const char* text) = 0;
    virtual void SetWaitContent(const char* text) = 0;
    virtual void SetTimeoutMessage(const char* text) = 0;
    virtual void SetFailureMessage(const char* text) = 0;
    virtual void SetGracefulFailure(bool graceful) = 0;
    virtual void SetScriptEnabled(bool enabled) = 0;
    virtual void SetAbortCode(uint32_t code) = 0;
    virtual void SetFailureCode(uint32_t code) = 0;
    virtual void SetTimeoutCode(uint32_t code) = 0;
    virtual void SetTimeoutSeconds(uint32_t seconds) = 0;
    virtual int GetType() = 0;
    virtual WebOfferScriptInfo* GetNext() = 0;
    virtual void Dump() = 0;
};

class WebOfferScriptInfoConcrete : public DebugClient, public WebOfferScriptInfo {
  public:
    explicit WebOfferScriptInfoConcrete(int type);
    ~WebOfferScriptInfoConcrete() override;

    void SetTimeCheckMode(int mode) override { m_iTimeCheckMode = mode; }
    void SetURLTag(const char* text) override { m_URLTag.SetOverride(text); }
    void SetURLDateTag(const char* text) override { m_URLDateTag.SetOverride(text); }
    void SetWaitTitle(const char* text) override { m_WaitTitle.SetOverride(text); }
    void SetWaitContent(const char* text) override { m_WaitContent.SetOverride(text); }
    void SetTimeoutMessage(const char* text) override { m_TimeoutMessage.SetOverride(text); }
    void SetFailureMessage(const char* text) override { m_FailureMessage.SetOverride(text); }
    void SetGracefulFailure(bool graceful) override { m_bGracefulFailure = graceful; }
    void SetScriptEnabled(bool enabled) override { m_bScriptEnabled = enabled; }
    void SetAbortCode(uint32_t code) override { m_uAbortCode = code; }
    void SetFailureCode(uint32_t code) override { m_uFailureCode = code; }
    void SetTimeoutCode(uint32_t code) override { m_uTimeoutCode = code; }
    void SetTimeoutSeconds(uint32_t seconds) override { m_uTimeoutSeconds = seconds; }
    int GetType() override { return m_iType; }
    WebOfferScriptInfo* GetNext() override { return m_pNext; }
    void Dump() override;
    virtual void SetWaitDirections(const char* text) { m_WaitDirections.SetOverride(text); }

    void SetNext(WebOfferScriptInfo* next) { m_pNext = next; }

    const char* GetURLTag() const { return m_URLTag.GetValue(); }
    const char* GetURLDateTag() const { return m_URLDateTag.GetValue(); }
    const char* GetWaitTitle() const { return m_WaitTitle.GetValue(); }
    const char* GetWaitContent() const { return m_WaitContent.GetValue(); }
    const char* GetWaitDirections() const { return m_WaitDirections.GetValue(); }
    const char* GetTimeoutMessage() const { return m_TimeoutMessage.GetValue(); }
    const char* GetFailureMessage() const { return m_FailureMessage.GetValue(); }
    int GetTimeCheckMode() const { return m_iTimeCheckMode; }
    bool GetGracefulFailure() const { return m_bGracefulFailure; }
    bool GetScriptEnabled() const { return m_bScriptEnabled; }
    uint32_t GetAbortCode() const { return m_uAbortCode; }
    uint32_t GetFailureCode() const { return m_uFailureCode; }
    uint32_t GetTimeoutCode() const { return m_uTimeoutCode; }
    uint32_t GetTimeoutSeconds() const { return m_uTimeoutSeconds; }

    void SetDefaultURLTag(const char* text) { m_URLTag.SetDefault(text); }
    void SetDefaultURLDateTag(const char* text) { m_URLDateTag.SetDefault(text); }
    void SetDefaultWaitTitle(const char* text) { m_WaitTitle.SetDefault(text); }
    void SetDefaultWaitContent(const char* text) { m_WaitContent.SetDefault(text); }
    void SetDefaultTimeoutMessage(const char* text) { m_TimeoutMessage.SetDefault(text); }
    void SetDefaultFailureMessage(const char* text) { m_FailureMessage.SetDefault(text); }

  private:
    RefPtr<WebOfferScriptInfo> m_pNext;
    int m_iType;
    WebOfferScriptString m_URLTag;
    WebOfferScriptString m_URLDateTag;
    WebOfferScriptString m_WaitTitle;
    WebOfferScriptString m_WaitContent;
    WebOfferScriptString m_WaitDirections;
    WebOfferScriptString m_TimeoutMessage;
    WebOfferScriptString m_FailureMessage;
    int m_iTimeCheckMode = WEBOFFER_TIMECHECK_BOTH;
    bool m_bGracefulFailure = false;
    bool m_bScriptEnabled = true;
    uint32_t m_uAbortCode;
    uint32_t m_uFailureCode;
    uint32_t m_uTimeoutCode;
    uint32_t m_uTimeoutSeconds = 30;
};

class WebOfferScriptInfoManager : public Base {
  public:
    virtual WebOfferScriptInfo* GetFirstScriptInfo() = 0;
    virtual WebOfferScriptInfo* CreateScriptInfo(int type) = 0;
    virtual WebOfferScriptInfo* GetScriptInfo(int type, bool timeCheck) = 0;
    virtual void DumpScriptInfos() = 0;
};

// Managers share one process-wide list: the first builds it (and lets the game
// extend it), the last destroyed drops it. Game's thread only.
class WebOfferScriptInfoManagerConcrete : public WebOfferScriptInfoManager {
  public:
    WebOfferScriptInfoManagerConcrete();
    ~WebOfferScriptInfoManagerConcrete() override;

    WebOfferScriptInfo* GetFirstScriptInfo() override;
    WebOfferScriptInfo* CreateScriptInfo(int type) override;
    WebOfferScriptInfo* GetScriptInfo(int type, bool timeCheck) override;
    void DumpScriptInfos() override;

    static uint32_t GetLiveManagerCount();

  private:
    void BuildDefaultList();

    DebugClient m_Debug{"WebOfferModule"};
};

}  // namespace Quib
