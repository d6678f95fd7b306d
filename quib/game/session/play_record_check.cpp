/*
 * Compares the count a lobby record states, the count in its source text and the entries it lists,
 * and accepts the record only when they agree.
 */
#include "quib/game/session/play_record_check.h"

#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"

namespace Quib {

int32_t PlayRecordListedPlayers(const LobbyApiPlayT& record) {
    // A count of -3 is taken as 0 and one above LOBBYAPI_MAX_PLAYERS as that maximum, so the loop
    // below stays within Players.
    const int32_t counted = record.iCount < 0 ? 0 : record.iCount > LOBBYAPI_MAX_PLAYERS ? LOBBYAPI_MAX_PLAYERS
                                                                                          : record.iCount;
    int32_t listed = 0;
    while (listed < counted && record.Players[listed].strPers[0] != '\0') ++listed;
    return listed;
}

bool PlayRecordAgrees(const LobbyApiPlayT& record, const char* text, const char* reader) {
    const char* named = text != nullptr ? TagFieldFind(text, "COUNT") : nullptr;
    // Without a text or a COUNT in it the record's own count stands in, and the first comparison
    // then holds by itself.
    const int32_t count = named != nullptr ? pellnet::ReadWireValue(named, -1) : record.iCount;
    if (count == record.iCount && record.iCount >= 0 && record.iCount <= LOBBYAPI_MAX_PLAYERS &&
        PlayRecordListedPlayers(record) == record.iCount)
        return true;
    QUIB_WARN("false", "%s: the lobby's record of game %d counts %d players and lists %d: refused",
              reader != nullptr ? reader : "game record", record.iIdent, count, PlayRecordListedPlayers(record));
    return false;
}

}  // namespace Quib
