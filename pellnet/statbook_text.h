/*
 * The statistics-book reply texts as the client reads them into records:
 * each reader answers the number of entries read (at most its limit; a
 * missing or negative count reads none). Missing fields read as empty
 * texts, long ones are cut. Internal to pellnet (statbookapi.cpp and the
 * fuzz target).
 */
#ifndef PELLNET_STATBOOK_TEXT_H
#define PELLNET_STATBOOK_TEXT_H

#include "pellnet/podvec.h"
#include "pellnet/statbookapi.h"

namespace pellnet {

struct StatbookCell {
    int32_t bPresent;  // 0: the cell has no value
    char strText[LOBBYSTATBOOK_CELL_LEN];
};

int32_t StatbookReadViews(const char *pText, PodVec<LobbyStatbookViewInfoT> &views);
int32_t StatbookReadRows(const char *pText, PodVec<LobbyStatbookRowInfoT> &rows);
int32_t StatbookReadCells(const char *pText, PodVec<StatbookCell> &cells);

}  // namespace pellnet

#endif
