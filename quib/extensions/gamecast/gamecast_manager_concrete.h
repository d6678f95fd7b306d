// The gamecast manager: the broadcaster's row of values and its updates to
// the lobby ('gcno', at most one reply awaited), the watcher's updates from
// the lobby ('$cas') handed to the observers, and the search and
// subscription requests. Game's thread only; one manager broadcasts at a time.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/extensions/gamecast/gamecast_manager.h"
#include "quib/lobby/lobby_message_observer.h"

struct LobbyApiRefT;
struct LobbyMsgT;

namespace Quib {

class GamecastManagerConcrete final : public GamecastManager, public LobbyMessageObserver {
  public:
    static constexpr uint32_t kDefaultMinBroadcastInterval = 5000;

    explicit GamecastManagerConcrete(uint32_t numBroadcastValues);
    ~GamecastManagerConcrete() override;

    void ResetStats() override;
    void RecordStat(uint32_t uIndex, int32_t value) override;
    void AllowBroadcast() override;
    void ForceBroadcast() override;
    void ForceFinalBroadcast() override;
    void DoBroadcast() override;
    Operation* SearchUserRecord(const char* tag, uint32_t custMask, uint32_t custFlags,
                                GamecastSearchCallback* callback) override;
    Operation* SearchRecentOpponents(uint32_t custMask, uint32_t custFlags, GamecastSearchCallback* callback) override;
    Operation* SearchRankingList(const char* view, int32_t ci, int32_t ii, int32_t vi, int32_t start, int32_t range,
                                 uint32_t custMask, uint32_t custFlags, GamecastSearchCallback* callback) override;
    Operation* Subscribe(int32_t ident, GamecastSubscribeCallback* callback) override;
    Operation* Unsubscribe(int32_t ident, GamecastUnsubscribeCallback* callback) override;

    void LobbyMessageReceived(uint32_t type, int32_t status, const char* text) override;

    bool IsBroadcastEnabled() const { return m_bBroadcastEnabled; }
    uint32_t GetMinBroadcastInterval() const { return m_uMinBroadcastInterval; }

  private:
    void SendBroadcast(bool bFinal);
    Operation* StartSearch(const char* parameters, int32_t kind, GamecastSearchCallback* callback);
    static void BroadcastResponse(LobbyApiRefT* lobby, const LobbyMsgT* reply, void* context);

    static inline bool s_bExpectingBroadcastResponse = false;

    bool m_bBroadcastEnabled = false;
    bool m_bValuesChanged = false;
    int32_t m_iBroadcastCallbackId = 0;
    uint32_t m_uNextBroadcastTime = 0;
    uint32_t m_uMinBroadcastInterval = kDefaultMinBroadcastInterval;
    uint32_t m_uNumBroadcastValues;
    int32_t* m_pBroadcastValues = nullptr;
    RefPtr<DictionaryConcrete> m_pDictionary;
};

}  // namespace Quib
