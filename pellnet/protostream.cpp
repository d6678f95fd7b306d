// The stream protocol over libcurl's multi interface: one easy handle per
// stream, driven without blocking from ProtoStreamUpdate. Received bytes go
// into a ring of the caller's size; while it is full the transfer pauses.
#include "pellnet/protostream.h"

#include <curl/curl.h>

#include <new>

#include "pellnet/http_answer.h"
#include "pellnet/memgroup.h"
#include "pellnet/nettick.h"

// Moves one HTTP body from libcurl to the caller through a ring buffer. ProtoStreamOpen attaches
// an easy handle to the stream's multi handle, ProtoStreamUpdate drives it, OnData fills the ring,
// and the bytes leave through ProtoStreamRecv or, with a callback set, through Deliver. A null
// pEasy means that no transfer is open, and ProtoStreamUpdate then returns at once. bDone and
// bFailed record how the transfer ended; bytes may still wait in the ring after bDone, so a good
// end is reported once iCount reaches zero.
struct ProtoStreamRefT {
    CURLM* pMulti = nullptr;
    CURL* pEasy = nullptr;
    char* pRing = nullptr;
    int32_t iRingSize = 0;
    int32_t iHead = 0;  // next byte to read
    int32_t iCount = 0; // bytes waiting
    int64_t iReceived = 0;
    int64_t iAnnounced = -1;
    int32_t iHttpCode = 0;
    int32_t iTimeoutMs = 0;
    int32_t iRedirects = 0;  // followed so far
    bool bPaused = false;
    bool bDone = false;
    bool bFailed = false;
    // The callback form.
    ProtoStreamCallbackT* pCallback = nullptr;
    void* pCallbackUser = nullptr;
    int32_t iRate = 0;
    uint32_t uLastCall = 0;
    int64_t iOffered = 0;  // received count at the last offer
    bool bTookLast = false;
    bool bBegun = false;
    bool bEnded = false;
};

namespace {

// libcurl's write callback. Answering the full byte count accepts the piece, a short count makes
// the transfer fail, and CURL_WRITEFUNC_PAUSE leaves the piece with libcurl, which hands it over
// again once the transfer continues.
size_t OnData(char* data, size_t size, size_t count, void* context) {
    auto* s = static_cast<ProtoStreamRefT*>(context);
    const size_t bytes = size * count;
    // Another answer's bytes (a redirect's page, an error page) are no part
    // of the file.
    if (!pellnet::HttpAnswerIsTheBody(s->pEasy)) return bytes;
    int64_t announced = -1;
    if (!pellnet::HttpAnnouncedLength(s->pEasy, &announced)) return 0;  // refused: the transfer fails
    // A body past 32 bits is refused as its announced length would be.
    if (s->iReceived + int64_t(bytes) > INT32_MAX) return 0;
    // A piece is stored whole or not at all, since libcurl repeats all of it after a pause. With a
    // 4096-byte ring and 3000 bytes waiting, 1096 are free, so a 2000-byte piece pauses the
    // transfer.
    if (s->iRingSize - s->iCount < int64_t(bytes)) {
        s->bPaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Writing wraps at the ring's end: with size 1024, iHead 1000 and iCount 20, the first byte
    // lands at 1020 and the fifth at 0.
    for (size_t i = 0; i < bytes; ++i) s->pRing[(s->iHead + s->iCount + int32_t(i)) % s->iRingSize] = data[i];
    s->iCount += int32_t(bytes);
    s->iReceived += int64_t(bytes);
    return bytes;
}

// Ends the current fetch and clears its state, but keeps the ring, the time-out and the callback
// for the next open. The easy handle has to leave the multi handle before it is cleaned up.
void Drop(ProtoStreamRefT* s) {
    if (s->pEasy != nullptr) {
        curl_multi_remove_handle(s->pMulti, s->pEasy);
        curl_easy_cleanup(s->pEasy);
        s->pEasy = nullptr;
    }
    s->iHead = s->iCount = 0;
    s->iReceived = 0;
    s->iAnnounced = -1;
    s->iHttpCode = 0;
    s->iRedirects = 0;
    s->bPaused = s->bDone = s->bFailed = false;
    s->iOffered = 0;
    s->bTookLast = s->bBegun = s->bEnded = false;
}

// Offers the waiting bytes (the contiguous part from the read position) to
// the callback, and the end once everything was taken or the fetch failed.
void Deliver(ProtoStreamRefT* s) {
    if (s->pCallback == nullptr || s->bEnded || s->pEasy == nullptr) return;
    if (s->iCount > 0 && !s->bFailed) {
        const uint32_t now = NetTick();
        // New bytes, a callback that took some last time, or a body not yet begun make an offer
        // due without waiting for iRate. The unsigned tick difference survives a wrap: from
        // 0xFFFFFFFB to 5 it is 10.
        const bool due = s->iReceived != s->iOffered || s->bTookLast || !s->bBegun ||
                         int32_t(now - s->uLastCall) >= s->iRate;
        if (!due) return;
        // With a ring of 1024, iHead 1000 and iCount 100, the piece is 24 bytes; the other 76
        // start at index 0 and wait for a later offer.
        const int32_t piece = s->iHead + s->iCount <= s->iRingSize ? s->iCount : s->iRingSize - s->iHead;
        const int32_t status = s->bBegun ? PROTOSTREAM_STATUS_DATA : PROTOSTREAM_STATUS_BEGIN;
        // The offer is recorded before the call, so a callback that closes the stream leaves the
        // state as Drop cleared it.
        s->bBegun = true;
        s->uLastCall = now;
        s->iOffered = s->iReceived;
        int32_t taken = s->pCallback(s, status, reinterpret_cast<const uint8_t*>(s->pRing + s->iHead), piece,
                                     s->pCallbackUser);
        if (s->pEasy == nullptr) return;  // closed from inside the callback
        if (taken < 0) taken = 0;
        if (taken > piece) taken = piece;
        s->iHead = (s->iHead + taken) % s->iRingSize;
        s->iCount -= taken;
        s->bTookLast = taken > 0;
        return;
    }
    if (s->bDone || s->bFailed) {
        if (!s->bBegun && s->bDone) {
            // An empty body still begins before it ends.
            s->bBegun = true;
            s->pCallback(s, PROTOSTREAM_STATUS_BEGIN, reinterpret_cast<const uint8_t*>(s->pRing), 0, s->pCallbackUser);
        }
        // Set before the last call, so a callback that opens the next address from there keeps the
        // cleared flag and the new fetch is delivered too.
        s->bEnded = true;
        s->pCallback(s, PROTOSTREAM_STATUS_DONE, nullptr, 0, s->pCallbackUser);
    }
}

}  // namespace

extern "C" ProtoStreamRefT* ProtoStreamCreate(int32_t iBufSize) {
    if (iBufSize < 1024) iBufSize = 1024;
    // The static runs libcurl's global set-up once, on the first call; if that fails, later calls
    // answer null as well.
    static const bool initialised = curl_global_init(CURL_GLOBAL_NOTHING) == CURLE_OK;
    if (!initialised) return nullptr;
    void* memory = PellMemAlloc(sizeof(ProtoStreamRefT));
    if (memory == nullptr) return nullptr;
    auto* s = new (memory) ProtoStreamRefT;
    s->pRing = static_cast<char*>(PellMemAlloc(size_t(iBufSize)));
    s->iRingSize = iBufSize;
    s->pMulti = curl_multi_init();
    if (s->pRing == nullptr || s->pMulti == nullptr) {
        ProtoStreamDestroy(s);
        return nullptr;
    }
    return s;
}

extern "C" void ProtoStreamDestroy(ProtoStreamRefT* pStream) {
    if (pStream == nullptr) return;
    Drop(pStream);
    if (pStream->pMulti != nullptr) curl_multi_cleanup(pStream->pMulti);
    if (pStream->pRing != nullptr) PellMemFree(pStream->pRing);
    pStream->~ProtoStreamRefT();
    PellMemFree(pStream);
}

extern "C" int32_t ProtoStreamOpen(ProtoStreamRefT* pStream, const char* pUrl, int32_t) {
    if (pStream == nullptr) return -1;
    Drop(pStream);
    if (!pellnet::HttpUrlAllowed(pUrl)) {
        pStream->bFailed = true;
        return -1;
    }
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        pStream->bFailed = true;
        return -1;
    }
    pellnet::HttpSetUpTransfer(easy, pUrl);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, pStream);
    // The time-out is read here, so a change through ProtoStreamControl takes effect at the next
    // open.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(pStream->iTimeoutMs));
    // No piece larger than the ring, or a full piece could never be taken.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, long(pStream->iRingSize < CURL_MAX_WRITE_SIZE ? pStream->iRingSize : CURL_MAX_WRITE_SIZE));
    pStream->pEasy = easy;
    curl_multi_add_handle(pStream->pMulti, easy);
    return 0;
}

extern "C" void ProtoStreamClose(ProtoStreamRefT* pStream) {
    if (pStream != nullptr) Drop(pStream);
}

extern "C" void ProtoStreamUpdate(ProtoStreamRefT* pStream) {
    if (pStream == nullptr || pStream->pEasy == nullptr) return;
    if (pStream->bDone || pStream->bFailed) {
        Deliver(pStream);
        return;
    }
    if (pStream->bPaused && pStream->iCount < pStream->iRingSize) {
        // Cleared before the call, because curl_easy_pause may run OnData at once, and that sets
        // the flag again when the held piece still does not fit.
        pStream->bPaused = false;
        curl_easy_pause(pStream->pEasy, CURLPAUSE_CONT);
    }
    int running = 0;
    curl_multi_perform(pStream->pMulti, &running);
    int64_t length = -1;
    // Only the answer that is the file announces the file's length.
    if (pellnet::HttpAnswerIsTheBody(pStream->pEasy) && pellnet::HttpAnnouncedLength(pStream->pEasy, &length) &&
        length >= 0)
        pStream->iAnnounced = length;
    int queued = 0;
    // The redirect is noted here and acted on after the loop, since removing the easy handle would
    // invalidate the message that libcurl returned.
    bool follow = false;
    while (CURLMsg* message = curl_multi_info_read(pStream->pMulti, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        long code = 0;
        const pellnet::HttpEnd end =
            pellnet::HttpAnswerEnd(pStream->pEasy, message->data.result, pStream->iRedirects, true, &code);
        pStream->iHttpCode = int32_t(code);
        if (end == pellnet::HttpEnd::kBody)
            pStream->bDone = true;
        else if (end == pellnet::HttpEnd::kFollow)
            follow = true;
        else
            pStream->bFailed = true;
    }
    if (follow) {
        // The same handle, pointed at the next address, starts again.
        ++pStream->iRedirects;
        pStream->iAnnounced = -1;
        curl_multi_remove_handle(pStream->pMulti, pStream->pEasy);
        curl_multi_add_handle(pStream->pMulti, pStream->pEasy);
        return;
    }
    // Runs after curl_multi_perform has returned: the callback may close the stream, and libcurl
    // does not allow a handle to be removed from inside its own callbacks.
    Deliver(pStream);
}

extern "C" int32_t ProtoStreamRecv(ProtoStreamRefT* pStream, char* pBuffer, int32_t iSize) {
    if (pStream == nullptr || pBuffer == nullptr || iSize < 0) return PROTOSTREAM_ERR_FAILED;
    // Checked before the ring, so bytes still waiting there are not handed out after a failure.
    if (pStream->bFailed) return PROTOSTREAM_ERR_FAILED;
    if (pStream->iCount == 0) return pStream->bDone ? PROTOSTREAM_ERR_DONE : 0;
    const int32_t count = iSize < pStream->iCount ? iSize : pStream->iCount;
    for (int32_t i = 0; i < count; ++i) pBuffer[i] = pStream->pRing[(pStream->iHead + i) % pStream->iRingSize];
    pStream->iHead = (pStream->iHead + count) % pStream->iRingSize;
    pStream->iCount -= count;
    return count;
}

extern "C" int32_t ProtoStreamStatus(ProtoStreamRefT* pStream, uint32_t uSelector, void*, int32_t) {
    if (pStream == nullptr) return -1;
    switch (uSelector) {
        case PELL_FOURCC('s', 'i', 'z', 'e'):
        case PELL_FOURCC('b', 'o', 'd', 'y'): return int32_t(pStream->iAnnounced);
        case PELL_FOURCC('r', 'c', 'v', 'd'): return int32_t(pStream->iReceived);
        case PELL_FOURCC('b', 'u', 'f', 's'): return pStream->iRingSize;
        case PELL_FOURCC('d', 'o', 'n', 'e'):
            return pStream->bFailed ? -1 : (pStream->bDone && pStream->iCount == 0 ? 1 : 0);
        case PELL_FOURCC('f', 'a', 'i', 'l'): return pStream->bFailed ? 1 : 0;
        case PELL_FOURCC('c', 'o', 'd', 'e'): return pStream->iHttpCode;
        default: return -1;
    }
}

extern "C" int32_t ProtoStreamControl(ProtoStreamRefT* pStream, uint32_t uSelector, int32_t iValue, int32_t, void*) {
    if (pStream == nullptr) return -1;
    if (uSelector == PELL_FOURCC('t', 'i', 'm', 'e')) {
        pStream->iTimeoutMs = iValue > 0 ? iValue : 0;
        return 0;
    }
    return -1;
}

extern "C" void ProtoStreamSetCallback(ProtoStreamRefT* pStream, int32_t iRate, ProtoStreamCallbackT* pCallback,
                                       void* pUser) {
    if (pStream == nullptr) return;
    // The delivery state is left alone: a callback set in the middle of a begun body gets DATA
    // first, not BEGIN. A null callback stops the offers and leaves reading to ProtoStreamRecv.
    pStream->pCallback = pCallback;
    pStream->pCallbackUser = pUser;
    pStream->iRate = iRate > 0 ? iRate : 0;
}
