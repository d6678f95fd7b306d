/*
 * Localising server data (LobbyLocalize...): a localiser for one locality
 * turns a piece of server data (a name, a rank, a date) of a four-character
 * tag into display text. This server keeps no translation tables, so the
 * text is the data itself; the caller's callback may write its own form.
 */
#ifndef PELLNET_LOCALIZEAPI_H
#define PELLNET_LOCALIZEAPI_H

#include "pellnet/pellnet_api.h"

#define LOCALIZE_ERROR_NONE 0
#define LOCALIZE_ERROR_BADARG (-1)
/* What a callback answers for a tag it leaves to the library. */
#define LOCALIZE_ERROR_UNHANDLED (-4)

PELLNET_EXTERN_C_BEGIN

typedef struct LobbyLocalizeRefT LobbyLocalizeRefT;
/* pOutput holds the data on entry; the callback may replace it with at most
   iSize - 1 bytes. Answers 0, or LOCALIZE_ERROR_UNHANDLED to keep the
   library's text. */
typedef int32_t LobbyLocalizeCbT(void *pContext, uint32_t uTag, char *pOutput, int32_t iSize, const char *pText);

PELLNET_API LobbyLocalizeRefT *LobbyLocalizeCreate(uint32_t uLocality, int32_t iReserved);
PELLNET_API void LobbyLocalizeDestroy(LobbyLocalizeRefT *pLocalize);
PELLNET_API void LobbyLocalizeSetCallback(LobbyLocalizeRefT *pLocalize, LobbyLocalizeCbT *pCallback, void *pContext);
PELLNET_API uint32_t LobbyLocalizeLocality(const LobbyLocalizeRefT *pLocalize);
/* Writes the display text of pInput (cut to iSize - 1 bytes, terminated)
   into pOutput. LOCALIZE_ERROR_NONE, or LOCALIZE_ERROR_BADARG. */
PELLNET_API int32_t LobbyLocalizeData(LobbyLocalizeRefT *pLocalize, uint32_t uTag, char *pOutput, int32_t iSize,
                                      const char *pInput);

PELLNET_EXTERN_C_END

#endif
