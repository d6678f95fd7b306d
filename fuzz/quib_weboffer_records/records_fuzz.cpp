// Feeds arbitrary bytes to the web-offer record classes as the network
// library's records: every fill and every getter, with indexes in and out of
// range, and the news word index over the input as its text. Getters must
// answer texts that end inside the object (checked by the sanitizers) and the
// news words must come back within the buffer they are given.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quib/weboffer/weboffer_credit.h"
#include "quib/weboffer/weboffer_form.h"
#include "quib/weboffer/weboffer_news.h"
#include "quib/weboffer/weboffer_screens.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using zqfuzz::Check;

// The input repeated to the record's size, so short inputs fill it too.
std::vector<uint8_t> Record(const uint8_t* data, size_t size, size_t recordSize) {
    std::vector<uint8_t> record(recordSize);
    for (size_t i = 0; i < recordSize; ++i) record[i] = data[i % size];
    return record;
}

size_t Touch(const char* text) { return text != nullptr ? strlen(text) : 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Quib;
    if (size == 0) return 0;
    size_t sum = 0;

    static WebOfferAlertConcrete alert;
    alert.FillFromRecord(Record(data, size, WEBOFFER_ALERT_SIZE).data());
    sum += Touch(alert.GetTitle()) + Touch(alert.GetBody()) + Touch(alert.GetImage());
    for (uint32_t i = 0; i < alert.GetNumButtons(); ++i) sum += Touch(alert.GetButton(i)->GetText());

    static WebOfferArticlesConcrete articles;
    articles.FillFromRecord(Record(data, size, WEBOFFER_ARTICLES_SIZE).data());
    Check(articles.GetNumValidArticles() <= articles.GetNumArticles());
    for (uint32_t i = 0; i < articles.GetNumArticles(); ++i) {
        WebOfferArticle* a = articles.GetArticle(i);
        sum += Touch(a->GetTitle()) + Touch(a->GetImage()) + Touch(a->GetType()) + Touch(a->GetDescription());
    }

    static WebOfferCreditConcrete credit;
    credit.FillFromRecord(Record(data, size, WEBOFFER_CREDIT_SIZE).data(), nullptr);
    sum += Touch(credit.GetEmail()) + Touch(credit.GetCardNumber()) + Touch(credit.GetCountry()) +
           Touch(credit.GetAddress(1)) + Touch(credit.GetCountryListItem(0));

    static WebOfferPromoConcrete promo;
    promo.FillFromRecord(Record(data, size, WEBOFFER_PROMO_SIZE).data());
    sum += Touch(promo.GetPromoCode()) + Touch(promo.GetPromoKeyTitle()) + Touch(promo.GetFixedImage(3)->GetName());

    static WebOfferFormConcrete form;
    form.FillFromRecord(Record(data, size, WEBOFFER_FORM_SIZE).data(), nullptr);
    Check(form.GetNumValidFields() <= form.GetMaxFields());
    for (uint32_t i = 0; i < form.GetNumValidFields() + 1; ++i)
        sum += Touch(form.GetFieldName(i)) + Touch(form.GetFieldUserValue(i)) + Touch(form.GetString(i));

    static WebOfferMenuConcrete menu;
    menu.FillFromRecord(Record(data, size, WEBOFFER_MENU_SIZE).data());
    sum += Touch(menu.GetButton(7)->GetText());
    static WebOfferHTTPConcrete http;
    http.FillFromRecord(Record(data, size, WEBOFFER_BUSY_SIZE).data());
    sum += Touch(http.GetBody());
    static WebOfferMediaConcrete media;
    media.FillFromRecord(Record(data, size, WEBOFFER_MEDIA_SIZE).data());
    sum += Touch(media.GetImage());

    static WebOfferNewsConcrete news;
    const std::string text(reinterpret_cast<const char*>(data), size);
    news.FillFromRecord(Record(data, size, WEBOFFER_NEWS_SIZE).data(), text.c_str());
    char word[16];
    const uint32_t words = news.GetNumWords();
    for (uint32_t i : {0u, 1u, words / 2, words, words + 1, data[0] * 151u}) {
        if (news.GetWord(i, word, sizeof word) != nullptr) Check(strlen(word) < sizeof word);
    }
    for (uint32_t i = 0; i < 64 && i <= words; ++i) news.GetWord(i, word, sizeof word);
    Check(sum < (size_t(1) << 40));
    return 0;
}
