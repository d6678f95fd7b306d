/*
 * The web-offer interpreter's state and its script reader, shared by the
 * files of the web-offer family. The instance lives at the start of the
 * caller's buffer; the rest of the buffer is its arena: the script text (its
 * sections terminated in place), then decoded resources, then scratch space
 * that each screen and transfer reuses.
 */
#ifndef PELLNET_WEBOFFER_SCRIPT_H
#define PELLNET_WEBOFFER_SCRIPT_H

#include "pellnet/protostream.h"
#include "pellnet/webofferapi.h"

#define WEBOFFER_MAX_SECTIONS 64
#define WEBOFFER_MAX_RESOURCES 32
#define WEBOFFER_LABEL_SIZE 32

typedef struct WebOfferSectionT {
    char strLabel[WEBOFFER_LABEL_SIZE];
    char *pBody; /* a terminated tag-field text inside the arena */
} WebOfferSectionT;

typedef struct WebOfferResourceEntryT {
    char strName[WEBOFFER_LABEL_SIZE];
    int32_t iOffset; /* of the decoded bytes in the arena */
    int32_t iSize;
} WebOfferResourceEntryT;

struct WebOfferRefT {
    uint8_t *pArena;
    int32_t iArenaSize;
    int32_t iPermanent; /* bytes of the arena held by the script and resources */
    uint8_t aSetup[WEBOFFER_SETUP_SIZE];
    WebOfferSectionT aSections[WEBOFFER_MAX_SECTIONS];
    int32_t iNumSections;
    WebOfferResourceEntryT aResources[WEBOFFER_MAX_RESOURCES];
    int32_t iNumResources;
    int32_t iCurrent; /* section index, -1 once ended */
    int32_t iExitCode;
    uint8_t aCommand[WEBOFFER_COMMAND_SIZE];
    uint8_t aCredit[WEBOFFER_CREDIT_SIZE];
    uint8_t aForm[WEBOFFER_FORM_SIZE];
    uint8_t aPromo[WEBOFFER_PROMO_SIZE];
    /* the transfer of the current 'http' command */
    ProtoStreamRefT *pStream;
    uint32_t uHttpDeadline;
    int32_t iHttpReceived;
    int32_t iHttpResult;
};

#ifdef __cplusplus
namespace pellnet::weboffer {

/* Reads the arena's script text (already copied in, iPermanent bytes long
   with its terminator): splits it into sections and decodes resource
   sections. Answers false when nothing is left to run. */
bool ParseScript(WebOfferRefT *pOffer);
/* Makes section iIndex current and builds its command record; a section
   without a known-length command ends the script with 'fail'. */
void EnterSection(WebOfferRefT *pOffer, int32_t iIndex);
/* Follows a GOTO text: a label, "$home" or "$exit=<code>". */
void Goto(WebOfferRefT *pOffer, const char *pTarget);
void End(WebOfferRefT *pOffer, int32_t iCode);
/* The value of a field of the current section, or NULL. */
const char *Field(const WebOfferRefT *pOffer, const char *pKey);
/* Scratch space behind the permanent part of the arena. */
uint8_t *Scratch(WebOfferRefT *pOffer, int32_t *pSize);
void StopTransfer(WebOfferRefT *pOffer);

}  // namespace pellnet::weboffer
#endif

#endif
