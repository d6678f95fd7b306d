/*
 * Tag-field texts: blank-separated fields of the form KEY=value in one
 * terminated byte buffer, the text of every request, reply and dictionary.
 * docs/pellnet.md describes the format; in short:
 *   - fields are separated by blanks (space, tab, CR, LF); a token without
 *     '=' is ignored; keys are compared exactly (case matters);
 *   - a value is bare (runs to the next blank) or quoted ("..."), and inside
 *     quotes %HH stands for one byte. Writers quote every value that holds a
 *     blank, a quote, '=', a control byte or is empty, so no value can ever
 *     read back as a key.
 * Readers take a field as returned by TagFieldFind (the first byte of the
 * value, or NULL when the key is absent). Writers append the field at the end
 * of the text and either succeed completely or leave the text as it was; they
 * never remove an earlier field of the same key (TagFieldDelete does that).
 * No function allocates memory.
 */
#ifndef PELLNET_TAGFIELD_H
#define PELLNET_TAGFIELD_H

#include "pellnet/pellnet_api.h"

/* Negative results. Writers answer the new text length, readers the length
   or byte count they wrote, or one of these. */
#define TAGFIELD_ERR_NOSPACE (-1)  /* the buffer is too small (a read is cut) */
#define TAGFIELD_ERR_NOTFOUND (-2) /* the field does not exist, no default */
#define TAGFIELD_ERR_BADKEY (-3)   /* empty key, or a blank, '=', '"' or control byte in it */
#define TAGFIELD_ERR_BADVALUE (-4) /* a raw or binary value that is not well formed */
#define TAGFIELD_ERR_BADTEXT (-5)  /* the text ends inside an open quote; nothing appended */
#define TAGFIELD_ERR_BADARG (-6)   /* null pointer, negative size or unknown structure format */

PELLNET_EXTERN_C_BEGIN

/* Finding and removing. */
/* The first byte of the value of the first field named pKey, or NULL. */
PELLNET_API const char *TagFieldFind(const char *pText, const char *pKey);
/* Walks the fields in text order: start with pCursor = the text; answers
   the position behind the field read, or NULL when no field is left. The
   key is copied into pKey (cut to iKeySize - 1 bytes, terminated) and
   *pField gets its value for the readers below. */
PELLNET_API const char *TagFieldNext(const char *pCursor, char *pKey, int32_t iKeySize, const char **pField);
/* Removes every field named pKey; answers how many were removed. */
PELLNET_API int32_t TagFieldDelete(char *pText, const char *pKey);
/* Copies pSource (verbatim) into the buffer; the new length, or
   TAGFIELD_ERR_NOSPACE with the buffer unchanged. */
PELLNET_API int32_t TagFieldDupl(char *pText, int32_t iCapacity, const char *pSource);
/* Adds every field of pOther; a key already in the text is replaced and, of
   repeated keys in pOther, the last wins. All or nothing; pOther must not
   lie in the text's buffer. */
PELLNET_API int32_t TagFieldMerge(char *pText, int32_t iCapacity, const char *pOther);

/* Reading. pField may be NULL (key absent). */
/* Decimal with optional sign, or hexadecimal after "0x"; clamped to 32 bits.
   iDefault when absent or not a number. */
PELLNET_API int32_t TagFieldGetNumber(const char *pField, int32_t iDefault);
/* A count, size or index that the other side names, bounded before anything
   is sized, allocated or looped over with it: the number of field pKey of
   pText, 0 when absent, not a number or negative, at most iCap (what the
   reader holds) and, with an item pattern pItem (the counted items follow
   in the same text), at most the reach of the items that came: one more
   than the highest item number below the count among the fields of pText
   whose key is an item. A pattern is a key with "%d" for the item number,
   a leading '?' for any one letter A-Z and a trailing '*' for any rest
   ("PERS_%d", "T%d.*", "?%d.*"). Every such number is listed in
   pellnet/wire_counts.h and read through it. */
PELLNET_API int32_t TagFieldGetCount(const char *pText, const char *pKey, int32_t iCap, const char *pItem);
PELLNET_API float TagFieldGetFloat(const char *pField, float fDefault);
/* Hexadecimal after "0x", else decimal. */
PELLNET_API uint32_t TagFieldGetFlags(const char *pField, uint32_t uDefault);
/* Seconds since 1970 (UTC). An absent field (NULL) gives the current time;
   a value that is not a date gives uDefault. */
PELLNET_API uint32_t TagFieldGetEpoch(const char *pField, uint32_t uDefault);
/* Copies the decoded value (or pDefault when absent) and answers its length.
   With pBuffer NULL nothing is written and the length is answered. A value
   longer than iSize - 1 is cut, terminated, and TAGFIELD_ERR_NOSPACE is
   answered. Absent with no default: an empty text and 0. */
PELLNET_API int32_t TagFieldGetString(const char *pField, char *pBuffer, int32_t iSize,
                                      const char *pDefault);
/* Item iIndex (from 0) of the value split at cDelim, copied like
   TagFieldGetString. When there is no such item, pDefault is copied, or
   TAGFIELD_ERR_NOTFOUND answered without a default. A blank delimiter (' ',
   '\t', '\n') means pText is a plain list: items run to the end of the text
   and a CR before an LF delimiter is dropped. */
PELLNET_API int32_t TagFieldGetDelim(const char *pText, char *pBuffer, int32_t iSize,
                                     const char *pDefault, int32_t iIndex, char cDelim);
/* Decodes a value of TagFieldSetBinary or TagFieldSetBinary7 (any other value
   gives its own bytes). Answers the byte count; 0 when absent; the count
   without writing when pData is NULL; TAGFIELD_ERR_NOSPACE when it does not
   fit (nothing beyond iSize is written). */
PELLNET_API int32_t TagFieldGetBinary(const char *pField, void *pData, int32_t iSize);
/* Fills iSize bytes by pFormat (see TagFieldSetStructure). The buffer is
   zeroed first; answers the bytes read from the text (0 when absent). */
PELLNET_API int32_t TagFieldGetStructure(const char *pField, void *pData, int32_t iSize,
                                         const char *pFormat);

/* Writing: each appends KEY=value and answers the new text length. A value
   that lies inside the text's own buffer is refused (TAGFIELD_ERR_BADARG). */
PELLNET_API int32_t TagFieldSetNumber(char *pText, int32_t iCapacity, const char *pKey,
                                      int32_t iValue);
/* Shortest text that reads back to the same float. */
PELLNET_API int32_t TagFieldSetFloat(char *pText, int32_t iCapacity, const char *pKey,
                                     float fValue);
/* Written as 0x and eight hexadecimal digits. */
PELLNET_API int32_t TagFieldSetFlags(char *pText, int32_t iCapacity, const char *pKey,
                                     uint32_t uValue);
/* Written as YYYY-MM-DDTHH:MM:SSZ. */
PELLNET_API int32_t TagFieldSetEpoch(char *pText, int32_t iCapacity, const char *pKey,
                                     uint32_t uSeconds);
/* Any text; quoted and escaped when it needs to be. */
PELLNET_API int32_t TagFieldSetString(char *pText, int32_t iCapacity, const char *pKey,
                                      const char *pValue);
/* A value already in tag-field form, stored as given: one bare token without
   blanks, or one complete quoted token. Anything else is refused
   (TAGFIELD_ERR_BADVALUE), so a raw value cannot add fields. */
PELLNET_API int32_t TagFieldSetRaw(char *pText, int32_t iCapacity, const char *pKey,
                                   const char *pValue);
/* Bytes as '$' and base64 (no padding). */
PELLNET_API int32_t TagFieldSetBinary(char *pText, int32_t iCapacity, const char *pKey,
                                      const void *pData, int32_t iSize);
/* Bytes as '^' and 7-bit text: printable bytes as themselves, others %HH.
   Compact for data that is mostly text. */
PELLNET_API int32_t TagFieldSetBinary7(char *pText, int32_t iCapacity, const char *pKey,
                                       const void *pData, int32_t iSize);
/* iSize bytes laid out by pFormat, written as comma-separated decimals.
   Format letters: 'b' 8-bit, 'w' 16-bit, 'l' 32-bit signed, each in host
   byte order; '*' repeats the letter before it until the bytes run out.
   Bytes that do not fill a whole element are ignored. */
PELLNET_API int32_t TagFieldSetStructure(char *pText, int32_t iCapacity, const char *pKey,
                                         const void *pData, int32_t iSize, const char *pFormat);

PELLNET_EXTERN_C_END

#endif
