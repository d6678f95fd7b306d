// Rankings over the lobby connection; see rankapi.h.
#include "pellnet/rankapi.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "pellnet/memgroup.h"
#include "pellnet/podvec.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_counts.h"
#include "pellnet/wire_values.h"

namespace {

// Fetches ranking data as tagged text and answers questions about it by looking fields up in the
// stored copy. LobbyRankCategoryFetch fills Description, which names the categories, indexes and
// variations; LobbyRankSelect picks one of each, and LobbyRankFetch then requests the Table for
// that choice. Both go through Send, which allows one pending request per handle, and end in
// OnReply, which stores the text and calls the caller back. For a table, OnReply also builds a row
// index that LobbyRankData uses to reach cells without searching the text again.
constexpr int32_t kNameSize = 128;
constexpr int32_t kNameSlots = 8;
constexpr int32_t kRequestSize = 4096;

}  // namespace

struct LobbyRankRefT {
    LobbyApiRefT* pLobby = nullptr;
    // Set by LobbyRankCategoryFetch and sent again by LobbyRankFetch, so the category fetch has to
    // come first for the table request to carry a set name.
    char strSet[32] = {};
    pellnet::PodVec<char> Description;  // terminated text, empty before it arrived
    pellnet::PodVec<char> Table;
    // Where each row's cells begin in Table, for the rows that came: the
    // leading rows up to ROWS and LOBBYRANK_MAX_ROWS, whatever ROWS says.
    pellnet::PodVec<int32_t> RowAt;
    int32_t iColumns = 0;  // COLS as read once the table came
    int32_t iCategory = 0, iIndex = 0, iVariation = 0;
    int32_t iRequest = 0;  // the pending request's id, 0 none
    bool bDescription = false;  // what the pending request fills
    LobbyRankCallbackT* pCallback = nullptr;
    void* pContext = nullptr;
    // Names are returned as pointers into these slots, used in turn: a returned name is
    // overwritten by the eighth name look-up after it.
    char aNames[kNameSlots][kNameSize] = {};
    int32_t iNextName = 0;
};

namespace {

const char* Text(const pellnet::PodVec<char>& text) { return text.Size() > 0 ? &text[0] : ""; }

// Copies the reply into the handle and adds a terminator, because the getters search it later as a
// plain string.
void Store(pellnet::PodVec<char>& out, const char* text, int32_t length) {
    out.Clear();
    for (int32_t i = 0; i < length; ++i) out.Push(text[i]);
    out.Push('\0');
}

int32_t Number(const char* text, const char* key, int32_t fallback = 0) {
    return pellnet::ReadWireValue(TagFieldFind(text, key), fallback);
}

// A name slot of the handle with the field's value; "" when absent.
const char* Name(LobbyRankRefT* rank, const char* text, const char* key) {
    char* slot = rank->aNames[rank->iNextName];
    rank->iNextName = (rank->iNextName + 1) % kNameSlots;
    TagFieldGetString(TagFieldFind(text, key), slot, kNameSize, "");
    return slot;
}

uint32_t FourCharacters(const char* text, const char* key) {
    // Larger than a code needs, so that a five-character value is seen to have the wrong length.
    // Anything but exactly four characters gives 0.
    char code[8] = "";
    TagFieldGetString(TagFieldFind(text, key), code, sizeof code, "");
    if (strlen(code) != 4) return 0;
    return PELL_FOURCC(code[0], code[1], code[2], code[3]);
}

bool InRange(int32_t value, int32_t count) { return value >= 0 && value < count; }

// The row number of a "ROWn" key (n in decimal, no sign or leading zero),
// or -1 for any other key.
int32_t RowOfKey(const char* key) {
    // "ROW0" gives 0 and "ROW12" gives 12, while "ROWS", "ROW-1" and "ROW01" give -1. Refusing
    // leading zeros leaves one spelling for each row.
    if (strncmp(key, "ROW", 3) != 0 || key[3] < '0' || key[3] > '9' || (key[3] == '0' && key[4] != '\0')) return -1;
    for (const char* p = key + 3; *p; ++p)
        if (*p < '0' || *p > '9') return -1;
    return pellnet::ParseWireValue(key + 3, -1);
}

// One walk over the table: the first field of each row below the bound,
// then the count cut at the first row that never came.
void IndexRows(LobbyRankRefT* rank) {
    rank->RowAt.Clear();
    const char* text = Text(rank->Table);
    rank->iColumns = pellnet::ReadWireCount(text, pellnet::WireCount::kRankColumns);
    const int32_t bound = pellnet::ReadWireCount(text, pellnet::WireCount::kRankRows);
    char key[16];
    const char* value = nullptr;
    for (const char* cursor = TagFieldNext(text, key, sizeof key, &value); cursor != nullptr;
         cursor = TagFieldNext(cursor, key, sizeof key, &value)) {
        const int32_t row = RowOfKey(key);
        // The bound is tested before the index grows, so a key with a huge row number cannot make
        // it allocate that many entries.
        if (row < 0 || row >= bound || value == nullptr) continue;
        // Rows may come in any order, so the gaps are filled with -1. With a bound of 3 and only
        // ROW0 and ROW2 present, the index holds an offset, -1 and an offset; the loop at the end
        // cuts it at row 1, leaving one row.
        while (rank->RowAt.Size() <= row)
            if (!rank->RowAt.Push(-1)) return;
        // The first field wins when a row is repeated. The index holds offsets into Table, so it
        // has to be rebuilt whenever Table is stored anew.
        if (rank->RowAt[row] < 0) rank->RowAt[row] = int32_t(value - text);
    }
    for (int32_t i = 0; i < rank->RowAt.Size(); ++i) {
        if (rank->RowAt[i] >= 0) continue;
        while (rank->RowAt.Size() > i) rank->RowAt.Erase(rank->RowAt.Size() - 1);
        break;
    }
}

void OnReply(LobbyApiRefT*, const LobbyMsgT* reply, void* context) {
    auto* rank = static_cast<LobbyRankRefT*>(context);
    // Cleared before the callback runs, so that the callback can start the next request on this
    // handle.
    rank->iRequest = 0;
    // An error reply leaves the earlier description, table and row index as they were.
    if (reply->iCode == 0) {
        Store(rank->bDescription ? rank->Description : rank->Table, reply->pData, reply->iSize);
        if (!rank->bDescription) IndexRows(rank);
    }
    LobbyRankCallbackT* callback = rank->pCallback;
    // Taken out of the handle before the call, since a request started inside the callback stores
    // its own callback here. Nothing touches the handle after the callback returns.
    rank->pCallback = nullptr;
    if (callback != nullptr) callback(rank, reply->iCode, rank->pContext);
}

int32_t Send(LobbyRankRefT* rank, uint32_t command, const char* text, bool description, LobbyRankCallbackT* callback,
             void* context) {
    if (rank->iRequest != 0) return LOBBYRANK_ERR_PENDING;
    // OnReply reads these three fields, so they are set before the request goes out. They are not
    // touched while another request is pending.
    rank->bDescription = description;
    rank->pCallback = callback;
    rank->pContext = context;
    const int32_t id = LobbyApiRequestCB(rank->pLobby, command, text, &OnReply, rank);
    // iRequest is still 0 here, so the caller can try again after a failed send.
    if (id <= 0) {
        rank->pCallback = nullptr;
        return LOBBYRANK_ERR_SEND;
    }
    rank->iRequest = id;
    return LOBBYRANK_ERR_NONE;
}

}  // namespace

extern "C" LobbyRankRefT* LobbyRankCreate(LobbyApiRefT* pLobby, int32_t) {
    if (pLobby == nullptr) return nullptr;
    void* memory = PellMemAlloc(sizeof(LobbyRankRefT));
    if (memory == nullptr) return nullptr;
    auto* rank = new (memory) LobbyRankRefT;
    // The connection is borrowed: LobbyRankDestroy does not free it, but cancels a pending request
    // through it, so it has to outlive that request.
    rank->pLobby = pLobby;
    return rank;
}

extern "C" void LobbyRankDestroy(LobbyRankRefT* pRank) {
    if (pRank == nullptr) return;
    // A pending request holds this handle as its context and has to be cancelled before the memory
    // goes.
    LobbyRankCancelCB(pRank);
    pRank->~LobbyRankRefT();
    PellMemFree(pRank);
}

extern "C" void LobbyRankCancelCB(LobbyRankRefT* pRank) {
    if (pRank == nullptr || pRank->iRequest == 0) return;
    LobbyApiCancelCB(pRank->pLobby, pRank->iRequest);
    pRank->iRequest = 0;
    // The callback is dropped without being called, so a cancelled request reports nothing to its
    // owner.
    pRank->pCallback = nullptr;
}

extern "C" int32_t LobbyRankCategoryFetch(LobbyRankRefT* pRank, const char* pSet, LobbyRankCallbackT* pCallback,
                                          void* pContext) {
    if (pRank == nullptr || pSet == nullptr) return LOBBYRANK_ERR_BADARG;
    // A set name longer than 31 characters is cut, and the cut form is what the request carries.
    snprintf(pRank->strSet, sizeof pRank->strSet, "%s", pSet);
    char text[256] = "";
    TagFieldSetString(text, sizeof text, "SET", pRank->strSet);
    return Send(pRank, PELL_FOURCC('l', 'c', 'a', 't'), text, true, pCallback, pContext);
}

extern "C" int32_t LobbyRankCategoryCount(LobbyRankRefT* pRank) {
    return pRank != nullptr ? pellnet::ReadWireCount(Text(pRank->Description), pellnet::WireCount::kRankCategories) : 0;
}

extern "C" int32_t LobbyRankIndexCount(LobbyRankRefT* pRank, int32_t iCategory) {
    if (pRank == nullptr || !InRange(iCategory, LobbyRankCategoryCount(pRank))) return 0;
    return pellnet::ReadWireCount(Text(pRank->Description), pellnet::WireCount::kRankIndexes, iCategory);
}

extern "C" int32_t LobbyRankVariationCount(LobbyRankRefT* pRank, int32_t iCategory, int32_t iIndex) {
    // The checks chain: a category out of range has 0 indexes, so no index is in range for it and
    // the answer is 0.
    if (pRank == nullptr || !InRange(iIndex, LobbyRankIndexCount(pRank, iCategory))) return 0;
    return pellnet::ReadWireCount(Text(pRank->Description), pellnet::WireCount::kRankVariations, iCategory, iIndex);
}

extern "C" const char* LobbyRankCategoryName(LobbyRankRefT* pRank, int32_t iCategory, int32_t, int32_t) {
    if (pRank == nullptr) return "";
    if (iCategory == LOBBYRANK_CATEGORY_SET) return pRank->strSet;
    char key[32];
    // Category 2 is looked up as "CAT2". The number is not range-checked; a key that is absent
    // from the text reads as an empty name.
    snprintf(key, sizeof key, "CAT%d", iCategory);
    return Name(pRank, Text(pRank->Description), key);
}

extern "C" const char* LobbyRankIndexName(LobbyRankRefT* pRank, int32_t iCategory, int32_t iIndex, int32_t, int32_t) {
    if (pRank == nullptr) return "";
    char key[48];
    snprintf(key, sizeof key, "IDX%d.%d", iCategory, iIndex);
    return Name(pRank, Text(pRank->Description), key);
}

extern "C" const char* LobbyRankVariationName(LobbyRankRefT* pRank, int32_t iCategory, int32_t iIndex,
                                              int32_t iVariation, int32_t, int32_t) {
    if (pRank == nullptr) return "";
    char key[64];
    snprintf(key, sizeof key, "VAR%d.%d.%d", iCategory, iIndex, iVariation);
    return Name(pRank, Text(pRank->Description), key);
}

extern "C" uint32_t LobbyRankVariationUserType(LobbyRankRefT* pRank, int32_t iCategory, int32_t iIndex,
                                               int32_t iVariation) {
    if (pRank == nullptr) return 0;
    char key[64];
    snprintf(key, sizeof key, "VAR%d.%d.%d.TYPE", iCategory, iIndex, iVariation);
    return FourCharacters(Text(pRank->Description), key);
}

// Stores the choice without checking it against the description. LobbyRankFetch and LobbyRankParm
// read it when they are called, so a request already sent is not affected.
extern "C" int32_t LobbyRankSelect(LobbyRankRefT* pRank, int32_t iCategory, int32_t iIndex, int32_t iVariation) {
    if (pRank == nullptr) return LOBBYRANK_ERR_BADARG;
    pRank->iCategory = iCategory;
    pRank->iIndex = iIndex;
    pRank->iVariation = iVariation;
    return LOBBYRANK_ERR_NONE;
}

extern "C" int32_t LobbyRankParm(LobbyRankRefT* pRank, int32_t, int32_t* pValue) {
    if (pRank == nullptr || pValue == nullptr) return LOBBYRANK_ERR_BADARG;
    char key[64];
    // Built from the selected variation: category 1, index 0, variation 2 reads "VAR1.0.2.PARM". A
    // missing field gives 0 and still answers LOBBYRANK_ERR_NONE.
    snprintf(key, sizeof key, "VAR%d.%d.%d.PARM", pRank->iCategory, pRank->iIndex, pRank->iVariation);
    *pValue = Number(Text(pRank->Description), key);
    return LOBBYRANK_ERR_NONE;
}

extern "C" int32_t LobbyRankFetch(LobbyRankRefT* pRank, int32_t, int32_t iPosition, int32_t iCount,
                                  const char** pNames, int32_t iNameCount, LobbyRankCallbackT* pCallback,
                                  void* pContext) {
    if (pRank == nullptr || iNameCount < 0 || iNameCount > LOBBYRANK_MAX_NAMES) return LOBBYRANK_ERR_BADARG;
    char text[kRequestSize] = "";
    TagFieldSetString(text, sizeof text, "SET", pRank->strSet);
    TagFieldSetNumber(text, sizeof text, "CAT", pRank->iCategory);
    TagFieldSetNumber(text, sizeof text, "IDX", pRank->iIndex);
    TagFieldSetNumber(text, sizeof text, "VAR", pRank->iVariation);
    TagFieldSetNumber(text, sizeof text, "POS", iPosition);
    TagFieldSetNumber(text, sizeof text, "CNT", iCount);
    // Smaller than the request by 256 bytes, which leaves room for the fields written before the
    // list.
    char names[kRequestSize - 256] = "";
    size_t used = 0;
    for (int32_t i = 0; i < iNameCount && pNames != nullptr; ++i) {
        // Null and empty names are skipped, and the comma depends on used rather than on i, so
        // "ann", "" and "bob" join as "ann,bob".
        if (pNames[i] == nullptr || pNames[i][0] == '\0') continue;
        const int n = snprintf(names + used, sizeof names - used, "%s%s", used > 0 ? "," : "", pNames[i]);
        // snprintf answers the length it needed, so a result that reaches the remaining room means
        // the name was cut. The whole request is then refused instead of sending part of a name.
        if (n < 0 || size_t(n) >= sizeof names - used) return LOBBYRANK_ERR_BADARG;
        used += size_t(n);
    }
    if (used > 0 && TagFieldSetString(text, sizeof text, "NAMES", names) < 0) return LOBBYRANK_ERR_BADARG;
    return Send(pRank, PELL_FOURCC('l', 'g', 'e', 't'), text, false, pCallback, pContext);
}

extern "C" int32_t LobbyRankColumnCount(LobbyRankRefT* pRank) {
    // Kept from the time the table was indexed, so the range check for every cell need not search
    // the text.
    return pRank != nullptr ? pRank->iColumns : 0;
}

extern "C" int32_t LobbyRankRowCount(LobbyRankRefT* pRank) { return pRank != nullptr ? pRank->RowAt.Size() : 0; }

// Copies one cell into the caller's buffer. In a row "7,ann,120", column 1 is "ann". Before a
// table has arrived both counts are 0, so every position is out of range and the answer is null.
extern "C" const char* LobbyRankData(LobbyRankRefT* pRank, int32_t iColumn, int32_t iRow, char* pBuffer,
                                     int32_t iSize) {
    if (pRank == nullptr || pBuffer == nullptr || iSize <= 0) return nullptr;
    if (!InRange(iColumn, LobbyRankColumnCount(pRank)) || !InRange(iRow, LobbyRankRowCount(pRank))) return nullptr;
    // IndexRows removed the entries from the first -1 on, so the offset of a row in range is
    // valid.
    const char* row = Text(pRank->Table) + pRank->RowAt[iRow];
    // A row with fewer cells than columns reads as empty cells.
    TagFieldGetDelim(row, pBuffer, iSize, "", iColumn, ',');
    return pBuffer;
}

namespace {
// Writes into the caller's buffer and answers it, so the key can be built inside the look-up call:
// column 3 with ".TYPE" gives "COL3.TYPE".
const char* ColumnKey(char* key, size_t size, int32_t column, const char* suffix) {
    snprintf(key, size, "COL%d%s", column, suffix);
    return key;
}
}  // namespace

extern "C" uint32_t LobbyRankColumnType(LobbyRankRefT* pRank, int32_t iColumn) {
    char key[32];
    return pRank != nullptr ? FourCharacters(Text(pRank->Table), ColumnKey(key, sizeof key, iColumn, ".TYPE")) : 0;
}

extern "C" int32_t LobbyRankColumnParm(LobbyRankRefT* pRank, int32_t iColumn, char* pBuffer, int32_t iSize) {
    if (pRank == nullptr || pBuffer == nullptr || iSize <= 0) return LOBBYRANK_ERR_BADARG;
    char key[32];
    return TagFieldGetString(TagFieldFind(Text(pRank->Table), ColumnKey(key, sizeof key, iColumn, ".PARM")), pBuffer,
                             iSize, "");
}

extern "C" int32_t LobbyRankColumnStyle(LobbyRankRefT* pRank, int32_t iColumn) {
    char key[32];
    // A column without this field reads as 0, the same as one whose style is 0.
    return pRank != nullptr ? Number(Text(pRank->Table), ColumnKey(key, sizeof key, iColumn, ".STYLE")) : 0;
}

extern "C" int32_t LobbyRankColumnWidth(LobbyRankRefT* pRank, int32_t iColumn) {
    char key[32];
    return pRank != nullptr ? Number(Text(pRank->Table), ColumnKey(key, sizeof key, iColumn, ".WIDTH")) : 0;
}

extern "C" const char* LobbyRankColumnName(LobbyRankRefT* pRank, int32_t iColumn, int32_t, int32_t) {
    char key[32];
    // The empty suffix makes the key "COL3" itself, whose value is the column's name. The result
    // lives in a shared name slot, so a caller that keeps it has to copy it.
    return pRank != nullptr ? Name(pRank, Text(pRank->Table), ColumnKey(key, sizeof key, iColumn, "")) : "";
}

extern "C" const char* LobbyRankColumnDescript(LobbyRankRefT* pRank, int32_t iColumn, int32_t, int32_t) {
    char key[32];
    return pRank != nullptr ? Name(pRank, Text(pRank->Table), ColumnKey(key, sizeof key, iColumn, ".DESC")) : "";
}
