/*
 * SHA-1 digests (libcrypto underneath). The state is the caller's; the
 * digest is 20 bytes.
 */
#ifndef PELLNET_CRYPTSHA1_H
#define PELLNET_CRYPTSHA1_H

#include "pellnet/pellnet_api.h"

#define CRYPTSHA1_HASHSIZE 20

PELLNET_EXTERN_C_BEGIN

/* Room for the digest state (larger than any libcrypto needs). */
typedef struct CryptSha1T {
    uint64_t aState[32];
} CryptSha1T;

PELLNET_API void CryptSha1Init(CryptSha1T *pSha1);
PELLNET_API void CryptSha1Update(CryptSha1T *pSha1, const uint8_t *pInput, uint32_t uInputLength);
/* Writes the digest when iDigestSize holds it (at least 20); answers 20, or
   -1 when it does not fit (nothing written). */
PELLNET_API int32_t CryptSha1Final(CryptSha1T *pSha1, void *pDigest, int32_t iDigestSize);

PELLNET_EXTERN_C_END

#endif
