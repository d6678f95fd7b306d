// XML feeds; see xml_feed_util.h.
#include "quib/content/xmlfeed/xml_feed_util.h"

#include "pellnet/memgroup.h"
#include "pellnet/nettick.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/observer/observable.h"
#include "quib/core/state/facade_services.h"
#include "quib/core/state/quib_state.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

// Runs one XML fetch through a pellnet XML list and drives it from the process observer list.
// Fetch and Refetch both lead to Start, which creates the list on first use, begins the request
// and registers for ProcessComplete. ProcessComplete pumps the list, whose status callback moves
// m_eState on. Success is reported from that callback and failure from ProcessComplete after the
// pump; both unregister before they call the observer. The getters find properties only once
// results are available.
ObserverList<ProcessObserver>* ProcessList() { return static_cast<ObserverList<ProcessObserver>*>(GetProcessObservers()); }

}  // namespace

XmlFeedUtil* XmlFeedUtil::Create(int32_t listParameter, MemoryStrategy* memory) {
    auto* feed = new (__FILE__, __LINE__, 0, memory) XmlFeedUtilConcrete(listParameter, memory);
    return feed != nullptr ? AutoRelease(feed) : nullptr;
}

XmlFeedUtilConcrete::XmlFeedUtilConcrete(int32_t listParameter, MemoryStrategy* memory)
    : m_pMemoryStrategy(memory), m_iListParameter(listParameter) {}

// Leaves the process list first, so that it keeps no pointer to a deleted feed, then destroys the
// XML list, which holds this feed as its callback argument.
XmlFeedUtilConcrete::~XmlFeedUtilConcrete() {
    Cancel();
    if (m_pList != nullptr) XmlListDestroy(m_pList);
}

// The flag keeps a Refetch during a running fetch from adding the feed twice. Without a process
// list it stays false, so the next Start tries again.
void XmlFeedUtilConcrete::Register() {
    if (m_bRegistered) return;
    if (ObserverList<ProcessObserver>* list = ProcessList()) {
        list->AddObserver(this);
        m_bRegistered = true;
    }
}

void XmlFeedUtilConcrete::Unregister() {
    if (!m_bRegistered) return;
    if (ObserverList<ProcessObserver>* list = ProcessList()) list->RemoveObserver(this);
    m_bRegistered = false;
}

// True means only that the fetch was started: if no XML list could be created, the observer hears
// of it through XmlFeedFailed at a later ProcessComplete. A null URL is stored as an empty one.
bool XmlFeedUtilConcrete::Fetch(const char* url, XmlFeedObserver* observer) {
    FacadeServices* services = GetFacadeServices();
    if (services == nullptr || services->GetQuibState() < QUIB_STATE_CONNECTED_TO_LOBBY) return false;
    StringnCopyTerminated(m_strURL, url != nullptr ? url : "", kUrlSize);
    m_pObserver = observer;
    Start();
    return true;
}

void XmlFeedUtilConcrete::Start() {
    m_bResultsAvailable = false;
    m_eState = kFetching;
    m_uStartTick = NetTick();
    // Allocations made while the XML list is created and the fetch starts go to the strategy's
    // memory group. Group 0 means none is entered, so the leave below repeats the same test to
    // stay paired.
    const uint32_t group = m_pMemoryStrategy != nullptr ? static_cast<uint32_t>(m_pMemoryStrategy->GetMemGroup()) : 0;
    if (group != 0) PellMemGroupEnter(group);
    if (m_pList == nullptr) m_pList = XmlListCreate(m_iListParameter, &ListCallback, this);
    if (m_pList != nullptr)
        XmlListFetch(m_pList, m_strURL);
    else
        m_eState = kNoList;
    if (group != 0) PellMemGroupLeave();
    Register();
}

// Ends the pumping, not the list: without ProcessComplete there is no XmlListUpdate, and m_pList
// is kept for the next Start.
void XmlFeedUtilConcrete::Cancel() { Unregister(); }

// Failures are only recorded in m_eState here; ProcessComplete reads the state after the update
// and reports them.
void XmlFeedUtilConcrete::ListCallback(XmlListRefT*, int32_t status, void* user) {
    auto* self = static_cast<XmlFeedUtilConcrete*>(user);
    switch (status) {
        case XMLLIST_STATUS_NOSTART: self->m_eState = kNoList; break;
        case XMLLIST_STATUS_WAITING: self->m_eState = kWaiting; break;
        case XMLLIST_STATUS_DONE:
            // Unregistering comes before the observer call so that an observer may call Refetch:
            // the registration it makes is then not removed again. State and flag are also set
            // first, which lets the observer read properties at once.
            self->Unregister();
            self->m_eState = kComplete;
            self->m_bResultsAvailable = true;
            if (self->m_pObserver != nullptr) self->m_pObserver->XmlFeedComplete(self);
            break;
        case XMLLIST_STATUS_HTTPFAIL: self->m_eState = kHttpFailed; break;
        case XMLLIST_STATUS_BADXML: self->m_eState = kBadXml; break;
        default: break;
    }
}

void XmlFeedUtilConcrete::ProcessComplete() {
    RefPtr<XmlFeedUtilConcrete> self = this;  // an observer may drop the last reference
    if (m_pList != nullptr) XmlListUpdate(m_pList);
    if (!m_bRegistered) return;  // completed inside the update
    // The limit counts from Start but applies only in kWaiting. A start at tick 5000 fails from
    // tick 6000 on, and the unsigned difference stays right when the tick counter wraps.
    const bool tooSlow = m_eState == kWaiting && NetTick() - m_uStartTick >= kWaitLimitMs;
    if (tooSlow || m_eState == kHttpFailed || m_eState == kNoList || m_eState == kBadXml) {
        Unregister();
        if (m_pObserver != nullptr)
            m_pObserver->XmlFeedFailed(this, tooSlow ? XmlFeedObserver::kTooSlow : XmlFeedObserver::kFailed);
    }
}

// Rewinds first because all lookups share the list's one position. On false, `out` is left
// untouched, and GetString relies on that to fill in the default.
bool XmlFeedUtilConcrete::Find(const char* name, char* out, uint32_t outSize) {
    if (!m_bResultsAvailable || m_pList == nullptr || name == nullptr) return false;
    char property[XMLLIST_MAX_NAME];
    XmlListRewind(m_pList);
    do {
        XmlListGetPropertyName(m_pList, property, sizeof property);
        if (property[0] != '\0' && StringNoCaseCompare(property, name) == 0) {
            XmlListGetPropertyContent(m_pList, out, static_cast<int32_t>(outSize));
            return true;
        }
    } while (XmlListNextProperty(m_pList) != 0);
    return false;
}

// The default stands in only for a missing property; content that is present goes through
// ConvertAToI whatever it holds.
int32_t XmlFeedUtilConcrete::GetInteger(const char* name, int32_t defaultValue) {
    char content[XMLLIST_MAX_NAME];
    return Find(name, content, sizeof content) ? ConvertAToI(content) : defaultValue;
}

// The length is taken after any cut: with outSize 4, the default "none" is stored as "non" and 3
// is returned.
uint32_t XmlFeedUtilConcrete::GetString(const char* name, const char* defaultValue, char* out, uint32_t outSize) {
    if (out == nullptr || outSize == 0) return 0;
    if (!Find(name, out, outSize)) StringnCopyTerminated(out, defaultValue != nullptr ? defaultValue : "", outSize);
    return static_cast<uint32_t>(StringLength(out));
}

}  // namespace Quib
