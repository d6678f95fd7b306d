// SHA-1 over libcrypto's low-level interface, its state inside the caller's
// record; see cryptsha1.h.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "pellnet/cryptsha1.h"

#include <openssl/sha.h>

static_assert(sizeof(SHA_CTX) <= sizeof(CryptSha1T), "the state fits the caller's record");

extern "C" void CryptSha1Init(CryptSha1T* pSha1) {
    if (pSha1 != nullptr) SHA1_Init(reinterpret_cast<SHA_CTX*>(pSha1));
}

extern "C" void CryptSha1Update(CryptSha1T* pSha1, const uint8_t* pInput, uint32_t uInputLength) {
    if (pSha1 != nullptr && (pInput != nullptr || uInputLength == 0))
        SHA1_Update(reinterpret_cast<SHA_CTX*>(pSha1), pInput, uInputLength);
}

extern "C" int32_t CryptSha1Final(CryptSha1T* pSha1, void* pDigest, int32_t iDigestSize) {
    if (pSha1 == nullptr || pDigest == nullptr || iDigestSize < CRYPTSHA1_HASHSIZE) return -1;
    SHA1_Final(static_cast<unsigned char*>(pDigest), reinterpret_cast<SHA_CTX*>(pSha1));
    return CRYPTSHA1_HASHSIZE;
}
