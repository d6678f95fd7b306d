// The process-wide atom table: 500 ids in a static buffer of 19,040 bytes
// (16,016 string bytes), set up once by the application skeleton's core
// start before any arena is opened, and never released. Other subsystems
// register their names in it; the arena passes' default atom callbacks
// resolve through it. Used by one thread at a time, like every atom table.
#pragma once

#include <cstdint>

#include "engine/atom/static_atom_table.h"

namespace qv::core::atom {

constexpr uint32_t kProcessAtomTableBufferSize = 19040;
constexpr uint16_t kProcessAtomTableNumAtomIDs = 500;

// Lays the table out on its first call; later calls keep the atoms it holds.
bool InitializeProcessAtomTable();
// The table (uninitialised, so every use is reported, before the call above).
StaticAtomTable* GetProcessAtomTable();

}  // namespace qv::core::atom
