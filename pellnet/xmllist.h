/*
 * XML lists: fetches one XML document over HTTP (loopback addresses only,
 * as the HTTP client) and flattens it into a list of properties: each
 * element whose text is not blank gives its name and its text (surrounding
 * blanks dropped), and each attribute gives "element.attribute" and its
 * value, in document order. The callback hears the fetch's status from
 * XmlListUpdate: 2 while the answer is awaited (once), 3 when the list is
 * ready, 1 when the fetch could not start, 4 when the HTTP transfer failed,
 * 5 when the document is not well-formed XML or exceeds the limits below.
 */
#ifndef PELLNET_XMLLIST_H
#define PELLNET_XMLLIST_H

#include "pellnet/pellnet_api.h"

#define XMLLIST_STATUS_NOSTART 1
#define XMLLIST_STATUS_WAITING 2
#define XMLLIST_STATUS_DONE 3
#define XMLLIST_STATUS_HTTPFAIL 4
#define XMLLIST_STATUS_BADXML 5

#define XMLLIST_MAX_DOCUMENT (256 * 1024)
#define XMLLIST_MAX_PROPERTIES 512
#define XMLLIST_MAX_DEPTH 64
#define XMLLIST_MAX_NAME 256
#define XMLLIST_MAX_CONTENT 1024

PELLNET_EXTERN_C_BEGIN

typedef struct XmlListRefT XmlListRefT;
typedef void(XmlListCallbackT)(XmlListRefT *pList, int32_t iStatus, void *pUser);

/* iParam: the receive buffer's size for the HTTP client (0 for a default). */
PELLNET_API XmlListRefT *XmlListCreate(int32_t iParam, XmlListCallbackT *pCallback, void *pUser);
PELLNET_API void XmlListDestroy(XmlListRefT *pList);
/* Starts fetching (a running fetch is dropped, the list emptied). 0, or
   -1 when it cannot start (the callback then hears status 1). */
PELLNET_API int32_t XmlListFetch(XmlListRefT *pList, const char *pUrl);
PELLNET_API void XmlListUpdate(XmlListRefT *pList);
/* Parses a document held in memory, as a finished fetch does: 0, or -1 when
   it is refused (the list is then empty). No callback. */
PELLNET_API int32_t XmlListParse(XmlListRefT *pList, const char *pData, int32_t iLength);
/* Walking the properties: Rewind goes to the first; the two Get functions
   copy the current one's name or content (cut and terminated; 0 and an
   empty text past the end); NextProperty moves on and answers non-zero
   while a property is current afterwards. */
PELLNET_API void XmlListRewind(XmlListRefT *pList);
PELLNET_API int32_t XmlListGetPropertyName(XmlListRefT *pList, char *pBuffer, int32_t iSize);
PELLNET_API int32_t XmlListGetPropertyContent(XmlListRefT *pList, char *pBuffer, int32_t iSize);
PELLNET_API int32_t XmlListNextProperty(XmlListRefT *pList);
PELLNET_API int32_t XmlListCount(XmlListRefT *pList);

PELLNET_EXTERN_C_END

#endif
