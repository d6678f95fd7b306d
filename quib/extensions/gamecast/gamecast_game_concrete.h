// One game a gamecast search found, read from its '+gam' message: the
// ident and up to 32 player names of 12 characters.
#pragma once

#include <cstdint>

#include "quib/extensions/gamecast/gamecast_manager.h"

namespace Quib {

class GamecastGameConcrete final : public GamecastGame {
  public:
    static constexpr uint32_t kMaxPlayers = 32;
    static constexpr uint32_t kNameSize = 13;

    explicit GamecastGameConcrete(const char* message);

    int32_t GetIdent() override { return m_iIdent; }
    uint32_t GetNumPlayers() override { return m_uNumPlayers; }
    const char* GetPlayerName(uint32_t uPlayerIndex) override;

  private:
    int32_t m_iIdent = 0;
    uint32_t m_uNumPlayers = 0;
    char m_astrPlayers[kMaxPlayers][kNameSize] = {};
};

}  // namespace Quib
