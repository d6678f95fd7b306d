// The text filter asks the network library's profanity filter about a text
// and reports the verdict asynchronously through an operation: 0 and 1 are
// the filter's verdicts, 2 means it could not decide.
#pragma once

#include <cstdint>

#include "pellnet/protofilter.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"
#include "quib/core/text/string_concrete.h"

namespace Quib {

class TextFilterCallback {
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

class TextFilterConcrete final : public TextFilter {
  public:
    TextFilterConcrete();
    ~TextFilterConcrete() override;
    Operation* FilterText(const char* text, TextFilterCallback* callback) override;
    ProtoFilterRefT* GetFilter() const { return m_pFilter; }

  private:
    ProtoFilterRefT* m_pFilter;
};

class FilterRequestStrategy final : public NetworkOperationStrategy {
  public:
    static constexpr int32_t kVerdictUndecided = 2;

    FilterRequestStrategy(ProtoFilterRefT* filter, const char* text, TextFilterCallback* callback);
    bool OperationProcess(Operation* operation) override;
    void OperationCancel(Operation* operation) override;

  private:
    void End(int32_t verdict);

    ProtoFilterRefT* m_pFilter;
    StringConcrete m_Text;
    TextFilterCallback* m_pCallback;
    bool m_bDone = false;
    // The filter decided at once (the request failed): no verdict to wait for.
    bool m_bFailedAtStart = false;
    uint8_t m_uRequestId = PROTOFILTER_NO_REQUEST;
};

}  // namespace Quib
