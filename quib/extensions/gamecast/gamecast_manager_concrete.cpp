// The gamecast manager; see gamecast_manager_concrete.h.
#include "quib/extensions/gamecast/gamecast_manager_concrete.h"

#include "pellnet/lobbyapi.h"
#include "pellnet/nettick.h"
#include "pellnet/pellnet_api.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/safe_string.h"
#include "quib/extensions/gamecast/gamecast_operations.h"
#include "quib/lobby/lobby_persistent.h"

namespace Quib {
namespace {

// Runs both sides of the gamecast over the lobby connection. A broadcaster fills the row with
// RecordStat and offers it with AllowBroadcast or a Force call; SendBroadcast packs it into the
// dictionary, and BroadcastResponse decides from the reply whether broadcasting goes on. The
// lobby's '$sup' and '$nup' messages switch sending on and off, and '$cas' carries a watched
// game's row to the observers. Searches and subscriptions keep no state here: each becomes an
// operation of its own. The row and the dictionary are shared by sending and receiving.
constexpr uint32_t kStart = PELL_FOURCC('$', 's', 'u', 'p');
constexpr uint32_t kStop = PELL_FOURCC('$', 'n', 'u', 'p');
constexpr uint32_t kUpdate = PELL_FOURCC('$', 'c', 'a', 's');
constexpr uint32_t kMessageTypes[] = {kStart, kStop, kUpdate};
constexpr uint32_t kObserverCapacity = 2;

// Milliseconds as unsigned, so that sums and differences of times may wrap.
uint32_t Now() { return static_cast<uint32_t>(NetConnElapsed()); }

Dictionary* Configuration() {
    return Facade::IsQuibAvailable() ? Facade::GetInstance()->GetDictionaryCollection() : nullptr;
}

}  // namespace

GamecastManager::GamecastManager() : m_Observers(kObserverCapacity, GetPersistentMemoryStrategy()) {}

// The dictionary's size grows with the row: the default 30 values give 30 * 15 + 16 = 466. The row
// itself is allocated only for a count above zero.
GamecastManagerConcrete::GamecastManagerConcrete(uint32_t numBroadcastValues)
    : m_uNumBroadcastValues(numBroadcastValues) {
    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    m_pDictionary = DictionaryConcrete::Create(numBroadcastValues * 15 + 16, persistent);
    PrintText("[Gamecast][Manager] Constructor");
    // The flag is static, so it outlives a manager; a new one starts with no reply awaited.
    s_bExpectingBroadcastResponse = false;
    if (numBroadcastValues != 0)
        m_pBroadcastValues = static_cast<int32_t*>(
            persistent->MemoryAllocate(numBroadcastValues * sizeof(int32_t), __FILE__, __LINE__, 0));
    // Without a row the count must be zero too: ResetStats then writes nothing and RecordStat
    // refuses every index.
    if (m_pBroadcastValues == nullptr) m_uNumBroadcastValues = 0;
    // Also marks the values as changed, so the first AllowBroadcast after '$sup' can send the
    // zeros before any RecordStat.
    ResetStats();
    Dictionary* configuration = Configuration();
    if (configuration != nullptr && configuration->KeyExists("QUIB_GCAST_MIN_INTERVAL")) {
        m_uMinBroadcastInterval =
            uint32_t(configuration->GetInteger("QUIB_GCAST_MIN_INTERVAL", kDefaultMinBroadcastInterval));
    } else {
        QUIB_WARN("KeyExists", "QUIB_GCAST_MIN_INTERVAL not found.  Using default value of 5 seconds.");
    }
    PrintText("[Gamecast][Manager] QUIB_GCAST_MIN_INTERVAL = %u", m_uMinBroadcastInterval);
    // The lobby now holds this manager as a handler for the three types, so the destructor has to
    // remove the same three.
    if (LobbyPersistentConcrete* lobby = GetLobbyPersistent())
        for (uint32_t type : kMessageTypes) lobby->AddDispatchHandler(this, type);
}

GamecastManagerConcrete::~GamecastManagerConcrete() {
    PrintText("[Gamecast][Manager] Destructor");
    if (LobbyPersistentConcrete* lobby = GetLobbyPersistent())
        for (uint32_t type : kMessageTypes) lobby->RemoveDispatchHandler(this, type);
    // A pending reply must never reach a deleted manager.
    if (m_iBroadcastCallbackId != 0) {
        if (LobbyApiRefT* handle = GetLobbyHandle()) LobbyApiCancelCB(handle, m_iBroadcastCallbackId);
        // BroadcastResponse tests this flag before it touches its context, so clearing it turns a
        // late reply away even when there was no handle to cancel with.
        s_bExpectingBroadcastResponse = false;
    }
    if (m_pBroadcastValues != nullptr) GetPersistentMemoryStrategy()->MemoryDeallocate(m_pBroadcastValues);
    m_pDictionary = nullptr;
}

void GamecastManagerConcrete::ResetStats() {
    for (uint32_t i = 0; i < m_uNumBroadcastValues; ++i) m_pBroadcastValues[i] = 0;
    m_bValuesChanged = true;
}

void GamecastManagerConcrete::RecordStat(uint32_t uIndex, int32_t value) {
    PrintText("[Gamecast][Manager] RecordStat [%u]: [%d]", uIndex, int(value));
    // An index past the row is reported and not stored: the row has no such slot.
    if (!QUIB_CHECK(uIndex < m_uNumBroadcastValues, "Broadcast stat index [%u] is greater than max index [%u].", uIndex,
                    m_uNumBroadcastValues))
        return;
    m_pBroadcastValues[uIndex] = value;
    // Set even when the value equals the old one; nothing is compared.
    m_bValuesChanged = true;
}

// The call to make often: it sends only when the server allows it, something changed and the
// interval has passed. Otherwise it returns and the change stays marked for a later call.
void GamecastManagerConcrete::AllowBroadcast() {
    PrintText("[Gamecast][Manager] AllowBroadcast");
    if (!m_bBroadcastEnabled || !m_bValuesChanged) {
        PrintText("[Gamecast][Manager] AllowBroadcast - $sup not received yet");
        return;
    }
    const uint32_t now = Now();
    // The signed difference keeps the order right when the clock wraps. A send 256 ms before the
    // wrap with an interval of 5000 sets the next time to 4744; now minus that is -5000, so it
    // still waits, where a plain comparison would find the time already past.
    if (int32_t(now - m_uNextBroadcastTime) < 0) {
        PrintText("[Gamecast][Manager] AllowBroadcast - Hasn't been long enough since the last broadcast");
        return;
    }
    // Moved on before the send, so a request that fails to start also waits out the interval
    // before AllowBroadcast tries again.
    m_uNextBroadcastTime = now + m_uMinBroadcastInterval;
    SendBroadcast(false);
}

// Skips the tests for changed values and for the interval, but not the server's permission. It
// restarts the interval, which holds back the next AllowBroadcast.
void GamecastManagerConcrete::ForceBroadcast() {
    PrintText("[Gamecast][Manager] ForceBroadcast");
    if (!m_bBroadcastEnabled) {
        PrintText("[Gamecast][Manager] ForceBroadcast - $sup not received yet");
        return;
    }
    m_uNextBroadcastTime = Now() + m_uMinBroadcastInterval;
    SendBroadcast(false);
}

void GamecastManagerConcrete::ForceFinalBroadcast() {
    PrintText("[Gamecast][Manager] ForceFinalBroadcast");
    if (!m_bBroadcastEnabled) {
        PrintText("[Gamecast][Manager] ForceFinalBroadcast - $sup not received yet");
        return;
    }
    m_uNextBroadcastTime = Now() + m_uMinBroadcastInterval;
    SendBroadcast(true);
    // Cleared whether or not the request started: after a final update nothing more goes out until
    // the lobby sends another '$sup'.
    m_bBroadcastEnabled = false;
}

void GamecastManagerConcrete::DoBroadcast() {
    QUIB_WARN("false", "DoBroadcast() is deprecated and does nothing.  Please use AllowBroadcast() or ForceBroadcast() instead.");
}

void GamecastManagerConcrete::SendBroadcast(bool bFinal) {
    PrintText("[Gamecast][Manager] SendBroadcast");
    LobbyApiRefT* lobby = GetLobbyHandle();
    // At most one reply is awaited. A newer row replaces the one under way, whose callback is
    // cancelled so that its reply is not taken for the new one's.
    if (m_iBroadcastCallbackId != 0 && lobby != nullptr) LobbyApiCancelCB(lobby, m_iBroadcastCallbackId);
    m_pDictionary->Clear();
    m_pDictionary->SetStructure("UPDATE", m_pBroadcastValues, m_uNumBroadcastValues);
    if (bFinal) m_pDictionary->SetInteger("FINAL", 1);
    // No lobby handle counts as a failed start: the -1 takes the same path as a negative id from
    // the request.
    m_iBroadcastCallbackId = lobby != nullptr ? LobbyApiRequestCB(lobby, PELL_FOURCC('g', 'c', 'n', 'o'),
                                                                  m_pDictionary->GetData(), &BroadcastResponse, this)
                                              : -1;
    if (m_iBroadcastCallbackId < 0) {
        QUIB_FAIL("false", "Gamecast broadcast failed to start (%d).", int(m_iBroadcastCallbackId));
        // Zero means that no reply is awaited. The changed mark is left as it was, so values not
        // yet sent are still due.
        m_iBroadcastCallbackId = 0;
        return;
    }
    m_bValuesChanged = false;
    s_bExpectingBroadcastResponse = true;
}

void GamecastManagerConcrete::BroadcastResponse(LobbyApiRefT*, const LobbyMsgT* reply, void* context) {
    // Must stay the first test: the context may be a manager already deleted, and it is not read
    // before this.
    if (!s_bExpectingBroadcastResponse) return;
    auto* self = static_cast<GamecastManagerConcrete*>(context);
    QUIB_CHECK(self->m_iBroadcastCallbackId != 0, "Unexpected broadcast response received.");
    s_bExpectingBroadcastResponse = false;
    self->m_iBroadcastCallbackId = 0;
    // Zero is success. Both 'igam' and 'novw' end broadcasting until the next '$sup'; an unknown
    // code is reported and leaves it on.
    const int32_t code = reply->iCode;
    if (code == 0) {
        PrintText("[Gamecast][Manager] Broadcast successful.");
    } else if (code == int32_t(PELL_FOURCC('i', 'g', 'a', 'm'))) {
        QUIB_WARN("false",
                  "[Gamecast][Manager] Server says the game we are broadcasting no longer exists.  Cancelling all "
                  "future broadcasts for this game.");
        self->m_bBroadcastEnabled = false;
    } else if (code == int32_t(PELL_FOURCC('n', 'o', 'v', 'w'))) {
        PrintText("[Gamecast][Manager] Server didn't want our broadcast.");
        self->m_bBroadcastEnabled = false;
    } else {
        char text[5];
        MemoryUtil::FormatFourCharId(code, text);
        QUIB_FAIL("false", "[Gamecast][Manager] Unknown broadcast error code %c%c%c%c received.", text[0], text[1],
                  text[2], text[3]);
    }
}

// Handles the three types registered in the constructor; the status is not used.
void GamecastManagerConcrete::LobbyMessageReceived(uint32_t type, int32_t, const char* text) {
    if (type == kStart) {
        PrintText("[Gamecast][Manager] Received $sup");
        m_bBroadcastEnabled = true;
    } else if (type == kStop) {
        PrintText("[Gamecast][Manager] Received $nup");
        m_bBroadcastEnabled = false;
    } else if (type == kUpdate) {
        PrintText("[Gamecast][Manager] Received $cas");
        const int32_t ident = pellnet::ReadWireValue(TagFieldFind(text, "IDENT"), 0);
        PrintText("[Gamecast][Search] Gamecast update is for game: [%i]", int(ident));
        const bool final = pellnet::ReadWireValue(TagFieldFind(text, "FINAL"), 0) != 0;
        PrintText("[Gamecast][Search] Gamecast update final is: [%i]", final ? 1 : 0);
        m_pDictionary->SetBuffer(const_cast<char*>(text));
        // Stays null when the update has no row. The count is passed on regardless, so an observer
        // must test the pointer and not the count.
        const int32_t* values = nullptr;
        if (m_pDictionary->KeyExists("UPDATE")) {
            // Reads into the same row that RecordStat fills, and does not mark it as changed.
            // Observers get a pointer to this row, so they must copy what they want to keep: the
            // next update or RecordStat overwrites it.
            m_pDictionary->GetStructure("UPDATE", m_pBroadcastValues, m_uNumBroadcastValues);
            values = m_pBroadcastValues;
        }
        Observable::TraceEvent("GamecastObserver", "GamecastIncomingEvent");
        m_Observers.Notify([&](GamecastObserver* observer) {
            observer->GamecastIncomingEvent(ident, final, values, m_uNumBroadcastValues);
        });
    } else {
        QUIB_FAIL("false", "Gamecast received unexpected tolmo message [%i]", int(type));
    }
}

// The parameters lie in a local buffer of the calling search method, so they are good only until
// this returns. The result is null when the operation could not be made.
Operation* GamecastManagerConcrete::StartSearch(const char* parameters, int32_t kind, GamecastSearchCallback* callback) {
    auto* search = AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
                                   GamecastSearchOperation(parameters, kind, callback));
    return search != nullptr ? search->GetOperation() : nullptr;
}

Operation* GamecastManagerConcrete::SearchUserRecord(const char* tag, uint32_t custMask, uint32_t custFlags,
                                                     GamecastSearchCallback* callback) {
    PrintText("[Gamecast][Manager] Searching user record");
    char parameters[104] = "";
    // TYPE tells the server which search is meant: 2 here, 1 for recent opponents, 0 for a ranking
    // list. The kind given to StartSearch tells the operation the same and has to match.
    TagFieldSetNumber(parameters, sizeof parameters, "TYPE", 2);
    TagFieldSetString(parameters, sizeof parameters, "TAG", tag != nullptr ? tag : "");
    // The cast keeps the bits, so a mask of 0xFFFFFFFF is handed over as -1.
    TagFieldSetNumber(parameters, sizeof parameters, "CUSTMASK", int32_t(custMask));
    TagFieldSetNumber(parameters, sizeof parameters, "CUSTFLAGS", int32_t(custFlags));
    return StartSearch(parameters, GamecastSearchOperation::kUserRecord, callback);
}

Operation* GamecastManagerConcrete::SearchRecentOpponents(uint32_t custMask, uint32_t custFlags,
                                                          GamecastSearchCallback* callback) {
    PrintText("[Gamecast][Manager] Searching recent opponents");
    // Smaller than the other searches' buffers, as it holds three numbers and no text from the
    // caller. A new field needs more room here.
    char parameters[72] = "";
    TagFieldSetNumber(parameters, sizeof parameters, "TYPE", 1);
    TagFieldSetNumber(parameters, sizeof parameters, "CUSTMASK", int32_t(custMask));
    TagFieldSetNumber(parameters, sizeof parameters, "CUSTFLAGS", int32_t(custFlags));
    return StartSearch(parameters, GamecastSearchOperation::kRecentOpponents, callback);
}

Operation* GamecastManagerConcrete::SearchRankingList(const char* view, int32_t ci, int32_t ii, int32_t vi,
                                                      int32_t start, int32_t range, uint32_t custMask,
                                                      uint32_t custFlags, GamecastSearchCallback* callback) {
    PrintText("[Gamecast][Manager] Searching ranking list");
    char parameters[216] = "";
    TagFieldSetNumber(parameters, sizeof parameters, "TYPE", 0);
    // A null view is sent as an empty string, as a null tag is in SearchUserRecord.
    TagFieldSetString(parameters, sizeof parameters, "VIEW", view != nullptr ? view : "");
    TagFieldSetNumber(parameters, sizeof parameters, "CI", ci);
    TagFieldSetNumber(parameters, sizeof parameters, "II", ii);
    TagFieldSetNumber(parameters, sizeof parameters, "VI", vi);
    TagFieldSetNumber(parameters, sizeof parameters, "START", start);
    TagFieldSetNumber(parameters, sizeof parameters, "RANGE", range);
    TagFieldSetNumber(parameters, sizeof parameters, "CUSTMASK", int32_t(custMask));
    TagFieldSetNumber(parameters, sizeof parameters, "CUSTFLAGS", int32_t(custFlags));
    return StartSearch(parameters, GamecastSearchOperation::kRankingList, callback);
}

// The callback hears only whether the subscription succeeded. The updates themselves come as
// '$cas' and reach those added with AddObserver, which this does not do.
Operation* GamecastManagerConcrete::Subscribe(int32_t ident, GamecastSubscribeCallback* callback) {
    auto* subscribe =
        AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) GamecastSubscribeOperation(ident, callback));
    return subscribe != nullptr ? subscribe->GetOperation() : nullptr;
}

// Leaves the observer list alone; an observer stays on it until RemoveObserver.
Operation* GamecastManagerConcrete::Unsubscribe(int32_t ident, GamecastUnsubscribeCallback* callback) {
    auto* unsubscribe = AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
                                        GamecastUnsubscribeOperation(ident, callback));
    return unsubscribe != nullptr ? unsubscribe->GetOperation() : nullptr;
}

}  // namespace Quib
