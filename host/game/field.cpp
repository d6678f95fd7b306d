#include "host/game/field.h"

namespace Voro {

void Field::Pause(bool byUser) {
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
  for (FieldObserver*& slot : m_pObservers)
    if (slot == observer) slot = nullptr;
}

}  // namespace Voro
