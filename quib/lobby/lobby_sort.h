// The sort rules of the room's user list. Each compares two entries of the
// network library's user list and breaks a tie by name (the lobby's name
// comparison, reversed when descending).
#pragma once

#include "quib/lobby/lobby.h"

namespace Quib {

class LobbySortByName final : public LobbySortCriteria {
  public:
    const char* GetLabel() override { return "QUIB_LOB_SBG"; }
    int32_t Compare(bool ascending, const LobbyUserT* a, const LobbyUserT* b) override;
};

// The local user's own latency is not measured; it counts as 30.
class LobbySortByLatency final : public LobbySortCriteria {
  public:
    static constexpr int32_t kLocalLatency = 30;
    const char* GetLabel() override { return "QUIB_LOB_SBP"; }
    int32_t Compare(bool ascending, const LobbyUserT* a, const LobbyUserT* b) override;
};

// Higher levels first when ascending.
class LobbySortBySkillLevel final : public LobbySortCriteria {
  public:
    const char* GetLabel() override { return "QUIB_LOB_SBSL"; }
    int32_t Compare(bool ascending, const LobbyUserT* a, const LobbyUserT* b) override;
};

// Users who invite the local user to a game first when ascending.
class LobbySortByInvitation final : public LobbySortCriteria {
  public:
    const char* GetLabel() override { return "QUIB_LOB_SBI"; }
    int32_t Compare(bool ascending, const LobbyUserT* a, const LobbyUserT* b) override;
};

}  // namespace Quib
