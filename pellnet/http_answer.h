/*
 * The rules every HTTP fetch of the client keeps, in one place for the
 * stream protocol and the HTTP client alike:
 *   - only plain http:// addresses on 127.0.0.1 or localhost are fetched;
 *   - an answer is the body asked for only with status 200: the bytes of any
 *     other answer (a redirect's page, an error page, an interim answer) are
 *     never handed on as the body;
 *   - a redirect of a GET is followed, at most kHttpMostRedirects times and
 *     only to an address the first rule allows; any other redirect, and any
 *     status other than 200, ends the fetch as failed with that status;
 *   - an announced length past 32 bits is refused (the fetch fails), never cut.
 */
#ifndef PELLNET_HTTP_ANSWER_H
#define PELLNET_HTTP_ANSWER_H

#include <curl/curl.h>

#include <cstdint>

namespace pellnet {

inline constexpr int32_t kHttpMostRedirects = 5;

bool HttpUrlAllowed(const char *url);

// The options of every transfer: the address, HTTP only, no proxy, no
// signals, redirects left to HttpAnswerEnd.
void HttpSetUpTransfer(CURL *easy, const char *url);

// Whether the bytes now arriving are the body asked for (the answer's
// status is 200). Asked from the write callback: the header is in.
bool HttpAnswerIsTheBody(CURL *easy);

// The announced length once the header is in: -1 while unknown; false
// when it is past 32 bits (the fetch is to fail).
bool HttpAnnouncedLength(CURL *easy, int64_t *length);

enum class HttpEnd {
    kBody,     // a 200 answer came whole
    kFollow,   // a redirect to follow: fetch `next` on the same handle
    kFailed,   // anything else: the status (or 0) says why
};

// How a finished answer ends. `redirects` is how many were followed so
// far; `mayFollow` false for a request whose body cannot be sent again.
// With kFollow the handle is already pointed at the next address.
HttpEnd HttpAnswerEnd(CURL *easy, CURLcode result, int32_t redirects, bool mayFollow, long *status);

}  // namespace pellnet

#endif
