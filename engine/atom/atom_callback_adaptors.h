// The atom callbacks of the arena passes over the atom tables. Each adaptor
// holds only its table; the object argument of the unfix side is ignored.
// The two over the process-wide table are static objects and are the
// passes' defaults.
#pragma once

#include <cstdint>

#include "engine/arena/registry/atom_callbacks.h"
#include "engine/atom/dynamic_atom_table.h"
#include "engine/atom/static_atom_table.h"

namespace qv::core::atom {

class StaticAtomTableFixupAtomCallback final : public qv::core::arena::FixupAtomCallback {
  public:
    explicit StaticAtomTableFixupAtomCallback(StaticAtomTable* table) : m_table(table) {}
    uint16_t GetAtomID(const char* string) override { return m_table->Register(string); }

  private:
    StaticAtomTable* m_table;
};

class StaticAtomTableUnfixAtomCallback final : public qv::core::arena::UnfixAtomCallback {
  public:
    explicit StaticAtomTableUnfixAtomCallback(StaticAtomTable* table) : m_table(table) {}
    uint16_t GetAtomID(const void* object, const char* string) override { return m_table->At(string); }
    const char* GetAtomString(const void* object, uint16_t atomId) override { return m_table->At(atomId); }

  private:
    StaticAtomTable* m_table;
};

class DynamicAtomTableFixupAtomCallback final : public qv::core::arena::FixupAtomCallback {
  public:
    explicit DynamicAtomTableFixupAtomCallback(DynamicAtomTable* table) : m_table(table) {}
    uint16_t GetAtomID(const char* string) override { return m_table->Register(string); }

  private:
    DynamicAtomTable* m_table;
};

class DynamicAtomTableUnfixAtomCallback final : public qv::core::arena::UnfixAtomCallback {
  public:
    explicit DynamicAtomTableUnfixAtomCallback(DynamicAtomTable* table) : m_table(table) {}
    uint16_t GetAtomID(const void* object, const char* string) override { return m_table->At(string); }
    const char* GetAtomString(const void* object, uint16_t atomId) override { return m_table->At(atomId); }

  private:
    DynamicAtomTable* m_table;
};

// The defaults of the arena passes, over the process-wide table.
StaticAtomTableFixupAtomCallback* GetProcessAtomTableFixupCallback();
StaticAtomTableUnfixAtomCallback* GetProcessAtomTableUnfixCallback();

}  // namespace qv::core::atom
