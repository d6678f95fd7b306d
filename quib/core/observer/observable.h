// Observer lists: a fixed-capacity array of plain observer pointers (no
// references; an observer belongs to whoever registered it and removes itself
// before it goes). A null entry is a free slot. The raising module notifies;
// the list only keeps the entries. Game's thread only.
#pragma once

#include <cstdint>

namespace Quib {

class MemoryStrategy;

inline constexpr const char kProcessCompleteEvent[] = "ProcessComplete";

class Observable {
  public:
    // The array comes zero-filled from `strategy`; without one the list has
    // no room and reports every add.
    Observable(uint32_t capacity, MemoryStrategy* strategy);
    ~Observable();

    // Into the lowest free entry; an observer already present, or a full
    // list, is reported and changes nothing. True when the observer is on
    // the list after the call.
    bool AddObserver(void* observer);
    // Clears the entry; an absent observer is ignored.
    void RemoveObserver(void* observer);

    void* const* GetObservers() const { return m_pItems; }
    uint32_t GetCapacity() const { return m_uCapacity; }
    bool HasObservers() const {
        for (uint32_t i = 0; i < m_uCapacity; ++i)
            if (m_pItems[i] != nullptr) return true;
        return false;
    }

    // Traces "[interface][event]" just before a notification, to the debug
    // manager while it is available, else through the debug strategy. Names
    // are cut at 63 characters. kProcessCompleteEvent is never traced.
    static void TraceEvent(const char* interfaceName, const char* eventName);

    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

  private:
    void** m_pItems;
    uint32_t m_uCapacity;
    MemoryStrategy* m_pMemoryStrategy;
};

// An observer list for one observer interface `T`, used as a member.
template <class T>
class ObserverList : public Observable {
  public:
    ObserverList(uint32_t capacity, MemoryStrategy* strategy) : Observable(capacity, strategy) {}

    bool AddObserver(T* observer) { return Observable::AddObserver(observer); }
    void RemoveObserver(T* observer) { Observable::RemoveObserver(observer); }
    T* GetObserverAt(uint32_t index) const { return static_cast<T*>(GetObservers()[index]); }

    // One notification pass in index order. Each entry is read when reached,
    // so an observer removed during the pass is skipped and one added behind
    // the current entry is called in the same pass.
    template <class Call>
    void Notify(Call call) const {
        for (uint32_t i = 0; i < GetCapacity(); ++i)
            if (T* observer = GetObserverAt(i)) call(observer);
    }
};

}  // namespace Quib
