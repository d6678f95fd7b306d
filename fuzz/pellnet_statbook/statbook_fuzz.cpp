// Any text as a views list, a layout, a player's cells and a trophy reply:
// the readers stay within their limits and every text they keep is
// terminated inside its field.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pellnet/statbook_text.h"
#include "pellnet/trophyapi.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using zqfuzz::Check;

// Taking the array by reference keeps N as the field's declared size, so the search covers the
// whole field and stops at its edge. A pointer parameter would lose that size.
template <size_t N>
void Terminated(const char (&text)[N]) {
    Check(memchr(text, 0, N) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The string adds the terminator that raw input lacks. The readers get only a pointer, so an
    // embedded NUL ends the text for them.
    const std::string text(reinterpret_cast<const char*>(data), size);
    pellnet::PodVec<LobbyStatbookViewInfoT> views;
    const int32_t viewCount = pellnet::StatbookReadViews(text.c_str(), views);
    // The count must equal the vector's size, because the loop below uses it as the bound for
    // indexing views.
    Check(viewCount >= 0 && viewCount <= LOBBYSTATBOOK_MAX_VIEWS && viewCount == views.Size());
    for (int32_t i = 0; i < viewCount; ++i) {
        Terminated(views[i].strName);
        Terminated(views[i].strDescription);
        Terminated(views[i].strStyle);
    }
    pellnet::PodVec<LobbyStatbookRowInfoT> rows;
    const int32_t rowCount = pellnet::StatbookReadRows(text.c_str(), rows);
    Check(rowCount >= 0 && rowCount <= LOBBYSTATBOOK_MAX_ROWS && rowCount == rows.Size());
    for (int32_t i = 0; i < rowCount; ++i) {
        Terminated(rows[i].strName);
        Terminated(rows[i].strLabel);
        Terminated(rows[i].strParams);
    }
    pellnet::PodVec<pellnet::StatbookCell> cells;
    const int32_t cellCount = pellnet::StatbookReadCells(text.c_str(), cells);
    Check(cellCount >= 0 && cellCount <= LOBBYSTATBOOK_MAX_ROWS);
    for (int32_t i = 0; i < cellCount; ++i) Terminated(cells[i].strText);

    LobbyTrophyT trophies[64];
    const int32_t stored = LobbyApiGetTrophies(text.c_str(), trophies, 64);
    // Two limits apply: with room for 64, a text that counts 100 trophies may store at most 64,
    // and one that counts 3 at most 3.
    Check(stored >= 0 && stored <= 64 && stored <= LobbyApiGetTrophyCount(text.c_str()));
    // The array starts uninitialised, so only the stored entries may be read.
    for (int32_t i = 0; i < stored; ++i) {
        Terminated(trophies[i].strName);
        Terminated(trophies[i].strDescription);
        Terminated(trophies[i].strImage);
    }
    return 0;
}
