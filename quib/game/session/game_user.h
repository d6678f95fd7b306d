// Game users: one per player entry of a game's play record, with up to six
// guests and two parameter dictionaries (the player's from the record, and
// the local user parameters sent with "USERPARAMS").
#pragma once

#include <cstdint>

#include "pellnet/playrecord.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/operation/operation_target.h"

namespace Quib {

class Operation;
class User;
class GameUser;

class GameUserKickCallback : public OperationTarget {
  public:
    virtual void GameUserKicked(GameUser* user) = 0;
    virtual void GameUserKickFailed(GameUser* user, int32_t code) = 0;
    virtual ~GameUserKickCallback() = default;
};

class GameGuestUser : public Base {
  public:
    virtual const char* GetName() = 0;
    virtual void SetParameterInteger(const char* key, int32_t value) = 0;
    virtual void SetParameterString(const char* key, const char* text) = 0;
    virtual void SetParameterBool(const char* key, bool flag) = 0;
    virtual Dictionary* GetParameters() = 0;
};

// Owns its parameter text and a dictionary laid over it. The constructor makes the dictionary in
// every case, which is why the setters use it without a null check.
class GameGuestUserConcrete final : public GameGuestUser {
  public:
    // 15 characters and the terminator; longer names are cut by the constructor.
    static constexpr uint32_t NAME_SIZE = 16;
    static constexpr uint32_t PARAMETER_SIZE = 64;

    GameGuestUserConcrete(const char* name, MemoryStrategy* memory);
    const char* GetName() override { return m_strName; }
    void SetParameterInteger(const char* key, int32_t value) override { m_pParameters->SetInteger(key, value); }
    void SetParameterString(const char* key, const char* text) override { m_pParameters->SetString(key, text); }
    void SetParameterBool(const char* key, bool flag) override { m_pParameters->SetString(key, flag ? "t" : "f"); }
    Dictionary* GetParameters() override { return m_pParameters; }
    // Copies the other's 64 bytes of parameter text over this guest's.
    void SetParameterText(const char* text);
    // The start of the whole 64-byte buffer, which is what SetParameterText of another guest
    // reads.
    const char* GetParameterText() const { return m_strParameters; }

  private:
    char m_strName[NAME_SIZE] = {};
    // Declared before the dictionary that works on it, so the dictionary is destroyed first.
    char m_strParameters[PARAMETER_SIZE] = {};
    RefPtr<DictionaryConcrete> m_pParameters;
};

// One row of the guest table. strName need not be terminated, and iParent is the index of the
// player entry the guest belongs to: rows with parent 2 go to the user built with index 2.
struct GameGuestEntry {
    char strName[16];
    int32_t iParent;
};

class GameUser : public Base {
  public:
    virtual const char* GetName() = 0;
    virtual uint32_t GetExternalAddress() = 0;
    virtual uint32_t GetInternalAddress() = 0;
    virtual Dictionary* GetPlayerParameters() = 0;
    virtual Operation* Kick(GameUserKickCallback* callback) = 0;
    virtual int32_t GetEntryWord0() = 0;
    // GameUserConcrete answers this and the next with the entry's iGamePort and iVoicePort.
    virtual int32_t GetEntryWord92() = 0;
    virtual int32_t GetEntryWord96() = 0;
    virtual const char* GetPlayerParameterText() = 0;
    virtual User* GetUser() = 0;
    // The three tags are plain integers for the callers; they start at 0 and nothing here reads a
    // meaning into them. A copied user takes them along.
    virtual void SetTag0(int32_t value) = 0;
    virtual int32_t GetTag0() = 0;
    virtual int32_t GetTag1() = 0;
    virtual void SetTag1(int32_t value) = 0;
    virtual int32_t GetTag2() = 0;
    virtual void SetTag2(int32_t value) = 0;
    // Each GameUserConcrete constructor makes a list, empty and without room for a user known only
    // by name.
    virtual List<GameGuestUser>* GetGuestList() = 0;
    virtual void SetUserParameterInteger(const char* key, int32_t value) = 0;
    virtual void SetUserParameterString(const char* key, const char* text) = 0;
    virtual void SetUserParameterBool(const char* key, bool flag) = 0;
    virtual Dictionary* GetUserParameters() = 0;
};

// Both dictionaries work on buffers inside the object, so a memberwise copy would have
// dictionaries writing into the first user. Copies have to go through the constructor that takes
// another user and a memory strategy, and a dictionary must not be used after its user is gone.
class GameUserConcrete final : public GameUser {
  public:
    static constexpr uint32_t MAX_GUESTS = 6;
    static constexpr uint32_t USER_PARAMETER_SIZE = 256;

    // From a player entry; its guests are the table's entries whose parent
    // is `index`, in table order.
    GameUserConcrete(const LobbyApiPlayerT& entry, int32_t index, const GameGuestEntry* guests, uint32_t guestCount,
                     MemoryStrategy* memory);
    // A user known only by name (peer connections): no guests, no dictionaries.
    GameUserConcrete(const char* name, MemoryStrategy* memory);
    // A copy with its own dictionaries and guests (persistent sessions).
    GameUserConcrete(GameUserConcrete& other, MemoryStrategy* memory);

    const char* GetName() override { return m_Entry.strPers; }
    uint32_t GetExternalAddress() override { return m_Entry.uAddress; }
    uint32_t GetInternalAddress() override { return m_Entry.uInternalAddr; }
    // Null for a user known only by name; so is GetUserParameters.
    Dictionary* GetPlayerParameters() override { return m_pPlayerParameters; }
    Operation* Kick(GameUserKickCallback* callback) override;
    int32_t GetEntryWord0() override { return m_Entry.iWord0; }
    int32_t GetEntryWord92() override { return m_Entry.iGamePort; }
    int32_t GetEntryWord96() override { return m_Entry.iVoicePort; }
    // The same buffer the player dictionary works on, so changes made through the dictionary show
    // here.
    const char* GetPlayerParameterText() override { return m_Entry.strParams; }
    User* GetUser() override;
    void SetTag0(int32_t value) override { m_aTags[0] = value; }
    int32_t GetTag0() override { return m_aTags[0]; }
    int32_t GetTag1() override { return m_aTags[1]; }
    void SetTag1(int32_t value) override { m_aTags[1] = value; }
    int32_t GetTag2() override { return m_aTags[2]; }
    void SetTag2(int32_t value) override { m_aTags[2] = value; }
    List<GameGuestUser>* GetGuestList() override { return m_pGuests; }
    void SetUserParameterInteger(const char* key, int32_t value) override;
    void SetUserParameterString(const char* key, const char* text) override;
    void SetUserParameterBool(const char* key, bool flag) override;
    Dictionary* GetUserParameters() override { return m_pUserParameters; }
    virtual const char* GetEntryText() { return m_Entry.strEntryText; }

    const char* GetUserParameterText() const { return m_strUserParameters; }
    // Carries another user's user parameter text over (256 bytes).
    void SetUserParameterText(const char* text);
    // The first guest whose name Facade::IsSameUser accepts, or null. The user's list keeps
    // holding the guest, so the caller must not release it.
    GameGuestUserConcrete* FindGuest(const char* name);

  private:
    // Zeroed at first, so a user made from a name alone has 0 for addresses, ports and word 0, and
    // empty texts.
    LobbyApiPlayerT m_Entry{};
    RefPtr<DictionaryConcrete> m_pPlayerParameters;
    int32_t m_aTags[3] = {};
    RefPtr<List<GameGuestUser>> m_pGuests;
    char m_strUserParameters[USER_PARAMETER_SIZE] = {};
    RefPtr<DictionaryConcrete> m_pUserParameters;
};

}  // namespace Quib
