// Screen records of the web-offer family, built from the current section's
// fields. Texts are cut to their fields and always terminated; a list field
// becomes a reference to its value in the script (offset + 1), read back item
// by item with WebOfferParamList. Buttons: BTNn is the label (a leading '^'
// gives the '^' style, else ' '), their value is n.
#include <cstdio>
#include <cstring>

#include "pellnet/tagfield.h"
#include "pellnet/weboffer_script.h"
#include "pellnet/wire_values.h"

using namespace pellnet::weboffer;

namespace {

constexpr size_t kTitle = 64, kBody = 1024, kImage = 32, kButton = 45, kFixedImage = 32;

void PutU32(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

uint32_t ReadU32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

bool Current(WebOfferRefT *pOffer, uint32_t uCode) {
    return pOffer != nullptr && pOffer->iCurrent >= 0 && ReadU32(pOffer->aCommand) == uCode;
}

struct Builder {
    WebOfferRefT *pOffer;
    uint8_t *pRecord;

    void Text(size_t uOffset, size_t uSize, const char *pKey) const {
        TagFieldGetString(Field(pOffer, pKey), reinterpret_cast<char *>(pRecord + uOffset), (int32_t)uSize, "");
    }
    void Number(size_t uOffset, const char *pKey) const {
        PutU32(pRecord + uOffset, (uint32_t)pellnet::ReadWireValue(Field(pOffer, pKey), 0));
    }
    // COLOR=RRGGBBAA, stored red first.
    void Colour(size_t uOffset) const {
        const uint32_t uColour = pellnet::ReadWireFlags(Field(pOffer, "COLOR"), 0);
        pRecord[uOffset] = (uint8_t)(uColour >> 24);
        pRecord[uOffset + 1] = (uint8_t)(uColour >> 16);
        pRecord[uOffset + 2] = (uint8_t)(uColour >> 8);
        pRecord[uOffset + 3] = (uint8_t)uColour;
    }
    void Buttons(size_t uOffset, int iCount) const {
        for (int i = 0; i < iCount; ++i) {
            char strKey[8], strLabel[48];
            snprintf(strKey, sizeof strKey, "BTN%d", i + 1);
            if (TagFieldGetString(Field(pOffer, strKey), strLabel, sizeof strLabel, "") == TAGFIELD_ERR_NOTFOUND ||
                strLabel[0] == '\0')
                continue;
            uint8_t *pButton = pRecord + uOffset + (size_t)i * kButton;
            const bool bRaised = strLabel[0] == '^';
            pButton[0] = bRaised ? '^' : ' ';
            snprintf(reinterpret_cast<char *>(pButton + 1), 40, "%s", strLabel + (bRaised ? 1 : 0));
            const uint32_t uValue = (uint32_t)(i + 1);
            pButton[41] = (uint8_t)(uValue >> 24);
            pButton[42] = (uint8_t)(uValue >> 16);
            pButton[43] = (uint8_t)(uValue >> 8);
            pButton[44] = (uint8_t)uValue;
        }
    }
    void Images(size_t uOffset) const {
        for (int i = 0; i < 4; ++i) {
            char strKey[8];
            snprintf(strKey, sizeof strKey, "IMG%d", i + 1);
            Text(uOffset + (size_t)i * kFixedImage, kFixedImage, strKey);
        }
    }
    void List(size_t uOffset, const char *pKey) const {
        const char *pValue = Field(pOffer, pKey);
        PutU32(pRecord + uOffset, pValue != nullptr ? (uint32_t)(pValue - reinterpret_cast<char *>(pOffer->pArena)) + 1 : 0);
    }
};

}  // namespace

void WebOfferGetBusy(WebOfferRefT *pOffer, void *pRecord) {
    memset(pRecord, 0, WEBOFFER_BUSY_SIZE);
    if (!Current(pOffer, PELL_FOURCC('h', 't', 't', 'p'))) return;
    Builder b{pOffer, static_cast<uint8_t *>(pRecord)};
    b.Text(0, kTitle, "TITLE");
    b.Text(kTitle, kBody, "MESG");
    b.Colour(1088);
    b.Buttons(1092, 1);
}

void WebOfferGetAlert(WebOfferRefT *pOffer, void *pRecord) {
    memset(pRecord, 0, WEBOFFER_ALERT_SIZE);
    if (!Current(pOffer, PELL_FOURCC('a', 'l', 'r', 't'))) return;
    Builder b{pOffer, static_cast<uint8_t *>(pRecord)};
    b.Text(0, kTitle, "TITLE");
    b.Text(64, kImage, "IMAGE");
    b.Text(96, kBody, "MESG");
    b.Colour(1120);
    b.Buttons(1124, 4);
}

void WebOfferGetCredit(WebOfferRefT *pOffer, void *pRecord) {
    memset(pRecord, 0, WEBOFFER_CREDIT_SIZE);
    if (!Current(pOffer, PELL_FOURCC('c', 'a', 'r', 'd'))) return;
    Builder b{pOffer, static_cast<uint8_t *>(pRecord)};
    b.Text(0, kTitle, "TITLE");
    b.Text(kTitle, kBody, "MESG");
    b.Colour(1088);
    b.Buttons(1092, 4);
    b.Text(1272, 100, "FIRSTNAME");
    b.Text(1372, 100, "LASTNAME");
    b.Text(1472, 100, "ADDRESS1");
    b.Text(1572, 100, "ADDRESS2");
    b.Text(1672, 100, "CITY");
    b.Text(1772, 40, "LOCALE");
    b.Text(1812, 40, "POSTALCODE");
    b.List(1852, "COUNTRIES");
    b.Text(1856, 50, "COUNTRY");
    b.Text(1906, 100, "EMAIL");
    b.List(2008, "CARDTYPES");
    b.Text(2012, 80, "CARDTYPE");
    b.Text(2092, 40, "CARDNUMBER");
    b.Number(2132, "EXPMONTH");
    b.Number(2136, "EXPYEAR");
    b.Number(2140, "YEAR-START");
    b.Number(2144, "YEAR-END");
    b.Images(2148);
}

void WebOfferGetPromo(WebOfferRefT *pOffer, void *pRecord) {
    memset(pRecord, 0, WEBOFFER_PROMO_SIZE);
    if (!Current(pOffer, PELL_FOURCC('p', 'r', 'o', 'm'))) return;
    Builder b{pOffer, static_cast<uint8_t *>(pRecord)};
    b.Text(0, kTitle, "TITLE");
    b.Text(kTitle, kBody, "MESG");
    b.Colour(1088);
    b.Buttons(1092, 4);
    b.Text(1272, 200, "CODE");
    b.Text(1472, 68, "KEYTITLE");
    b.Images(1540);
}

void WebOfferGetMenu(WebOfferRefT *pOffer, void *pRecord) {
    memset(pRecord, 0, WEBOFFER_MENU_SIZE);
    if (!Current(pOffer, PELL_FOURCC('m', 'e', 'n', 'u'))) return;
    Builder b{pOffer, static_cast<uint8_t *>(pRecord)};
    b.Text(0, kTitle, "TITLE");
    b.Buttons(64, 8);
}

void WebOfferGetArticles(WebOfferRefT *pOffer, void *pRecord) {
    memset(pRecord, 0, WEBOFFER_ARTICLES_SIZE);
    if (!Current(pOffer, PELL_FOURCC('a', 'r', 't', 'i'))) return;
    Builder b{pOffer, static_cast<uint8_t *>(pRecord)};
    b.Text(0, kTitle, "TITLE");
    for (int i = 0; i < 16; ++i) {
        const size_t uArticle = 64 + (size_t)i * 612;
        char strKey[16];
        snprintf(strKey, sizeof strKey, "ART%d-TITLE", i + 1);
        b.Text(uArticle, kTitle, strKey);
        snprintf(strKey, sizeof strKey, "ART%d-IMAGE", i + 1);
        b.Text(uArticle + 64, kImage, strKey);
        snprintf(strKey, sizeof strKey, "ART%d-TYPE", i + 1);
        b.Text(uArticle + 96, 4, strKey);
        snprintf(strKey, sizeof strKey, "ART%d-DESC", i + 1);
        b.Text(uArticle + 100, 512, strKey);
    }
    b.Buttons(9856, 4);
    b.Images(10036);
}

void WebOfferGetMedia(WebOfferRefT *pOffer, void *pRecord) {
    memset(pRecord, 0, WEBOFFER_MEDIA_SIZE);
    if (!Current(pOffer, PELL_FOURCC('m', 'e', 'd', 'i'))) return;
    Builder b{pOffer, static_cast<uint8_t *>(pRecord)};
    b.Text(0, kTitle, "TITLE");
    b.Text(64, kImage, "IMAGE");
    b.Number(96, "TYPE");
}

void WebOfferGetStory(WebOfferRefT *pOffer, void *pRecord) {
    memset(pRecord, 0, WEBOFFER_STORY_SIZE);
    if (!Current(pOffer, PELL_FOURCC('s', 't', 'o', 'r'))) return;
    Builder b{pOffer, static_cast<uint8_t *>(pRecord)};
    b.Text(0, kTitle, "TITLE");
    b.Text(64, kImage, "IMAGE");
    b.Number(96, "VALUE");
}

void WebOfferGetForm(WebOfferRefT *pOffer, void *pRecord) {
    memset(pRecord, 0, WEBOFFER_FORM_SIZE);
    if (!Current(pOffer, PELL_FOURCC('f', 'o', 'r', 'm'))) return;
    Builder b{pOffer, static_cast<uint8_t *>(pRecord)};
    b.Text(0, kTitle, "TITLE");
    b.Text(kTitle, kBody, "MESG");
    for (int i = 0; i < 16; ++i) {
        const size_t uField = 1088 + (size_t)i * 208;
        char strKey[16];
        snprintf(strKey, sizeof strKey, "FLD%d-NAME", i + 1);
        b.Text(uField, 64, strKey);
        snprintf(strKey, sizeof strKey, "FLD%d-LIST", i + 1);
        b.List(uField + 64, strKey);
        snprintf(strKey, sizeof strKey, "FLD%d-VALUE", i + 1);
        b.Text(uField + 68, 128, strKey);
        snprintf(strKey, sizeof strKey, "FLD%d-WIDTH", i + 1);
        b.Number(uField + 196, strKey);
        snprintf(strKey, sizeof strKey, "FLD%d-STYLE", i + 1);
        b.Number(uField + 200, strKey);
    }
    b.Buttons(4420, 4);
    b.Images(4600);
}

const char *WebOfferGetNews(WebOfferRefT *pOffer, void *pRecord) {
    memset(pRecord, 0, WEBOFFER_NEWS_SIZE);
    if (!Current(pOffer, PELL_FOURCC('n', 'e', 'w', 's')) && !Current(pOffer, PELL_FOURCC('s', 't', 'o', 'r')))
        return nullptr;
    Builder b{pOffer, static_cast<uint8_t *>(pRecord)};
    b.Text(0, kTitle, "TITLE");
    b.Text(64, kImage, "IMAGE");
    b.Buttons(96, 4);
    b.Colour(276);
    b.Number(284, "STYLE");
    b.Images(288);
    // The text is decoded into the scratch space, where it stays until the
    // next screen or transfer.
    const char *pField = Field(pOffer, "MESG");
    if (pField == nullptr) return nullptr;
    int32_t iScratch = 0;
    char *pText = reinterpret_cast<char *>(Scratch(pOffer, &iScratch));
    if (iScratch <= 0) return nullptr;
    TagFieldGetString(pField, pText, iScratch, "");
    return pText;
}

int32_t WebOfferParamList(WebOfferRefT *pOffer, char *pBuffer, int32_t iSize, uint32_t uList, int32_t iIndex) {
    if (pBuffer != nullptr && iSize > 0) pBuffer[0] = '\0';
    if (pOffer == nullptr || pBuffer == nullptr || iSize <= 0 || uList == 0 || iIndex < 0 ||
        uList > (uint32_t)pOffer->iPermanent)
        return WEBOFFER_ERR_NONE;
    const char *pValue = reinterpret_cast<const char *>(pOffer->pArena) + (uList - 1);
    const int32_t iLength = TagFieldGetDelim(pValue, pBuffer, iSize, nullptr, iIndex, ',');
    if (iLength == TAGFIELD_ERR_NOTFOUND) return WEBOFFER_ERR_NONE;
    return iLength < 0 ? (int32_t)strlen(pBuffer) : iLength;
}
