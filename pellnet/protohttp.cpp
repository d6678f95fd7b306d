// The HTTP client over libcurl's multi interface: one easy handle per
// request, driven from ProtoHttpUpdate. The body goes into a receive ring of
// the creation size (the transfer pauses while it is full); a POST body comes
// from a send ring that ProtoHttpSend fills (the upload pauses while empty).
#include "pellnet/protohttp.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "pellnet/http_answer.h"
#include "pellnet/memgroup.h"

namespace {

// Runs one HTTP request at a time per ProtoHttpRefT. ProtoHttpGet and ProtoHttpPost go through
// Begin, which drops the previous request and prepares an easy handle; nothing is transferred
// until ProtoHttpUpdate drives it. Inside that call libcurl runs OnHeader, OnBody and OnUpload,
// which move bytes between the transfer and the two rings and set the pause flags that Unpause
// later clears. ProtoHttpRecv and ProtoHttpSend touch only the rings and counters, so a caller
// must keep calling ProtoHttpUpdate for either to make progress.
constexpr int32_t kHostSize = 256;
constexpr int32_t kAppendSize = 1024;
constexpr int32_t kCustomHeaderSize = 1024;

// A byte ring over a block of the library's memory.
struct Ring {
    char* pData = nullptr;
    int32_t iSize = 0;
    int32_t iHead = 0;
    int32_t iCount = 0;

    int32_t Room() const { return iSize - iCount; }
    // Stores what fits and answers how much that was. With iSize 8, iHead 6 and iCount 1, three
    // bytes land at 7, 0 and 1. The modulo needs iSize above 0, which ProtoHttpCreate ensures.
    int32_t Put(const char* data, int32_t size) {
        const int32_t n = size < Room() ? size : Room();
        for (int32_t i = 0; i < n; ++i) pData[(iHead + iCount + i) % iSize] = data[i];
        iCount += n;
        return n;
    }
    // Takes the oldest bytes first. Continuing that example, taking 4 reads 6, 7, 0 and 1 and
    // leaves iHead at 2 with iCount 0.
    int32_t Take(char* out, int32_t size) {
        const int32_t n = size < iCount ? size : iCount;
        for (int32_t i = 0; i < n; ++i) out[i] = pData[(iHead + i) % iSize];
        iHead = (iHead + n) % iSize;
        iCount -= n;
        return n;
    }
    void Reset() { iHead = iCount = 0; }
};

}  // namespace

// The state of one client. pMulti and the ring memory last as long as the object, while pEasy and
// pHeaders belong to the current request and are released by Drop. pEasy stays set after a
// transfer has ended, so bDone and bFailed, not pEasy, tell whether it is over.
struct ProtoHttpRefT {
    CURLM* pMulti = nullptr;
    CURL* pEasy = nullptr;
    curl_slist* pHeaders = nullptr;
    Ring Recv;
    Ring Send;
    int64_t iUploadLeft = 0;   // POST bytes not yet given to the send ring
    // Body bytes put into the receive ring so far, including those the caller has already taken.
    int64_t iReceived = 0;
    // -1 until the final answer's length is known.
    int64_t iAnnounced = -1;
    // -1 until the final answer's header is complete; ProtoHttpUpdate uses that as its sign to ask
    // for the body's length.
    int32_t iHeaderLength = -1;
    int32_t iHeaderBytes = 0;
    int32_t iHttpCode = 0;
    int32_t iTimeoutMs = 30000;
    int32_t iRedirects = 0;  // followed so far
    bool bPost = false;      // a body that cannot be sent again: no redirect is followed
    bool bRecvPaused = false;
    bool bSendPaused = false;
    bool bDone = false;
    bool bFailed = false;
    bool bTimedOut = false;
    char strHost[kHostSize] = {};
    // Extra header lines set through ProtoHttpControl; they are added to every later request until
    // cleared.
    char strAppend[kAppendSize] = {};
    ProtoHttpCustomHeaderCbT* pCustomHeaderCb = nullptr;
    ProtoHttpReceiveHeaderCbT* pReceiveHeaderCb = nullptr;
    void* pCallbackUser = nullptr;
};

namespace {

// Skips the seven bytes of the scheme without looking at them, so Begin calls it only once
// HttpUrlAllowed has accepted the address. The copy stops at a port or path and is cut at 255
// characters.
void CopyHost(ProtoHttpRefT* h, const char* url) {
    const char* start = url + strlen("http://");
    int32_t n = 0;
    while (start[n] != '\0' && start[n] != ':' && start[n] != '/' && n < kHostSize - 1) ++n;
    memcpy(h->strHost, start, size_t(n));
    h->strHost[n] = '\0';
}

// Answering the full byte count tells libcurl the piece was consumed; a smaller count makes the
// transfer fail. That is why skipped bytes are still reported as taken.
size_t OnBody(char* data, size_t size, size_t count, void* context) {
    auto* h = static_cast<ProtoHttpRefT*>(context);
    const size_t bytes = size * count;
    // Another answer's bytes (a redirect's page, an error page) are no part
    // of the body asked for.
    if (!pellnet::HttpAnswerIsTheBody(h->pEasy)) return bytes;
    int64_t announced = -1;
    if (!pellnet::HttpAnnouncedLength(h->pEasy, &announced)) return 0;  // refused: the transfer fails
    // A body past 32 bits is refused as its announced length would be.
    if (h->iReceived + int64_t(bytes) > INT32_MAX) return 0;
    // A piece is taken whole or not at all, because libcurl hands the same piece over again after
    // a pause; storing part of it would duplicate bytes. With a ring of 1024 holding 600, a piece
    // of 500 waits until the caller has read at least 76 more.
    if (int64_t(h->Recv.Room()) < int64_t(bytes)) {
        h->bRecvPaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    h->Recv.Put(data, int32_t(bytes));
    h->iReceived += int64_t(bytes);
    return bytes;
}

// Called by libcurl once per header line. It adds up the line lengths and settles the header at
// the blank line: lines of 17, 19 and 2 bytes give an iHeaderLength of 38.
size_t OnHeader(char* data, size_t size, size_t count, void* context) {
    auto* h = static_cast<ProtoHttpRefT*>(context);
    const size_t bytes = size * count;
    // A new status line starts a new header (after an interim 1xx answer).
    if (bytes >= 5 && strncmp(data, "HTTP/", 5) == 0) {
        h->iHeaderBytes = 0;
        h->iHeaderLength = -1;
    }
    h->iHeaderBytes += int32_t(bytes);
    const bool blank = (bytes == 2 && data[0] == '\r' && data[1] == '\n') || (bytes == 1 && data[0] == '\n');
    if (blank) {
        long code = 0;
        curl_easy_getinfo(h->pEasy, CURLINFO_RESPONSE_CODE, &code);
        // A redirect that will be followed is not the answer.
        const bool passing = !h->bPost && code >= 300 && code < 400 && h->iRedirects < pellnet::kHttpMostRedirects;
        // Interim 1xx answers and redirects about to be followed leave iHeaderLength at -1, so
        // callers see only the final answer's header. A POST's redirect counts as final, since it
        // is not followed.
        if (code >= 200 && !passing) {
            h->iHeaderLength = h->iHeaderBytes;
            h->iHttpCode = int32_t(code);
            // This runs inside libcurl's transfer, so the callback must not start, abort or
            // destroy this request: that would free the handle in use.
            if (h->pReceiveHeaderCb != nullptr) h->pReceiveHeaderCb(h, "", h->iHeaderLength, h->pCallbackUser);
        }
    }
    return bytes;
}

size_t OnUpload(char* buffer, size_t size, size_t count, void* context) {
    auto* h = static_cast<ProtoHttpRefT*>(context);
    // An empty ring has two meanings: with no bytes left to come, 0 ends the body; otherwise the
    // upload pauses until ProtoHttpSend brings more.
    if (h->Send.iCount == 0) {
        if (h->iUploadLeft == 0) return 0;
        h->bSendPaused = true;
        return CURL_READFUNC_PAUSE;
    }
    return size_t(h->Send.Take(buffer, int32_t(size * count)));
}

// Ends the current request and resets its state. The host, the appended header lines, the timeout
// and the callbacks survive for the next one.
void Drop(ProtoHttpRefT* h) {
    if (h->pEasy != nullptr) {
        // The easy handle must leave the multi handle before it is cleaned up.
        curl_multi_remove_handle(h->pMulti, h->pEasy);
        curl_easy_cleanup(h->pEasy);
        h->pEasy = nullptr;
    }
    // Freed after the easy handle, because libcurl uses the list in place and does not copy it.
    if (h->pHeaders != nullptr) {
        curl_slist_free_all(h->pHeaders);
        h->pHeaders = nullptr;
    }
    h->Recv.Reset();
    h->Send.Reset();
    h->iUploadLeft = 0;
    h->iReceived = 0;
    h->iAnnounced = -1;
    h->iHeaderLength = -1;
    h->iHeaderBytes = 0;
    h->iHttpCode = 0;
    h->iRedirects = 0;
    h->bPost = false;
    h->bRecvPaused = h->bSendPaused = h->bDone = h->bFailed = h->bTimedOut = false;
}

// Adds each CRLF-ended line of `text` to the request's header list.
bool AddHeaderLines(ProtoHttpRefT* h, const char* text) {
    while (*text != '\0') {
        const char* end = strstr(text, "\r\n");
        const size_t length = end != nullptr ? size_t(end - text) : strlen(text);
        // Empty lines and lines of 1024 bytes or more are left out, and the rest are still added.
        if (length > 0 && length < 1024) {
            char line[1024];
            memcpy(line, text, length);
            line[length] = '\0';
            // libcurl copies the string, so the local buffer may be reused. On failure the
            // existing list stays in pHeaders, where Drop frees it.
            curl_slist* next = curl_slist_append(h->pHeaders, line);
            if (next == nullptr) return false;
            h->pHeaders = next;
        }
        if (end == nullptr) break;
        text = end + 2;
    }
    return true;
}

// Prepares a request without starting it: on 0 the caller sets its own options and then adds pEasy
// to the multi handle. On an error pEasy is null and bFailed is set, so ProtoHttpRecv reports the
// failure too. The previous request is gone either way.
int32_t Begin(ProtoHttpRefT* h, const char* url) {
    Drop(h);
    if (!pellnet::HttpUrlAllowed(url)) {
        h->bFailed = true;
        return PROTOHTTP_ERR_ADDRESS;
    }
    CopyHost(h, url);
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        h->bFailed = true;
        return PROTOHTTP_ERR_SYSTEM;
    }
    pellnet::HttpSetUpTransfer(easy, url);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, h);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, h);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(h->iTimeoutMs));
    // No piece larger than the ring, or a full piece could never be taken.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, long(h->Recv.iSize < CURL_MAX_WRITE_SIZE ? h->Recv.iSize : CURL_MAX_WRITE_SIZE));
    // Stored before the header lines are built, so that Drop can release the handle if one of them
    // fails.
    h->pEasy = easy;
    // No "Expect: 100-continue" round trip for uploads.
    bool ok = AddHeaderLines(h, "Expect:") && AddHeaderLines(h, h->strAppend);
    if (ok && h->pCustomHeaderCb != nullptr) {
        char custom[kCustomHeaderSize] = {};
        // The callback is offered one byte less than the buffer holds, and the last byte is then
        // set to zero, so the text ends even if the callback fills all it was given.
        h->pCustomHeaderCb(h, custom, kCustomHeaderSize - 1, h->pCallbackUser);
        custom[kCustomHeaderSize - 1] = '\0';
        ok = AddHeaderLines(h, custom);
    }
    if (!ok) {
        // Drop clears bFailed, so the flag has to be set after it.
        Drop(h);
        h->bFailed = true;
        return PROTOHTTP_ERR_SYSTEM;
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, h->pHeaders);
    return 0;
}

// Resumes a direction that paused once there is room (or data) again.
void Unpause(ProtoHttpRefT* h) {
    if (h->pEasy == nullptr || !(h->bRecvPaused || h->bSendPaused)) return;
    // The flags are cleared before curl_easy_pause because that call may deliver held data at
    // once, and OnBody may then set bRecvPaused again. Any room is enough to try; a piece that
    // still does not fit simply pauses again.
    if (h->bRecvPaused && h->Recv.Room() > 0) h->bRecvPaused = false;
    if (h->bSendPaused && (h->Send.iCount > 0 || h->iUploadLeft == 0)) h->bSendPaused = false;
    // The call sets both directions together, so one that is still paused must be named again or
    // it would resume.
    curl_easy_pause(h->pEasy, (h->bRecvPaused ? CURLPAUSE_RECV : 0) | (h->bSendPaused ? CURLPAUSE_SEND : 0));
}

}  // namespace

extern "C" ProtoHttpRefT* ProtoHttpCreate(int32_t iBufSize) {
    // 1024 is also the smallest receive buffer libcurl accepts, so the ring can hold any piece it
    // delivers.
    if (iBufSize < 1024) iBufSize = 1024;
    // The static makes the global set-up run once, at the first create; if it failed, every later
    // create answers NULL as well.
    static const bool initialised = curl_global_init(CURL_GLOBAL_NOTHING) == CURLE_OK;
    if (!initialised) return nullptr;
    void* memory = PellMemAlloc(sizeof(ProtoHttpRefT));
    if (memory == nullptr) return nullptr;
    // The block is raw memory, so the object is constructed in place to give the members their
    // initial values.
    auto* h = new (memory) ProtoHttpRefT;
    h->Recv.pData = static_cast<char*>(PellMemAlloc(size_t(iBufSize)));
    h->Recv.iSize = iBufSize;
    h->Send.pData = static_cast<char*>(PellMemAlloc(size_t(iBufSize)));
    h->Send.iSize = iBufSize;
    h->pMulti = curl_multi_init();
    if (h->Recv.pData == nullptr || h->Send.pData == nullptr || h->pMulti == nullptr) {
        // ProtoHttpDestroy checks each pointer, so it can also take apart a half-built object.
        ProtoHttpDestroy(h);
        return nullptr;
    }
    return h;
}

extern "C" void ProtoHttpDestroy(ProtoHttpRefT* pHttp) {
    if (pHttp == nullptr) return;
    // The request goes first, since its easy handle must be out of the multi handle before that is
    // cleaned up.
    Drop(pHttp);
    if (pHttp->pMulti != nullptr) curl_multi_cleanup(pHttp->pMulti);
    if (pHttp->Recv.pData != nullptr) PellMemFree(pHttp->Recv.pData);
    if (pHttp->Send.pData != nullptr) PellMemFree(pHttp->Send.pData);
    pHttp->~ProtoHttpRefT();
    PellMemFree(pHttp);
}

extern "C" int32_t ProtoHttpGet(ProtoHttpRefT* pHttp, const char* pUrl, int32_t bHeadOnly) {
    if (pHttp == nullptr) return PROTOHTTP_ERR_BADARG;
    const int32_t result = Begin(pHttp, pUrl);
    if (result < 0) return result;
    if (bHeadOnly) curl_easy_setopt(pHttp->pEasy, CURLOPT_NOBODY, 1L);
    curl_multi_add_handle(pHttp->pMulti, pHttp->pEasy);
    return 0;
}

// Answers how many bytes of pData were taken, which may be fewer than iSize; the caller passes the
// rest to ProtoHttpSend. With a ring of 1024 and 3000 bytes, it answers 1024 and leaves 1976 to
// come.
extern "C" int32_t ProtoHttpPost(ProtoHttpRefT* pHttp, const char* pUrl, const char* pData, int32_t iSize,
                                 int32_t bDoPut) {
    if (pHttp == nullptr || iSize < 0 || (pData == nullptr && iSize > 0)) return PROTOHTTP_ERR_BADARG;
    const int32_t result = Begin(pHttp, pUrl);
    if (result < 0) return result;
    CURL* easy = pHttp->pEasy;
    // Set after Begin, whose Drop clears it, as it does iUploadLeft.
    pHttp->bPost = true;
    if (bDoPut) {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(iSize));
    } else {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(iSize));
    }
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &OnUpload);
    curl_easy_setopt(easy, CURLOPT_READDATA, pHttp);
    pHttp->iUploadLeft = iSize;
    const int32_t taken = iSize > 0 ? pHttp->Send.Put(pData, iSize) : 0;
    pHttp->iUploadLeft -= taken;
    curl_multi_add_handle(pHttp->pMulti, easy);
    return taken;
}

// Answers the bytes taken, 0 when the ring is full or the body is already complete; the caller
// offers the remainder again after a ProtoHttpUpdate.
extern "C" int32_t ProtoHttpSend(ProtoHttpRefT* pHttp, const char* pData, int32_t iSize) {
    if (pHttp == nullptr || pData == nullptr || iSize < 0) return PROTOHTTP_ERR_BADARG;
    if (pHttp->pEasy == nullptr || pHttp->bFailed) return PROTOHTTP_RECVFAIL;
    int32_t wanted = iSize;
    // Keeps the body at the size announced to the server: anything beyond it is not taken.
    if (int64_t(wanted) > pHttp->iUploadLeft) wanted = int32_t(pHttp->iUploadLeft);
    const int32_t taken = pHttp->Send.Put(pData, wanted);
    pHttp->iUploadLeft -= taken;
    return taken;
}

extern "C" int32_t ProtoHttpRecv(ProtoHttpRefT* pHttp, char* pBuffer, int32_t iBufMin, int32_t iBufMax) {
    if (pHttp == nullptr || pBuffer == nullptr || iBufMax < 0) return PROTOHTTP_RECVFAIL;
    // A failure hides bytes still in the ring. Success works the other way: PROTOHTTP_RECVDONE
    // comes only once the ring is empty, so no bytes are lost at the end.
    if (pHttp->bFailed) return PROTOHTTP_RECVFAIL;
    if (pHttp->Recv.iCount == 0) return pHttp->bDone ? PROTOHTTP_RECVDONE : 0;
    return pHttp->Recv.Take(pBuffer, iBufMax);
}

extern "C" void ProtoHttpUpdate(ProtoHttpRefT* pHttp) {
    if (pHttp == nullptr || pHttp->pEasy == nullptr || pHttp->bDone || pHttp->bFailed) return;
    // Comes before the transfer step, so that room or data the caller has made since the last
    // update is used in this one.
    Unpause(pHttp);
    int running = 0;
    curl_multi_perform(pHttp->pMulti, &running);
    // The final answer's length (a redirect being followed has no header
    // here); an answer other than 200 hands on none of its bytes.
    if (pHttp->iHeaderLength >= 0 && pHttp->iAnnounced < 0) {
        int64_t length = -1;
        if (!pellnet::HttpAnnouncedLength(pHttp->pEasy, &length)) {
            // A length past 32 bits is refused, never cut.
            pHttp->bFailed = true;
            return;
        }
        pHttp->iAnnounced = length;
    }
    int queued = 0;
    bool follow = false;
    while (CURLMsg* message = curl_multi_info_read(pHttp->pMulti, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        long code = 0;
        const pellnet::HttpEnd end =
            pellnet::HttpAnswerEnd(pHttp->pEasy, message->data.result, pHttp->iRedirects, !pHttp->bPost, &code);
        pHttp->iHttpCode = int32_t(code);
        if (message->data.result == CURLE_OPERATION_TIMEDOUT) pHttp->bTimedOut = true;
        if (end == pellnet::HttpEnd::kBody) {
            pHttp->bDone = true;
            // The transfer ended without OnHeader settling a final header, so the bytes counted so
            // far stand as its length.
            if (pHttp->iHeaderLength < 0) pHttp->iHeaderLength = pHttp->iHeaderBytes;
        } else if (end == pellnet::HttpEnd::kFollow) {
            // Only noted here: removing the handle would invalidate the message being read, so the
            // restart waits until the queue is drained.
            follow = true;
        } else {
            pHttp->bFailed = true;
        }
    }
    if (follow) {
        // The same handle, pointed at the next address, starts again.
        ++pHttp->iRedirects;
        pHttp->iHeaderLength = -1;
        pHttp->iHeaderBytes = 0;
        pHttp->iAnnounced = -1;
        // A finished easy handle starts again only after being removed from the multi handle and
        // added anew.
        curl_multi_remove_handle(pHttp->pMulti, pHttp->pEasy);
        curl_multi_add_handle(pHttp->pMulti, pHttp->pEasy);
    }
}

extern "C" void ProtoHttpAbort(ProtoHttpRefT* pHttp) {
    if (pHttp == nullptr) return;
    Drop(pHttp);
    // Set after Drop has cleared it, so that ProtoHttpRecv answers PROTOHTTP_RECVFAIL and 'done'
    // answers -1 until a new request begins.
    pHttp->bFailed = true;
}

extern "C" int32_t ProtoHttpStatus(ProtoHttpRefT* pHttp, uint32_t uSelector, void* pBuffer, int32_t iSize) {
    if (pHttp == nullptr) return -1;
    switch (uSelector) {
        case PELL_FOURCC('h', 'o', 's', 't'):
            if (pBuffer != nullptr && iSize > 0) snprintf(static_cast<char*>(pBuffer), size_t(iSize), "%s", pHttp->strHost);
            // The full length, even when the copy was cut to iSize, so a caller can notice the
            // cut.
            return int32_t(strlen(pHttp->strHost));
        case PELL_FOURCC('t', 'i', 'm', 'e'): return pHttp->bTimedOut ? 1 : 0;
        case PELL_FOURCC('h', 'e', 'a', 'd'): return pHttp->iHeaderLength;
        case PELL_FOURCC('b', 'o', 'd', 'y'): return int32_t(pHttp->iAnnounced);  // never past 32 bits
        // A failure takes precedence over completion; 0 means neither has happened yet.
        case PELL_FOURCC('d', 'o', 'n', 'e'): return pHttp->bFailed ? -1 : (pHttp->bDone ? 1 : 0);
        case PELL_FOURCC('c', 'o', 'd', 'e'): return pHttp->iHttpCode;
        case PELL_FOURCC('d', 'a', 't', 'a'): return int32_t(pHttp->iReceived);  // never past 32 bits
        default: return -1;
    }
}

extern "C" int32_t ProtoHttpControl(ProtoHttpRefT* pHttp, uint32_t uSelector, int32_t iValue, int32_t iValue2,
                                    void* pValue) {
    if (pHttp == nullptr) return -1;
    switch (uSelector) {
        case PELL_FOURCC('a', 'p', 'n', 'd'): {
            if (pValue == nullptr) {
                pHttp->strAppend[0] = '\0';
                return 0;
            }
            const char* text = static_cast<const char*>(pValue);
            const size_t used = strlen(pHttp->strAppend);
            // Text that does not fit with its terminator is refused whole, and the lines already
            // held stay unchanged.
            if (used + strlen(text) >= sizeof pHttp->strAppend) return -1;
            memcpy(pHttp->strAppend + used, text, strlen(text) + 1);
            return 0;
        }
        case PELL_FOURCC('t', 'i', 'm', 'e'):
            // Begin reads the timeout, so a change applies from the next request and not to a
            // running one.
            pHttp->iTimeoutMs = iValue > 0 ? iValue : 30000;
            return 0;
        default: return -1;
    }
}

// Both callbacks share pUser, and a NULL callback is not called. They stay registered across
// requests.
extern "C" void ProtoHttpCallback(ProtoHttpRefT* pHttp, ProtoHttpCustomHeaderCbT* pCustomHeaderCb,
                                  ProtoHttpReceiveHeaderCbT* pReceiveHeaderCb, void* pUser) {
    if (pHttp == nullptr) return;
    pHttp->pCustomHeaderCb = pCustomHeaderCb;
    pHttp->pReceiveHeaderCb = pReceiveHeaderCb;
    pHttp->pCallbackUser = pUser;
}

// Appends to the text already in pBuffer: the prefix as it stands, the value percent-encoded.
// Prefix "&q=" and value "a b&" add "&q=a%20b%26". Answers the new total length, or -1.
extern "C" int32_t ProtoHttpUrlEncodeStrParm(char* pBuffer, int32_t iLength, const char* pPrefix, const char* pValue) {
    if (pBuffer == nullptr || iLength <= 0) return -1;
    static const char kHex[] = "0123456789ABCDEF";
    // The search is bounded by iLength, so a buffer without a terminator is refused rather than
    // read past its end.
    const size_t start = strnlen(pBuffer, size_t(iLength));
    if (start >= size_t(iLength)) return -1;
    size_t at = start;
    auto put = [&](char c) {
        // Keeps one byte for the terminator: with an iLength of 12, at most 11 characters fit.
        if (at + 1 >= size_t(iLength)) return false;
        pBuffer[at++] = c;
        return true;
    };
    bool ok = true;
    for (const char* p = pPrefix != nullptr ? pPrefix : ""; ok && *p != '\0'; ++p) ok = put(*p);
    // Read as unsigned so that c >> 4 stays within 0..15 for bytes from 0x80 up: 0xE9 becomes %E9.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pValue != nullptr ? pValue : "");
         ok && *p != '\0'; ++p) {
        const unsigned char c = *p;
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~';
        ok = plain ? put(char(c)) : (put('%') && put(kHex[c >> 4]) && put(kHex[c & 15]));
    }
    if (!ok) {
        // Puts the old end back, so a value that does not fit leaves no partial parameter behind.
        pBuffer[start] = '\0';
        return -1;
    }
    pBuffer[at] = '\0';
    return int32_t(at);
}
