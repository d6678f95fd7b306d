// The arena callbacks of the engine foundation's own stored types, as a
// product registers them at start-up: the bit table and the five section
// types. Reading (loading images) needs the fix-up callbacks, writing
// (saving images) the unfix and refix callbacks; qvArenaOpen registers the
// sections itself, so these matter for the bit table and for a registry
// other than the module's.
#pragma once

namespace qv::core::arena {

class qv_ArenaTypeRegistry;

// Into `registry`, or the arena module's when null; false (reported) when
// there is no registry or it is full.
bool RegisterArenaReadCallbacks(qv_ArenaTypeRegistry* registry = nullptr);
bool RegisterArenaWriteCallbacks(qv_ArenaTypeRegistry* registry = nullptr);

}  // namespace qv::core::arena
