// The lobby's text helpers: the user record read from a user text, persona
// comparison and Base64. None of them allocates.
#include <cstring>
#include <ctime>

#include "pellnet/lobbyapi.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"

// Tagged user text becomes a fixed record, names compare without regard to ASCII case, bytes
// become Base64, and the local clock's offset is read. These functions share no state and do not
// call one another. The lobby handle fills its user list and its own record through the first, and
// recognises its own persona through the second.
extern "C" int32_t LobbyApiExtractUserRecord(LobbyUserT* pRecord, const char* pText) {
    if (!pRecord || !pText) return -1;
    // Fields that no tag fills, such as aMachineAddr, stay zero instead of keeping the caller's
    // old bytes.
    memset(pRecord, 0, sizeof(*pRecord));
    pRecord->iUserId = pellnet::ReadWireValue(TagFieldFind(pText, "UID"), 0);
    pRecord->uAttributes = pellnet::ReadWireFlags(TagFieldFind(pText, "ATTR"), 0);
    TagFieldGetString(TagFieldFind(pText, "PERS"), pRecord->strPersona, sizeof(pRecord->strPersona), "");
    TagFieldGetString(TagFieldFind(pText, "LAT"), pRecord->strLatency, sizeof(pRecord->strLatency), "");
    pRecord->uAddress = pellnet::ReadWireFlags(TagFieldFind(pText, "ADDR"), 0);
    pRecord->iRank = pellnet::ReadWireValue(TagFieldFind(pText, "RANK"), 0);
    TagFieldGetString(TagFieldFind(pText, "STAT"), pRecord->strStats, sizeof(pRecord->strStats), "");
    pRecord->iGameId = pellnet::ReadWireValue(TagFieldFind(pText, "GID"), 0);
    const uint32_t colour = pellnet::ReadWireFlags(TagFieldFind(pText, "COLR"), 0);
    // Red, green, blue from the low 24 bits: 0x112233 gives 0x11, 0x22, 0x33.
    pRecord->aColour[0] = uint8_t(colour >> 16);
    pRecord->aColour[1] = uint8_t(colour >> 8);
    pRecord->aColour[2] = uint8_t(colour);
    pRecord->uPacked = pellnet::ReadWireFlags(TagFieldFind(pText, "PACK"), 0);
    pRecord->uFlags = pellnet::ReadWireFlags(TagFieldFind(pText, "FLAG"), 0);
    pRecord->iReputation = pellnet::ReadWireValue(TagFieldFind(pText, "REP"), 0);
    pRecord->uInternalAddress = pellnet::ReadWireFlags(TagFieldFind(pText, "IADR"), 0);
    pRecord->iLocale = pellnet::ReadWireValue(TagFieldFind(pText, "LOCL"), 0);
    return 0;
}

extern "C" int32_t LobbyNameCmp(const char* pName1, const char* pName2) {
    // A null name sorts before any other, even an empty one; two nulls are equal.
    if (!pName1 || !pName2) return pName1 ? 1 : (pName2 ? -1 : 0);
    for (;; ++pName1, ++pName2) {
        int a = static_cast<unsigned char>(*pName1);
        int b = static_cast<unsigned char>(*pName2);
        if (a >= 'A' && a <= 'Z') a += 'a' - 'A';
        if (b >= 'A' && b <= 'Z') b += 'a' - 'A';
        // A shorter name ends on its terminator: "Al" against "ALF" gives 0 - 'f', negative.
        if (a != b || a == 0) return a - b;
    }
}

// pOut must hold four characters per started group of three bytes, plus the terminator: 5 bytes
// need 9.
extern "C" int32_t LobbyBase64Encode(int32_t iSize, const void* pData, char* pOut) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (!pOut) return -1;
    if (!pData || iSize < 0) iSize = 0;
    const auto* in = static_cast<const uint8_t*>(pData);
    int32_t out = 0;
    for (int32_t i = 0; i < iSize; i += 3) {
        const int32_t left = iSize - i;
        // Absent bytes count as zero bits: the single byte 0x4D gives "TQ==".
        const uint32_t v = uint32_t(in[i]) << 16 | (left > 1 ? uint32_t(in[i + 1]) << 8 : 0) |
                           (left > 2 ? uint32_t(in[i + 2]) : 0);
        pOut[out++] = kAlphabet[v >> 18 & 63];
        pOut[out++] = kAlphabet[v >> 12 & 63];
        pOut[out++] = left > 1 ? kAlphabet[v >> 6 & 63] : '=';
        pOut[out++] = left > 2 ? kAlphabet[v & 63] : '=';
    }
    pOut[out] = 0;
    return out;
}

extern "C" int32_t LobbyZone(void) {
    const time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr) return 0;
    // Seconds east of UTC, daylight saving included; a failed conversion also reads as 0.
    return int32_t(local.tm_gmtoff);
}
