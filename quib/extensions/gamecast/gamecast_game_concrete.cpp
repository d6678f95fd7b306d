// One found game; see gamecast_game_concrete.h.
#include "quib/extensions/gamecast/gamecast_game_concrete.h"

#include "pellnet/tagfield.h"
#include "pellnet/wire_counts.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/util/safe_string.h"

namespace Quib {

GamecastGameConcrete::GamecastGameConcrete(const char* message) {
    if (!QUIB_CHECK(message != NULL, "NULL data for a gamecast")) return;
    m_iIdent = pellnet::ReadWireValue(TagFieldFind(message, "IDENT"), 0);
    // A message may name more players than the record holds: the rest are
    // not kept, so every name read stays inside the record.
    const uint32_t count = uint32_t(pellnet::ReadWireCount(message, pellnet::WireCount::kGamecastPlayers));
    QUIB_CHECK(count >= 1, "Invalid gamecast player count received.");
    m_uNumPlayers = count > kMaxPlayers ? kMaxPlayers : count;
    for (uint32_t i = 0; i < m_uNumPlayers; ++i) {
        char key[16];
        Snprintf(key, sizeof key, "OPPO%u", i);
        const int32_t result = TagFieldGetString(TagFieldFind(message, key), m_astrPlayers[i], kNameSize, "");
        QUIB_CHECK(result >= 0, "Gamecast player name buffer too small");
    }
}

const char* GamecastGameConcrete::GetPlayerName(uint32_t uPlayerIndex) {
    if (!QUIB_CHECK(uPlayerIndex < m_uNumPlayers, "Gamecast game player index out of range")) return "";
    return m_astrPlayers[uPlayerIndex];
}

}  // namespace Quib
