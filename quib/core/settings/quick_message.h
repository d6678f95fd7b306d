// The lobby request 'qdef' that fetches the server's nine default quick
// messages (keys QMSG0 ... QMSG8 of the reply).
#pragma once

#include <cstdint>

#include "quib/core/operation/operation_target.h"
#include "quib/core/operation/tolmo_operation.h"

namespace Quib {

class QuickMessageCallback : public OperationTarget {
  public:
    // The reply's text, or null when the request failed.
    virtual void QuickMessageResult(const char* text) = 0;
    virtual ~QuickMessageCallback() = default;
};

class QuickMessageOperation final : public TolmoOperationAbstract {
  public:
    explicit QuickMessageOperation(QuickMessageCallback* callback);
    void Start(MemoryStrategy* memory);

    void OnError(int32_t errorCode) override;
    bool OnReply(const LobbyMsgT* reply) override;
    void OnCancel() override {}

  private:
    OperationTargetLink<QuickMessageCallback> m_pCallback;
};

}  // namespace Quib
