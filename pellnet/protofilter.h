/*
 * The profanity filter: asks whether a text holds a word of the filter list.
 * A request answers PROTOFILTER_PENDING and its verdict comes from a later
 * ProtoFilterResult, never from the request call itself, as a server's would.
 * The list is a text of one word per line; blank lines and lines whose first
 * non-blank byte is '#' are skipped; surrounding blanks are dropped; a word
 * is compared without regard to ASCII case and matches only a whole word of
 * the text (letters, digits and '_' make words). Game's thread only.
 */
#ifndef PELLNET_PROTOFILTER_H
#define PELLNET_PROTOFILTER_H

#include "pellnet/pellnet_api.h"

#define PROTOFILTER_PENDING (-1)
#define PROTOFILTER_CLEAN 0
#define PROTOFILTER_OFFENSIVE 1
#define PROTOFILTER_ERR_BADARG (-2)
#define PROTOFILTER_ERR_BUSY (-3)   /* every request slot is taken */
#define PROTOFILTER_ERR_MEMORY (-4)
#define PROTOFILTER_MAX_REQUESTS 8
#define PROTOFILTER_MAX_WORDS 512
#define PROTOFILTER_MAX_WORD_LEN 31
#define PROTOFILTER_NO_REQUEST 255

PELLNET_EXTERN_C_BEGIN

typedef struct ProtoFilterRefT ProtoFilterRefT;

/* A filter with an empty list (every text is clean). */
PELLNET_API ProtoFilterRefT *ProtoFilterCreate(void);
PELLNET_API void ProtoFilterDestroy(ProtoFilterRefT *pFilter);
/* Replaces the list. Longer words are skipped, words beyond
   PROTOFILTER_MAX_WORDS dropped. Answers the number of words kept, or
   PROTOFILTER_ERR_BADARG for a NULL argument. */
PELLNET_API int32_t ProtoFilterSetList(ProtoFilterRefT *pFilter, const char *pList);
/* Starts a check; *pRequestId gets its id (PROTOFILTER_NO_REQUEST when none
   started). Answers PROTOFILTER_PENDING, or a negative PROTOFILTER_ERR. */
PELLNET_API int32_t ProtoFilterRequest(ProtoFilterRefT *pFilter, const char *pText, uint8_t *pRequestId);
/* PROTOFILTER_PENDING until the first poll after the request, then the
   verdict once (the request is over); an unknown id answers
   PROTOFILTER_ERR_BADARG. */
PELLNET_API int32_t ProtoFilterResult(ProtoFilterRefT *pFilter, uint8_t uRequestId);
PELLNET_API void ProtoFilterRequestCancel(ProtoFilterRefT *pFilter, uint8_t uRequestId);

PELLNET_EXTERN_C_END

#endif
