// The play record from a 'play' message text.
#include "pellnet/playrecord.h"

#include <cstddef>
#include <cstring>

#include "pellnet/tagfield.h"

static_assert(offsetof(LobbyPlayT, uWhen) == 368);
static_assert(offsetof(LobbyPlayT, strAuth) == 376);
static_assert(sizeof(LobbyPlayT) == LOBBYPLAY_SIZE);

extern "C" int32_t LobbyApiExtractPlayRecord(LobbyPlayT* pRecord, const char* pText) {
    if (!pRecord) return -1;
    memset(pRecord, 0, sizeof *pRecord);
    if (!pText) return -1;
    pRecord->iGameId = TagFieldGetNumber(TagFieldFind(pText, "GID"), 0);
    const char* when = TagFieldFind(pText, "WHEN");
    if (when) pRecord->uWhen = TagFieldGetEpoch(when, 0);
    TagFieldGetString(TagFieldFind(pText, "AUTH"), pRecord->strAuth, sizeof pRecord->strAuth, "");
    return 0;
}
