// Feeds arbitrary texts to the XML description reader of the database
// object layer, some through a buffer too small for them. Each input is
// imported into a fresh pool entry, which is then released, so that every
// array the reader hands to the database is freed again; assertions are
// quiet.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>

#include "engine/core/debug/assert.h"
#include "kodb/engine/io/rtam_io_callback.h"
#include "kodb/objects/dbo_manager.h"

namespace {

using namespace Vy::Kodb;

class Heap : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char*, unsigned int, unsigned int, unsigned int) override { return std::malloc(size); }
    void* Alloc(size_t size, const char*, unsigned int) override { return std::malloc(size); }
    void Free(void* block, size_t) override { std::free(block); }
};

bool Quiet(const char*, const char*, int, const char*, const char*, va_list) { return false; }

DBoManager_c* Manager() {
    static DBoManager_c* manager = nullptr;
    if (manager == nullptr) {
        Vy::SetAssertFailureHandler(Quiet);
        static Heap heap;
        DBoManager_c::SetAllocator(&heap);
        manager = new DBoManager_c;
    }
    return manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DBoManager_c* manager = Manager();
    if (size == 0 || size > 0x10000) return 0;
    DBoDatabase_Node_s* node = manager->AddDatabase();
    if (node == nullptr) std::abort();
    node->mDatabase.m_LoadMode = (data[0] & 1) != 0 ? DBOLOADMODE_ENABLEDIFFLISTS : DBOLOADMODE_DISABLEDIFFLISTS;
    RtamIoCallback callback(RtamIoCallback::INPUT, data, unsigned(size));
    // Now and then a buffer one sixteenth short: the text is refused whole.
    const unsigned buffer = (data[0] & 2) != 0 && size > 1 ? unsigned(size - 1 - size / 16) : unsigned(size);
    manager->ImportXMLFile(&callback, buffer, &node->mDatabase);
    node->mDatabase.m_Shortname = 0x7F7F7F7Fu;
    manager->RemoveDatabase(0x7F7F7F7Fu);
    if (DBoManager_c::GetNbDatabases() != 0) std::abort();
    return 0;
}
