// The delayed-release vector: values released to zero (and values created
// without a taker) on the simulation thread wait here until the frame's
// release point (the end of an update tick, the end of a script stream, a
// collection), so a value returned by a call survives its caller's use.
// When the vector is full it grows: a value is never destroyed early for
// lack of room. Only if the general pool refuses the growth is the value
// destroyed at its release (reported).
#pragma once

#include <cstdint>

#include "kiv/script/value/kiv_value_vector.h"

class KivValue;

namespace KivDelayedRelease {

namespace Detail {
extern KivValueVector* gVector;  // null before Create and after Destroy
}  // namespace Detail

// Storage of `capacity` entries from the general pool; false when refused.
bool Create(int32_t capacity);
// Flushes, then frees the storage.
void Destroy();
bool Exists();
KivValueVector* GetVector();

// Marks `value` release-at-end and appends it. False (flag cleared) when the
// caller is not the simulation thread, there is no vector, or it is full and
// cannot grow. A value already marked is left alone (true).
bool Defer(KivValue* value);
// Pops every value: a referenced one only loses its mark, one at count 0 is
// destroyed (which may defer more values; those are popped too).
void Flush();
// True when values wait (a flush would unmark or destroy one): read inline
// by the interpreter's flush after every statement.
inline bool HasWaiting() { return Detail::gVector != nullptr && !Detail::gVector->IsEmpty(); }

// Runs at the start of every flush, and before a value whose release could
// not be deferred is destroyed: the interpreter gives the values it holds
// without a count a reference then. Null removes it.
void SetBeforeDestroyHook(void (*hook)());
void RunBeforeDestroyHook();

}  // namespace KivDelayedRelease
