/*
 * Supplies the base field's winner count, pause change and observer slots.
 */
#include "host/game/field.h"

#include "host/game/player.h"

namespace Voro {

const Player* Field::GetMatchWinner() {
  const Player* best = nullptr;
  bool tied = false;
  for (uint32_t i = 0; i < GetNumberOfPlayers(); ++i) {
    const Player* player = GetPlayer(i);
    if (player == nullptr) continue;
    // A higher score clears an earlier tie: 5, 5, 7 gives the third player, while 3, 5, 5 gives
    // null.
    if (best == nullptr || player->m_uScore > best->m_uScore) {
      best = player;
      tied = false;
    } else if (player->m_uScore == best->m_uScore) {
      tied = true;
    }
  }
  return tied ? nullptr : best;
}

void Field::Pause(bool byUser) {
  // A waiting field stays waiting, so a pause can't skip its start.
  if (m_uState != kWaiting) m_uState = byUser ? kPausedByUser : kPausedBySystem;
}

void Field::AddObserver(FieldObserver* observer) {
  for (FieldObserver*& slot : m_pObservers)
    if (slot == nullptr) {
      slot = observer;
      return;
    }
}

void Field::RemoveObserver(FieldObserver* observer) {
  // Clears every slot holding the observer, even one added twice, and leaves the others in place.
  for (FieldObserver*& slot : m_pObservers)
    if (slot == observer) slot = nullptr;
}

}  // namespace Voro
