// A logged-in test player with its game manager and ConnApi, for the tests
// that play games against the in-process pelld.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pellnet/connapi.h"
#include "pellnet/gamemanager.h"
#include "pellnet/netgamelink.h"
#include "pellnet/playrecord.h"
#include "pellnet/testing/lobby_fixture.h"

namespace pellnet::testing {

// Bundles a lobby login, a game manager and a ConnApi into one player, and turns their callbacks
// into plain data that tests can inspect. Start must succeed before the other methods are used,
// since they work on the handles it creates. Send pumps until OnReply has filled its Reply, while
// pushed events, invitations and link changes pile up in the vectors. The callbacks hold the
// player's address, so a Player must stay where it is after Start.
struct Reply {
    // Starts at -1 so that a request without an answer does not look like success, which is 0.
    int32_t code = -1;
    std::string text;
    bool done = false;
};

inline void OnReply(GameManagerRefT*, const LobbyMsgT* msg, void* context) {
    auto* reply = static_cast<Reply*>(context);
    reply->code = msg->iCode;
    reply->text = msg->pData;
    reply->done = true;
}

// One logged-in player with its game manager and ConnApi.
struct Player {
    TestClient client;
    GameManagerRefT* manager = nullptr;
    ConnApiRefT* connApi = nullptr;
    std::vector<GameManagerEventT> events;
    std::vector<std::string> tags;
    std::vector<ConnApiCbInfoT> links;
    // Pushed invitations and answers; the texts are the host's messages.
    std::vector<GameManagerInviteT> invites;
    // Runs parallel to invites: entry i is the text of invitation i.
    std::vector<std::string> inviteTexts;

    static void OnEvent(GameManagerRefT*, const GameManagerEventT* event, void* self) {
        static_cast<Player*>(self)->events.push_back(*event);
        static_cast<Player*>(self)->tags.push_back(event->strTag);
    }
    static void OnInvite(GameManagerRefT*, const GameManagerInviteT* invite, void* self) {
        auto* player = static_cast<Player*>(self);
        player->invites.push_back(*invite);
        // The copied record would still point at strings the player does not own, so both pointers
        // are cleared and the text is kept as a copy, taken from the original record.
        player->invites.back().pText = player->invites.back().pGameName = nullptr;
        player->inviteTexts.push_back(invite->pText);
    }
    static void OnLink(ConnApiRefT*, const ConnApiCbInfoT* info, void* self) {
        static_cast<Player*>(self)->links.push_back(*info);
    }

    bool Start(uint16_t port, const std::string& account, const char* persona) {
        if (!client.ConnectAndLogin(port, account, "pw")) return false;
        manager = GameManagerCreate(client.Lobby());
        GameManagerSetCallback(manager, OnEvent, this);
        GameManagerSetInviteCallback(manager, OnInvite, this);
        connApi = ConnApiCreate(0, 4, OnLink, this);
        ConnApiOnline(connApi, nullptr, persona, nullptr);
        // Sets the link timeout to 2000 ms, so a test that silences a link sees it drop soon.
        ConnApiControl(connApi, PELL_FOURCC('t', 'i', 'm', 'e'), 2000, 0, nullptr);
        return manager && connApi;
    }
    // The manager was created on the client's lobby, so it goes here, before the client member is
    // destroyed.
    ~Player() {
        ConnApiDestroy(connApi);
        GameManagerDestroy(manager);
    }

    using Request = int32_t (*)(GameManagerRefT*, const char*, GameManagerCbT*, void*);
    Reply Send(Request request, const char* params) {
        Reply reply;
        if (request(manager, params, OnReply, &reply) <= 0) return reply;
        pellnet::testing::PumpUntil([&] { return reply.done; });
        return reply;
    }
    // Zeroed first, so iIdent reads 0 when the player is in no game.
    LobbyApiPlayT Record() {
        LobbyApiPlayT record{};
        GameManagerStatus(manager, PELL_FOURCC('g', 'n', 'f', 'o'), &record, sizeof(record));
        return record;
    }
    // Compares names exactly, case included, unlike the lobby.
    NetGameLinkRefT* LinkTo(const char* name) {
        const ConnApiClientListT* list = ConnApiGetClientList(connApi);
        for (int32_t i = 0; i < list->iNumClients; ++i)
            if (std::string(list->Clients[i].strName) == name) return list->Clients[i].pGameLinkRef;
        return nullptr;
    }
    // -1 means the name is not in the client list, so a result of 0 or more shows that the player
    // is known.
    int32_t GameStatus(const char* name) {
        const ConnApiClientListT* list = ConnApiGetClientList(connApi);
        for (int32_t i = 0; i < list->iNumClients; ++i)
            if (std::string(list->Clients[i].strName) == name) return list->Clients[i].uGameStatus;
        return -1;
    }
};

}  // namespace pellnet::testing
