// Fuzz helper: loading damaged graphics arena images on a started device
// (the recording back end). An input is laid over a saved image's objects
// from the first one on, so the arena's own checks pass and the graphics
// fix-ups see the damage. A refused image must be untouched; a loaded one
// must save again, and releasing it must leave no device object behind.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/format/arena_format.h"
#include "engine/arena/format/arena_sections_layout.h"
#include "engine/arena/format/le_field.h"
#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/device.h"
#include "engine/graphics/dynamic_index_buffer_manager.h"
#include "engine/graphics/dynamic_vertex_buffer_manager.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/index_buffer.h"
#include "engine/graphics/static_buffer_manager.h"
#include "engine/graphics/vertex_buffer.h"
#include "platform/d3d9/recording_backend.h"

namespace zqfuzz {

inline bool QuietAssert(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }

inline bool AppendArenaBytes(const void* data, uint32_t size, uint32_t padding, void* user) {
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    out->insert(out->end(), padding, 0);
    if (size != 0) out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return true;
}

inline bool SaveArena(qv::core::arena::Arena* arena, std::vector<uint8_t>& out) {
    using qv::core::arena::Arena;
    qv::core::arena::ArenaIterator iterator;
    if (!Arena::UnfixStart(arena, &iterator, 0)) return false;
    while (Arena::UnfixNext(&iterator)) {
    }
    if (!Arena::RefixStart(&iterator, AppendArenaBytes, &out)) return false;
    while (Arena::RefixNext(&iterator)) {
    }
    return true;
}

// A live arena of `types` in the default allocator, to build a scene in and
// save; aborts when it cannot be made.
class SceneArena {
  public:
    template <size_t N>
    SceneArena(uint32_t arenaId, uint32_t maxEntries, const uint32_t (&types)[N]) {
        using namespace qv::core::arena;
        alignas(4) static uint8_t sections[512];
        WriteArenaSectionsBlock(sections, arenaId, types, N, nullptr, 0);
        const qv::ResourceDescriptor pool(16384, 16);
        const qv::ResourceDescriptor descriptor = Arena::GetResourceDescriptor(maxEntries, false, arenaId, sections, pool);
        m_resource = qv::GetDefaultAllocator()->Allocate(descriptor, "fuzz arena");
        arena = Arena::Initialize(m_resource, maxEntries, false, arenaId, sections, pool, GetDefaultArenaGroup());
        if (arena == nullptr) abort();
    }
    ~SceneArena() {
        arena->Release();
        qv::GetDefaultAllocator()->Free(m_resource);
    }
    SceneArena(const SceneArena&) = delete;
    SceneArena& operator=(const SceneArena&) = delete;

    qv::core::arena::Arena* arena = nullptr;

  private:
    qv::Resource m_resource;
};

// Where a saved image's first object lies.
inline uint32_t FirstObjectOffset(const std::vector<uint8_t>& image) {
    using namespace qv::core::arena;
    return LoadU32(image.data() + LoadU32(image.data() + kRecDictStart));
}

// The buffer managers keep freed buffers for reuse; purged, only the
// objects still held remain.
inline int DeviceObjectsLeft(const d3d9::RecordingBackend& backend) {
    using namespace qv::graphics;
    VertexBufferManager::Purge();
    IndexBufferManager::Purge();
    DynamicVertexBufferManager::Purge();
    DynamicIndexBufferManager::Purge();
    return backend.LiveObjects();
}

// Opens the arena module with the graphics types' callbacks and starts a
// device on a recording back end; aborts when it cannot. Call once.
inline std::unique_ptr<d3d9::RecordingBackend> StartGraphicsArenaDevice() {
    using namespace qv::graphics;
    qv::core::debug::SetAssertHook(QuietAssert);
    alignas(16) static uint8_t registry[16384];
    qv::core::arena::qvArenaOpen(registry, sizeof registry, qv::core::arena::GetDefaultArenaIdMap());
    RegisterFixupCallbacks();
    RegisterUnfixCallbacks();
    auto backend = std::make_unique<d3d9::RecordingBackend>(d3d9::MakeRecordingConfig(d3d9::CapsPreset::Full));
    backend->InstallAsFactory();
    Device::D3D9SetOutputD3DDeviceCapsInfo(false);
    Device::D3D9SetWindowHandle(0x10);
    if (Device::Initialize() != 1) abort();
    Device::Parameters parameters(Device::SIZE_640x480);
    if (Device::Start(parameters) != 1) abort();
    return backend;
}

// The device lets go of its objects before the handle table goes at exit:
// register after the back end is made, so it runs before the back end goes.
inline void StopGraphicsArenaDeviceAtExit() {
    static const bool registered = std::atexit([] {
        qv::graphics::Device::Stop();
        qv::graphics::Device::Release();
    }) == 0;
    (void)registered;
}

// Loads `image` with `data` laid over it from `objectsAt`; `loaded`, when
// given, sees a loaded arena before it is saved again and released.
template <typename Loaded>
void LoadDamagedImage(const std::vector<uint8_t>& image, uint32_t objectsAt, const uint8_t* data, size_t size,
                      qv::core::arena::ArenaGroup* group, Loaded loaded) {
    std::vector<uint8_t> bytes = image;
    for (size_t i = 0; i < size && objectsAt + i < bytes.size(); ++i) bytes[objectsAt + i] ^= data[i];
    const size_t rounded = (bytes.size() + 15) / 16 * 16;
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(16, rounded));
    std::memcpy(block, bytes.data(), bytes.size());
    qv::core::arena::Arena* arena =
        qv::core::arena::Arena::InitializeFromMemoryDump(block, bytes.size(), nullptr, group);
    if (arena == nullptr) {
        if (std::memcmp(block, bytes.data(), bytes.size()) != 0) abort();  // a refused image is untouched
    } else {
        loaded(arena);
        std::vector<uint8_t> again;
        SaveArena(arena, again);
        arena->Release();
    }
    std::free(block);
}

}  // namespace zqfuzz
