// The play record from a game text: each field read through the tag-field
// reader into its own fixed buffer, so no text can run past a field.
#include <cstdio>
#include <cstring>

#include "pellnet/playrecord.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_counts.h"
#include "pellnet/wire_values.h"

namespace {

// Turns one game message into a LobbyApiPlayT by looking up each key in the text and converting
// what is found: Number for integers, Text for fixed buffers, and ExtractPlayer for the keys that
// end in a player's index. Nothing is kept between calls. The record is zeroed before anything is
// read, and the player count is read before the loop it bounds.
int32_t Number(const char* pText, const char* pKey, int32_t iDefault = 0) {
    return pellnet::ReadWireValue(TagFieldFind(pText, pKey), iDefault);
}

// N is deduced from the destination array, so the size passed on follows the field's declaration:
// 16 for strPers, 36 for a player's strParams.
template <size_t N>
void Text(const char* pText, const char* pKey, char (&buffer)[N]) {
    TagFieldGetString(TagFieldFind(pText, pKey), buffer, int32_t(N), "");
}

void ExtractPlayer(LobbyApiPlayerT* pPlayer, const char* pText, int32_t iIndex) {
    // The longest key, such as PERS_31, needs 7 characters and a terminator.
    char key[16];
    snprintf(key, sizeof(key), "PW0_%d", iIndex);
    pPlayer->iWord0 = Number(pText, key);
    snprintf(key, sizeof(key), "PERS_%d", iIndex);
    Text(pText, key, pPlayer->strPers);
    snprintf(key, sizeof(key), "ADDR_%d", iIndex);
    pPlayer->uAddress = pellnet::ReadWireFlags(TagFieldFind(pText, key), 0);
    snprintf(key, sizeof(key), "IADR_%d", iIndex);
    pPlayer->uInternalAddr = pellnet::ReadWireFlags(TagFieldFind(pText, key), 0);
    snprintf(key, sizeof(key), "ETXT_%d", iIndex);
    Text(pText, key, pPlayer->strEntryText);
    snprintf(key, sizeof(key), "PORT_%d", iIndex);
    pPlayer->iGamePort = Number(pText, key);
    snprintf(key, sizeof(key), "VPRT_%d", iIndex);
    pPlayer->iVoicePort = Number(pText, key);
    snprintf(key, sizeof(key), "PPRM_%d", iIndex);
    Text(pText, key, pPlayer->strParams);
}

}  // namespace

extern "C" int32_t LobbyApiExtractPlayRecord(LobbyApiPlayT* pRecord, const char* pText) {
    // Done before the NULL checks so that a NULL text still leaves a zeroed record; it also clears
    // the player entries past iCount.
    if (pRecord) memset(pRecord, 0, sizeof(*pRecord));
    if (!pRecord || !pText) return -1;
    // IDENT wins whenever it is present, even with a value of 0; GID is read only without it.
    pRecord->iIdent = TagFieldFind(pText, "IDENT") ? Number(pText, "IDENT") : Number(pText, "GID");
    Text(pText, "NAME", pRecord->strName);
    Text(pText, "HOST", pRecord->strHost);
    Text(pText, "OWNER", pRecord->strOwner);
    pRecord->iRoom = Number(pText, "ROOM");
    Text(pText, "SESS", pRecord->strSession);
    Text(pText, "PARAMS", pRecord->strParams);
    pRecord->uSysflags = pellnet::ReadWireFlags(TagFieldFind(pText, "SYSFLAGS"), 0);
    // A count of 0..32 fits int8_t, so the cast loses nothing.
    pRecord->iMinsize = int8_t(pellnet::ReadWireCount(pText, pellnet::WireCount::kGameMinSize));
    pRecord->iMaxsize = int8_t(pellnet::ReadWireCount(pText, pellnet::WireCount::kGameMaxSize));
    pRecord->iRecordWord = Number(pText, "WORD");
    pRecord->iServerPort = Number(pText, "GSRVPORT");
    if (pRecord->iServerPort < 0 || pRecord->iServerPort > 65535) pRecord->iServerPort = 0;
    if (const char* when = TagFieldFind(pText, "WHEN")) {
        // A date, or plain seconds.
        pRecord->uWhen = pellnet::ReadWireEpoch(when, uint32_t(pellnet::ReadWireValue(when, 0)));
    }
    Text(pText, "AUTH", pRecord->strAuth);
    pRecord->iPrivSlots = pellnet::ReadWireCount(pText, pellnet::WireCount::kGamePrivateSlots);
    const int32_t count = pellnet::ReadWireCount(pText, pellnet::WireCount::kGamePlayers);
    pRecord->iCount = count;
    // The count's limit of 32 is what keeps the index inside Players.
    for (int32_t i = 0; i < count; ++i) ExtractPlayer(&pRecord->Players[i], pText, i);
    return 0;
}
