// pelld's ticker; see ticker_service.h.
#include "pellnet/server/ticker_service.h"

#include "pellnet/server/lobby_server_impl.h"

namespace pelld {
namespace {

// Keeps a category filter per session and pushes each published message to the sessions whose
// filter shares a bit with it. Set joins F0 (categories 0 to 31) and F1 (32 to 63) into one
// number, so bit 0 of F1 is category 32. 'tcon' stores that under the session's id and may tie the
// session to a lobby session; 'tkpb' joins K0 and K1 the same way and compares. CloseTicker drops
// the filter by the same id.
uint64_t Set(const char* body) {
    return uint64_t(TagFieldGetFlags(TagFieldFind(body, "F0"), 0)) |
           uint64_t(TagFieldGetFlags(TagFieldFind(body, "F1"), 0)) << 32;
}

// A ticker session that names the lobby key of a signed-in session counts
// as that session's (it needs no sign-in of its own, and leaves the share
// of the sessions not signed in); one per lobby session, the latest.
void TieToLobbySession(LobbyServer::Impl& impl, Session& s, const char* body) {
    const std::string key = Field(body, "LKEY", 64);
    if (key.empty()) return;
    for (const Session& lobby : impl.sessions) {
        if (!lobby.loggedIn || lobby.lobbyKey != key || lobby.id == s.id) continue;
        // Older ties to this lobby session are cleared before the new one is set, which keeps it
        // to one; 0 means no tie.
        for (Session& other : impl.sessions)
            if (other.tickerOf == lobby.id) other.tickerOf = 0;
        s.tickerOf = lobby.id;
        return;
    }
}

}  // namespace

bool ServeTicker(LobbyServer::Impl& impl, Session& s, uint32_t command, const char* body, bool control,
                 Answer* answer) {
    TickerState& state = impl.ticker;
    if (command == Code("tkhi")) {
        char text[64] = {};
        TagFieldSetFlags(text, sizeof(text), "F0", state.aOffered[0]);
        TagFieldSetFlags(text, sizeof(text), "F1", state.aOffered[1]);
        *answer = Answer{command, 0, text};
        return true;
    }
    if (command == Code("tcon")) {
        // A repeated 'tcon' replaces the filter. Missing fields count as 0, and a filter of 0
        // hears nothing.
        state.filters[s.id] = Set(body);
        TieToLobbySession(impl, s, body);
        *answer = Answer{command, 0, ""};
        return true;
    }
    if (command == Code("tkof") || command == Code("tkpb")) {
        if (!control) {
            *answer = Answer{command, Code("ncmd"), ""};
            return true;
        }
        if (command == Code("tkof")) {
            state.aOffered[0] = TagFieldGetFlags(TagFieldFind(body, "F0"), 0);
            state.aOffered[1] = TagFieldGetFlags(TagFieldFind(body, "F1"), 0);
        } else {
            const uint64_t kind = uint64_t(TagFieldGetFlags(TagFieldFind(body, "K0"), 0)) |
                                  uint64_t(TagFieldGetFlags(TagFieldFind(body, "K1"), 0)) << 32;
            for (Session& other : impl.sessions) {
                auto filter = state.filters.find(other.id);
                // Sessions without a descriptor or without a 'tcon' are passed over. A kind of 6
                // meets a filter of 4 in category 2, so that session gets the body as published.
                if (other.fd >= 0 && filter != state.filters.end() && (filter->second & kind) != 0)
                    impl.Push(other, Code("tmsg"), body);
            }
        }
        *answer = Answer{command, 0, ""};
        return true;
    }
    return false;
}

void CloseTicker(LobbyServer::Impl& impl, Session& s) { impl.ticker.filters.erase(s.id); }

}  // namespace pelld
