// The fixed texts of the engine's result codes and operators.
#pragma once

#include "kodb/engine/base/kdb_types.h"

namespace Vy::Kodb {

// "UNKNOWN ERROR CODE!!!!" for codes without a text (0 included).
const char* KDbErrorText(int32_t error);

namespace Util {
// Reports a failure code; 1 for KDB_ERROR_NONE (with a warning line), else 0.
int DebugDeath(KDbError error);
// The display text of an operator; "ERROR" with an assertion for codes
// without one.
const char* OperatorToString(uint32_t op);
}  // namespace Util

}  // namespace Vy::Kodb
