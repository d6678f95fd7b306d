// The garbage collector: holds new SDK objects that nobody has taken a
// reference to yet, and deletes those still unreferenced at the next Collect
// (every frame and around every SDK state change). Game's thread only.
#pragma once

#include <cstdint>
#include <thread>

namespace Quib {

class Base;

class GarbageCollector {
  public:
    static constexpr uint32_t MAXIMUM_NUMBER_OF_ITEMS = 128;

    // One collector for the SDK, allocated from the persistent strategy.
    static void Create();
    static GarbageCollector* GetInstance();
    // Collects once, then frees the collector.
    static void Destroy();

    // Takes an object that has no reference yet; returns it.
    virtual Base* AddObject(Base* object) = 0;
    virtual void RemoveObject(Base* object) = 0;
    // Deletes every held object, including those handed over by destructors
    // during the pass.
    virtual void Collect() = 0;

    virtual uint32_t GetNumberOfItems() const = 0;
    virtual uint32_t GetHighwater() const = 0;

  protected:
    GarbageCollector() = default;
    virtual ~GarbageCollector() = default;
};

// Held objects form one sequence: positions below MAXIMUM_NUMBER_OF_ITEMS are
// m_aItems, positions beyond it live in the overflow array, which exists only
// after the fixed slots ran full and goes away at the next collection. While
// Collect runs, positions below the collect cursor are already done (null);
// held objects are always the positions from the cursor to the count.
class GarbageCollectorConcrete final : public GarbageCollector {
  public:
    GarbageCollectorConcrete();
    ~GarbageCollectorConcrete() override;

    Base* AddObject(Base* object) override;
    void RemoveObject(Base* object) override;
    void Collect() override;

    uint32_t GetNumberOfItems() const override { return m_uIndexToInsertNextItemIn - m_uCollectCursor; }
    uint32_t GetHighwater() const override { return m_uHighwater; }

  private:
    Base*& Slot(uint32_t index);
    bool GrowOverflow();
    void ReleaseOverflow();

    uint32_t m_uIndexToInsertNextItemIn = 0;
    uint32_t m_uCollectCursor = 0;
    Base* m_aItems[MAXIMUM_NUMBER_OF_ITEMS] = {};
    uint32_t m_uHighwater = 0;
    std::thread::id m_uThreadId;
    Base** m_pOverflow = nullptr;
    uint32_t m_uOverflowCapacity = 0;
};

}  // namespace Quib
