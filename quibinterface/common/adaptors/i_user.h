// IUser: what the user adaptor's script methods ask of the user service. A
// null or empty user name means the local user.
#pragma once

#include <cstdint>

#include "quibinterface/common/adaptors/quib_service_base.h"

class IGetDataValue;
class ISetDataValue;
class IGetStringVector;
class ISetDataCollection;

class IUser : public QuibServiceBase {
  public:
    // The user slots that list screens fill; a full table answers kMaxSlots.
    static constexpr uint32_t kMaxSlots = 8;

    ~IUser() override = default;

    virtual void Initialize() = 0;
    virtual void TerminateUser(const char* name) = 0;
    virtual bool IsFriend(const char* name) = 0;
    virtual void LoadUserAttributes(const char* name) = 0;
    virtual void GetAttribute(const char* name, IGetDataValue* attribute, ISetDataValue* out) = 0;
    virtual void ShowSendMessage(const char* name) = 0;
    virtual void ShowProfile(const char* name) = 0;
    // Tags and values are both given for a custom invitation, else both null.
    virtual void SendGameInvite(const char* name, const char* message, IGetStringVector* tags,
                                IGetStringVector* values) = 0;
    virtual void RevokeGameInvite(const char* name) = 0;
    virtual void AcceptGameInvite(const char* name) = 0;
    virtual void DeclineGameInvite(const char* name) = 0;
    virtual bool IsInvitingMeToGame(const char* name) = 0;
    virtual bool IAmInvitingToGame(const char* name) = 0;
    virtual void GetGameInvitation(const char* name, ISetDataCollection* out, IGetStringVector* tags) = 0;
    virtual uint32_t LoadUserAttributesSlot(const char* name) = 0;
    virtual void GetAttributeSlot(int32_t slot, IGetDataValue* attribute, ISetDataValue* out) = 0;
    virtual void ReleaseSlot(int32_t slot) = 0;
    virtual int32_t GetCommunicationLevel() = 0;
    virtual int32_t GetViewProfileLevel() = 0;
    virtual int32_t GetUserCreatedContentLevel() = 0;
    virtual int32_t GetPresenceLevel() = 0;
    virtual int32_t GetMultiPlayerGameLevel() = 0;
    virtual void ShowFriendsList() = 0;
    virtual void ShowGameInvite() = 0;
    virtual void StartUserObserver() = 0;
    virtual void CheckInviteSender(const char* name) = 0;
};
