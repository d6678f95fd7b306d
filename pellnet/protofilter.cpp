// The profanity filter: a word list and a few request slots whose verdicts
// are decided at the request and handed out at the next poll.
#include "pellnet/protofilter.h"

#include <cstring>
#include <new>

#include "pellnet/memgroup.h"

// Holds the lower-cased words and the request slots in one block, so a filter is created and freed
// with a single allocation. ProtoFilterSetList fills the words, ProtoFilterRequest scans a text
// against them and parks the verdict in a free slot, and ProtoFilterResult hands it out and frees
// the slot. The request id is the slot's index, so ids are reused. A slot that is neither polled
// to its verdict nor cancelled stays taken.
struct ProtoFilterRefT {
    struct Request {
        bool used;
        bool polled;
        int32_t verdict;
    };
    char aWords[PROTOFILTER_MAX_WORDS][PROTOFILTER_MAX_WORD_LEN + 1];
    int32_t iWordCount;
    Request aRequests[PROTOFILTER_MAX_REQUESTS];
};

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes outside ASCII are not word bytes, so they end a word just as a space does.
bool IsWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Whether `word` (lower case) is a whole word of the text.
bool ContainsWord(const char* text, const char* word) {
    const size_t length = strlen(word);
    if (length == 0) return false;
    for (const char* p = text; *p != '\0'; ++p) {
        // A match may start only where a word starts: for "cat" in "concat cat", the "cat" at
        // index 3 follows 'n' and is skipped, while the one at index 7 follows a space and
        // matches.
        if (p != text && IsWordByte(p[-1])) continue;
        size_t i = 0;
        while (i < length && p[i] != '\0' && Lower(p[i]) == word[i]) ++i;
        // The byte after the match must end the word too, so "cat_1" does not hold "cat".
        if (i == length && !IsWordByte(p[length])) return true;
    }
    return false;
}

}  // namespace

extern "C" {

ProtoFilterRefT* ProtoFilterCreate(void) {
    void* block = PellMemAlloc(sizeof(ProtoFilterRefT));
    if (block == nullptr) return nullptr;
    memset(block, 0, sizeof(ProtoFilterRefT));
    return new (block) ProtoFilterRefT;
}

void ProtoFilterDestroy(ProtoFilterRefT* pFilter) {
    if (pFilter != nullptr) PellMemFree(pFilter);
}

int32_t ProtoFilterSetList(ProtoFilterRefT* pFilter, const char* pList) {
    if (pFilter == nullptr || pList == nullptr) return PROTOFILTER_ERR_BADARG;
    // The old list is given up only after the argument checks. Verdicts already parked in slots
    // stay as they were decided.
    pFilter->iWordCount = 0;
    const char* p = pList;
    while (*p != '\0') {
        const char* end = strchr(p, '\n');
        if (end == nullptr) end = p + strlen(p);
        const char* first = p;
        const char* last = end;
        while (first < last && IsBlank(*first)) ++first;
        while (last > first && IsBlank(last[-1])) --last;
        const size_t length = size_t(last - first);
        // A line that fails one of these tests is passed over and the scan goes on; "# x", " Foo "
        // and "bar" on three lines keep "foo" and "bar" and answer 2.
        if (length > 0 && *first != '#' && length <= PROTOFILTER_MAX_WORD_LEN &&
            pFilter->iWordCount < PROTOFILTER_MAX_WORDS) {
            char* word = pFilter->aWords[pFilter->iWordCount++];
            for (size_t i = 0; i < length; ++i) word[i] = Lower(first[i]);
            word[length] = '\0';
        }
        p = *end == '\0' ? end : end + 1;
    }
    return pFilter->iWordCount;
}

int32_t ProtoFilterRequest(ProtoFilterRefT* pFilter, const char* pText, uint8_t* pRequestId) {
    // Set before the checks, so a failed request leaves an id that ProtoFilterResult refuses, as
    // 255 is past the last slot.
    if (pRequestId != nullptr) *pRequestId = PROTOFILTER_NO_REQUEST;
    if (pFilter == nullptr || pText == nullptr || pRequestId == nullptr) return PROTOFILTER_ERR_BADARG;
    for (uint8_t id = 0; id < PROTOFILTER_MAX_REQUESTS; ++id) {
        ProtoFilterRefT::Request& request = pFilter->aRequests[id];
        if (request.used) continue;
        request.used = true;
        request.polled = false;
        request.verdict = PROTOFILTER_CLEAN;
        // The text is scanned here and no pointer to it is kept, so the caller may release it
        // after the call.
        for (int32_t w = 0; w < pFilter->iWordCount; ++w)
            if (ContainsWord(pText, pFilter->aWords[w])) {
                request.verdict = PROTOFILTER_OFFENSIVE;
                break;
            }
        *pRequestId = id;
        return PROTOFILTER_PENDING;
    }
    return PROTOFILTER_ERR_BUSY;
}

int32_t ProtoFilterResult(ProtoFilterRefT* pFilter, uint8_t uRequestId) {
    if (pFilter == nullptr || uRequestId >= PROTOFILTER_MAX_REQUESTS || !pFilter->aRequests[uRequestId].used)
        return PROTOFILTER_ERR_BADARG;
    ProtoFilterRefT::Request& request = pFilter->aRequests[uRequestId];
    if (!request.polled) {
        request.polled = true;
        return PROTOFILTER_PENDING;
    }
    // Freed as the verdict is handed out, so another poll with this id is refused until a new
    // request takes the slot.
    request.used = false;
    return request.verdict;
}

void ProtoFilterRequestCancel(ProtoFilterRefT* pFilter, uint8_t uRequestId) {
    if (pFilter != nullptr && uRequestId < PROTOFILTER_MAX_REQUESTS) pFilter->aRequests[uRequestId].used = false;
}

}  // extern "C"
