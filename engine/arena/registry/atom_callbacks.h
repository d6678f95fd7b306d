// The atom callback interfaces of the arena passes: a fix-up callback turns
// an atom's string into the process's atom id; an unfix callback turns an
// object's atom into its string and back. Implementations live with the
// atom tables (engine/atom), which sit below the arena passes.
#pragma once

#include <cstdint>

namespace qv::core::arena {

class FixupAtomCallback {
  public:
    virtual ~FixupAtomCallback() = default;
    virtual uint16_t GetAtomID(const char* string) = 0;
};

class UnfixAtomCallback {
  public:
    virtual ~UnfixAtomCallback() = default;
    virtual uint16_t GetAtomID(const void* object, const char* string) = 0;
    virtual const char* GetAtomString(const void* object, uint16_t atomId) = 0;
};

}  // namespace qv::core::arena
