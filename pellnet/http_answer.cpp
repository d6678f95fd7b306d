// The one set of rules for what an HTTP answer is (see http_answer.h).
#include "pellnet/http_answer.h"

#include <cstring>
#include <initializer_list>

namespace pellnet {

// Decides which addresses may be fetched, prepares a curl handle, and judges an answer while it
// arrives and once it has ended. HttpSetUpTransfer turns curl's own redirects off so that
// HttpAnswerEnd can put the next address through HttpUrlAllowed and count the hops. The only state
// is in the curl handle, which HttpAnswerEnd has already re-aimed when it answers kFollow.
bool HttpUrlAllowed(const char *url) {
    if (url == nullptr) return false;
    for (const char *prefix : {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:", "http://localhost/"})
        if (strncmp(url, prefix, strlen(prefix)) == 0) return true;
    return false;
}

void HttpSetUpTransfer(CURL *easy, const char *url) {
    curl_easy_setopt(easy, CURLOPT_URL, url);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    // Redirects are followed here, by the rules of the first address.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
}

bool HttpAnswerIsTheBody(CURL *easy) {
    long code = 0;
    return curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code == 200;
}

bool HttpAnnouncedLength(CURL *easy, int64_t *length) {
    *length = -1;
    curl_off_t announced = -1;
    // An unannounced length is no refusal: the answer is true with *length left at -1.
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK || announced < 0)
        return true;
    if (announced > INT32_MAX) return false;
    *length = int64_t(announced);
    return true;
}

HttpEnd HttpAnswerEnd(CURL *easy, CURLcode result, int32_t redirects, bool mayFollow, long *status) {
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    *status = code;
    if (result != CURLE_OK) return HttpEnd::kFailed;
    if (code == 200) return HttpEnd::kBody;
    const bool redirect = code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
    // The count is of redirects already followed, so with 5 behind us a sixth one fails.
    if (!redirect || !mayFollow || redirects >= kHttpMostRedirects) return HttpEnd::kFailed;
    const char *location = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !HttpUrlAllowed(location))
        return HttpEnd::kFailed;
    // An address too long to keep is refused, never cut.
    char next[2048];
    const size_t length = strlen(location);
    if (length >= sizeof next) return HttpEnd::kFailed;
    // The string belongs to the curl handle, so it is copied, terminator included, before that
    // handle's address changes. 2047 characters still fit.
    memcpy(next, location, length + 1);
    curl_easy_setopt(easy, CURLOPT_URL, next);
    return HttpEnd::kFollow;
}

}  // namespace pellnet
