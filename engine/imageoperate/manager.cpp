// The image library manager: one instance pointer, a shared-instance flag and
// the three default factories the no-argument Initialize made. The instance
// is four pointers in memory from the options' allocator.
#include "engine/imageoperate/manager.h"

#include <initializer_list>
#include <new>

#include "engine/core/debug/assert.h"

namespace qv::graphics::imageoperate {
namespace {

Manager* gInstance = nullptr;
bool gShared = false;
// The default factories' memory; their destructors do nothing and are not run.
void* gDefaultReaderFactory = nullptr;
void* gDefaultWriterFactory = nullptr;
void* gDefaultConverterFactory = nullptr;

}  // namespace

Manager::Options::Options()
    : allocator(qv::GetDefaultAllocator()), readerFactory(nullptr), writerFactory(nullptr), converterFactory(nullptr) {}

Manager::Options::Options(qv::IResourceAllocator* allocator_, IReaderFactory* readerFactory_,
                          IWriterFactory* writerFactory_, IConverterFactory* converterFactory_)
    : allocator(allocator_ != nullptr ? allocator_ : qv::GetDefaultAllocator()),
      readerFactory(readerFactory_),
      writerFactory(writerFactory_),
      converterFactory(converterFactory_) {
    QV_ASSERT_MSG(readerFactory_ != NULL, "Cannot set Manager's reader factory to NULL");
    QV_ASSERT_MSG(writerFactory_ != NULL, "Cannot set Manager's writer factory to NULL");
    QV_ASSERT_MSG(converterFactory_ != NULL, "Cannot set Manager's converter factory to NULL");
}

void Manager::Options::SetAllocator(qv::IResourceAllocator* value) {
    QV_ASSERT_MSG(value != NULL, "Cannot set Manager's allocator to NULL");
    allocator = value;
}
void Manager::Options::SetReaderFactory(IReaderFactory* value) {
    QV_ASSERT_MSG(value != NULL, "Cannot set Manager's reader factory to NULL");
    readerFactory = value;
}
void Manager::Options::SetWriterFactory(IWriterFactory* value) {
    QV_ASSERT_MSG(value != NULL, "Cannot set Manager's writer factory to NULL");
    writerFactory = value;
}
void Manager::Options::SetConverterFactory(IConverterFactory* value) {
    QV_ASSERT_MSG(value != NULL, "Cannot set Manager's converter factory to NULL");
    converterFactory = value;
}

bool Manager::Initialize(const Options& options) {
    QV_ASSERT_MSG(gInstance == NULL, "Instance already exists");
    QV_ASSERT_MSG(options.allocator != NULL, "Must pass in a valid allocator for the imageoperate modules");
    QV_ASSERT_MSG(options.readerFactory != NULL, "Must pass in a valid reader factory for the imageoperate modules");
    QV_ASSERT_MSG(options.writerFactory != NULL, "Must pass in a valid writer factory for the imageoperate modules");
    QV_ASSERT_MSG(options.converterFactory != NULL,
                  "Must pass in a valid converter factory for the imageoperate modules");
    // A second instance would leak the first; keep the one that exists.
    if (gInstance != nullptr || options.allocator == nullptr) return gInstance != nullptr;
    void* memory = options.allocator->AllocWithAlignment(sizeof(Manager), 4, nullptr);
    if (memory == nullptr) return false;
    Manager* instance = new (memory) Manager;
    instance->mAllocator = options.allocator;
    instance->mReaderFactory = options.readerFactory;
    instance->mWriterFactory = options.writerFactory;
    instance->mConverterFactory = options.converterFactory;
    gInstance = instance;
    return true;
}

bool Manager::InitializeWithDefaultFactories(const Options& options) {
    if (!Initialize(options)) return false;
    gDefaultReaderFactory = options.readerFactory;
    gDefaultWriterFactory = options.writerFactory;
    gDefaultConverterFactory = options.converterFactory;
    return true;
}

void Manager::Release() {
    QV_ASSERT_MSG(gInstance != NULL, "Instance does not exist, call Manager::Initialize");
    if (gInstance == nullptr) return;
    qv::IResourceAllocator* allocator = gInstance->mAllocator;
    QV_ASSERT_MSG(allocator != NULL, "Manager instance does not have valid allocator");
    if (allocator == nullptr) return;
    // A shared instance belongs to the module that created it: only detach.
    if (gShared) {
        gInstance = nullptr;
        gShared = false;
        return;
    }
    for (void** factory : {&gDefaultReaderFactory, &gDefaultWriterFactory, &gDefaultConverterFactory}) {
        if (*factory != nullptr) allocator->Free(*factory);
        *factory = nullptr;
    }
    allocator->Free(gInstance);
    gInstance = nullptr;
}

bool Manager::SetSharedInstance(Manager* instance) {
    QV_ASSERT_MSG(instance == NULL || gInstance == NULL,
                  "Unable to use a shared instance when ImageOperate manager already initilized");
    // Replacing a live instance would lose it; keep it and refuse.
    if (instance != nullptr && gInstance != nullptr) return false;
    gShared = instance != nullptr;
    gInstance = instance;
    return true;
}

Manager* Manager::GetInstance() { return gInstance; }
bool Manager::IsSharedInstance() { return gShared; }
Manager* TheManagerPtr() { return gInstance; }

#define QV_MANAGER_GETTER(Type, Name, member)                                                              \
    Type* Manager::Name() {                                                                                \
        QV_ASSERT_MSG(gInstance != NULL, "Manager is not initilized, call Manager::Initialize with a valid " \
                                         "option set");                                                    \
        return gInstance != nullptr ? gInstance->member : nullptr;                                         \
    }
QV_MANAGER_GETTER(qv::IResourceAllocator, GetAllocator, mAllocator)
QV_MANAGER_GETTER(IReaderFactory, GetReaderFactory, mReaderFactory)
QV_MANAGER_GETTER(IWriterFactory, GetWriterFactory, mWriterFactory)
QV_MANAGER_GETTER(IConverterFactory, GetConverterFactory, mConverterFactory)
#undef QV_MANAGER_GETTER

}  // namespace qv::graphics::imageoperate
