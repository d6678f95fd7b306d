// basic_fixup_archive: reads an object's members in place after a load or a
// refix, turning each into the native byte order. On this little-endian
// target that changes nothing, and the archive allocates nothing.
#pragma once

#include <cstdint>

#include "engine/arena/serialization/serialization.h"
#include "engine/core/debug/assert.h"

namespace qv::core::arena {

class Arena;

template <typename Converter>
class basic_fixup_archive {
  public:
    basic_fixup_archive(void* base, Arena* arena) : mBase(base), mArena(arena) {
        QV_ASSERT(mArena);
        QV_ASSERT(mBase);
    }

    bool CanSerialize() const { return true; }
    void BeginObject(uint32_t version, uint32_t flags, const char* className) {}
    void EndObject(uint32_t flags, const char* className) {}

    basic_fixup_archive& operator&(const Vy::Serialization::NameValuePair<uint32_t>& member) {
        Converter::ConvertInPlace(&member.value);
        return *this;
    }
    basic_fixup_archive& operator&(const Vy::Serialization::ArrayNameValuePair<uint32_t>& array) {
        for (uint32_t i = 0; i < array.count; ++i) Converter::ConvertInPlace(array.first + i);
        return *this;
    }

    bool Close() { return true; }
    bool IsOK() const { return mError == 0; }

  private:
    uint32_t mError = 0;
    void* mBase;
    Arena* mArena;
};

using fixup_archive = basic_fixup_archive<Vy::Serialization::Endian::InPlaceNativeEndianConverter>;

}  // namespace qv::core::arena
