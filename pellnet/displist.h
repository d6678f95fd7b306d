/*
 * Display lists: keyed records kept in a display order that the caller
 * sorts with its own comparator. DispListSort records the rule;
 * DispListOrder applies it (a stable sort) to the shown entries. The lobby's
 * lists (users of a room, rooms) are display lists. Records are copied in;
 * pointers to them stay valid until the entry is removed. Finding, adding
 * and removing an entry take constant time, whatever the list holds.
 */
#ifndef PELLNET_DISPLIST_H
#define PELLNET_DISPLIST_H

#include "pellnet/pellnet_api.h"

PELLNET_EXTERN_C_BEGIN

typedef struct DispListT DispListT;
typedef struct DispListItemT DispListItemT;
/* A display list's index by key. */
typedef struct HashNumT HashNumT;
/* Negative, zero or positive as strcmp, for the records of two entries. */
typedef int32_t DispListCompareT(void *pRule, int32_t bAscending, const void *pRecord1, const void *pRecord2);

PELLNET_API DispListT *DispListCreate(int32_t iRecordSize);
PELLNET_API void DispListDestroy(DispListT *pList);
/* Adds or replaces the record of iKey; answers its item, NULL without memory. */
PELLNET_API DispListItemT *DispListSet(DispListT *pList, int32_t iKey, const void *pRecord);
/* Removes every entry. */
PELLNET_API void DispListClear(DispListT *pList);
/* 1 when the key was present and is removed, else 0. */
PELLNET_API int32_t DispListDel(DispListT *pList, int32_t iKey);
PELLNET_API DispListItemT *DispListFind(DispListT *pList, int32_t iKey);
/* The record of an item; NULL for a NULL item. */
PELLNET_API void *DispListGet(DispListT *pList, DispListItemT *pItem);
PELLNET_API void DispListSort(DispListT *pList, void *pRule, int32_t bAscending, DispListCompareT *pCompare);
/* Puts the entries in the order of the recorded rule; answers DispListShown. */
PELLNET_API int32_t DispListOrder(DispListT *pList);
PELLNET_API int32_t DispListShown(DispListT *pList);
/* The record of entry i in display order, NULL past the end. */
PELLNET_API void *DispListIndex(DispListT *pList, int32_t iIndex);
/* The list's key index, as long as the list lives; NULL for a NULL list. */
PELLNET_API HashNumT *DispListHash(DispListT *pList);
/* The item of iKey (for DispListGet on the index's list), NULL when absent. */
PELLNET_API DispListItemT *HashNumFind(HashNumT *pHash, int32_t iKey);

PELLNET_EXTERN_C_END

#endif
