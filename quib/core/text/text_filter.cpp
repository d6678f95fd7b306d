// TextFilterConcrete and its request strategy; see text_filter.h.
#include "quib/core/text/text_filter.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/operation/operation_manager.h"

namespace Quib {

TextFilterConcrete::TextFilterConcrete() : m_pFilter(ProtoFilterCreate()) {}

TextFilterConcrete::~TextFilterConcrete() {
    if (m_pFilter != nullptr) ProtoFilterDestroy(m_pFilter);
}

Operation* TextFilterConcrete::FilterText(const char* text, TextFilterCallback* callback) {
    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    auto* strategy = new (__FILE__, __LINE__, 0, persistent) FilterRequestStrategy(m_pFilter, text, callback);
    OperationManager* manager = GetOperationManager();
    if (!QUIB_CHECK(strategy != NULL && manager != NULL, kNullObjectMessage)) return nullptr;
    AutoRelease(strategy);
    return manager->CreateOperation(0, strategy, persistent);
}

FilterRequestStrategy::FilterRequestStrategy(ProtoFilterRefT* filter, const char* text, TextFilterCallback* callback)
    : m_pFilter(filter), m_Text(text != nullptr ? text : "", GetPersistentMemoryStrategy()), m_pCallback(callback) {
    if (ProtoFilterRequest(m_pFilter, m_Text.GetString(), &m_uRequestId) != PROTOFILTER_PENDING) {
        m_bDone = true;
        m_bFailedAtStart = true;
    }
}

void FilterRequestStrategy::End(int32_t verdict) {
    m_bDone = true;
    if (m_pCallback != nullptr) {
        TextFilterCallback* callback = m_pCallback;
        m_pCallback = nullptr;
        callback->FilterComplete(m_Text.GetString(), verdict);
    }
    m_uRequestId = PROTOFILTER_NO_REQUEST;
}

bool FilterRequestStrategy::OperationProcess(Operation*) {
    if (m_bFailedAtStart) {
        m_bFailedAtStart = false;
        End(kVerdictUndecided);
        return false;
    }
    if (m_bDone) return false;
    const int32_t result = ProtoFilterResult(m_pFilter, m_uRequestId);
    if (result == PROTOFILTER_PENDING) return true;
    End(result == PROTOFILTER_CLEAN || result == PROTOFILTER_OFFENSIVE ? result : kVerdictUndecided);
    return false;
}

void FilterRequestStrategy::OperationCancel(Operation*) {
    if (m_uRequestId != PROTOFILTER_NO_REQUEST) ProtoFilterRequestCancel(m_pFilter, m_uRequestId);
    m_uRequestId = PROTOFILTER_NO_REQUEST;
    m_pCallback = nullptr;
    m_bDone = true;
    m_bFailedAtStart = false;
}

}  // namespace Quib
