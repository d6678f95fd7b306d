// The container library's two process-wide hooks: the default allocator that
// containers take when given none, and the assertion handler with its
// context value. Both keep their initial values unless the program replaces
// them; they are set during start-up and only read afterwards.
#pragma once

#include <cstddef>

namespace VySTL {

// A named allocator; memory comes from the aligned memory hooks.
class allocator {
  public:
    static constexpr size_t kDefaultAlignment = alignof(std::max_align_t);

    explicit allocator(const char* name = "VySTL") : mpName(name) {}
    virtual ~allocator() = default;

    virtual void* allocate(size_t n, size_t alignment = kDefaultAlignment);
    virtual void deallocate(void* p, size_t n);

    const char* get_name() const { return mpName; }
    void set_name(const char* name) { mpName = name; }

  private:
    const char* mpName;
};

// Initially the library's static allocator named "VySTL".
allocator* GetDefaultAllocator();
// Returns the allocator that was current before the call.
allocator* SetDefaultAllocator(allocator* pAllocator);

using AssertionHandler = void (*)(const char* text, void* context);

void SetAssertionHandler(AssertionHandler handler, void* context);
// Calls the handler with the text and its context; nothing without a handler.
void ReportAssertionFailure(const char* text);
// The initial handler: writes the text to the debug output and breaks when a
// debugger is attached.
void DefaultAssertionHandler(const char* text, void* context);

}  // namespace VySTL
