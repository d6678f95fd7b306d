// What an operation's strategy points at, and the link through which it
// points. An operation never outlives what it points at: a target's
// destructor clears every link to it and marks the linking strategy lost;
// the operation manager then ends that operation as failed without calling
// the strategy again, and a lobby reply that arrives first is dropped. A
// strategy that keeps its callbacks and owners in links gets this for free.
// Game's thread only.
#pragma once

namespace Quib {

class OperationStrategy;
class OperationTarget;

// A pointer from a strategy to a target, cleared when the target goes.
class OperationTargetLinkBase {
  public:
    OperationTargetLinkBase(const OperationTargetLinkBase&) = delete;
    OperationTargetLinkBase& operator=(const OperationTargetLinkBase&) = delete;

  protected:
    OperationTargetLinkBase(OperationStrategy* owner, OperationTarget* target);
    ~OperationTargetLinkBase();
    void Reset(OperationTarget* target);
    OperationTarget* GetTarget() const { return m_pTarget; }

  private:
    friend class OperationTarget;
    void Unlink();

    OperationStrategy* m_pOwner;
    OperationTarget* m_pTarget = nullptr;
    // The target's links, doubly linked through the links themselves.
    OperationTargetLinkBase* m_pPrevious = nullptr;
    OperationTargetLinkBase* m_pNext = nullptr;
};

class OperationTarget {
  public:
    OperationTarget() = default;
    OperationTarget(const OperationTarget&) = delete;
    OperationTarget& operator=(const OperationTarget&) = delete;

  protected:
    // Clears every link still pointing here and marks its strategy lost.
    ~OperationTarget();

  private:
    friend class OperationTargetLinkBase;
    OperationTargetLinkBase* m_pLinks = nullptr;
};

// `T` derives from OperationTarget. Reads as a plain pointer that turns null
// when its target goes; `owner` is the strategy that holds the link.
template <class T>
class OperationTargetLink final : public OperationTargetLinkBase {
  public:
    OperationTargetLink(OperationStrategy* owner, T* target) : OperationTargetLinkBase(owner, Upcast(target)) {}
    OperationTargetLink& operator=(T* target) {
        Reset(Upcast(target));
        return *this;
    }
    T* Get() const { return static_cast<T*>(GetTarget()); }
    T* operator->() const { return Get(); }
    operator T*() const { return Get(); }  // NOLINT: also the test for null

  private:
    static OperationTarget* Upcast(T* target) { return target; }
};

}  // namespace Quib
