// TextFilterConcrete and its request strategy; see text_filter.h.
#include "quib/core/text/text_filter.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/operation/operation_manager.h"

namespace Quib {

// Runs each text check as an operation around one request to the filter. FilterText builds a
// strategy whose constructor starts the request and enters it in the owner's m_apWaiting;
// OperationProcess then polls until a result arrives, and End passes the verdict to the callback.
// The waiting list holds plain pointers, there so that a dying TextFilterConcrete can reach its
// requests. Release undoes both ties, the filter's request and the list entry, after an end, a
// cancel or destruction.
TextFilterConcrete::TextFilterConcrete() : m_pFilter(ProtoFilterCreate()) {}

TextFilterConcrete::~TextFilterConcrete() {
    // Requests are told before ProtoFilterDestroy runs, so a later poll finds a null m_pFilter and
    // ends undecided instead of using a destroyed handle.
    for (FilterRequestStrategy*& request : m_apWaiting) {
        if (request != nullptr) request->FilterGone();
        request = nullptr;
    }
    if (m_pFilter != nullptr) ProtoFilterDestroy(m_pFilter);
}

void TextFilterConcrete::Attach(FilterRequestStrategy* request) {
    for (FilterRequestStrategy*& slot : m_apWaiting)
        if (slot == nullptr) {
            slot = request;
            return;
        }
    QUIB_FAIL("false", "Text filter request list full.");
}

void TextFilterConcrete::Detach(FilterRequestStrategy* request) {
    for (FilterRequestStrategy*& slot : m_apWaiting)
        if (slot == request) slot = nullptr;
}

Operation* TextFilterConcrete::FilterText(const char* text, TextFilterCallback* callback) {
    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    auto* strategy = new (__FILE__, __LINE__, 0, persistent) FilterRequestStrategy(this, text, callback);
    OperationManager* manager = GetOperationManager();
    if (!QUIB_CHECK(strategy != NULL && manager != NULL, kNullObjectMessage)) return nullptr;
    AutoRelease(strategy);
    return manager->CreateOperation(0, strategy, persistent);
}

FilterRequestStrategy::FilterRequestStrategy(TextFilterConcrete* owner, const char* text, TextFilterCallback* callback)
    : m_pOwner(owner),
      m_pFilter(owner != nullptr ? owner->GetFilter() : nullptr),
      m_Text(text != nullptr ? text : "", GetPersistentMemoryStrategy()),
      m_pCallback(this, callback) {
    // A refusal is only noted here, because the operation does not exist yet; the first
    // OperationProcess reports it to the callback.
    if (ProtoFilterRequest(m_pFilter, m_Text.GetString(), &m_uRequestId) != PROTOFILTER_PENDING) {
        m_bDone = true;
        m_bFailedAtStart = true;
        return;
    }
    m_pOwner->Attach(this);
}

FilterRequestStrategy::~FilterRequestStrategy() { Release(); }

void FilterRequestStrategy::Release() {
    // The id is reset after the cancel, so calling Release again, as the destructor does after
    // End, cancels nothing twice.
    if (m_uRequestId != PROTOFILTER_NO_REQUEST && m_pFilter != nullptr) ProtoFilterRequestCancel(m_pFilter, m_uRequestId);
    m_uRequestId = PROTOFILTER_NO_REQUEST;
    if (m_pOwner != nullptr) m_pOwner->Detach(this);
    m_pOwner = nullptr;
}

void FilterRequestStrategy::FilterGone() {
    m_pOwner = nullptr;
    m_pFilter = nullptr;
    m_uRequestId = PROTOFILTER_NO_REQUEST;
}

void FilterRequestStrategy::End(int32_t verdict) {
    m_bDone = true;
    if (m_pCallback != nullptr) {
        // The link is cleared before the call, so a cancel or a second End entered from the
        // callback cannot report again.
        TextFilterCallback* callback = m_pCallback;
        m_pCallback = nullptr;
        callback->FilterComplete(m_Text.GetString(), verdict);
    }
    Release();
}

bool FilterRequestStrategy::OperationProcess(Operation*) {
    if (m_bFailedAtStart) {
        m_bFailedAtStart = false;
        End(kVerdictUndecided);
        return false;
    }
    if (m_bDone) return false;
    if (m_pFilter == nullptr) {
        End(kVerdictUndecided);
        return false;
    }
    const int32_t result = ProtoFilterResult(m_pFilter, m_uRequestId);
    // A verdict ends the filter's request.
    if (result != PROTOFILTER_PENDING) m_uRequestId = PROTOFILTER_NO_REQUEST;
    if (result == PROTOFILTER_PENDING) return true;
    // Results other than the two verdicts become 2, so the callback sees just 0, 1 or 2.
    End(result == PROTOFILTER_CLEAN || result == PROTOFILTER_OFFENSIVE ? result : kVerdictUndecided);
    return false;
}

// A cancel is silent: the callback is dropped without FilterComplete, and clearing
// m_bFailedAtStart keeps a later poll from reporting the refusal.
void FilterRequestStrategy::OperationCancel(Operation*) {
    Release();
    m_pCallback = nullptr;
    m_bDone = true;
    m_bFailedAtStart = false;
}

}  // namespace Quib
