// Media stream lists, split at line feeds by the network library's list reader.
#include "quib/weboffer/weboffer_media_resource.h"

#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/util/safe_string.h"

namespace Quib {

// Turns a text with one stream per line into a linked chain of resources and returns its head.
// Lines are fetched by rising index until the list reader reports none left; empty ones are
// skipped, and each new resource is appended behind the last. The resources are auto-released, so
// a caller that keeps the chain must hold a reference to the head.
WebOfferMediaResource* WebOfferMediaResource::CreateList(const char* text) {
    if (text == nullptr || text[0] == '\0') return nullptr;
    MemoryStrategy* heap = GetWebOfferMemoryStrategy();
    if (!QUIB_CHECK(heap != NULL, "WebOfferMediaResource: no web-offer heap")) return nullptr;
    WebOfferMediaResource* head = nullptr;
    WebOfferMediaResourceConcrete* last = nullptr;
    char line[WebOfferMediaResourceConcrete::kMaxURLLength + 1];
    for (int32_t index = 0;; ++index) {
        // A line too long for the buffer comes back cut, which is what we keep.
        if (TagFieldGetDelim(text, line, sizeof line, nullptr, index, '\n') == TAGFIELD_ERR_NOTFOUND) break;
        if (line[0] == '\0') continue;
        auto* resource = new (__FILE__, __LINE__, 0, heap) WebOfferMediaResourceConcrete(line);
        // Running out of memory ends the chain early: the streams built so far are still returned.
        if (!QUIB_CHECK(resource != NULL, "WebOfferMediaResource: out of web-offer memory")) break;
        AutoRelease(resource);
        if (last == nullptr)
            head = resource;
        else
            last->SetNext(resource);
        last = resource;
    }
    return head;
}

WebOfferMediaResourceConcrete::WebOfferMediaResourceConcrete(const char* rawURL) {
    if (!QUIB_CHECK_AS(rawURL != nullptr, "pRawURL != NULL", "WebOfferMediaResource: Incoming URL is NULL!")) return;
    // The marker is not part of the URL: "*abc" is stored as "abc" with the flag set.
    if (rawURL[0] == '*') {
        m_bSkippable = true;
        ++rawURL;
    }
    StringnCopyTerminated(m_strURL, rawURL, sizeof m_strURL);
    m_Debug.Print(1, "WebOfferMediaResourceConcrete: Created URL: [%-10s][%s]", m_bSkippable ? "SKIPPABLE" : "NO SKIP",
                  m_strURL);
}

WebOfferMediaResourceConcrete::~WebOfferMediaResourceConcrete() {
    m_Debug.Print(1, "WebOfferMediaResourceConcrete: Destructing URL reference to [%s]", m_strURL);
    // Drops the reference to the next link, which lives on if someone else still holds it.
    m_pNext = nullptr;
}

}  // namespace Quib
