// IInvite: accepted game invitations carried through to a joined game, the
// invitation manager's events and its busy/available switch.
#pragma once

#include <cstdint>

#include "quibinterface/common/adaptors/quib_service_base.h"

class IInvite : public QuibServiceBase {
  public:
    ~IInvite() override = default;
    virtual void Initialize() = 0;
    virtual void JoinGameSession() = 0;
    // Abandons the join without an event.
    virtual void CancelJoinGameSession() = 0;
    virtual void SetBusy() = 0;
    virtual void SetAvailable() = 0;
    // The sender of the oldest game invitation, or "".
    virtual const char* GetOldestInvitationSender() = 0;
    virtual void DeclineAndRevokeInvitations() = 0;
    // -1 when no invitation was accepted.
    virtual int32_t GetAcceptedControllerId() = 0;
    virtual const char* GetAcceptedUserName() = 0;
    virtual bool IsUsingInvitationManager() = 0;
};
