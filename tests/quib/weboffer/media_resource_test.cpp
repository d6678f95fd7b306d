// Media stream lists: one resource per non-empty line, '*' marks a skippable
// stream, long lines are cut, and the chain frees itself from the head.
#include <string>

#include "quib/core/base/garbage_collector.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/weboffer/weboffer_media_resource.h"
#include "tests/quib/weboffer/weboffer_fixture.h"

namespace {

using Quib::RefPtr;
using Quib::WebOfferMediaResource;

class MediaResourceTest : public QuibTest::WebOfferTest {};

std::string Describe(WebOfferMediaResource* head) {
    std::string out;
    for (WebOfferMediaResource* r = head; r != nullptr; r = r->GetNext())
        out += std::string(r->IsSkippable() ? "*" : "") + r->GetURL() + "|";
    return out;
}

TEST_F(MediaResourceTest, LinesBecomeAChainInOrder) {
    struct Case {
        const char* text;
        const char* chain;
    } cases[] = {
        {"a\n\n*b\n", "a|*b|"},
        {"*", "*|"},
        {"http://x/1\r\nhttp://x/2", "http://x/1|http://x/2|"},
        {"\n\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RefPtr<WebOfferMediaResource> head = WebOfferMediaResource::CreateList(c.text);
        EXPECT_EQ(Describe(head), c.chain);
    }
    EXPECT_EQ(WebOfferMediaResource::CreateList(nullptr), nullptr);
}

TEST_F(MediaResourceTest, ALongLineIsCutTo255Characters) {
    const std::string line(300, 'u');
    RefPtr<WebOfferMediaResource> head = WebOfferMediaResource::CreateList((line + "\nnext").c_str());
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(std::string(head->GetURL()), line.substr(0, 255));
    ASSERT_NE(head->GetNext(), nullptr);
    EXPECT_STREQ(head->GetNext()->GetURL(), "next");
}

TEST_F(MediaResourceTest, ReleasingTheHeadFreesTheWholeChain) {
    const size_t before = facade.webOfferHeap.Outstanding();
    {
        RefPtr<WebOfferMediaResource> head = WebOfferMediaResource::CreateList("a\nb\nc");
        EXPECT_EQ(facade.webOfferHeap.Outstanding(), before + 3);
    }
    EXPECT_EQ(facade.webOfferHeap.Outstanding(), before);
}

TEST_F(MediaResourceTest, ANullURLReportsAndLeavesAnEmptyResource) {
    Quib::WebOfferMediaResourceConcrete resource(nullptr);
    EXPECT_STREQ(resource.GetURL(), "");
    EXPECT_FALSE(resource.IsSkippable());
    EXPECT_EQ(facade.debug.Count("Incoming URL is NULL!"), 1);
}

}  // namespace
