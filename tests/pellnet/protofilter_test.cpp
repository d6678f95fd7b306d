// The profanity filter: list parsing, whole-word matching without case, and
// verdicts that arrive only at a later poll.
#include "pellnet/protofilter.h"

#include <gtest/gtest.h>

namespace {

// Submits a text to the filter and polls until its verdict arrives, so that the word tests can
// treat an asynchronous check as one call. The other tests make the same request and result calls
// by hand to check when a verdict appears, when its id expires and how slots are reused. Each test
// creates its own filter and destroys it at the end. A refused request gives -100, which no case
// expects, and a verdict still missing after three polls comes back as pending.
int32_t Verdict(ProtoFilterRefT* filter, const char* text) {
    uint8_t id = 0;
    if (ProtoFilterRequest(filter, text, &id) != PROTOFILTER_PENDING) return -100;
    int32_t result = PROTOFILTER_PENDING;
    for (int i = 0; i < 3 && result == PROTOFILTER_PENDING; ++i) result = ProtoFilterResult(filter, id);
    return result;
}

TEST(ProtoFilter, ListLinesCommentsAndWholeWordsWithoutCase) {
    ProtoFilterRefT* filter = ProtoFilterCreate();
    ASSERT_NE(filter, nullptr);
    // Two words are kept: "Darn" without its blanks and carriage return, and "heck". The comment,
    // the empty line and the overlong word do not count.
    EXPECT_EQ(ProtoFilterSetList(filter, "  Darn \r\n# comment\n\n heck\nthis-word-is-far-too-long-to-be-kept-here\n"),
              2);
    struct Case {
        const char* text;
        int32_t verdict;
    };
    // "darned" and "checking" contain listed words but are longer words themselves, while the
    // comma and the exclamation mark end "heck".
    for (Case c : {Case{"what the DARN", 1}, Case{"darned shoes", 0}, Case{"oh,heck!", 1}, Case{"checking", 0},
                   Case{"", 0}, Case{"# comment", 0}}) {
        EXPECT_EQ(Verdict(filter, c.text), c.verdict) << c.text;
    }
    ProtoFilterDestroy(filter);
}

TEST(ProtoFilter, VerdictComesAtALaterPollAndOnlyOnce) {
    ProtoFilterRefT* filter = ProtoFilterCreate();
    uint8_t id = PROTOFILTER_NO_REQUEST;
    EXPECT_EQ(ProtoFilterRequest(filter, "text", &id), PROTOFILTER_PENDING);
    EXPECT_LT(id, PROTOFILTER_MAX_REQUESTS);
    EXPECT_EQ(ProtoFilterResult(filter, id), PROTOFILTER_PENDING);
    EXPECT_EQ(ProtoFilterResult(filter, id), PROTOFILTER_CLEAN);
    // Fetching the verdict used up the id, so a third poll is a bad argument.
    EXPECT_EQ(ProtoFilterResult(filter, id), PROTOFILTER_ERR_BADARG);
    ProtoFilterDestroy(filter);
}

TEST(ProtoFilter, FullSlotsBadArgumentsAndCancel) {
    ProtoFilterRefT* filter = ProtoFilterCreate();
    uint8_t ids[PROTOFILTER_MAX_REQUESTS];
    for (uint8_t& id : ids) EXPECT_EQ(ProtoFilterRequest(filter, "a", &id), PROTOFILTER_PENDING);
    // Starts at 0, which could pass for a real id, so the check below proves that a refused
    // request overwrites it.
    uint8_t extra = 0;
    EXPECT_EQ(ProtoFilterRequest(filter, "a", &extra), PROTOFILTER_ERR_BUSY);
    EXPECT_EQ(extra, PROTOFILTER_NO_REQUEST);
    ProtoFilterRequestCancel(filter, ids[3]);
    EXPECT_EQ(ProtoFilterResult(filter, ids[3]), PROTOFILTER_ERR_BADARG);
    EXPECT_EQ(ProtoFilterRequest(filter, "a", &extra), PROTOFILTER_PENDING);
    // The cancelled slot is the only free one, so the new request must get its id.
    EXPECT_EQ(extra, ids[3]);
    EXPECT_EQ(ProtoFilterRequest(nullptr, "a", &extra), PROTOFILTER_ERR_BADARG);
    EXPECT_EQ(ProtoFilterRequest(filter, nullptr, &extra), PROTOFILTER_ERR_BADARG);
    EXPECT_EQ(ProtoFilterSetList(filter, nullptr), PROTOFILTER_ERR_BADARG);
    ProtoFilterDestroy(filter);
}

}  // namespace
