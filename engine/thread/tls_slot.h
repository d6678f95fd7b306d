// One thread-local pointer per slot object: every thread reads and writes
// its own value; the slot index is allocated for the object's lifetime.
#pragma once

#include <cstdint>

namespace Vy::Thread {

class TlsSlot {
  public:
    TlsSlot();
    ~TlsSlot();
    TlsSlot(const TlsSlot&) = delete;
    TlsSlot& operator=(const TlsSlot&) = delete;

    void* GetValue() const;
    bool SetValue(const void* value);

  private:
    uint32_t mTLSData;  // the platform slot index, or the invalid index
};

}  // namespace Vy::Thread
