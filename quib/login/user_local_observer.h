// UserLocalObserver: what the caller of LoginSlot::StartLogin hears of its
// login, step by step; it answers through the Login handle.
#pragma once

#include <cstdint>
#include "quib/core/operation/operation_target.h"

namespace Quib {

class Alert;

// Causes of UserLocalLoginFailure.
enum LoginFailureCause : int32_t {
    LOGIN_FAILURE_INVALID_STATE = 0,
    LOGIN_FAILURE_STAGE_FAILED = 1,
    LOGIN_FAILURE_GUEST = 4,
    LOGIN_FAILURE_PRODUCT_UPDATE = 6,
};

class UserLocalObserver : public OperationTarget {
  public:
    virtual void UserLocalConnectedToNetwork() = 0;
    virtual void UserLocalConnectingToLobby() = 0;
    virtual void UserLocalLoginSuccess() = 0;
    virtual void UserLocalLoginFailure(int32_t cause, int32_t slotIndex) = 0;
    virtual void UserLocalTOSNotAccepted() = 0;
    virtual void UserLocalSharingInfoNotSet() = 0;
    virtual void UserLocalAccountCreation() = 0;
    virtual void UserLocalDuplicateAccount() = 0;
    virtual void UserLocalAccountDeactivated() = 0;
    virtual void UserLocalParentalInfo() = 0;
    virtual void UserLocalParentalInfoPending() = 0;
    // 0 new account, 1 added to an existing account, 2 incomplete account.
    virtual void UserLocalWelcomeMessage(int32_t kind) = 0;
    virtual void UserLocalAlert(Alert* alert) = 0;
    virtual void UserLocalLoginAborted() = 0;
    virtual void UserLocalProductUpdateRequired() = 0;
    virtual void UserLocalProductUpdateProgress(uint32_t phase, uint32_t percent, uint32_t fileNumber,
                                                uint32_t fileCount) = 0;
    virtual void UserLocalProductUpdateComplete() = 0;
    // (1, true) news, (0, true) recent offers.
    virtual void UserLocalWebOffer(int32_t offerKind, bool flag) = 0;
    virtual ~UserLocalObserver() = default;
};

}  // namespace Quib
