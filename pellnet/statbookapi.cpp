// Statistics books over the lobby connection; see statbookapi.h.
#include "pellnet/statbookapi.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "pellnet/memgroup.h"
#include "pellnet/statbook_text.h"
#include "pellnet/tagfield.h"

namespace {

// Fetches the view list, one view's layout and the cells of a player per slot, and keeps them for
// the getters, which send nothing. A fetch clears its old data and sets its status to 0, Send
// replaces the request that waited for the same data, and OnReply fills the part that the Pending
// names. FetchView has to come before Fetch: it sets the view name that goes into the cell
// requests, and it empties the slots.
constexpr uint32_t kViewsCommand = PELL_FOURCC('s', 'b', 'v', 'i');
constexpr uint32_t kLayoutCommand = PELL_FOURCC('s', 'b', 'l', 'y');
constexpr uint32_t kCellsCommand = PELL_FOURCC('s', 'b', 'd', 't');
// Signed, unlike the commands, because it is compared with a reply's iCode.
constexpr int32_t kNoBookCode = PELL_FOURCC('n', 's', 'b', 'k');

// One pending request and what its answer fills. iRequest is the lobby's
// request id, 0 when none waits.
struct Pending {
    // The way back to the owner: OnReply gets only the address of the Pending. That address must
    // stay the same while a request waits, so the slots are one array that does not grow.
    LobbyStatbookRefT *pStatbook;
    int32_t iSlot;  // -1 the view list, -2 the layout
    int32_t iRequest;
};

struct Slot {
    Pending request;
    // 0 until an answer comes, then 1 with cells, or LOBBYSTATBOOK_STATUS_NOBOOK or
    // LOBBYSTATBOOK_STATUS_ERROR.
    int32_t iStatus;
    pellnet::PodVec<pellnet::StatbookCell> Cells;
};

constexpr int32_t kViewsSlot = -1;
constexpr int32_t kLayoutSlot = -2;

}  // namespace

struct LobbyStatbookRefT {
    LobbyApiRefT *pLobby = nullptr;
    int32_t iSlots = 0;
    Slot *pSlots = nullptr;
    // The view of the last FetchView, cut to this size; empty before the first.
    char strView[LOBBYSTATBOOK_NAME_LEN] = {};
    pellnet::PodVec<LobbyStatbookViewInfoT> Views;
    int32_t iViewInfoStatus = 0;
    // Holds the object's own address, so the object must not be copied or moved.
    Pending ViewsRequest{this, kViewsSlot, 0};
    pellnet::PodVec<LobbyStatbookRowInfoT> Rows;
    // The number of rows after a good answer, where iViewInfoStatus is just 1.
    int32_t iViewStatus = 0;
    Pending LayoutRequest{this, kLayoutSlot, 0};
};

namespace {

// Cancels a request that still waits, so that its answer cannot overwrite newer data. With id 0 it
// does nothing, so it can be called on a Pending at any time.
void Forget(LobbyStatbookRefT *statbook, Pending &pending) {
    if (pending.iRequest == 0) return;
    LobbyApiCancelCB(statbook->pLobby, pending.iRequest);
    pending.iRequest = 0;
}

void OnReply(LobbyApiRefT *, const LobbyMsgT *reply, void *context) {
    Pending &pending = *static_cast<Pending *>(context);
    LobbyStatbookRefT *statbook = pending.pStatbook;
    // The request is over: a later Forget must not cancel by its old id.
    pending.iRequest = 0;
    const char *body = reply->pData != nullptr ? reply->pData : "";
    if (pending.iSlot == kViewsSlot) {
        if (reply->iCode == 0) pellnet::StatbookReadViews(body, statbook->Views);
        statbook->iViewInfoStatus = reply->iCode == 0 ? 1 : LOBBYSTATBOOK_STATUS_ERROR;
    } else if (pending.iSlot == kLayoutSlot) {
        statbook->iViewStatus = LOBBYSTATBOOK_STATUS_ERROR;
        // Replaces the error set just before with the number of rows read: three rows give status
        // 3.
        if (reply->iCode == 0) statbook->iViewStatus = pellnet::StatbookReadRows(body, statbook->Rows);
    } else {
        // The view list and the layout were taken out above, so iSlot is the array index given in
        // LobbyStatbookCreate.
        Slot &slot = statbook->pSlots[pending.iSlot];
        if (reply->iCode == 0) {
            pellnet::StatbookReadCells(body, slot.Cells);
            slot.iStatus = 1;
        } else {
            slot.iStatus = reply->iCode == kNoBookCode ? LOBBYSTATBOOK_STATUS_NOBOOK : LOBBYSTATBOOK_STATUS_ERROR;
        }
    }
}

// One Pending has at most one request, the latest. A failed send leaves the id at 0 and the status
// as the fetch set it, so only the value returned tells of the failure.
int32_t Send(LobbyStatbookRefT *statbook, Pending &pending, uint32_t command, const char *text) {
    Forget(statbook, pending);
    const int32_t id = LobbyApiRequestCB(statbook->pLobby, command, text, &OnReply, &pending);
    if (id <= 0) return LOBBYSTATBOOK_ERR_SEND;
    pending.iRequest = id;
    return LOBBYSTATBOOK_ERR_NONE;
}

bool ValidSlot(const LobbyStatbookRefT *statbook, int32_t slot) {
    return statbook != nullptr && slot >= 0 && slot < statbook->iSlots;
}

}  // namespace

extern "C" LobbyStatbookRefT *LobbyStatbookCreate(LobbyApiRefT *pLobby, int32_t iSlots) {
    if (pLobby == nullptr || iSlots < 1 || iSlots > LOBBYSTATBOOK_MAX_SLOTS) return nullptr;
    void *memory = PellMemAlloc(sizeof(LobbyStatbookRefT));
    if (memory == nullptr) return nullptr;
    // Both blocks are taken before anything is constructed, so a failure here has only raw memory
    // to give back.
    void *slots = PellMemAlloc(sizeof(Slot) * size_t(iSlots));
    if (slots == nullptr) {
        PellMemFree(memory);
        return nullptr;
    }
    auto *statbook = new (memory) LobbyStatbookRefT;
    statbook->pLobby = pLobby;
    statbook->iSlots = iSlots;
    statbook->pSlots = static_cast<Slot *>(slots);
    // The array is raw memory, so each slot is built in place. It gets its own index, by which
    // OnReply finds it again.
    for (int32_t i = 0; i < iSlots; ++i) new (&statbook->pSlots[i]) Slot{{statbook, i, 0}, 0, {}};
    return statbook;
}

extern "C" void LobbyStatbookDestroy(LobbyStatbookRefT *pStatbook) {
    if (pStatbook == nullptr) return;
    // Cancelled first, since waiting requests hold addresses inside the object and its slots.
    LobbyStatbookCancel(pStatbook);
    // The slots were built by hand, so their destructors run by hand, before the array is freed
    // and while iSlots and pSlots can still be read.
    for (int32_t i = 0; i < pStatbook->iSlots; ++i) pStatbook->pSlots[i].~Slot();
    PellMemFree(pStatbook->pSlots);
    pStatbook->~LobbyStatbookRefT();
    PellMemFree(pStatbook);
}

// Drops the requests but keeps data and statuses: a fetch cancelled while waiting stays at 0 and
// does not turn into an error.
extern "C" void LobbyStatbookCancel(LobbyStatbookRefT *pStatbook) {
    if (pStatbook == nullptr) return;
    Forget(pStatbook, pStatbook->ViewsRequest);
    Forget(pStatbook, pStatbook->LayoutRequest);
    for (int32_t i = 0; i < pStatbook->iSlots; ++i) Forget(pStatbook, pStatbook->pSlots[i].request);
}

extern "C" int32_t LobbyStatbookFetchViewInfo(LobbyStatbookRefT *pStatbook) {
    if (pStatbook == nullptr) return LOBBYSTATBOOK_ERR_BADARG;
    pStatbook->iViewInfoStatus = 0;
    pStatbook->Views.Clear();
    return Send(pStatbook, pStatbook->ViewsRequest, kViewsCommand, "");
}

extern "C" int32_t LobbyStatbookViewInfoStatus(LobbyStatbookRefT *pStatbook) {
    return pStatbook != nullptr ? pStatbook->iViewInfoStatus : LOBBYSTATBOOK_ERR_BADARG;
}

extern "C" int32_t LobbyStatbookViewCount(LobbyStatbookRefT *pStatbook) {
    return pStatbook != nullptr ? pStatbook->Views.Size() : 0;
}

// The pointer leads into the list itself and does not outlast the next LobbyStatbookFetchViewInfo,
// which clears it.
extern "C" const LobbyStatbookViewInfoT *LobbyStatbookViewInfo(LobbyStatbookRefT *pStatbook, int32_t iView) {
    if (pStatbook == nullptr || iView < 0 || iView >= pStatbook->Views.Size()) return nullptr;
    return &pStatbook->Views[iView];
}

extern "C" int32_t LobbyStatbookFetchView(LobbyStatbookRefT *pStatbook, const char *pView) {
    if (pStatbook == nullptr || pView == nullptr) return LOBBYSTATBOOK_ERR_BADARG;
    snprintf(pStatbook->strView, sizeof pStatbook->strView, "%s", pView);
    // A new layout: the slots' cells belonged to the old one.
    pStatbook->iViewStatus = 0;
    pStatbook->Rows.Clear();
    for (int32_t i = 0; i < pStatbook->iSlots; ++i) {
        Slot &slot = pStatbook->pSlots[i];
        // Without this a late answer for the old view would fill the slot with cells that do not
        // match the new rows.
        Forget(pStatbook, slot.request);
        slot.iStatus = 0;
        slot.Cells.Clear();
    }
    char text[128] = "";
    TagFieldSetString(text, sizeof text, "VIEW", pStatbook->strView);
    return Send(pStatbook, pStatbook->LayoutRequest, kLayoutCommand, text);
}

extern "C" int32_t LobbyStatbookViewStatus(LobbyStatbookRefT *pStatbook) {
    return pStatbook != nullptr ? pStatbook->iViewStatus : LOBBYSTATBOOK_ERR_BADARG;
}

extern "C" const LobbyStatbookRowInfoT *LobbyStatbookRowInfo(LobbyStatbookRefT *pStatbook, int32_t iRow) {
    if (pStatbook == nullptr || pStatbook->iViewStatus <= 0 || iRow < 0 || iRow >= pStatbook->Rows.Size())
        return nullptr;
    return &pStatbook->Rows[iRow];
}

// Needs the view name but not the layout's answer, so it can be called right after
// LobbyStatbookFetchView. Each slot has its own Pending, so several players can be fetched at
// once.
extern "C" int32_t LobbyStatbookFetch(LobbyStatbookRefT *pStatbook, int32_t iSlot, const char *pUser) {
    if (!ValidSlot(pStatbook, iSlot) || pUser == nullptr) return LOBBYSTATBOOK_ERR_BADARG;
    Slot &slot = pStatbook->pSlots[iSlot];
    slot.iStatus = 0;
    slot.Cells.Clear();
    char text[256] = "";
    TagFieldSetString(text, sizeof text, "VIEW", pStatbook->strView);
    TagFieldSetString(text, sizeof text, "USER", pUser);
    return Send(pStatbook, slot.request, kCellsCommand, text);
}

extern "C" int32_t LobbyStatbookStatus(LobbyStatbookRefT *pStatbook, int32_t iSlot) {
    return ValidSlot(pStatbook, iSlot) ? pStatbook->pSlots[iSlot].iStatus : LOBBYSTATBOOK_ERR_BADARG;
}

// Null means no answer yet, a failed one, a row out of range or a cell without a value; a cell
// that is present but empty gives an empty text. The pointer is good until the slot is fetched
// again or the view changes. The last two parameters are not used.
extern "C" const char *LobbyStatbookRowData(LobbyStatbookRefT *pStatbook, int32_t iSlot, int32_t iRow, int32_t,
                                            int32_t) {
    if (!ValidSlot(pStatbook, iSlot)) return nullptr;
    Slot &slot = pStatbook->pSlots[iSlot];
    if (slot.iStatus <= 0 || iRow < 0 || iRow >= slot.Cells.Size() || !slot.Cells[iRow].bPresent) return nullptr;
    return slot.Cells[iRow].strText;
}
