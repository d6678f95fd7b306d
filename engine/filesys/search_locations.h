// Walks the search path for an open or a directory listing of a path
// without a device: yields each location's serving device (started on
// first use) and composes the location with the caller's path.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::core::filesys {

class Device;
class Manager;

class SearchLocationIterator {
  public:
    explicit SearchLocationIterator(const Manager& manager) : mManager(manager) {}
    // Moves to the next usable location; false at the end.
    bool Next();
    Device* GetDevice() const { return mpDevice; }
    const char* GetLocation() const { return mpLocation; }
    // "/x" stays as given; anything else becomes "<location>/<path>".
    bool Compose(const char* path, char* out, size_t outSize) const;

  private:
    const Manager& mManager;
    uint32_t mIndex = 0;
    Device* mpDevice = nullptr;
    const char* mpLocation = nullptr;
};

}  // namespace qv::core::filesys
