// CGamecast: the watcher's gamecast service. It runs the searches (friends,
// recent opponents, top players) with the server configuration's
// parameters, keeps the found games in a table of 100 rows, subscribes and
// unsubscribes rows, and hears the manager's updates. Game's thread only.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/extensions/gamecast/gamecast_manager.h"
#include "quibinterface/extensions/gamecast/gamecast_game_entry.h"
#include "quibinterface/extensions/gamecast/i_gamecast.h"

class CGamecast final : public IGamecast, public Quib::GamecastObserver, public Quib::GamecastSearchCallback {
  public:
    static constexpr uint32_t MAX_SEARCH_RESULTS = 100;

    // Values in one update, from the SDK facade's game parameters.
    static inline uint32_t s_uNumUpdateValues = 0;
    // The adaptor the rows send their events through (set by Initialize).
    static inline BaseOnlineAdaptor* s_pAdaptor = nullptr;

    CGamecast();
    ~CGamecast() override;

    void Terminate() override;
    void Initialize() override;
    void CancelOperations() override;
    void SearchFriends() override;
    void SearchRecentOpponents() override;
    void SearchTopPlayers() override;
    void Subscribe(int32_t iGameIndex) override;
    void Unsubscribe(int32_t iGameIndex) override;
    uint32_t GetNumGames() override { return m_uGameCount; }
    int32_t GetGameState(int32_t iGameIndex) override;
    void GetGamePlayers(int32_t iGameIndex, ISetStringVector* players) override;
    void GetGameStats(int32_t iGameIndex, ISetInt32Vector* stats) override;
    bool HasData(int32_t iGameIndex) override;

    void GamecastIncomingEvent(int32_t ident, bool bFinal, const int32_t* values, uint32_t count) override;
    void SearchSuccess(Quib::List<Quib::GamecastGame>* games) override;
    void SearchFailure(int32_t code) override;

    bool IsInitialized() const { return m_bInitialized; }

  private:
    void ResetGames();
    // The row of a checked index, or null (reported) outside the search's range.
    GamecastGameEntry* Entry(int32_t iGameIndex, const char* operation);
    void CancelSearch();

    bool m_bInitialized = false;
    Quib::RefPtr<Quib::Operation> m_pSearch;
    uint32_t m_uGameCount = 0;
    GamecastGameEntry m_aEntries[MAX_SEARCH_RESULTS];
};
