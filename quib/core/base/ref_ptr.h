// RefPtr<T>, the counted pointer through which SDK objects are kept, and the
// two helpers of the creation pattern: AutoRelease hands a new object to the
// collector, ReassignReference moves a reference safely.
#pragma once

#include "quib/core/base/base.h"

namespace Quib {

// Takes a reference on `newObject`, then drops one from `oldObject`, so an
// object kept alive only by the old pointer survives being reassigned.
void ReassignReference(Base* oldObject, Base* newObject);

// Hands a new, unreferenced object to the collector; returns it.
Base* AutoReleaseBase(Base* object);

template <class T>
T* AutoRelease(T* object) {
    static_assert(alignof(T) <= kObjectHeaderSize, "SDK objects sit behind a pointer-size header");
    AutoReleaseBase(object);
    return object;
}

template <class T>
class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(T* object) : m_pObject(object) {  // NOLINT: converting on purpose, as plain pointers do
        if (m_pObject != nullptr) AsBase(m_pObject)->IncrementReferenceCount();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.m_pObject) {}
    ~RefPtr() {
        if (m_pObject != nullptr) AsBase(m_pObject)->DecrementReferenceCount();
    }

    RefPtr& operator=(T* object) {
        T* old = m_pObject;
        m_pObject = object;
        ReassignReference(old != nullptr ? AsBase(old) : nullptr, object != nullptr ? AsBase(object) : nullptr);
        return *this;
    }
    RefPtr& operator=(const RefPtr& other) { return *this = other.m_pObject; }

    T* operator->() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    operator T*() const { return m_pObject; }  // NOLINT: also the test for null
    T* Get() const { return m_pObject; }

  private:
    static Base* AsBase(T* object) { return object; }

    T* m_pObject = nullptr;
};

}  // namespace Quib
