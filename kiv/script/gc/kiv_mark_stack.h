// The collector's explicit mark stack: value pointers in a block from the
// general pool that doubles when full. A refused growth is remembered as an
// overflow; the collector then rescans the marked values instead of losing
// their children.
#pragma once

#include <cstdint>

class KivValue;

class KivMarkStack {
  public:
    KivMarkStack() = default;
    ~KivMarkStack();
    KivMarkStack(const KivMarkStack&) = delete;
    KivMarkStack& operator=(const KivMarkStack&) = delete;

    // False (and the overflow flag set) when there was no room.
    bool Push(KivValue* value);
    KivValue* Pop() { return mCount > 0 ? mValues[--mCount] : nullptr; }
    bool TakeOverflow() {
        const bool overflow = mOverflow;
        mOverflow = false;
        return overflow;
    }

  private:
    bool Grow();

    KivValue** mValues = nullptr;
    int32_t mCount = 0;
    int32_t mCapacity = 0;
    bool mOverflow = false;
};
