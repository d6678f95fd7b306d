// The localiser; see localizeapi.h.
#include "pellnet/localizeapi.h"

#include <cstdio>
#include <new>

#include "pellnet/memgroup.h"

// Turns tagged server data into display text by copying it into the caller's buffer and letting an
// optional callback rewrite the copy. The locality is only stored and handed back; it does not
// alter the text here.
struct LobbyLocalizeRefT {
    uint32_t uLocality = 0;
    LobbyLocalizeCbT* pCallback = nullptr;
    void* pContext = nullptr;
};

extern "C" LobbyLocalizeRefT* LobbyLocalizeCreate(uint32_t uLocality, int32_t) {
    void* memory = PellMemAlloc(sizeof(LobbyLocalizeRefT));
    if (!memory) return nullptr;
    // Running the member defaults leaves pCallback null, which LobbyLocalizeData tests before any
    // callback is set.
    auto* localize = new (memory) LobbyLocalizeRefT;
    localize->uLocality = uLocality;
    return localize;
}

extern "C" void LobbyLocalizeDestroy(LobbyLocalizeRefT* pLocalize) {
    if (!pLocalize) return;
    pLocalize->~LobbyLocalizeRefT();
    PellMemFree(pLocalize);
}

extern "C" void LobbyLocalizeSetCallback(LobbyLocalizeRefT* pLocalize, LobbyLocalizeCbT* pCallback, void* pContext) {
    if (!pLocalize) return;
    // A null callback removes the earlier one.
    pLocalize->pCallback = pCallback;
    pLocalize->pContext = pContext;
}

extern "C" uint32_t LobbyLocalizeLocality(const LobbyLocalizeRefT* pLocalize) {
    return pLocalize ? pLocalize->uLocality : 0;
}

extern "C" int32_t LobbyLocalizeData(LobbyLocalizeRefT* pLocalize, uint32_t uTag, char* pOutput, int32_t iSize,
                                     const char* pInput) {
    if (!pLocalize || !pOutput || iSize <= 0 || !pInput) return LOCALIZE_ERROR_BADARG;
    // With iSize 4, "Major" becomes "Maj".
    snprintf(pOutput, size_t(iSize), "%s", pInput);
    if (pLocalize->pCallback) {
        // The callback sees the data in the buffer; an unhandled tag keeps it.
        const int32_t result = pLocalize->pCallback(pLocalize->pContext, uTag, pOutput, iSize, pInput);
        // Copied again because the callback may have written before declining, so pInput must not
        // overlap pOutput. Any other result keeps the callback's text.
        if (result == LOCALIZE_ERROR_UNHANDLED) snprintf(pOutput, size_t(iSize), "%s", pInput);
    }
    // Ends the text even when the callback filled all iSize bytes.
    pOutput[iSize - 1] = '\0';
    return LOCALIZE_ERROR_NONE;
}
