// Ref32<T>: a typed 32-bit reference held inside objects that live in images
// fixed up in place. It is four bytes wide on every target, so an object's
// stored layout and its layout in memory stay the same; it resolves through
// the process-wide reference table (ref_table.h).
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/core/ref/ref_table.h"

namespace qv::core::ref {

template <typename T>
class Ref32 {
  public:
    Ref32() = default;
    static Ref32 FromHandle(RefHandle handle) {
        Ref32 ref;
        ref.m_handle = handle;
        return ref;
    }

    RefHandle GetHandle() const { return m_handle; }
    bool IsNull() const { return m_handle == kNullRef; }
    T* Get() const { return static_cast<T*>(RefTable::Resolve(m_handle)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    bool operator==(const Ref32&) const = default;

  private:
    RefHandle m_handle = kNullRef;
};

static_assert(sizeof(Ref32<int>) == 4 && std::is_trivially_copyable_v<Ref32<int>>,
              "a Ref32 occupies exactly one stored 32-bit field");

}  // namespace qv::core::ref
