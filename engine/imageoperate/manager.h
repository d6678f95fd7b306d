// The image library's process-wide singleton: the allocator the library uses
// when a caller passes none, and the reader, writer and converter factories
// through which it finds its file modules and pixel movers. Created and
// released on the host's thread; its statics are plain variables.
#pragma once

#include "engine/core/resource/resource_allocator.h"

namespace qv::graphics::imageoperate {

class IReaderFactory;
class IWriterFactory;
class IConverterFactory;

// The tag of every allocation the library makes.
inline constexpr const char kAllocationTag[] = "imageoperate";

class Manager {
  public:
    struct Options {
        Options();
        Options(qv::IResourceAllocator* allocator, IReaderFactory* readerFactory, IWriterFactory* writerFactory,
                IConverterFactory* converterFactory);

        void SetAllocator(qv::IResourceAllocator* allocator);
        void SetReaderFactory(IReaderFactory* factory);
        void SetWriterFactory(IWriterFactory* factory);
        void SetConverterFactory(IConverterFactory* factory);

        qv::IResourceAllocator* allocator;
        IReaderFactory* readerFactory;
        IWriterFactory* writerFactory;
        IConverterFactory* converterFactory;
    };

    // With the default allocator and the library's own factories (defined
    // by the library module, which knows them).
    static bool Initialize();
    static bool Initialize(const Options& options);
    static void Release();
    static bool SetSharedInstance(Manager* instance);
    static Manager* GetInstance();
    static bool IsSharedInstance();

    static qv::IResourceAllocator* GetAllocator();
    static IReaderFactory* GetReaderFactory();
    static IWriterFactory* GetWriterFactory();
    static IConverterFactory* GetConverterFactory();

    // Publishes an instance whose factories are the library's own, created
    // by Initialize() in the allocator; Release frees them with the instance.
    static bool InitializeWithDefaultFactories(const Options& options);

  private:
    qv::IResourceAllocator* mAllocator;
    IReaderFactory* mReaderFactory;
    IWriterFactory* mWriterFactory;
    IConverterFactory* mConverterFactory;
};

Manager* TheManagerPtr();

}  // namespace qv::graphics::imageoperate
