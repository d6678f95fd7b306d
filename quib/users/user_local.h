// UserLocal: the local user as a module of the Suspended group: its name (the
// lobby configuration's "LKEY", not the persona: that is GetLoginName), the
// lobby configuration's "LAST" value, and the room-admission record filled
// from its lobby status. UserLocalConcrete is this platform's answer to the
// queries the base leaves open (one local user, the lobby login slot's name).
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"

namespace Quib {

class LoginSlot;
class User;

class UserLocal : public Module {
  public:
    static constexpr uint32_t kNameSize = 36;
    // Words of the 44-byte room-admission record.
    static constexpr uint32_t kRoomAttributeWords = 11;

    UserLocal() = default;
    ~UserLocal() override = default;

    LoginSlot* GetLobbyLoginSlot();
    void SetName(const char* name);
    const char* GetName() const { return m_strName; }
    void SetValue(int32_t value) { m_iValue = value; }
    int32_t GetValue() const { return m_iValue; }
    virtual const char* GetLoginName() = 0;
    bool IsSameName(const char* name);
    bool IsSameUser(User* user);
    // The user manager's user of this name, or null without a manager.
    User* GetUser();
    // Fills a zeroed room-admission record from the local user's lobby status.
    void FillRoomAttributes(int32_t (&record)[kRoomAttributeWords]);

  private:
    char m_strName[kNameSize + 1] = {};
    int32_t m_iValue = 0;
    // The reputation of the last call, kept for a call that has none.
    int32_t m_iLastReputation = 0;
};

class UserLocalConcrete final : public UserLocal {
  public:
    const char* GetLoginName() override;
};

// The facade's local user, or null while the Suspended group has none.
UserLocal* GetUserLocal();

}  // namespace Quib
