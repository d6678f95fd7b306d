// The atom callback interfaces live with the type registry, below both the
// arena passes and the atom tables that implement them.
#pragma once

#include "engine/arena/registry/atom_callbacks.h"
