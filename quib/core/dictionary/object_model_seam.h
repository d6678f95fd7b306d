// The few pieces of the SDK object model, the host's debug strategy and the
// facade's memory strategies that dictionaries use, as small stand-ins until
// dictionaries join the real object model. Everything here lives in
// Quib::seam so it can never collide with the real Base, RefPtr and
// MemoryStrategy; joining means replacing this header by theirs (see the
// note at the end of this file).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quib::seam {

// Allocation interface the host implements: slot 0 allocate, 1 deallocate.
class MemoryStrategy {
  public:
    virtual void* MemoryAllocate(uint32_t size, const char* file, int line, uint32_t flags) = 0;
    virtual void MemoryDeallocate(void* block) = 0;
    virtual ~MemoryStrategy() = default;
};

// Reference-counted root. Created with count 0; the object frees itself
// through the strategy stored in the word before it.
class Base {
  public:
    Base() = default;
    virtual ~Base() = default;
    Base(const Base&) : Base() {}
    Base& operator=(const Base&) { return *this; }

    // noexcept: a null result (out of memory) skips the constructor.
    static void* operator new(size_t size, const char* file, int line, uint32_t flags,
                              MemoryStrategy* strategy) noexcept;
    static void operator delete(void* object);
    static void operator delete(void* object, const char*, int, uint32_t, MemoryStrategy*) { operator delete(object); }

    uint32_t GetReferenceCount() const { return m_uReferenceCount; }
    void IncrementReferenceCount() { ++m_uReferenceCount; }
    void DecrementReferenceCount();

  private:
    uint32_t m_uReferenceCount = 0;
};
// The word before each object holds its strategy: pointer-sized here.
inline constexpr size_t kStrategyWordSize = sizeof(MemoryStrategy*);

// The real AutoRelease hands the object to the garbage collector; without a
// collector, objects nobody stores are not reclaimed.
template <typename T>
T* AutoRelease(T* object) {
    return object;
}

template <typename T>
class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(T* object) : m_p(object) {  // NOLINT: implicit like the real one
        if (m_p) m_p->IncrementReferenceCount();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.m_p) {}
    ~RefPtr() {
        if (m_p) m_p->DecrementReferenceCount();
    }
    RefPtr& operator=(T* object) {
        if (object != m_p) {
            if (object) object->IncrementReferenceCount();
            T* old = m_p;
            m_p = object;
            if (old) old->DecrementReferenceCount();
        }
        return *this;
    }
    RefPtr& operator=(const RefPtr& other) { return *this = other.m_p; }
    T* operator->() const { return m_p; }
    operator T*() const { return m_p; }  // NOLINT

  private:
    T* m_p = nullptr;
};

// The host's debug strategy: a failed check sets its message, then asserts
// with a level (0 warning, 1 assertion), the expression, file and line;
// execution continues. Prints go to the same strategy.
void ReportAssertion(const char* expression, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
using ReportHook = void (*)(const char* expression, const char* file, int line, const char* message);
using PrintHook = void (*)(const char* text);
void SetDebugHooks(ReportHook report, PrintHook print);  // null: debug output

// The facade's state memory strategy (persistent below the Front End state,
// default in it) and the SDK's default memory strategy.
MemoryStrategy* GetStateMemoryStrategy();
MemoryStrategy* GetDefaultMemoryStrategy();
void SetMemoryStrategies(MemoryStrategy* state, MemoryStrategy* defaultStrategy);

// Joining the object model: Base, RefPtr, MemoryStrategy and AutoRelease
// become Quib::Base, Quib::RefPtr, Quib::MemoryStrategy and Quib::AutoRelease
// (which takes the garbage collector); ReportAssertion and DebugPrint become
// the game facade's debug strategy (DebugSetAssertionMessage, DebugAssert(1,
// ...), DebugPrintText); the two strategy getters become the facade's; the
// collection's entry array becomes a List of 5.132; and the GetDictionary
// scratch text becomes a StringConcrete.

}  // namespace Quib::seam
