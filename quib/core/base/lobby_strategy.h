// The host's say in the lobby's game requests: each request dictionary is
// handed over just before it is sent, so the game can add its own keys
// (team filters, custom flags). Every default leaves the request as it is.
#pragma once

namespace Quib {

class Dictionary;

class LobbyStrategy {
  public:
    // A quick match ('gqwk').
    virtual void SetCustomQuickMatchParams(Dictionary*) {}
    // A join of a found game.
    virtual void SetCustomJoinParams(Dictionary*) {}
    // A game search ('gsea').
    virtual void SetCustomSearchParams(Dictionary*) {}
    // Hosting a game.
    virtual void SetCustomCreateGameParams(Dictionary*) {}
    virtual ~LobbyStrategy() = default;
};

}  // namespace Quib
