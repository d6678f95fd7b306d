// Buttons, fixed images and articles copied out of library records.
#include "quib/weboffer/weboffer_items.h"

#include <cstring>

#include "quib/core/util/safe_string.h"

namespace Quib {

using namespace WebOfferLayout;

int WebOfferButtonConcrete::GetStyle() {
    const char style = GetStyleChar();
    return style == ' ' ? 32 : style == '^' ? 94 : 0;
}

void WebOfferButtonConcrete::Clear() { memset(m_aBytes, 0, sizeof m_aBytes); }

void WebOfferButtonConcrete::Fill(const uint8_t* libraryButton) {
    memcpy(m_aBytes, libraryButton, sizeof m_aBytes);
    TerminateText(m_aBytes + kButtonText, kButtonTextSize);
}

void WebOfferFixedImageConcrete::Clear() { memset(m_strName, 0, sizeof m_strName); }

void WebOfferFixedImageConcrete::Fill(const uint8_t* libraryImage) {
    memcpy(m_strName, libraryImage, sizeof m_strName);
    m_strName[sizeof m_strName - 1] = '\0';
}

void WebOfferArticleConcrete::Clear() {
    m_strTitle[0] = m_strImage[0] = m_strType[0] = m_strDescription[0] = '\0';
}

// Field by field, each cut to its size - 1 characters: the three-character type
// keeps its terminator even when the library filled all four bytes.
void WebOfferArticleConcrete::Fill(const uint8_t* a) {
    auto copy = [](char* dest, const uint8_t* source, size_t size) {
        size_t n = 0;
        while (n < size - 1 && source[n] != 0) ++n;
        memcpy(dest, source, n);
        dest[n] = '\0';
    };
    copy(m_strTitle, a + kArticleTitle, sizeof m_strTitle);
    copy(m_strImage, a + kArticleImage, sizeof m_strImage);
    copy(m_strType, a + kArticleType, sizeof m_strType);
    copy(m_strDescription, a + kArticleDescription, sizeof m_strDescription);
}

}  // namespace Quib
