// Fuzzes the loading of graphics objects from arena images on a started
// device (the recording back end). A saved scene (vertex descriptor, vertex
// and index buffers, mesh, two rasters, a font raster texture, compiled
// state, mesh/compiled-state link) is built once; each input is laid over the stored objects from the
// first one on, so the arena's own checks pass and the graphics fix-ups see
// the damage. A refused image must be untouched; a loaded one must save
// again, and releasing it must leave no device object behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/font/render/font_state_arena.h"
#include "engine/font/render/raster_texture.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/index_buffer.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_compiled_state_link.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/raster.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_descriptor.h"
#include "fuzz/support/graphics_arena_load.h"
#include "platform/d3d9/recording_backend.h"

namespace {

using namespace qv::core::arena;
using namespace qv::graphics;
namespace font = qv::graphics::font;

// Builds one scene on the first input and lets every later run share it through GetScene.
// BuildAndSave fills an arena, mostly through Place, ties the objects together and saves the
// result into image, with objectsAt marking where the stored objects begin. Each input then goes
// to LoadDamagedImage with that saved image and the shared group. deviceObjects is the live count
// taken before the scene is built; the counts after the build and after each input must come back
// to it, so an object left behind aborts in the run that left it.
struct Scene {
    std::unique_ptr<d3d9::RecordingBackend> backend;
    std::vector<uint8_t> image;
    uint32_t objectsAt = 0;
    int deviceObjects = 0;
    ArenaGroup* group = nullptr;
};

// Allocates memory for the descriptor, lets build construct the object in it, then enters that
// same memory in the arena under the given type. The result is whatever build returned, null
// included.
template <typename Build>
void* Place(Arena* arena, uint32_t type, const qv::ResourceDescriptor& descriptor, Build build) {
    const qv::Resource memory = arena->Allocate(descriptor);
    void* object = build(memory);
    arena->AddObject(memory, type, descriptor);
    return object;
}

void BuildAndSave(Scene& scene) {
    // Every type added to the arena below appears in this list.
    const uint32_t types[] = {QVOBJECTTYPE_RAW,  QVGOBJECTTYPE_VDES,   QVGOBJECTTYPE_VBUF,          QVGOBJECTTYPE_IBUF,
                              QVGOBJECTTYPE_MESH, QVGOBJECTTYPE_RASTER, QVGOBJECTTYPE_COMPILEDSTATE,
                              QVGOBJECTTYPE_MESHCOMPILEDSTATELINK, font::RasterTexture::QVGOBJECTTYPE_RASTERTEXTURE};
    zqfuzz::SceneArena sceneArena(0x4301, 24, types);
    Arena* arena = sceneArena.arena;

    static const VertexDescriptor::BuildElement elements[2] = {{VertexDescriptor::USAGE_POSITION, 3, 0, 0},
                                                               {VertexDescriptor::USAGE_COLOR, 0, 0, 0}};
    // Static because the lambdas below capture nothing and so can name only variables with static
    // storage. The assignment stands apart from the declaration because the initialiser of a
    // static runs only once.
    static VertexDescriptor* vdesc = nullptr;
    vdesc = static_cast<VertexDescriptor*>(Place(arena, QVGOBJECTTYPE_VDES, VertexDescriptor::GetResourceDescriptor(2),
                                                 [](const qv::Resource& r) { return VertexDescriptor::Initialize(r, 2, elements); }));
    // The vertex descriptor has to be placed first, since the buffer is initialised from it.
    auto* vbuf = static_cast<VertexBuffer*>(Place(arena, QVGOBJECTTYPE_VBUF, qv::ResourceDescriptor(sizeof(VertexBuffer), 4),
                                                  [](const qv::Resource& r) { return VertexBuffer::Initialize(r, vdesc, 6, 0); }));
    auto* ibuf = static_cast<IndexBuffer*>(Place(arena, QVGOBJECTTYPE_IBUF, qv::ResourceDescriptor(sizeof(IndexBuffer), 4),
                                                 [](const qv::Resource& r) {
                                                     static const IndexDescriptor sixteen{d3d9::D3DFMT_INDEX16};
                                                     return IndexBuffer::Initialize(r, &sixteen, 2, 6, 0, 4);
                                                 }));
    auto* mesh = static_cast<Mesh*>(Place(arena, QVGOBJECTTYPE_MESH, Mesh::GetResourceDescriptor(1),
                                          [](const qv::Resource& r) { return Mesh::Initialize(r, 1); }));
    // A null here means the scene itself could not be built, whatever the input was, so the run
    // stops before the mesh is given the buffers.
    if (vdesc == nullptr || vbuf == nullptr || ibuf == nullptr || mesh == nullptr) abort();
    mesh->SetVertexBuffer(0, vbuf);
    mesh->SetIndexBuffer(ibuf);
    auto* texture = static_cast<Raster*>(Place(arena, QVGOBJECTTYPE_RASTER, qv::ResourceDescriptor(sizeof(Raster), 4),
                                               [](const qv::Resource& r) {
                                                   return Raster::Initialize(r, 4, 4, 0, Raster::TYPE_TEXTURE,
                                                                             d3d9::D3DFMT_A8R8G8B8);
                                               }));
    // The cube gives the image a block-compressed raster beside the uncompressed one. At 4 by 4
    // texels each DXT1 face is exactly one compressed block.
    auto* cube = static_cast<Raster*>(Place(arena, QVGOBJECTTYPE_RASTER, qv::ResourceDescriptor(sizeof(Raster), 4),
                                            [](const qv::Resource& r) {
                                                return Raster::Initialize(r, 4, 4, 1, Raster::TYPE_TEXTURE | Raster::TYPE_CUBE,
                                                                          d3d9::D3DFMT_DXT1);
                                            }));
    if (texture == nullptr || cube == nullptr) abort();
    // Create takes the bare main memory and the raster placed above, so the allocate, build and
    // add steps of Place are spelled out here.
    const qv::ResourceDescriptor pageDescriptor = font::RasterTexture::GetResourceDescriptor();
    const qv::Resource pageMemory = arena->Allocate(pageDescriptor);
    if (font::RasterTexture::Create(pageMemory.GetMainMemory(), texture) == nullptr) abort();
    arena->AddObject(pageMemory, font::RasterTexture::QVGOBJECTTYPE_RASTERTEXTURE, pageDescriptor);
    const uint32_t end = qvg_D3D9CS_DATATERMINATOR;
    // The first word is the stream's own size in bytes: 18 words of 4 make 72, the same as sizeof
    // stream, so it must change whenever words are added or removed. Between the two terminators
    // stand two groups of four words, numbered 0 and 1, holding the handles of the texture and the
    // cube; the fifth word has bits 0 and 1 set to match. The rasters are named by handle, not by
    // pointer, so both must exist before this line.
    const uint32_t stream[] = {18 * 4, 4, 0, 0, (1u << 0) | (1u << 1), 0, 0, 0,
                               end, 0, ObjectRef::HandleOf(texture), 0, 0, 1, ObjectRef::HandleOf(cube), 0, 0, end};
    const qv::ResourceDescriptor stateDescriptor(sizeof stream, 16);
    const qv::Resource stateMemory = arena->Allocate(stateDescriptor);
    // No constructor runs for the compiled state: these copied words are its whole content, and
    // the link below uses the memory as a CompiledState directly.
    std::memcpy(stateMemory.GetMainMemory(), stream, sizeof stream);
    arena->AddObject(stateMemory, QVGOBJECTTYPE_COMPILEDSTATE, stateDescriptor);
    // The link comes last because it refers to both the mesh and the compiled state.
    auto* link = static_cast<MeshCompiledStateLink*>(
        Place(arena, QVGOBJECTTYPE_MESHCOMPILEDSTATELINK, MeshCompiledStateLink::GetResourceDescriptor(1),
              [](const qv::Resource& r) { return MeshCompiledStateLink::Initialize(r, 1); }));
    link->SetMesh(mesh);
    link->SetCompiledState(0, static_cast<CompiledState*>(stateMemory.GetMainMemory()));

    if (!zqfuzz::SaveArena(arena, scene.image)) abort();
    scene.objectsAt = zqfuzz::FirstObjectOffset(scene.image);
}

Scene& GetScene() {
    static Scene scene = [] {
        Scene made;
        made.backend = zqfuzz::StartGraphicsArenaDevice();
        font::RegisterFontArenaCallbacks();
        // The baseline is read after the device has started but before the scene is built, so it
        // counts only what the device itself keeps.
        made.deviceObjects = made.backend->LiveObjects();
        BuildAndSave(made);
        // Checks the builder itself: an object it left behind would otherwise be blamed on the
        // first input.
        if (zqfuzz::DeviceObjectsLeft(*made.backend) != made.deviceObjects) abort();
        // Static because the group is used by every later load, long after this lambda has
        // returned.
        static ArenaGroupStorage storage(64);
        made.group = storage.GetGroup();
        return made;
    }();
    // Called only once the scene exists. Exit handlers and static destructors run in reverse
    // order, so a stop registered here runs before the scene and the back end it owns are
    // destroyed.
    zqfuzz::StopGraphicsArenaDeviceAtExit();
    return scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Scene& scene = GetScene();
    // The empty callback means that this target does nothing further of its own with an arena that
    // loads.
    zqfuzz::LoadDamagedImage(scene.image, scene.objectsAt, data, size, scene.group, [](Arena*) {});
    if (zqfuzz::DeviceObjectsLeft(*scene.backend) != scene.deviceObjects) abort();
    return 0;
}
