// The stream protocol over libcurl's multi interface: one easy handle per
// stream, driven without blocking from ProtoStreamUpdate. Received bytes go
// into a ring of the caller's size; while it is full the transfer pauses.
#include "pellnet/protostream.h"

#include <curl/curl.h>

#include <cstring>
#include <initializer_list>
#include <new>

#include "pellnet/memgroup.h"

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
    bool bPaused = false;
    bool bDone = false;
    bool bFailed = false;
};

namespace {

bool AllowedUrl(const char* url) {
    if (url == nullptr) return false;
    for (const char* prefix : {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:", "http://localhost/"})
        if (strncmp(url, prefix, strlen(prefix)) == 0) return true;
    return false;
}

size_t OnData(char* data, size_t size, size_t count, void* context) {
    auto* s = static_cast<ProtoStreamRefT*>(context);
    const size_t bytes = size * count;
    if (s->iRingSize - s->iCount < int64_t(bytes)) {
        s->bPaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    for (size_t i = 0; i < bytes; ++i) s->pRing[(s->iHead + s->iCount + int32_t(i)) % s->iRingSize] = data[i];
    s->iCount += int32_t(bytes);
    s->iReceived += int64_t(bytes);
    return bytes;
}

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
    s->bPaused = s->bDone = s->bFailed = false;
}

}  // namespace

extern "C" ProtoStreamRefT* ProtoStreamCreate(int32_t iBufSize) {
    if (iBufSize < 1024) iBufSize = 1024;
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

extern "C" int32_t ProtoStreamOpen(ProtoStreamRefT* pStream, const char* pUrl) {
    if (pStream == nullptr) return -1;
    Drop(pStream);
    if (!AllowedUrl(pUrl)) {
        pStream->bFailed = true;
        return -1;
    }
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        pStream->bFailed = true;
        return -1;
    }
    curl_easy_setopt(easy, CURLOPT_URL, pUrl);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, pStream);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    pStream->pEasy = easy;
    curl_multi_add_handle(pStream->pMulti, easy);
    return 0;
}

extern "C" void ProtoStreamClose(ProtoStreamRefT* pStream) {
    if (pStream != nullptr) Drop(pStream);
}

extern "C" void ProtoStreamUpdate(ProtoStreamRefT* pStream) {
    if (pStream == nullptr || pStream->pEasy == nullptr || pStream->bDone || pStream->bFailed) return;
    if (pStream->bPaused && pStream->iCount < pStream->iRingSize) {
        pStream->bPaused = false;
        curl_easy_pause(pStream->pEasy, CURLPAUSE_CONT);
    }
    int running = 0;
    curl_multi_perform(pStream->pMulti, &running);
    curl_off_t length = -1;
    if (curl_easy_getinfo(pStream->pEasy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
        pStream->iAnnounced = int64_t(length);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(pStream->pMulti, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        long code = 0;
        curl_easy_getinfo(pStream->pEasy, CURLINFO_RESPONSE_CODE, &code);
        pStream->iHttpCode = int32_t(code);
        if (message->data.result == CURLE_OK && code < 400)
            pStream->bDone = true;
        else
            pStream->bFailed = true;
    }
}

extern "C" int32_t ProtoStreamRecv(ProtoStreamRefT* pStream, char* pBuffer, int32_t iSize) {
    if (pStream == nullptr || pBuffer == nullptr || iSize < 0) return PROTOSTREAM_ERR_FAILED;
    if (pStream->bFailed) return PROTOSTREAM_ERR_FAILED;
    if (pStream->iCount == 0) return pStream->bDone ? PROTOSTREAM_ERR_DONE : 0;
    const int32_t count = iSize < pStream->iCount ? iSize : pStream->iCount;
    for (int32_t i = 0; i < count; ++i) pBuffer[i] = pStream->pRing[(pStream->iHead + i) % pStream->iRingSize];
    pStream->iHead = (pStream->iHead + count) % pStream->iRingSize;
    pStream->iCount -= count;
    return count;
}

extern "C" int32_t ProtoStreamStatus(ProtoStreamRefT* pStream, uint32_t uSelector) {
    if (pStream == nullptr) return -1;
    switch (uSelector) {
        case PELL_FOURCC('s', 'i', 'z', 'e'): return int32_t(pStream->iAnnounced);
        case PELL_FOURCC('r', 'c', 'v', 'd'): return int32_t(pStream->iReceived);
        case PELL_FOURCC('d', 'o', 'n', 'e'): return pStream->bDone && pStream->iCount == 0 ? 1 : 0;
        case PELL_FOURCC('f', 'a', 'i', 'l'): return pStream->bFailed ? 1 : 0;
        case PELL_FOURCC('c', 'o', 'd', 'e'): return pStream->iHttpCode;
        default: return -1;
    }
}
