// The byte size of each value type, as the value pool needs it: the table
// that sets the pool's block range at start-up and the size function that
// names a live value's block. Entries are the classes' sizeof; a later layer
// that adds a class sets its entry before the pools are made. Extension
// objects report the size they were allocated with.
#pragma once

#include <cstdint>

#include "kiv/script/memory/kiv_value_types.h"

const uint32_t (&KivGetValueSizeTable())[KivVFT_NumVFTs];
void KivSetValueTypeSize(int32_t type, uint32_t size);
// The size function given to the value pool.
uint32_t KivGetSizeOfKivValue(const void* value);
