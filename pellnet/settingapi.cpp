// The server-side settings of the logged-in user; see settingapi.h. The
// settings travel as one quoted value (TEXT) so that no setting can add a
// field to the request.
#include "pellnet/settingapi.h"

#include <cstring>
#include <new>

#include "pellnet/lobbyapi_internal.h"
#include "pellnet/memgroup.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"

namespace {

// Keeps the settings as one local text that the getters and setters work on without the network.
// Load and Save both go through Send, which notes the one pending request; ResultThunk clears it,
// takes over a loaded text and calls the result function. A change reaches the server only with
// the next Save, and a Load that succeeds replaces the whole text, unsaved changes included.
constexpr uint32_t kGet = PELL_FOURCC('s', 'g', 'e', 't');
constexpr uint32_t kSet = PELL_FOURCC('s', 's', 'e', 't');
// Three bytes for each byte of the settings text, since quoting can lengthen it, and 16 for the
// field's name and end: 12304 in all.
constexpr int32_t kRequestSize = 3 * LOBBYSETTING_TEXT_SIZE + 16;

}  // namespace

struct LobbySettingRefT {
    LobbyApiRefT* pLobby = nullptr;
    // The id of the pending request, 0 when none waits; Send refuses another while it is set.
    int32_t iRequest = 0;
    // Tells ResultThunk whether the reply carries settings (kGet) or only a code (kSet).
    uint32_t uCommand = 0;
    LobbySettingResultCbT* pResult = nullptr;
    void* pContext = nullptr;
    char strText[LOBBYSETTING_TEXT_SIZE] = {};
};

namespace {

void ResultThunk(LobbyApiRefT*, const LobbyMsgT* pMsg, pellnet::AnyFunction, void* pOwner, void*) {
    auto* setting = static_cast<LobbySettingRefT*>(pOwner);
    // The request is cleared and the callback copied out before the call at the end, so the result
    // function may start the next Load or Save at once.
    setting->iRequest = 0;
    LobbySettingResultCbT* result = setting->pResult;
    void* context = setting->pContext;
    setting->pResult = nullptr;
    int32_t code = pMsg->iCode;
    if (code == 0 && setting->uCommand == kGet) {
        // Read into a buffer of its own first, so a text that does not fit leaves the local
        // settings as they were.
        char text[LOBBYSETTING_TEXT_SIZE] = {};
        // A stored text that does not fit is refused whole, never cut.
        if (TagFieldGetString(TagFieldFind(pMsg->pData, "TEXT"), text, sizeof text, "") < 0)
            code = int32_t(PELL_FOURCC('s', 'i', 'z', 'e'));
        else
            memcpy(setting->strText, text, sizeof text);
    }
    // The last use of the object here: the result function may destroy it.
    if (result) result(setting, code, context);
}

// The fields are filled only once the request has an id. A send that fails leaves the object idle,
// and its result function is not called.
int32_t Send(LobbySettingRefT* setting, uint32_t command, const char* text, LobbySettingResultCbT* result,
             void* context) {
    if (!setting) return LOBBYSETTING_ERR_BADARG;
    if (setting->iRequest) return LOBBYSETTING_ERR_BUSY;
    const int32_t ident = pellnet::LobbySend(setting->pLobby, command, text, &ResultThunk, nullptr, setting, nullptr);
    if (ident <= 0) return LOBBYSETTING_ERR_OFFLINE;
    setting->iRequest = ident;
    setting->uCommand = command;
    setting->pResult = result;
    setting->pContext = context;
    return 0;
}

}  // namespace

extern "C" LobbySettingRefT* LobbySettingCreate(LobbyApiRefT* pLobby) {
    if (!pLobby) return nullptr;
    void* memory = PellMemAlloc(sizeof(LobbySettingRefT));
    if (!memory) return nullptr;
    // Built in memory from PellMemAlloc, so Destroy must call the destructor by hand and free with
    // PellMemFree; delete would not match.
    auto* setting = new (memory) LobbySettingRefT;
    setting->pLobby = pLobby;
    return setting;
}

extern "C" void LobbySettingDestroy(LobbySettingRefT* pSetting) {
    if (!pSetting) return;
    // Comes before the free: a pending request holds this object as its owner, and a late reply
    // would write into freed memory.
    pellnet::LobbyCancelOwner(pSetting->pLobby, pSetting);
    pSetting->~LobbySettingRefT();
    PellMemFree(pSetting);
}

extern "C" int32_t LobbySettingLoad(LobbySettingRefT* pSetting, LobbySettingResultCbT* pResult, void* pContext) {
    return Send(pSetting, kGet, "", pResult, pContext);
}

extern "C" int32_t LobbySettingSave(LobbySettingRefT* pSetting, LobbySettingResultCbT* pResult, void* pContext) {
    // Checked here although Send checks too, because strText is read before Send is reached.
    if (!pSetting) return LOBBYSETTING_ERR_BADARG;
    auto* request = static_cast<char*>(PellMemAlloc(kRequestSize));
    if (!request) return LOBBYSETTING_ERR_OFFLINE;
    request[0] = '\0';
    int32_t result = TagFieldSetString(request, kRequestSize, "TEXT", pSetting->strText);
    if (result >= 0) result = Send(pSetting, kSet, request, pResult, pContext);
    PellMemFree(request);
    return result >= 0 ? 0 : result;
}

extern "C" void LobbySettingCancel(LobbySettingRefT* pSetting) {
    if (!pSetting || !pSetting->iRequest) return;
    LobbyApiCancelCB(pSetting->pLobby, pSetting->iRequest);
    // With the id back at 0 a new request can start at once. The local text is not touched.
    pSetting->iRequest = 0;
    pSetting->pResult = nullptr;
}

extern "C" int32_t LobbySettingGetNumber(LobbySettingRefT* pSetting, const char* pName, int32_t iDefault) {
    if (!pSetting || !pName) return iDefault;
    return pellnet::ReadWireValue(TagFieldFind(pSetting->strText, pName), iDefault);
}

extern "C" int32_t LobbySettingGetString(LobbySettingRefT* pSetting, const char* pName, char* pBuffer, int32_t iSize,
                                         const char* pDefault) {
    // Without room for a terminator nothing is written, and the length is 0.
    if (!pBuffer || iSize <= 0) return 0;
    const char* field = pSetting && pName ? TagFieldFind(pSetting->strText, pName) : nullptr;
    TagFieldGetString(field, pBuffer, iSize, pDefault ? pDefault : "");
    // Measured in the buffer, so a cut text counts as cut: ten bytes read with iSize 5 answer 4.
    return int32_t(strlen(pBuffer));
}

// Works on a copy that replaces the settings only on success. If the new value does not fit, the
// old one is still there, though it was deleted from the copy.
extern "C" int32_t LobbySettingSetNumber(LobbySettingRefT* pSetting, const char* pName, int32_t iValue) {
    if (!pSetting || !pName) return LOBBYSETTING_ERR_BADARG;
    char copy[LOBBYSETTING_TEXT_SIZE];
    memcpy(copy, pSetting->strText, sizeof copy);
    // The old field goes first, so that its room is free for the new value.
    TagFieldDelete(copy, pName);
    const int32_t result = TagFieldSetNumber(copy, sizeof copy, pName, iValue);
    if (result < 0) return result;
    memcpy(pSetting->strText, copy, sizeof copy);
    return 0;
}

// A null value is stored as an empty text, not as a removal. As with numbers, a failure leaves the
// settings unchanged.
extern "C" int32_t LobbySettingSetString(LobbySettingRefT* pSetting, const char* pName, const char* pValue) {
    if (!pSetting || !pName) return LOBBYSETTING_ERR_BADARG;
    char copy[LOBBYSETTING_TEXT_SIZE];
    memcpy(copy, pSetting->strText, sizeof copy);
    TagFieldDelete(copy, pName);
    const int32_t result = TagFieldSetString(copy, sizeof copy, pName, pValue ? pValue : "");
    if (result < 0) return result;
    memcpy(pSetting->strText, copy, sizeof copy);
    return 0;
}
