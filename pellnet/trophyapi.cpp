// Reading a trophy reply; see trophyapi.h.
#include "pellnet/trophyapi.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "pellnet/tagfield.h"
#include "pellnet/wire_counts.h"
#include "pellnet/wire_values.h"

static_assert(sizeof(LobbyTrophyT) == LOBBYTROPHY_SIZE, "the trophy record keeps its stored size");
static_assert(offsetof(LobbyTrophyT, strImage) == 172 && offsetof(LobbyTrophyT, iLevel) == 212);

namespace {

const char *Find(const char *pReply, int32_t iTrophy, const char *pName) {
    char key[32];
    snprintf(key, sizeof key, "T%d.%s", iTrophy, pName);
    return TagFieldFind(pReply, key);
}

}  // namespace

extern "C" int32_t LobbyApiGetTrophyCount(const char *pReply) {
    return pellnet::ReadWireCount(pReply, pellnet::WireCount::kTrophies);
}

extern "C" int32_t LobbyApiGetTrophies(const char *pReply, LobbyTrophyT *pTrophies, int32_t iCapacity) {
    if (pReply == nullptr || pTrophies == nullptr || iCapacity <= 0) return 0;
    int32_t count = LobbyApiGetTrophyCount(pReply);
    if (count > iCapacity) count = iCapacity;
    for (int32_t i = 0; i < count; ++i) {
        LobbyTrophyT &trophy = pTrophies[i];
        memset(&trophy, 0, sizeof trophy);
        trophy.iIdent = pellnet::ReadWireValue(Find(pReply, i, "ID"), 0);
        TagFieldGetString(Find(pReply, i, "NAME"), trophy.strName, sizeof trophy.strName, "");
        TagFieldGetString(Find(pReply, i, "DESC"), trophy.strDescription, sizeof trophy.strDescription, "");
        TagFieldGetString(Find(pReply, i, "IMG"), trophy.strImage, sizeof trophy.strImage, "");
        trophy.iWhen = pellnet::ReadWireValue(Find(pReply, i, "WHEN"), 0);
        trophy.iLevel = pellnet::ReadWireValue(Find(pReply, i, "LEVL"), 0);
    }
    return count;
}
