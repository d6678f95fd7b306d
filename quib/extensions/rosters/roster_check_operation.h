// The roster check's lobby request: 'news' for "quib_roster<suffix>.cfg",
// and once more for the older name "roster<suffix>.cfg" when the server
// has no file of the first name.
#pragma once

#include <cstdint>

#include "quib/core/operation/operation_target.h"
#include "quib/core/operation/tolmo_operation.h"

namespace Quib {

class RosterCheckCompletion : public OperationTarget {
  public:
    // The configuration file's tag-field text.
    virtual void CheckSuccess(const char* text) = 0;
    virtual void CheckFailure(int32_t code) = 0;
    virtual ~RosterCheckCompletion() = default;
};

class RosterCheckOperation final : public TolmoOperationAbstract {
  public:
    static constexpr uint32_t kRequestSize = 32;
    static constexpr uint32_t kSuffixSize = 32;

    RosterCheckOperation(const char* suffix, RosterCheckCompletion* completion);

    void OnError(int32_t errorCode) override;
    bool OnReply(const LobbyMsgT* reply) override;
    void OnCancel() override;

  private:
    void SendRequest(const char* format);

    OperationTargetLink<RosterCheckCompletion> m_pCompletion{this, nullptr};
    bool m_bLoadNonQuibRosterCfg = false;
    char m_strSuffix[kSuffixSize] = {};
};

}  // namespace Quib
