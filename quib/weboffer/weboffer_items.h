// The pieces that several web-offer screens share: buttons, fixed images and
// articles, each a copy of the library's bytes for that piece.
#pragma once

#include <cstdint>

#include "quib/weboffer/weboffer_record_layout.h"

namespace Quib {

class WebOfferButton {
  public:
    // 32 for ' ', 94 for '^', 0 for any other style character.
    virtual int GetStyle() = 0;
    virtual char GetStyleChar() = 0;
    virtual const char* GetText() = 0;
    virtual uint32_t GetValue() = 0;
    virtual bool IsValid() = 0;
    virtual void Clear() = 0;
    virtual ~WebOfferButton() = default;
};

class WebOfferButtonConcrete : public WebOfferButton {
  public:
    WebOfferButtonConcrete() { Clear(); }
    int GetStyle() override;
    char GetStyleChar() override { return static_cast<char>(m_aBytes[WebOfferLayout::kButtonStyle]); }
    const char* GetText() override { return WebOfferLayout::Text(m_aBytes + WebOfferLayout::kButtonText); }
    uint32_t GetValue() override { return WebOfferLayout::ReadU32BigEndian(m_aBytes + WebOfferLayout::kButtonValue); }
    bool IsValid() override { return GetText()[0] != '\0'; }
    void Clear() override;
    void Fill(const uint8_t* libraryButton);

  private:
    uint8_t m_aBytes[WebOfferLayout::kButtonSize];
};

class WebOfferFixedImage {
  public:
    virtual const char* GetName() = 0;
    virtual bool IsValid() = 0;
    virtual void Clear() = 0;
    virtual ~WebOfferFixedImage() = default;
};

class WebOfferFixedImageConcrete : public WebOfferFixedImage {
  public:
    WebOfferFixedImageConcrete() { Clear(); }
    const char* GetName() override { return m_strName; }
    bool IsValid() override { return m_strName[0] != '\0'; }
    void Clear() override;
    void Fill(const uint8_t* libraryImage);

  private:
    char m_strName[WebOfferLayout::kFixedImageSize];
};

class WebOfferArticle {
  public:
    virtual const char* GetTitle() = 0;
    virtual const char* GetImage() = 0;
    virtual const char* GetType() = 0;
    virtual const char* GetDescription() = 0;
    virtual bool IsValid() = 0;
    virtual bool HasImage() = 0;
    virtual void Clear() = 0;
    virtual ~WebOfferArticle() = default;
};

class WebOfferArticleConcrete : public WebOfferArticle {
  public:
    WebOfferArticleConcrete() { Clear(); }
    const char* GetTitle() override { return m_strTitle; }
    const char* GetImage() override { return m_strImage; }
    const char* GetType() override { return m_strType; }
    const char* GetDescription() override { return m_strDescription; }
    bool IsValid() override { return m_strTitle[0] != '\0'; }
    bool HasImage() override { return m_strImage[0] != '\0'; }
    void Clear() override;
    void Fill(const uint8_t* libraryArticle);

  private:
    char m_strTitle[WebOfferLayout::kTitleSize];
    char m_strImage[WebOfferLayout::kImageSize];
    char m_strType[WebOfferLayout::kArticleTypeSize];
    char m_strDescription[WebOfferLayout::kArticleDescriptionSize];
};

}  // namespace Quib
