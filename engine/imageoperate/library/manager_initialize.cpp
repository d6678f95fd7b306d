// The manager's start with the library's own factories: the reader and
// writer factories of the built-in file modules and the converter factory of
// the built-in movers, each placed in memory from the default allocator.
#include <initializer_list>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/imageoperate/formats/image_io.h"
#include "engine/imageoperate/manager.h"
#include "engine/imageoperate/movers/default_converter_factory.h"

namespace qv::graphics::imageoperate {

namespace {
template <typename T>
T* Make(qv::IResourceAllocator* allocator) {
    void* memory = allocator->AllocWithAlignment(sizeof(T), alignof(T) < 4 ? 4 : alignof(T), nullptr);
    return memory != nullptr ? new (memory) T : nullptr;
}
}  // namespace

bool Manager::Initialize() {
    QV_ASSERT_MSG(GetInstance() == NULL, "Instance already exists");
    if (GetInstance() != nullptr) return true;
    Options options;
    QV_ASSERT_MSG(options.allocator != NULL, "Must pass in a valid allocator for the imageoperate modules");
    if (options.allocator == nullptr) return false;
    options.readerFactory = Make<DefaultReaderFactory>(options.allocator);
    options.writerFactory = Make<DefaultWriterFactory>(options.allocator);
    options.converterFactory = Make<DefaultConverterFactory>(options.allocator);
    if (options.readerFactory == nullptr || options.writerFactory == nullptr || options.converterFactory == nullptr ||
        !InitializeWithDefaultFactories(options)) {
        for (void* factory : {static_cast<void*>(options.readerFactory), static_cast<void*>(options.writerFactory),
                              static_cast<void*>(options.converterFactory)})
            if (factory != nullptr) options.allocator->Free(factory);
        return false;
    }
    return true;
}

}  // namespace qv::graphics::imageoperate
