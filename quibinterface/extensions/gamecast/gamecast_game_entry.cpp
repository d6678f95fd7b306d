// One row of the watcher's table; see gamecast_game_entry.h.
#include "quibinterface/extensions/gamecast/gamecast_game_entry.h"

#include <cstdio>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/operation/operation.h"
#include "quib/extensions/gamecast/gamecast_facade_concrete.h"
#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/extensions/gamecast/gamecast_impl.h"

using Quib::PrintText;

// Drives one row from unsubscribed to subscribed, updating and final. Subscribe and Unsubscribe
// send requests to the core manager with the row itself as callback, and the four callbacks drop
// the pending operation and move the state on. Update stores the values the manager delivers, and
// SendUpdateEvent tells the scripts which row to read again. The rows share CGamecast's value
// count and adaptor, so both must be set before a row is filled or sends events. A row needs a
// game from SetGame before it can subscribe.
Quib::GamecastManager* GetGamecastCoreManager() {
    Quib::GamecastFacadeConcrete* facade = Quib::GamecastFacadeConcrete::GetInstanceIfAny();
    return facade != nullptr ? facade->GetGamecastManager() : nullptr;
}

namespace {

// Cancels a pending request; its failure callback runs at once and may
// release the caller's pointer meanwhile.
void Cancel(Quib::RefPtr<Quib::Operation>& pending) {
    if (pending == nullptr) return;
    // The second reference keeps the operation alive until Cancel returns, even when the callback
    // has already cleared the member behind `pending`.
    Quib::RefPtr<Quib::Operation> operation = pending;
    operation->Cancel();
    pending = nullptr;
}

}  // namespace

GamecastGameEntry::~GamecastGameEntry() {
    PrintText("[Gamecast][Game][%i] Deallocating data", int(m_iIndex));
    // Unsubscribing reads the game's ident, so it must come before m_pGame is dropped. Pending
    // requests hold this row as their callback and are cancelled before its memory goes.
    Unsubscribe();
    CancelOperations();
    m_pGame = nullptr;
    FreeValues();
}

// Relies on kNotSubscribed being the lowest state and kFinal the highest, so a new state must lie
// between them.
bool GamecastGameEntry::CheckState() const {
    return QUIB_CHECK(m_iState >= kNotSubscribed && m_iState <= kFinal, "Unknown gamecast state");
}

void GamecastGameEntry::FreeValues() {
    if (m_pValues == nullptr) return;
    Quib::GetDefaultMemoryStrategy()->MemoryDeallocate(m_pValues);
    // The null makes a second call harmless, as when the destructor follows a termination, and
    // lets SetGame allocate again.
    m_pValues = nullptr;
}

void GamecastGameEntry::SendUpdateEvent() {
    BaseOnlineAdaptor* adaptor = CGamecast::s_pAdaptor;
    if (!QUIB_CHECK(adaptor != NULL, "Gamecast AS adaptor has not been set")) return;
    // The event carries just the row's index; the scripts fetch state and values through the
    // service's getters.
    adaptor->SendEventUnsigned("EVENT_GAMECAST_UPDATE", uint32_t(m_iIndex), -1);
}

void GamecastGameEntry::SetGame(Quib::GamecastGame* game) {
    m_pGame = game;
    m_iState = kNotSubscribed;
    m_bHasData = false;
    const uint32_t count = CGamecast::s_uNumUpdateValues;
    // The array is allocated once and reused for later games, so the value count must not change
    // while it lives. With 12 values it takes 12 * 4 = 48 bytes. A count of zero leaves it null,
    // and Update then stores nothing.
    if (m_pValues == nullptr) {
        QUIB_CHECK(count > 0, "Gamecast update value count is zero");
        PrintText("[Gamecast][Game][%i] Allocating data", int(m_iIndex));
        if (count > 0)
            m_pValues = static_cast<int32_t*>(
                Quib::GetDefaultMemoryStrategy()->MemoryAllocate(count * sizeof(int32_t), __FILE__, __LINE__, 0));
    }
    // Zeroed for each new game, or the row would show the previous game's numbers until the first
    // update.
    if (m_pValues != nullptr)
        for (uint32_t i = 0; i < count; ++i) m_pValues[i] = 0;
    // Comes after the state is set: a failure callback run by the cancel finds kNotSubscribed, not
    // kSubscribing, and so leaves the state alone.
    CancelOperations();
}

void GamecastGameEntry::CancelOperations() {
    Cancel(m_pSubscribeOperation);
    Cancel(m_pUnsubscribeOperation);
}

void GamecastGameEntry::RequestUnsubscribe() {
    // One request at a time: a second call while the first is pending sends nothing. The state
    // stays as it is until the manager answers.
    if (m_pUnsubscribeOperation != nullptr) return;
    if (!QUIB_CHECK(m_pGame != NULL, "Game summary does not exist for game at index [%u]", unsigned(m_iIndex))) return;
    if (Quib::GamecastManager* manager = GetGamecastCoreManager())
        m_pUnsubscribeOperation = manager->Unsubscribe(m_pGame->GetIdent(), this);
}

void GamecastGameEntry::Subscribe() {
    PrintText("[Gamecast][Game][%i] Subscribe", int(m_iIndex));
    if (!CheckState()) return;
    // A new request starts from states 1, 2 and 4 only. In kFinal the stored result is announced
    // again, and the remaining states are reported and left unchanged.
    switch (m_iState) {
        case kNotSubscribed:
        case kUnsubscribed:
        case kSubscribeFailed: {
            if (m_pSubscribeOperation != nullptr) return;
            // A late answer to an old unsubscribe would set the row back to kUnsubscribed once the
            // new subscription had succeeded.
            Cancel(m_pUnsubscribeOperation);
            if (!QUIB_CHECK(m_pGame != NULL, "Game summary does not exist for game at index [%u]", unsigned(m_iIndex)))
                return;
            Quib::GamecastManager* manager = GetGamecastCoreManager();
            if (manager == nullptr) return;
            m_pSubscribeOperation = manager->Subscribe(m_pGame->GetIdent(), this);
            m_iState = kSubscribing;
            return;
        }
        // A finished game gets no new subscription; the event alone makes the scripts read the
        // final values the row still holds.
        case kFinal:
            PrintText("[Gamecast][Game][%i] Faking final event", int(m_iIndex));
            SendUpdateEvent();
            return;
        default:
            QUIB_FAIL("false", "Trying to subscribe in the wrong state");
            return;
    }
}

void GamecastGameEntry::Unsubscribe() {
    if (!CheckState()) return;
    switch (m_iState) {
        case kSubscribing: {
            QUIB_CHECK(m_pSubscribeOperation != NULL, "In subscription waiting state but the operation is NULL");
            Cancel(m_pSubscribeOperation);
            // Must follow the cancel, whose failure callback sets kSubscribeFailed; this line
            // makes the row end as kUnsubscribed.
            m_iState = kUnsubscribed;
            return;
        }
        case kSubscribed:
        case kUpdating:
        case kSubscribedIdle:
            // The state changes in the callback, so updates that arrive before the answer are
            // still accepted.
            RequestUnsubscribe();
            return;
        // The other states have no subscription to end, so callers may run this over whole ranges
        // of rows without looking at the state first.
        default:
            return;
    }
}

void GamecastGameEntry::SubscribeSuccess(int32_t) {
    PrintText("[Gamecast][Game][%i] Subscribe success", int(m_iIndex));
    m_pSubscribeOperation = nullptr;
    if (m_iState == kSubscribing)
        m_iState = kSubscribed;
    else
        QUIB_WARN("false", "Gamecast subscription success received in wrong state");
    SendUpdateEvent();
}

void GamecastGameEntry::SubscribeFailure(int32_t, int32_t code) {
    PrintText("[Gamecast][Game][%i] Subscribe failure: [%i]", int(m_iIndex), int(code));
    // Subscribe returns early while this pointer is set, so it has to be cleared before a retry
    // from kSubscribeFailed can work.
    m_pSubscribeOperation = nullptr;
    if (m_iState == kSubscribing)
        m_iState = kSubscribeFailed;
    else
        QUIB_WARN("false", "Gamecast subscription failure received in wrong state");
    SendUpdateEvent();
}

void GamecastGameEntry::UnsubscribeSuccess(int32_t) {
    PrintText("[Gamecast][Game][%i] Unsubscribe success", int(m_iIndex));
    m_pUnsubscribeOperation = nullptr;
    // Covers states 5 to 7. kFinal is kept without a warning, because Update itself asks to
    // unsubscribe after a final update and the answer arrives in that state.
    if (m_iState >= kSubscribed && m_iState <= kSubscribedIdle)
        m_iState = kUnsubscribed;
    else if (m_iState != kFinal)
        QUIB_WARN("false", "Gamecast unsubscription success received in wrong state");
    SendUpdateEvent();
}

void GamecastGameEntry::UnsubscribeFailure(int32_t, int32_t code) {
    PrintText("[Gamecast][Game][%i] Unsubscribe failure: [%i]", int(m_iIndex), int(code));
    m_pUnsubscribeOperation = nullptr;
    // A failed unsubscribe also ends the row's subscription on this side; Update then refuses
    // further values for it.
    if (m_iState >= kSubscribed && m_iState <= kSubscribedIdle)
        m_iState = kUnsubscribed;
    else if (m_iState != kFinal)
        QUIB_WARN("false", "Gamecast unsubscription failure received in wrong state");
}

void GamecastGameEntry::Update(const int32_t* values, uint32_t count, bool final) {
    const uint32_t capacity = CGamecast::s_uNumUpdateValues;
    QUIB_CHECK(count <= capacity, "Trying to store more gamecast data than supported.");
    if (!CheckState()) return;
    // Values count only while subscribed, so an update that arrives after the final one is dropped
    // and cannot alter the result.
    if (m_iState < kSubscribed || m_iState > kSubscribedIdle) {
        QUIB_WARN("false", "Gamecast update received in wrong state");
        return;
    }
    if (values != nullptr && m_pValues != nullptr) {
        // The check above only reports, so the copy is limited here: with room for 12 values, 15
        // sent store the first 12, while 8 sent leave the last 4 as they were.
        const uint32_t n = count < capacity ? count : capacity;
        for (uint32_t i = 0; i < n; ++i) m_pValues[i] = values[i];
        m_bHasData = true;
    }
    if (final) {
        // Set before the unsubscribe request so that its callbacks find kFinal and keep it. A
        // final update may come without values; the last stored ones then stand as the result.
        m_iState = kFinal;
        RequestUnsubscribe();
    } else {
        QUIB_CHECK(values != NULL, "Non-final gamecast update received with no update data");
        m_iState = kUpdating;
    }
    SendUpdateEvent();
}
