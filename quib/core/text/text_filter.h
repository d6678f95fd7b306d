// The text filter asks the network library's profanity filter about a text
// and reports the verdict asynchronously through an operation: 0 and 1 are
// the filter's verdicts, 2 means it could not decide.
#pragma once

#include <cstdint>

#include "pellnet/protofilter.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/text/string_concrete.h"

namespace Quib {

class TextFilterCallback : public OperationTarget {
  public:
    virtual void FilterComplete(const char* text, int32_t verdict) = 0;
    virtual ~TextFilterCallback() = default;
};

class TextFilter : public Module {
  public:
    ~TextFilter() override = default;
    // The callback must outlive the operation (or cancel it).
    virtual Operation* FilterText(const char* text, TextFilterCallback* callback) = 0;
};

class FilterRequestStrategy;

class TextFilterConcrete final : public TextFilter {
  public:
    TextFilterConcrete();
    // Requests still waiting lose their filter: they end undecided.
    ~TextFilterConcrete() override;
    Operation* FilterText(const char* text, TextFilterCallback* callback) override;
    ProtoFilterRefT* GetFilter() const { return m_pFilter; }

    // The requests that wait on the filter (at most one per filter slot).
    void Attach(FilterRequestStrategy* request);
    void Detach(FilterRequestStrategy* request);

  private:
    ProtoFilterRefT* m_pFilter;
    FilterRequestStrategy* m_apWaiting[PROTOFILTER_MAX_REQUESTS] = {};
};

class FilterRequestStrategy final : public NetworkOperationStrategy {
  public:
    static constexpr int32_t kVerdictUndecided = 2;

    FilterRequestStrategy(TextFilterConcrete* owner, const char* text, TextFilterCallback* callback);
    ~FilterRequestStrategy() override;
    bool OperationProcess(Operation* operation) override;
    void OperationCancel(Operation* operation) override;
    // The filter is going; nothing of it may be touched from now on.
    void FilterGone();

  private:
    void End(int32_t verdict);
    void Release();

    TextFilterConcrete* m_pOwner;
    ProtoFilterRefT* m_pFilter;
    StringConcrete m_Text;
    OperationTargetLink<TextFilterCallback> m_pCallback{this, nullptr};
    bool m_bDone = false;
    // The filter decided at once (the request failed): no verdict to wait for.
    bool m_bFailedAtStart = false;
    uint8_t m_uRequestId = PROTOFILTER_NO_REQUEST;
};

}  // namespace Quib
