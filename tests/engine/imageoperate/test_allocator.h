// Test helper: an allocator that counts live blocks, and a scope that
// initialises the image library manager over it with stand-in factories.
#pragma once

#include <cstdlib>
#include <map>

#include "engine/core/resource/resource_allocator.h"
#include "engine/imageoperate/manager.h"

namespace zqtest {

// Gives the image library a heap whose blocks can be counted, so that tests can spot a leak or a
// missing free by comparing live with an earlier reading. ManagerScope installs it for the length
// of a scope; its destructor releases the manager while the allocator member still exists.
class CountingResourceAllocator : public qv::IResourceAllocator {
  public:
    int live = 0;
    int allocations = 0;
    int frees = 0;
    bool failNext = false;

  protected:
    qv::Resource DoAllocate(const qv::ResourceDescriptor& d, const char*) override {
        if (failNext) {
            // The flag clears itself, so one request fails and the next succeeds.
            failNext = false;
            return qv::Resource();
        }
        const size_t alignment = d.GetAlignment() < 16 ? 16 : d.GetAlignment();
        // aligned_alloc wants a size that is a multiple of the alignment: 20 bytes at 16 become
        // 32. A size of 0 still gets one unit.
        const size_t size = (d.GetSize() + alignment - 1) / alignment * alignment;
        void* p = std::aligned_alloc(alignment, size == 0 ? alignment : size);
        ++live;
        ++allocations;
        return qv::Resource(p);
    }
    void DoFree(const qv::Resource& r) override {
        if (r.GetMainMemory() == nullptr) return;
        std::free(r.GetMainMemory());
        --live;
        ++frees;
    }
};

// The manager over a counting allocator; the factories are dummies unless given.
class ManagerScope {
  public:
    explicit ManagerScope(qv::graphics::imageoperate::IReaderFactory* reader = nullptr,
                          qv::graphics::imageoperate::IWriterFactory* writer = nullptr,
                          qv::graphics::imageoperate::IConverterFactory* converter = nullptr) {
        using namespace qv::graphics::imageoperate;
        // The dummies merely fill the pointer; a test that reaches a factory must pass a real one.
        Manager::Options options(&allocator, reader ? reader : reinterpret_cast<IReaderFactory*>(&dummy),
                                 writer ? writer : reinterpret_cast<IWriterFactory*>(&dummy),
                                 converter ? converter : reinterpret_cast<IConverterFactory*>(&dummy));
        Manager::Initialize(options);
    }
    ~ManagerScope() { qv::graphics::imageoperate::Manager::Release(); }
    CountingResourceAllocator allocator;

  private:
    int dummy = 0;
};

}  // namespace zqtest
