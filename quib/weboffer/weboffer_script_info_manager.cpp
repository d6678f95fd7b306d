// The process-wide script-information list: built by the first manager from
// the default table below, extended by the game, dropped with the last one.
#include <cstddef>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/weboffer/weboffer_script_info.h"
#include "quib/weboffer/weboffer_strategy.h"

namespace Quib {
namespace {

RefPtr<WebOfferScriptInfo> s_pInfoList;
uint32_t s_uLiveManagers = 0;

struct DefaultEntry {
    int type;
    int mode;
    const char* urlTag;
    const char* urlDateTag;  // null keeps the empty default
    const char* waitTitle;
    const char* waitContent;
    const char* failureMessage;  // also the time-out message
    bool graceful;
};

const DefaultEntry kDefaultEntries[] = {
    {0, 1, "WEB_OFFER_URL", "WEB_OFFER_DATE", "QUIB_GS_VRO", "QUIB_NEWS_RROFS", "QUIB_ROFFERS_RETRIEVE_FAILURE", true},
    {0, 0, "WEB_OFFER_BTN", "WEB_OFFER_DATE", "QUIB_GS_VRO", "QUIB_NEWS_RROFS", "QUIB_ROFFERS_RETRIEVE_FAILURE", false},
    {1, 1, "NEWS_URL", "NEWS_DATE", "QUIB_NEWS_RN", "QUIB_NEWS_CREAN", "QUIB_NEWS_RETRIEVE_FAILURE", true},
    {1, 0, "NEWS_URL", "NEWS_DATE", "QUIB_NEWS_RN", "QUIB_NEWS_CREAN", "QUIB_NEWS_RETRIEVE_FAILURE", false},
    {2, 2, "FAQ_URL", "FAQ_DATE", "QUIB_FAQ_EX", "QUIB_WO_RTRFAQ", "QUIB_FAQ_RETRIEVE_FAILURE", false},
    {3, 2, "TOSA_URL", "TOSA_DATE", "QUIB_TOC_EATOC", "QUIB_WO_RTRTC", "QUIB_TERMS_RETRIEVE_FAILURE", false},
    {4, 0, "TOSAC_URL", "TOSAC_DATE", "QUIB_TOC_EATOC", "QUIB_WO_RTRTC", "QUIB_TERMS_CONFIRM_RETRIEVE_FAILURE", false},
    {6, 2, "MENU_VOZU_URL", "MENU_VOZU_DATE", "QUIB_VOZU_ON_DEMAND", "QUIB_VOZU_RETRIEVE", "QUIB_VOZU_RETRIEVE_FAILURE",
     false},
    {8, 2, "MENU_WEBGM0_URL", nullptr, "n/a", "n/a", "QUIB_WO_NORES", false},
    {9, 2, "MENU_WEBGM1_URL", nullptr, "n/a", "n/a", "QUIB_WO_NORES", false},
    {10, 2, "MENU_WEBGM2_URL", nullptr, "n/a", "n/a", "QUIB_WO_NORES", false},
    {11, 0, "KERNOVA_CREATE_URL", nullptr, "", "QUIB_GEN_RETRIEVE", "QUIB_GEN_RETRIEVE_FAILURE", false},
    {12, 0, "KERNOVA_ADDED_URL", nullptr, "", "QUIB_GEN_RETRIEVE", "QUIB_GEN_RETRIEVE_FAILURE", false},
    {13, 0, "KERNOVA_INCOMPLETE_URL", nullptr, "", "QUIB_GEN_RETRIEVE", "QUIB_GEN_RETRIEVE_FAILURE", false},
    {14, 0, "KERNOVA_CREATE_INFO_URL", nullptr, "", "QUIB_GEN_RETRIEVE", "QUIB_GEN_RETRIEVE_FAILURE", false},
    {15, 0, "KERNOVA_DUPACCT_INFO_URL", nullptr, "", "QUIB_GEN_RETRIEVE", "QUIB_GEN_RETRIEVE_FAILURE", false},
    {16, 0, "KERNOVA_DEACTIVATED_INFO_URL", nullptr, "", "QUIB_GEN_RETRIEVE", "QUIB_GEN_RETRIEVE_FAILURE", false},
};

}  // namespace

WebOfferScriptInfoManagerConcrete::WebOfferScriptInfoManagerConcrete() {
    if (s_uLiveManagers == 0) {
        m_Debug.Print(1, "WebOfferScriptInfoManagerConcrete: Creating default script info list.");
        BuildDefaultList();
        m_Debug.Print(1, "WebOfferScriptInfoManagerConcrete: Calling into game code to modify the list/add new entries.");
        if (WebOfferStrategy* strategy = GetWebOfferStrategy()) strategy->RegisterScriptInfos(this);
        DumpScriptInfos();
    } else {
        m_Debug.Print(1, "WebOfferScriptInfoManagerConcrete: Using pre-existing script info list.");
    }
    ++s_uLiveManagers;
}

WebOfferScriptInfoManagerConcrete::~WebOfferScriptInfoManagerConcrete() {
    --s_uLiveManagers;
    if (s_uLiveManagers == 0) {
        m_Debug.Print(1, "WebOfferScriptInfoManagerConcrete: Deleting instance of script info list.");
        s_pInfoList = nullptr;
    } else {
        m_Debug.Print(1, "WebOfferScriptInfoManagerConcrete: Decrementing instance count for script info list to [%u]",
                      s_uLiveManagers);
    }
}

uint32_t WebOfferScriptInfoManagerConcrete::GetLiveManagerCount() { return s_uLiveManagers; }

void WebOfferScriptInfoManagerConcrete::BuildDefaultList() {
    for (const DefaultEntry& e : kDefaultEntries) {
        auto* info = static_cast<WebOfferScriptInfoConcrete*>(CreateScriptInfo(e.type));
        if (info == nullptr) return;
        info->SetTimeCheckMode(e.mode);
        info->SetDefaultURLTag(e.urlTag);
        if (e.urlDateTag != nullptr) info->SetDefaultURLDateTag(e.urlDateTag);
        info->SetDefaultWaitTitle(e.waitTitle);
        info->SetDefaultWaitContent(e.waitContent);
        info->SetDefaultTimeoutMessage(e.failureMessage);
        info->SetDefaultFailureMessage(e.failureMessage);
        if (e.graceful) info->SetGracefulFailure(true);
    }
}

WebOfferScriptInfo* WebOfferScriptInfoManagerConcrete::GetFirstScriptInfo() {
    QUIB_CHECK_AS(s_pInfoList != nullptr, "s_pInfoList != NULL",
                  "WebOfferScriptInfoManagerConcrete: NULL script info list!");
    return s_pInfoList;
}

WebOfferScriptInfo* WebOfferScriptInfoManagerConcrete::CreateScriptInfo(int type) {
    MemoryStrategy* heap = GetWebOfferMemoryStrategy();
    if (!QUIB_CHECK(heap != NULL, "WebOfferScriptInfoManagerConcrete: no web-offer heap")) return nullptr;
    auto* info = new (__FILE__, __LINE__, 0, heap) WebOfferScriptInfoConcrete(type);
    if (!QUIB_CHECK(info != NULL, "WebOfferScriptInfoManagerConcrete: out of web-offer memory")) return nullptr;
    if (s_pInfoList == nullptr) {
        s_pInfoList = info;
        return info;
    }
    WebOfferScriptInfo* last = s_pInfoList;
    while (last->GetNext() != nullptr) last = last->GetNext();
    static_cast<WebOfferScriptInfoConcrete*>(last)->SetNext(info);
    return info;
}

WebOfferScriptInfo* WebOfferScriptInfoManagerConcrete::GetScriptInfo(int type, bool timeCheck) {
    for (WebOfferScriptInfo* info = s_pInfoList; info != nullptr; info = info->GetNext()) {
        if (info->GetType() != type) continue;
        const int mode = static_cast<WebOfferScriptInfoConcrete*>(info)->GetTimeCheckMode();
        if (mode == WEBOFFER_TIMECHECK_BOTH || (mode == WEBOFFER_TIMECHECK_WITH && timeCheck) ||
            (mode == WEBOFFER_TIMECHECK_WITHOUT && !timeCheck))
            return info;
    }
    return nullptr;
}

void WebOfferScriptInfoManagerConcrete::DumpScriptInfos() {
    for (WebOfferScriptInfo* info = s_pInfoList; info != nullptr; info = info->GetNext()) info->Dump();
}

}  // namespace Quib
