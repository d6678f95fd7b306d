// Fuzzes the loading of graphics objects from arena images on a started
// device (the recording back end). A saved scene (vertex descriptor, vertex
// and index buffers, mesh, two rasters, a font raster texture, compiled
// state, mesh/compiled-state link) is built once; each input is laid over the stored objects from the
// first one on, so the arena's own checks pass and the graphics fix-ups see
// the damage. A refused image must be untouched; a loaded one must save
// again, and releasing it must leave no device object behind.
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
#include "engine/font/render/font_state_arena.h"
#include "engine/font/render/raster_texture.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/device.h"
#include "engine/graphics/dynamic_index_buffer_manager.h"
#include "engine/graphics/dynamic_vertex_buffer_manager.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/index_buffer.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_compiled_state_link.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/raster.h"
#include "engine/graphics/static_buffer_manager.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_descriptor.h"
#include "platform/d3d9/recording_backend.h"

namespace {

using namespace qv::core::arena;
using namespace qv::graphics;
namespace font = qv::graphics::font;

bool QuietAssert(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }

bool AppendBytes(const void* data, uint32_t size, uint32_t padding, void* user) {
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    out->insert(out->end(), padding, 0);
    if (size != 0) out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return true;
}

bool Save(Arena* arena, std::vector<uint8_t>& out) {
    ArenaIterator iterator;
    if (!Arena::UnfixStart(arena, &iterator, 0)) return false;
    while (Arena::UnfixNext(&iterator)) {
    }
    if (!Arena::RefixStart(&iterator, AppendBytes, &out)) return false;
    while (Arena::RefixNext(&iterator)) {
    }
    return true;
}

struct Scene {
    std::unique_ptr<d3d9::RecordingBackend> backend;
    std::vector<uint8_t> image;
    uint32_t objectsAt = 0;
    int deviceObjects = 0;
    ArenaGroup* group = nullptr;
};

template <typename Build>
void* Place(Arena* arena, uint32_t type, const qv::ResourceDescriptor& descriptor, Build build) {
    const qv::Resource memory = arena->Allocate(descriptor);
    void* object = build(memory);
    arena->AddObject(memory, type, descriptor);
    return object;
}

void BuildAndSave(Scene& scene) {
    const uint32_t types[] = {QVOBJECTTYPE_RAW,  QVGOBJECTTYPE_VDES,   QVGOBJECTTYPE_VBUF,          QVGOBJECTTYPE_IBUF,
                              QVGOBJECTTYPE_MESH, QVGOBJECTTYPE_RASTER, QVGOBJECTTYPE_COMPILEDSTATE,
                              QVGOBJECTTYPE_MESHCOMPILEDSTATELINK, font::RasterTexture::QVGOBJECTTYPE_RASTERTEXTURE};
    alignas(4) static uint8_t sections[512];
    WriteArenaSectionsBlock(sections, 0x4301, types, sizeof types / sizeof types[0], nullptr, 0);
    const qv::ResourceDescriptor pool(16384, 16);
    const qv::ResourceDescriptor descriptor = Arena::GetResourceDescriptor(24, false, 0x4301, sections, pool);
    qv::Resource resource = qv::GetDefaultAllocator()->Allocate(descriptor, "fuzz arena");
    Arena* arena = Arena::Initialize(resource, 24, false, 0x4301, sections, pool, GetDefaultArenaGroup());
    if (arena == nullptr) abort();

    static const VertexDescriptor::BuildElement elements[2] = {{VertexDescriptor::USAGE_POSITION, 3, 0, 0},
                                                               {VertexDescriptor::USAGE_COLOR, 0, 0, 0}};
    static VertexDescriptor* vdesc = nullptr;
    vdesc = static_cast<VertexDescriptor*>(Place(arena, QVGOBJECTTYPE_VDES, VertexDescriptor::GetResourceDescriptor(2),
                                                 [](const qv::Resource& r) { return VertexDescriptor::Initialize(r, 2, elements); }));
    auto* vbuf = static_cast<VertexBuffer*>(Place(arena, QVGOBJECTTYPE_VBUF, qv::ResourceDescriptor(sizeof(VertexBuffer), 4),
                                                  [](const qv::Resource& r) { return VertexBuffer::Initialize(r, vdesc, 6, 0); }));
    auto* ibuf = static_cast<IndexBuffer*>(Place(arena, QVGOBJECTTYPE_IBUF, qv::ResourceDescriptor(sizeof(IndexBuffer), 4),
                                                 [](const qv::Resource& r) {
                                                     static const IndexDescriptor sixteen{d3d9::D3DFMT_INDEX16};
                                                     return IndexBuffer::Initialize(r, &sixteen, 2, 6, 0, 4);
                                                 }));
    auto* mesh = static_cast<Mesh*>(Place(arena, QVGOBJECTTYPE_MESH, Mesh::GetResourceDescriptor(1),
                                          [](const qv::Resource& r) { return Mesh::Initialize(r, 1); }));
    if (vdesc == nullptr || vbuf == nullptr || ibuf == nullptr || mesh == nullptr) abort();
    mesh->SetVertexBuffer(0, vbuf);
    mesh->SetIndexBuffer(ibuf);
    auto* texture = static_cast<Raster*>(Place(arena, QVGOBJECTTYPE_RASTER, qv::ResourceDescriptor(sizeof(Raster), 4),
                                               [](const qv::Resource& r) {
                                                   return Raster::Initialize(r, 4, 4, 0, Raster::TYPE_TEXTURE,
                                                                             d3d9::D3DFMT_A8R8G8B8);
                                               }));
    auto* cube = static_cast<Raster*>(Place(arena, QVGOBJECTTYPE_RASTER, qv::ResourceDescriptor(sizeof(Raster), 4),
                                            [](const qv::Resource& r) {
                                                return Raster::Initialize(r, 4, 4, 1, Raster::TYPE_TEXTURE | Raster::TYPE_CUBE,
                                                                          d3d9::D3DFMT_DXT1);
                                            }));
    if (texture == nullptr || cube == nullptr) abort();
    const qv::ResourceDescriptor pageDescriptor = font::RasterTexture::GetResourceDescriptor();
    const qv::Resource pageMemory = arena->Allocate(pageDescriptor);
    if (font::RasterTexture::Create(pageMemory.GetMainMemory(), texture) == nullptr) abort();
    arena->AddObject(pageMemory, font::RasterTexture::QVGOBJECTTYPE_RASTERTEXTURE, pageDescriptor);
    const uint32_t end = qvg_D3D9CS_DATATERMINATOR;
    const uint32_t stream[] = {18 * 4, 4, 0, 0, (1u << 0) | (1u << 1), 0, 0, 0,
                               end, 0, ObjectRef::HandleOf(texture), 0, 0, 1, ObjectRef::HandleOf(cube), 0, 0, end};
    const qv::ResourceDescriptor stateDescriptor(sizeof stream, 16);
    const qv::Resource stateMemory = arena->Allocate(stateDescriptor);
    std::memcpy(stateMemory.GetMainMemory(), stream, sizeof stream);
    arena->AddObject(stateMemory, QVGOBJECTTYPE_COMPILEDSTATE, stateDescriptor);
    auto* link = static_cast<MeshCompiledStateLink*>(
        Place(arena, QVGOBJECTTYPE_MESHCOMPILEDSTATELINK, MeshCompiledStateLink::GetResourceDescriptor(1),
              [](const qv::Resource& r) { return MeshCompiledStateLink::Initialize(r, 1); }));
    link->SetMesh(mesh);
    link->SetCompiledState(0, static_cast<CompiledState*>(stateMemory.GetMainMemory()));

    if (!Save(arena, scene.image)) abort();
    scene.objectsAt = LoadU32(scene.image.data() + LoadU32(scene.image.data() + kRecDictStart));
    arena->Release();
    qv::GetDefaultAllocator()->Free(resource);
}

// The buffer managers keep freed buffers for reuse; purged, only the
// objects still held remain.
int DeviceObjectsLeft(const Scene& scene) {
    VertexBufferManager::Purge();
    IndexBufferManager::Purge();
    DynamicVertexBufferManager::Purge();
    DynamicIndexBufferManager::Purge();
    return scene.backend->LiveObjects();
}

// The device lets go of its objects before the handle table goes at exit.
void StopDevice() {
    Device::Stop();
    Device::Release();
}

Scene& GetScene() {
    static Scene scene = [] {
        Scene made;
        qv::core::debug::SetAssertHook(QuietAssert);
        alignas(16) static uint8_t registry[16384];
        qvArenaOpen(registry, sizeof registry, GetDefaultArenaIdMap());
        qv::graphics::RegisterFixupCallbacks();
        qv::graphics::RegisterUnfixCallbacks();
        font::RegisterFontArenaCallbacks();
        made.backend = std::make_unique<d3d9::RecordingBackend>(d3d9::MakeRecordingConfig(d3d9::CapsPreset::Full));
        made.backend->InstallAsFactory();
        Device::D3D9SetOutputD3DDeviceCapsInfo(false);
        Device::D3D9SetWindowHandle(0x10);
        if (Device::Initialize() != 1) abort();
        Device::Parameters parameters(Device::SIZE_640x480);
        if (Device::Start(parameters) != 1) abort();
        made.deviceObjects = made.backend->LiveObjects();
        BuildAndSave(made);
        if (DeviceObjectsLeft(made) != made.deviceObjects) abort();
        static ArenaGroupStorage storage(64);
        made.group = storage.GetGroup();
        return made;
    }();
    // Registered after the scene, so it runs before the scene's back end goes.
    static const bool stopsAtExit = std::atexit(StopDevice) == 0;
    (void)stopsAtExit;
    return scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Scene& scene = GetScene();
    std::vector<uint8_t> bytes = scene.image;
    for (size_t i = 0; i < size && scene.objectsAt + i < bytes.size(); ++i) bytes[scene.objectsAt + i] ^= data[i];
    const size_t rounded = (bytes.size() + 15) / 16 * 16;
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(16, rounded));
    std::memcpy(block, bytes.data(), bytes.size());
    Arena* arena = Arena::InitializeFromMemoryDump(block, bytes.size(), nullptr, scene.group);
    if (arena == nullptr) {
        if (std::memcmp(block, bytes.data(), bytes.size()) != 0) abort();  // a refused image is untouched
    } else {
        std::vector<uint8_t> again;
        Save(arena, again);
        arena->Release();
    }
    if (DeviceObjectsLeft(scene) != scene.deviceObjects) abort();
    std::free(block);
    return 0;
}
