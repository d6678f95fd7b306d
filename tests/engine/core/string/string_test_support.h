// Test helpers of the string suites: a resource allocator that counts and
// names its blocks and can be told to fail, and a fixture that installs an
// owning default allocator over it for both string widths.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/resource/resource_allocator.h"
#include "engine/core/string/string.h"
#include "tests/support/dispatch_capture.h"

namespace string_test {

class CountingResourceAllocator final : public qv::IResourceAllocator {
  public:
    int allocations = 0;
    int frees = 0;
    bool failNext = false;  // the next request gives null
    int failRequests = 0;   // so do this many requests after it
    std::vector<std::string> names;
    std::vector<uint32_t> sizes;

    int Live() const { return allocations - frees; }

  protected:
    qv::Resource DoAllocate(const qv::ResourceDescriptor& d, const char* name) override {
        if (failNext) {
            failNext = false;
            return qv::Resource();
        }
        if (failRequests > 0) {
            --failRequests;
            return qv::Resource();
        }
        ++allocations;
        names.emplace_back(name != nullptr ? name : "");
        sizes.push_back(d.GetSize());
        return qv::Resource(std::aligned_alloc(d.GetAlignment(), (d.GetSize() + d.GetAlignment() - 1) /
                                                                     d.GetAlignment() * d.GetAlignment()));
    }
    void DoFree(const qv::Resource& r) override {
        if (r.GetMainMemory() == nullptr) return;
        ++frees;
        std::free(r.GetMainMemory());
    }
};

// Installs owning default allocators for String and WString over one counting
// resource allocator, and captures failed checks.
class StringTest : public ::testing::Test {
  protected:
    StringTest() : core(&heap), wcore(&heap) {
        qv::core::String::SetDefaultAllocator(&core);
        qv::core::WString::SetDefaultAllocator(&wcore);
    }
    ~StringTest() override {
        qv::core::String::SetDefaultAllocator(nullptr);
        qv::core::WString::SetDefaultAllocator(nullptr);
    }
    void TearDown() override { EXPECT_EQ(heap.Live(), 0) << "every buffer goes back to the resource allocator"; }

    CountingResourceAllocator heap;
    qv::core::StringCoreAllocator core;
    qv::core::WStringCoreAllocator wcore;
    zqtest::DispatchCapture checks;
};

inline std::string Text(const qv::core::String& s) { return std::string(s.c_str(), s.GetLength()); }

}  // namespace string_test
