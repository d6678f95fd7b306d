// The lobby wire frame codec: explicit big-endian field readers and writers
// over the 16-byte header, and the checks that make a hostile stream fail
// before any length is used.
#include "pellnet/frame.h"

#include <cstring>

#include "pellnet/bigendian.h"

extern "C" int32_t PellFrameIsCommand(uint32_t uCode) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint8_t c = uint8_t(uCode >> shift);
        // The first character is visible; later ones may be blanks ('us  ').
        if (c > '~' || c < (shift == 24 ? '!' : ' ')) return 0;
    }
    return 1;
}

extern "C" int32_t PellFrameEncode(uint8_t* pBuffer, int32_t iBufSize, uint32_t uCommand, uint32_t uIdent,
                                   uint32_t uCode, const char* pBody, int32_t iBodySize) {
    if (!pBuffer || iBufSize < 0) return PELLFRAME_ERR_BADARG;
    if (!PellFrameIsCommand(uCommand)) return PELLFRAME_ERR_COMMAND;
    if (!pBody) iBodySize = 0;
    else if (iBodySize < 0) iBodySize = int32_t(strnlen(pBody, size_t(PELLFRAME_MAX_BODY) + 1));
    if (iBodySize > PELLFRAME_MAX_BODY) return PELLFRAME_ERR_SIZE;
    if (iBodySize > 0 && memchr(pBody, 0, size_t(iBodySize))) return PELLFRAME_ERR_BODY;
    if (iBufSize - PELLFRAME_HEADER_SIZE < iBodySize) return PELLFRAME_ERR_NOSPACE;
    pellnet::PutBigEndian32(pBuffer, uCommand);
    pellnet::PutBigEndian32(pBuffer + 4, uIdent);
    pellnet::PutBigEndian32(pBuffer + 8, uCode);
    pellnet::PutBigEndian32(pBuffer + 12, uint32_t(iBodySize));
    if (iBodySize > 0) memcpy(pBuffer + PELLFRAME_HEADER_SIZE, pBody, size_t(iBodySize));
    return PELLFRAME_HEADER_SIZE + iBodySize;
}

extern "C" int32_t PellFrameParse(const uint8_t* pData, int32_t iSize, PellFrameT* pFrame) {
    if (!pFrame || iSize < 0 || (!pData && iSize > 0)) return PELLFRAME_ERR_BADARG;
    if (iSize == 0) return 0;
    // A bad command is refused as soon as its bytes are here, so garbage
    // fails fast instead of waiting for a length that never comes.
    for (int32_t i = 0; i < 4 && i < iSize; ++i) {
        const uint8_t c = pData[i];
        if (c > '~' || c < (i == 0 ? '!' : ' ')) return PELLFRAME_ERR_COMMAND;
    }
    if (iSize < PELLFRAME_HEADER_SIZE) return 0;
    const uint32_t size = pellnet::GetBigEndian32(pData + 12);
    if (size > uint32_t(PELLFRAME_MAX_BODY)) return PELLFRAME_ERR_SIZE;
    if (uint32_t(iSize - PELLFRAME_HEADER_SIZE) < size) return 0;
    const uint8_t* body = pData + PELLFRAME_HEADER_SIZE;
    if (size > 0 && memchr(body, 0, size)) return PELLFRAME_ERR_BODY;
    pFrame->uCommand = pellnet::GetBigEndian32(pData);
    pFrame->uIdent = pellnet::GetBigEndian32(pData + 4);
    pFrame->uCode = pellnet::GetBigEndian32(pData + 8);
    pFrame->iBodySize = int32_t(size);
    pFrame->pBody = reinterpret_cast<const char*>(body);
    return PELLFRAME_HEADER_SIZE + int32_t(size);
}
