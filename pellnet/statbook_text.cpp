// Reading the statistics-book reply texts; see statbook_text.h.
#include "pellnet/statbook_text.h"

#include <cstdio>
#include <cstring>

#include "pellnet/tagfield.h"
#include "pellnet/wire_counts.h"

namespace pellnet {
namespace {

// The field "<prefix><index>.<name>" (or "<prefix><index>" without a name).
void Read(const char *pText, const char *pPrefix, int32_t iIndex, const char *pName, char *pBuffer, int32_t iSize) {
    // Ample for the keys used here: a one-letter prefix, at most 11 characters of number, the dot,
    // a four-letter name and the terminator make 18.
    char key[32];
    if (pName != nullptr)
        snprintf(key, sizeof key, "%s%d.%s", pPrefix, iIndex, pName);
    else
        snprintf(key, sizeof key, "%s%d", pPrefix, iIndex);
    TagFieldGetString(TagFieldFind(pText, key), pBuffer, iSize, "");
}

}  // namespace

int32_t StatbookReadViews(const char *pText, PodVec<LobbyStatbookViewInfoT> &views) {
    views.Clear();
    const int32_t count = ReadWireCount(pText, WireCount::kStatbookViews);
    for (int32_t i = 0; i < count; ++i) {
        LobbyStatbookViewInfoT view;
        memset(&view, 0, sizeof view);
        Read(pText, "V", i, "NAME", view.strName, sizeof view.strName);
        Read(pText, "V", i, "DESC", view.strDescription, sizeof view.strDescription);
        Read(pText, "V", i, "STYL", view.strStyle, sizeof view.strStyle);
        // Without room for another entry the reading stops; the answer is then what was stored,
        // not what the reply announced.
        if (views.Push(view) == nullptr) break;
    }
    return views.Size();
}

// Entry i describes cell i of each player, so the order of the reply is kept. The client takes the
// number answered as the layout's status.
int32_t StatbookReadRows(const char *pText, PodVec<LobbyStatbookRowInfoT> &rows) {
    rows.Clear();
    const int32_t count = ReadWireCount(pText, WireCount::kStatbookRows);
    for (int32_t i = 0; i < count; ++i) {
        LobbyStatbookRowInfoT row;
        memset(&row, 0, sizeof row);
        Read(pText, "R", i, "NAME", row.strName, sizeof row.strName);
        Read(pText, "R", i, "LABL", row.strLabel, sizeof row.strLabel);
        Read(pText, "R", i, "PARM", row.strParams, sizeof row.strParams);
        if (rows.Push(row) == nullptr) break;
    }
    return rows.Size();
}

// A missing cell still takes its place, so that the index stays the row number: a count of 3 with
// only C0 and C2 gives three entries, the middle one with bPresent 0.
int32_t StatbookReadCells(const char *pText, PodVec<StatbookCell> &cells) {
    cells.Clear();
    const int32_t count = ReadWireCount(pText, WireCount::kStatbookCells);
    for (int32_t i = 0; i < count; ++i) {
        StatbookCell cell;
        memset(&cell, 0, sizeof cell);
        char key[16];
        snprintf(key, sizeof key, "C%d", i);
        const char *field = TagFieldFind(pText, key);
        // Taken from the field itself, since a missing cell and an empty one both read as an empty
        // text.
        cell.bPresent = field != nullptr ? 1 : 0;
        TagFieldGetString(field, cell.strText, sizeof cell.strText, "");
        if (cells.Push(cell) == nullptr) break;
    }
    return cells.Size();
}

}  // namespace pellnet
