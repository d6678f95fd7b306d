// The web-offer script reader: sections, resources, GOTOs and the command
// record. Every read is bounded by the arena; labels, names and texts are cut
// at their fields; a script of more sections or resources than the tables
// hold keeps the first ones.
#include "pellnet/weboffer_script.h"

#include <cstdlib>
#include <cstring>

#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"

namespace pellnet::weboffer {
namespace {

void CopyCut(char *pDest, size_t uSize, const char *pSource, size_t uLength) {
    if (uLength > uSize - 1) uLength = uSize - 1;
    memcpy(pDest, pSource, uLength);
    pDest[uLength] = '\0';
}

void PutU32(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

uint32_t FourCharCode(const char *pText) {
    if (pText == nullptr || strlen(pText) != 4) return 0;
    return PELL_FOURCC(pText[0], pText[1], pText[2], pText[3]);
}

bool AddResource(WebOfferRefT *pOffer, const char *pName, const char *pBody) {
    if (pOffer->iNumResources >= WEBOFFER_MAX_RESOURCES) return false;
    const char *pData = TagFieldFind(pBody, "DATA");
    if (pData == nullptr) return false;
    const int32_t iSize = TagFieldGetBinary(pData, nullptr, 0);
    const int32_t iFree = pOffer->iArenaSize - pOffer->iPermanent;
    if (iSize <= 0 || iSize > iFree) return false;
    WebOfferResourceEntryT *pEntry = &pOffer->aResources[pOffer->iNumResources];
    if (TagFieldGetBinary(pData, pOffer->pArena + pOffer->iPermanent, iSize) != iSize) return false;
    CopyCut(pEntry->strName, sizeof pEntry->strName, pName, strlen(pName));
    pEntry->iOffset = pOffer->iPermanent;
    pEntry->iSize = iSize;
    pOffer->iPermanent += iSize;
    ++pOffer->iNumResources;
    return true;
}

}  // namespace

bool ParseScript(WebOfferRefT *pOffer) {
    pOffer->iNumSections = 0;
    pOffer->iNumResources = 0;
    char *pText = reinterpret_cast<char *>(pOffer->pArena);
    char *pCursor = pText;
    for (;;) {
        char *pOpen = strstr(pCursor, "%{");
        if (pOpen == nullptr) break;
        char *pLabel = pOpen + 2;
        size_t uLabel = strcspn(pLabel, "\r\n");
        char *pBody = pLabel + uLabel;
        char *pClose = strstr(pBody, "%}");
        pCursor = pClose != nullptr ? pClose + 2 : pBody + strlen(pBody);
        // Labels end at the line; blanks around them do not count.
        while (uLabel > 0 && (*pLabel == ' ' || *pLabel == '\t')) ++pLabel, --uLabel;
        while (uLabel > 0 && (pLabel[uLabel - 1] == ' ' || pLabel[uLabel - 1] == '\t')) --uLabel;
        char strLabel[WEBOFFER_LABEL_SIZE];
        CopyCut(strLabel, sizeof strLabel, pLabel, uLabel);
        if (pClose != nullptr) *pClose = '\0';
        if (strLabel[0] == '@') {
            AddResource(pOffer, strLabel + 1, pBody);
        } else if (pOffer->iNumSections < WEBOFFER_MAX_SECTIONS) {
            WebOfferSectionT *pSection = &pOffer->aSections[pOffer->iNumSections++];
            memcpy(pSection->strLabel, strLabel, sizeof strLabel);
            pSection->pBody = pBody;
        }
        if (pClose == nullptr) break;
    }
    return pOffer->iNumSections > 0;
}

const char *Field(const WebOfferRefT *pOffer, const char *pKey) {
    if (pOffer->iCurrent < 0) return nullptr;
    return TagFieldFind(pOffer->aSections[pOffer->iCurrent].pBody, pKey);
}

uint8_t *Scratch(WebOfferRefT *pOffer, int32_t *pSize) {
    *pSize = pOffer->iArenaSize - pOffer->iPermanent;
    return pOffer->pArena + pOffer->iPermanent;
}

void StopTransfer(WebOfferRefT *pOffer) {
    if (pOffer->pStream != nullptr) ProtoStreamDestroy(pOffer->pStream);
    pOffer->pStream = nullptr;
}

void End(WebOfferRefT *pOffer, int32_t iCode) {
    StopTransfer(pOffer);
    pOffer->iCurrent = -1;
    pOffer->iExitCode = iCode;
    memset(pOffer->aCommand, 0, sizeof pOffer->aCommand);
}

void EnterSection(WebOfferRefT *pOffer, int32_t iIndex) {
    StopTransfer(pOffer);
    pOffer->iHttpResult = 0;
    if (iIndex < 0 || iIndex >= pOffer->iNumSections) {
        End(pOffer, (int32_t)PELL_FOURCC('f', 'a', 'i', 'l'));
        return;
    }
    pOffer->iCurrent = iIndex;
    memset(pOffer->aCommand, 0, sizeof pOffer->aCommand);
    char strCode[8];
    TagFieldGetString(Field(pOffer, "CMD"), strCode, sizeof strCode, "");
    const uint32_t uCode = FourCharCode(strCode);
    if (uCode == 0) {
        End(pOffer, (int32_t)PELL_FOURCC('f', 'a', 'i', 'l'));
        return;
    }
    PutU32(pOffer->aCommand, uCode);
    // The section's text, for whoever looks at the raw command.
    const char *pBody = pOffer->aSections[iIndex].pBody;
    CopyCut(reinterpret_cast<char *>(pOffer->aCommand + 4), WEBOFFER_COMMAND_TELE_MODULE - 4, pBody, strlen(pBody));
    // TELE=<module><group><text>: a telemetry entry to attach to the command.
    char strTele[8 + 64];
    TagFieldGetString(Field(pOffer, "TELE"), strTele, sizeof strTele, "");
    if (strlen(strTele) >= 8) {
        PutU32(pOffer->aCommand + WEBOFFER_COMMAND_TELE_MODULE,
               PELL_FOURCC(strTele[0], strTele[1], strTele[2], strTele[3]));
        PutU32(pOffer->aCommand + WEBOFFER_COMMAND_TELE_GROUP,
               PELL_FOURCC(strTele[4], strTele[5], strTele[6], strTele[7]));
        CopyCut(reinterpret_cast<char *>(pOffer->aCommand + WEBOFFER_COMMAND_TELE_TEXT),
                WEBOFFER_COMMAND_SIZE - WEBOFFER_COMMAND_TELE_TEXT, strTele + 8, strlen(strTele + 8));
    }
}

void Goto(WebOfferRefT *pOffer, const char *pTarget) {
    if (pTarget == nullptr || pTarget[0] == '\0') {
        End(pOffer, (int32_t)PELL_FOURCC('f', 'a', 'i', 'l'));
        return;
    }
    if (strncmp(pTarget, "$exit", 5) == 0) {
        End(pOffer, pTarget[5] == '=' ? pellnet::ParseWireValue(pTarget + 6, 0) : 0);
        return;
    }
    if (strcmp(pTarget, "$home") == 0) {
        EnterSection(pOffer, 0);
        return;
    }
    for (int32_t i = 0; i < pOffer->iNumSections; ++i) {
        if (strcmp(pOffer->aSections[i].strLabel, pTarget) == 0) {
            EnterSection(pOffer, i);
            return;
        }
    }
    End(pOffer, (int32_t)PELL_FOURCC('f', 'a', 'i', 'l'));
}

}  // namespace pellnet::weboffer
