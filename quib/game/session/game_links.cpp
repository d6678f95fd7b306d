// The default lobby link: lobby messages from the facade's lobby handle.
// Registrations live in a small fixed table; the pellnet callbacks are added
// with the first observer of a kind and cleared with its last.
#include "quib/game/session/game_links.h"

#include "pellnet/lobbyapi.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"

namespace Quib {

namespace {

// Supplies the game sessions with a lobby link and a connection API through two global pointers,
// falling back to a built-in link when none is installed. That link sets one library callback per
// registration, with the table slot as its context, and OnMessage passes on only messages of the
// slot's type.
constexpr int kMaxRegistrations = 16;

class HandleLobbyLink final : public GameLobbyLink {
  public:
    bool AddMessageObserver(uint32_t type, GameLobbyMessageObserver* observer) override {
        LobbyApiRefT* lobby = GetLobbyHandle();
        if (lobby == nullptr || observer == nullptr) return false;
        for (Registration& r : m_aRegistrations) {
            if (r.observer != nullptr) continue;
            // The library keeps the slot's address, which works because the table is an array
            // inside a global object and its slots never move. The observer is stored last, so a
            // refused callback leaves the slot free.
            r.callbackId = LobbyApiSetCallback(lobby, LOBBYAPI_KIND_ALL, &OnMessage, &r);
            if (r.callbackId <= 0) return false;
            r.lobby = lobby;
            r.type = type;
            r.observer = observer;
            return true;
        }
        QUIB_FAIL("false", "Too many lobby message registrations.");
        return false;
    }
    void RemoveMessageObserver(uint32_t type, GameLobbyMessageObserver* observer) override {
        for (Registration& r : m_aRegistrations) {
            if (r.observer != observer || r.type != type) continue;
            // The callback id belongs to the handle it was set on. If the lobby handle has changed
            // since, only the slot is emptied.
            if (r.lobby == GetLobbyHandle() && r.lobby != nullptr) LobbyApiClearCallback(r.lobby, r.callbackId);
            r = Registration{};
            return;
        }
    }
    bool HasCurrentRoom() override { return false; }
    Base* FindRoom(int32_t) override { return nullptr; }
    const char* GetRegionText() override { return ""; }

  private:
    struct Registration {
        LobbyApiRefT* lobby = nullptr;
        int32_t callbackId = 0;
        uint32_t type = 0;
        GameLobbyMessageObserver* observer = nullptr;
    };
    // Observers get "" in place of null text. The slot is not read after the call, so an observer
    // may remove itself from within it.
    static void OnMessage(LobbyApiRefT*, int32_t, const LobbyMsgT* message, void* context) {
        auto* r = static_cast<Registration*>(context);
        if (r->observer != nullptr && message->uKind == r->type)
            r->observer->LobbyMessageReceived(message->uKind, message->pData != nullptr ? message->pData : "");
    }

    Registration m_aRegistrations[kMaxRegistrations];
};

HandleLobbyLink g_DefaultLink;
// Not owned: whoever installs a link must keep it alive until it is replaced or reset with null.
GameLobbyLink* g_pLink = nullptr;
ConnApiRefT* g_pConnApi = nullptr;

}  // namespace

void SetGameLobbyLink(GameLobbyLink* link) { g_pLink = link; }
GameLobbyLink* GetGameLobbyLink() { return g_pLink != nullptr ? g_pLink : &g_DefaultLink; }
GameLobbyLink* GetDefaultGameLobbyLink() { return &g_DefaultLink; }

void SetGameConnApi(ConnApiRefT* connApi) { g_pConnApi = connApi; }
ConnApiRefT* GetGameConnApi() { return g_pConnApi; }

}  // namespace Quib
