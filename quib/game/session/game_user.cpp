// Game users and their guests.
#include "quib/game/session/game_user.h"

#include <cstdio>
#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/facade/facade.h"
#include "quib/game/session/game_user_kick.h"
#include "quib/users/user_local.h"
#include "quib/users/user_manager.h"

namespace Quib {

namespace {

// A dictionary over a member buffer that keeps the text already in it (the
// buffer form of the dictionary starts empty).
DictionaryConcrete* OverText(char* buffer, uint32_t capacity, MemoryStrategy* memory) {
    char saved[GameUserConcrete::USER_PARAMETER_SIZE] = {};
    // At most 256 bytes are carried over: a guest's 64-byte buffer is kept whole, while a buffer
    // larger than 256 would keep its first 255 characters. The capacity must be at least 1, since
    // the terminator goes to kept - 1.
    const uint32_t kept = capacity < sizeof(saved) ? capacity : uint32_t(sizeof(saved));
    memcpy(saved, buffer, kept);
    saved[kept - 1] = '\0';
    DictionaryConcrete* dictionary =
        AutoRelease(new (__FILE__, __LINE__, 0, memory) DictionaryConcrete(buffer, capacity, nullptr));
    memcpy(buffer, saved, kept);
    return dictionary;
}

}  // namespace

GameGuestUserConcrete::GameGuestUserConcrete(const char* name, MemoryStrategy* memory) {
    snprintf(m_strName, sizeof(m_strName), "%s", name != nullptr ? name : "");
    m_pParameters = OverText(m_strParameters, sizeof(m_strParameters), memory);
}

// Reads 64 bytes whatever the length of the text, so text must point at a buffer of that size,
// such as another guest's GetParameterText, and not at a short string. Null leaves the present
// text.
void GameGuestUserConcrete::SetParameterText(const char* text) {
    if (text == nullptr) return;
    memcpy(m_strParameters, text, sizeof(m_strParameters));
    m_strParameters[sizeof(m_strParameters) - 1] = '\0';
}

// Copies the entry, so the record it came from may go afterwards. The texts are terminated before
// the dictionaries are laid over them, since they are read as C strings.
GameUserConcrete::GameUserConcrete(const LobbyApiPlayerT& entry, int32_t index, const GameGuestEntry* guests,
                                   uint32_t guestCount, MemoryStrategy* memory)
    : m_Entry(entry) {
    m_Entry.strPers[sizeof(m_Entry.strPers) - 1] = '\0';
    m_Entry.strParams[sizeof(m_Entry.strParams) - 1] = '\0';
    m_Entry.strEntryText[sizeof(m_Entry.strEntryText) - 1] = '\0';
    m_pGuests = AutoRelease(new (__FILE__, __LINE__, 0, memory) List<GameGuestUser>(MAX_GUESTS, memory));
    QUIB_CHECK_AS(m_Entry.strPers[0] != '\0', "pLobbyApiPlayer->strPers[0] != '\\0'", "Error - Game User has no name?");
    m_pPlayerParameters = OverText(m_Entry.strParams, sizeof(m_Entry.strParams), memory);
    m_pUserParameters = OverText(m_strUserParameters, sizeof(m_strUserParameters), memory);
    for (uint32_t i = 0; guests != nullptr && i < guestCount; ++i) {
        if (guests[i].iParent != index) continue;
        // A table name may fill all 16 bytes without a terminator; the 17th byte, zeroed, ends it.
        // The guest's own buffer then holds the first 15 characters.
        char name[sizeof(guests[i].strName) + 1] = {};
        memcpy(name, guests[i].strName, sizeof(guests[i].strName));
        RefPtr<GameGuestUserConcrete> guest =
            AutoRelease(new (__FILE__, __LINE__, 0, memory) GameGuestUserConcrete(name, memory));
        m_pGuests->AddElement(guest);  // a seventh is reported by the full list and dropped
    }
}

// Only the name is filled. Both dictionaries stay null, which the parameter setters check for,
// while the guest list exists with room for none, so callers can still loop over it.
GameUserConcrete::GameUserConcrete(const char* name, MemoryStrategy* memory) {
    snprintf(m_Entry.strPers, sizeof(m_Entry.strPers), "%s", name != nullptr ? name : "");
    m_pGuests = AutoRelease(new (__FILE__, __LINE__, 0, memory) List<GameGuestUser>(0, memory));
}

// The text is copied first and then covered by new dictionaries, because sharing the other's would
// tie this copy to the other user's buffers. Guests are rebuilt one by one for the same reason.
GameUserConcrete::GameUserConcrete(GameUserConcrete& other, MemoryStrategy* memory) : m_Entry(other.m_Entry) {
    memcpy(m_strUserParameters, other.m_strUserParameters, sizeof(m_strUserParameters));
    memcpy(m_aTags, other.m_aTags, sizeof(m_aTags));
    m_pPlayerParameters = OverText(m_Entry.strParams, sizeof(m_Entry.strParams), memory);
    m_pUserParameters = OverText(m_strUserParameters, sizeof(m_strUserParameters), memory);
    const uint32_t capacity = other.m_pGuests != nullptr ? other.m_pGuests->GetNumberOfElements() : 0;
    m_pGuests = AutoRelease(new (__FILE__, __LINE__, 0, memory) List<GameGuestUser>(MAX_GUESTS, memory));
    for (uint32_t i = 0; i < capacity; ++i) {
        // The cast holds because the constructors put only GameGuestUserConcrete objects into the
        // list; anything added through GetGuestList must be one too.
        auto* source = static_cast<GameGuestUserConcrete*>(other.m_pGuests->GetElementAt(i));
        RefPtr<GameGuestUserConcrete> guest =
            AutoRelease(new (__FILE__, __LINE__, 0, memory) GameGuestUserConcrete(source->GetName(), memory));
        guest->SetParameterText(source->GetParameterText());
        m_pGuests->AddElement(guest);
    }
}

// A user known only by name has no dictionary, and the value is then dropped without a report.
void GameUserConcrete::SetUserParameterInteger(const char* key, int32_t value) {
    if (m_pUserParameters != nullptr) m_pUserParameters->SetInteger(key, value);
}
void GameUserConcrete::SetUserParameterString(const char* key, const char* text) {
    if (m_pUserParameters != nullptr) m_pUserParameters->SetString(key, text);
}
void GameUserConcrete::SetUserParameterBool(const char* key, bool flag) {
    if (m_pUserParameters != nullptr) m_pUserParameters->SetString(key, flag ? "t" : "f");
}

// Reads the full 256 bytes, so the source must be a buffer of that size, as GetUserParameterText
// gives.
void GameUserConcrete::SetUserParameterText(const char* text) {
    if (text == nullptr) return;
    memcpy(m_strUserParameters, text, sizeof(m_strUserParameters));
    m_strUserParameters[sizeof(m_strUserParameters) - 1] = '\0';
}

GameGuestUserConcrete* GameUserConcrete::FindGuest(const char* name) {
    for (uint32_t i = 0; m_pGuests != nullptr && i < m_pGuests->GetNumberOfElements(); ++i) {
        auto* guest = static_cast<GameGuestUserConcrete*>(m_pGuests->GetElementAt(i));
        if (Facade::IsSameUser(guest->GetName(), name)) return guest;
    }
    return nullptr;
}

// Looks the user up by name on each call and keeps nothing, so it needs the user manager every
// time; without it the failure is reported and null returned.
User* GameUserConcrete::GetUser() {
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || !facade->IsUserManagerAvailable() || facade->GetUserManager() == nullptr) {
        QUIB_FAIL("false", "Can't call this function when UserManager isn't available.  (Don't call from in-game).");
        return nullptr;
    }
    return static_cast<UserManager*>(facade->GetUserManager())->GetUser(m_Entry.strPers);
}

Operation* GameUserConcrete::Kick(GameUserKickCallback* callback) { return StartGameUserKick(this, callback); }

}  // namespace Quib
