// The last four distinct peers connected to, each with its 64-byte entry
// text: a ring ordered from the oldest entry (at the next index) to the
// newest (just before it).
#pragma once

#include <cstdint>

namespace Quib {

class RecentPeers {
  public:
    static constexpr uint32_t ENTRIES = 4;
    static constexpr uint32_t NAME_SIZE = 13;
    static constexpr uint32_t VALUE_SIZE = 64;

    // The newest name again changes nothing (its value included); a name
    // found elsewhere moves to the newest place with the new value; a new
    // name overwrites the oldest entry.
    void Record(const char* name, const char* value);
    // The stored value of that name, or null.
    const char* Find(const char* name) const;
    uint32_t GetNextIndex() const { return m_uNext; }
    const char* GetNameAt(uint32_t index) const { return m_aEntries[index % ENTRIES].name; }

  private:
    struct Entry {
        char name[NAME_SIZE];
        char value[VALUE_SIZE];
    };
    int32_t FindIndex(const char* name) const;

    Entry m_aEntries[ENTRIES] = {};
    uint32_t m_uNext = 0;
};

}  // namespace Quib
