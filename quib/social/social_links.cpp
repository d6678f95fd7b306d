/*
 * Two replaceable function pointers connect invitations to higher modules; both calls test their
 * pointer for null, so they work before installation, the query then answering false with an id of
 * -1.
 */
#include "quib/social/social_links.h"

namespace Quib {
namespace {
CurrentGameSessionQuery g_SessionQuery = nullptr;
InviteSessionSink g_SessionSink = nullptr;
}  // namespace

void SetCurrentGameSessionQuery(CurrentGameSessionQuery query) { g_SessionQuery = query; }

bool GetCurrentGameSessionId(int32_t* id) {
    *id = -1;
    return g_SessionQuery != nullptr && g_SessionQuery(id);
}

void SetInviteSessionSink(InviteSessionSink sink) { g_SessionSink = sink; }

void HandInviteSession(const char* sessionId) {
    if (g_SessionSink != nullptr) g_SessionSink(sessionId);
}

}  // namespace Quib
