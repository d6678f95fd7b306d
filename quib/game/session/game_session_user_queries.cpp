// What the game session manager tells the user actions: the current game,
// its players and host, and whether a listed game could be joined.
#include "quib/core/facade/facade.h"
#include "quib/game/session/game_session_manager.h"

namespace Quib {

bool GameSessionManagerConcrete::GetCurrentSession(int32_t* id) {
    if (m_pCurrent == nullptr) return false;
    *id = m_pCurrent->GetId();
    return true;
}

bool GameSessionManagerConcrete::IsInCurrentSession(const char* name) {
    List<GameUser>* users = m_pCurrent != nullptr ? m_pCurrent->GetUserList() : nullptr;
    for (uint32_t i = 0; users != nullptr && i < users->GetNumberOfElements(); ++i)
        if (Facade::IsSameUser(users->GetElementAt(i)->GetName(), name)) return true;
    return false;
}

const char* GameSessionManagerConcrete::GetCurrentSessionHost() {
    // The host user is the user of the record's host name; asking for the
    // name spares the assertion of a host not yet in the user list.
    const char* host = m_pCurrent != nullptr ? m_pCurrent->GetHostName() : nullptr;
    return host != nullptr && host[0] != '\0' ? host : nullptr;
}

bool GameSessionManagerConcrete::IsJoinableSession(int32_t id) {
    GameSessionSummaryConcrete* summary = FindGameSession(id);
    return summary != nullptr && !summary->HasSystemFlag16() && !IsCurrentGameSession(summary);
}

}  // namespace Quib
