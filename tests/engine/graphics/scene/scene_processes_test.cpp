// A scene saved by one process and drawn by another. The test runs this
// program twice more: the writer builds a scene arena (vertex descriptor,
// vertex and index buffers, mesh, rasters of two formats, compiled state,
// mesh/compiled-state link, render object with its embedded state and
// mesh), draws it through the OpenGL back end and saves the arena and the
// picture; the reader loads the arena, draws it the same way and saves the
// picture and a second save of the loaded arena. Both pictures must be
// equal and show the textured quad, and both saves must be equal.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/format/arena_sections_layout.h"
#include "engine/atom/process_atom_table.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/build_state.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/device.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/index_buffer.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_compiled_state_link.h"
#include "engine/graphics/raster.h"
#include "engine/graphics/render_object.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_descriptor.h"
#include "platform/d3d9gl/gl_backend.h"
#include "tests/support/graphics_driver_hold.h"
#include "tests/support/render_target_frame.h"

namespace {

using namespace qv::graphics;
using namespace qv::core::arena;

// Both processes use the same shader identifier: the saved state names its shader by it, and the
// reader has to register a shader under it before loading.
constexpr uint32_t kSceneArenaId = 0x4401;
constexpr uint32_t kSceneShaderId = 0x7301;
constexpr uint32_t kClearColour = 0xFF203040;
// Entries count from 0 in the order Build adds them: descriptor 0, vertex buffer 1, index buffer
// 2, mesh 3, rasters 4 and 5, compiled state 6, link 7, render object 8.
enum : uint32_t { kRenderObjectEntry = 8 };

// Has to match the vertex descriptor built below: 12 bytes of position, 4 of colour and 8 of
// texture coordinates make the stride of 24 that Build checks.
struct SceneVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

bool PassThroughDispatch(Shader*, const Mesh*) { return true; }

// The write callback of the save. Padding comes before the data as zero bytes, which keeps the
// vector's length equal to the position in the image; a piece of size 0 adds its padding alone and
// its data pointer is not used.
bool AppendBytes(const void* data, uint32_t size, uint32_t padding, void* user) {
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    out->insert(out->end(), padding, 0);
    if (size != 0) out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return true;
}

// Saving takes two passes over the arena: unfix runs to its end, then refix runs and hands the
// bytes to AppendBytes. Both loops must finish before the arena is used again, since the objects
// are changed into stored form and back on the way.
std::vector<uint8_t> SaveImage(Arena* arena) {
    std::vector<uint8_t> out;
    ArenaIterator iterator;
    EXPECT_TRUE(Arena::UnfixStart(arena, &iterator, 0));
    while (Arena::UnfixNext(&iterator)) {
    }
    EXPECT_TRUE(Arena::RefixStart(&iterator, AppendBytes, &out));
    while (Arena::RefixNext(&iterator)) {
    }
    return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
// A file that cannot be opened gives an empty vector, which the parent test takes as the sign that
// no picture was drawn.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One process's device on the OpenGL back end, with the arena library and
// the graphics types' callbacks, and a shader that lets the fixed stages draw.
class SceneProcess {
  public:
    // Sets up in order of need: the back end is installed as the factory before the device is
    // initialised, and the arena library is open before the callbacks are registered with it. On
    // false the caller skips the role and prints why.
    bool Start(std::string* why) {
        zqtest::HoldGraphicsDriver();
        backend = d3d9::GlBackend::Create(why);
        if (backend == nullptr) return false;
        backend->InstallAsFactory();
        // Static, because the arena library goes on using this memory after Start returns.
        alignas(16) static uint8_t registry[16384];
        if (!qv::core::atom::InitializeProcessAtomTable() || !qvArenaOpen(registry, sizeof registry, GetDefaultArenaIdMap()) ||
            !RegisterFixupCallbacks() || !RegisterUnfixCallbacks())
            return false;
        Device::D3D9SetOutputD3DDeviceCapsInfo(false);
        Device::D3D9SetWindowHandle(0x10);
        if (Device::Initialize() != 1) return false;
        Device::Parameters parameters(Device::SIZE_640x480);
        if (Device::Start(parameters) != 1) return false;
        shader.Initialize(kSceneShaderId, PassThroughDispatch);
        return true;
    }
    // Clears the active descriptor and shader before they go, then shuts the device down. The
    // scene or loaded arena has to be released before this call, as both roles do.
    void Stop() {
        ActiveState::SetVertexDescriptor(nullptr);
        D3D9ActiveState::m_shader = nullptr;
        shader.Release();
        Device::Stop();
        Device::Release();
    }

    // Draws the render object on a cleared target and reads the target back.
    std::vector<uint8_t> Draw(RenderObject* object) {
        d3d9::IDirect3DDevice9* device = Device::D3D9GetDevice();
        EXPECT_TRUE(Device::SceneBegin());
        device->Clear(0, nullptr, d3d9::D3DCLEAR_TARGET | d3d9::D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0);
        object->Dispatch();
        Device::SceneEnd();
        // Read after the scene has ended, so that the draw is part of the picture.
        const zqtest::RenderTargetFrame frame = zqtest::ReadRenderTarget(device);
        std::vector<uint8_t> picture(frame.pixels.size() * 4);
        // With an empty frame both data pointers may be null, which memcpy does not allow even for
        // zero bytes.
        if (!picture.empty()) std::memcpy(picture.data(), frame.pixels.data(), picture.size());
        return picture;
    }

    std::unique_ptr<d3d9::GlBackend> backend;
    Shader shader;
};

// Allocates, builds and records one object in the arena. The entry is added even when build
// returns null, so the caller has to check the result.
template <typename T, typename Build>
T* Place(Arena* arena, uint32_t type, const qv::ResourceDescriptor& descriptor, Build build) {
    const qv::Resource memory = arena->Allocate(descriptor);
    T* object = build(memory);
    arena->AddObject(memory, type, descriptor);
    return object;
}

// The scene, entry by entry: the render object is entry kRenderObjectEntry
// (the mesh, rasters, state and link before it), the blocks of contents follow.
struct SceneArena {
    qv::Resource resource;
    Arena* arena = nullptr;
    RenderObject* object = nullptr;

    // Fills the arena with the whole scene. A failed ASSERT returns from this function and not
    // from the test, so the caller must look for a fatal failure before it uses object.
    void Build(Shader* shader) {
        // Lists the type of each object placed below, together with the raw type; a new kind of
        // object in the scene needs its type added here.
        const uint32_t types[] = {QVOBJECTTYPE_RAW,     QVGOBJECTTYPE_VDES,          QVGOBJECTTYPE_VBUF,
                                  QVGOBJECTTYPE_IBUF,    QVGOBJECTTYPE_MESH,          QVGOBJECTTYPE_RASTER,
                                  QVGOBJECTTYPE_COMPILEDSTATE, QVGOBJECTTYPE_MESHCOMPILEDSTATELINK,
                                  QVGOBJECTTYPE_RENDEROBJECT};
        alignas(4) static uint8_t sections[512];
        WriteArenaSectionsBlock(sections, kSceneArenaId, types, sizeof types / sizeof types[0], nullptr, 0);
        const qv::ResourceDescriptor pool(32768, 16);
        // Room for 24 entries: the nine objects and the blocks of contents that follow them. Size
        // and Initialize must be given the same capacity, identifier, sections and pool.
        resource = qv::GetDefaultAllocator()->Allocate(Arena::GetResourceDescriptor(24, false, kSceneArenaId, sections, pool),
                                                       "scene arena");
        arena = Arena::Initialize(resource, 24, false, kSceneArenaId, sections, pool, GetDefaultArenaGroup());
        ASSERT_NE(arena, nullptr);

        static const VertexDescriptor::BuildElement elements[3] = {{VertexDescriptor::USAGE_POSITION, 2, 0, 0},
                                                                   {VertexDescriptor::USAGE_COLOR, 41, 0, 0},
                                                                   {VertexDescriptor::USAGE_TEXCOORD, 1, 0, 0}};
        // Static, so that the captureless lambda that builds the vertex buffer can name it.
        static VertexDescriptor* vdesc;
        vdesc = Place<VertexDescriptor>(arena, QVGOBJECTTYPE_VDES, VertexDescriptor::GetResourceDescriptor(3),
                                        [](const qv::Resource& r) { return VertexDescriptor::Initialize(r, 3, elements); });
        auto* vbuf = Place<VertexBuffer>(arena, QVGOBJECTTYPE_VBUF, qv::ResourceDescriptor(sizeof(VertexBuffer), 4),
                                         [](const qv::Resource& r) { return VertexBuffer::Initialize(r, vdesc, 4, 0); });
        auto* ibuf = Place<IndexBuffer>(arena, QVGOBJECTTYPE_IBUF, qv::ResourceDescriptor(sizeof(IndexBuffer), 4),
                                        [](const qv::Resource& r) {
                                            static const IndexDescriptor sixteen{d3d9::D3DFMT_INDEX16};
                                            return IndexBuffer::Initialize(r, &sixteen, 2, 6, 0, PRIMITIVETYPE_TRIANGLES);
                                        });
        ASSERT_NE(vdesc, nullptr);
        ASSERT_NE(vbuf, nullptr);
        ASSERT_NE(ibuf, nullptr);
        // The quad is copied as raw SceneVertex records, so a stride other than the size of the
        // struct would scatter its fields.
        ASSERT_EQ(vdesc->GetStride(), sizeof(SceneVertex));
        const SceneVertex quad[4] = {{-0.5f, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0},
                                     {0.5f, 0.5f, 0.5f, 0xFFFFFFFF, 1, 0},
                                     {-0.5f, -0.5f, 0.5f, 0xFFFFFFFF, 0, 1},
                                     {0.5f, -0.5f, 0.5f, 0xFF80FF80, 1, 1}};
        // The buffer's vertices may begin partway into the device buffer, so the lock starts at
        // first vertex * stride: with a first vertex of 10 that is byte 240.
        void* vertices = vbuf->D3D9Lock(QVGVERTEXBUFFERLOCK_WRITE, vbuf->GetFirstVertex() * vbuf->GetStride(), sizeof quad);
        ASSERT_NE(vertices, nullptr);
        std::memcpy(vertices, quad, sizeof quad);
        vbuf->Unlock();
        LockedIndexBuffer locked;
        ASSERT_NE(ibuf->Lock(QVGINDEXBUFFERLOCK_WRITE, locked), nullptr);
        // Two triangles that share the edge between vertices 1 and 2.
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(locked.indices, indices, sizeof indices);
        ibuf->Unlock(locked);
        Mesh* mesh = Place<Mesh>(arena, QVGOBJECTTYPE_MESH, Mesh::GetResourceDescriptor(1),
                                 [](const qv::Resource& r) { return Mesh::Initialize(r, 1); });
        // The buffers are in the same arena as the mesh, so the mesh can be saved with references
        // that the reader resolves inside the loaded arena.
        mesh->SetVertexBuffer(0, vbuf);
        mesh->SetIndexBuffer(ibuf);

        // A 4x4 checker of four colours, and a DXT1 raster beside it.
        Raster* texture = Place<Raster>(arena, QVGOBJECTTYPE_RASTER, qv::ResourceDescriptor(sizeof(Raster), 4),
                                        [](const qv::Resource& r) {
                                            return Raster::Initialize(r, 4, 4, 1, Raster::TYPE_TEXTURE, d3d9::D3DFMT_A8R8G8B8);
                                        });
        // No state uses this raster, so it does not show in the picture. It is there for the save:
        // its contents have to survive the load for the second save to equal the first.
        Raster* dxt = Place<Raster>(arena, QVGOBJECTTYPE_RASTER, qv::ResourceDescriptor(sizeof(Raster), 4),
                                    [](const qv::Resource& r) {
                                        return Raster::Initialize(r, 4, 4, 1, Raster::TYPE_TEXTURE, d3d9::D3DFMT_DXT1);
                                    });
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(dxt, nullptr);
        const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
        uint32_t texels[16];
        // The first term picks the column half and the second the row half. Texel 6 is at x = 2, y
        // = 1 and gives 1 + 2 * 0 = 1, green; texel 9 is at x = 1, y = 2 and gives 0 + 2 * 1 = 2,
        // blue.
        for (uint32_t i = 0; i < 16; ++i) texels[i] = colours[((i % 4) / 2) + 2 * ((i / 4) / 2)];
        // A 4x4 DXT1 level is a single block of 8 bytes.
        const uint8_t dxtBlock[8] = {0x00, 0xF8, 0x1F, 0x00, 0x1B, 0x1B, 0xE4, 0xE4};
        ASSERT_TRUE(texture->Fill(texels, 0));
        ASSERT_TRUE(dxt->Fill(dxtBlock, 0));

        const qv::ResourceDescriptor buildDescriptor = BuildState::GetResourceDescriptor(kSceneShaderId, 2);
        std::vector<uint8_t> buildMemory(buildDescriptor.GetSize() + 16);
        // The vector promises no 16-byte alignment, so the start is rounded up; the 16 extra bytes
        // allocated above cover the at most 15 skipped.
        void* aligned = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(buildMemory.data()) + 15) & ~uintptr_t(15));
        BuildState* build = BuildState::Initialize(qv::Resource(aligned), kSceneShaderId, 2, qv::GetDefaultAllocator());
        ASSERT_NE(build, nullptr);
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        build->D3D9SetShader(shader);
        build->D3D9SetPrimitiveType(PRIMITIVETYPE_TRIANGLES);
        build->D3D9SetTransform(identity, 4);
        build->D3D9SetVertexDescriptor(vdesc);
        build->D3D9SetRenderState(137, 0);  // LIGHTING off: the vertex colours modulate the texture
        build->D3D9SetRenderState(22, 1);   // CULLMODE none
        build->D3D9SetRaster(0, texture);
        build->D3D9SetSamplerState(0, 5, 1);  // MAGFILTER point
        build->D3D9SetSamplerState(0, 6, 1);  // MINFILTER point

        const qv::ResourceDescriptor stateDescriptor = CompiledState::D3D9GetResourceDescriptor(build, build);
        const qv::Resource stateMemory = arena->Allocate(stateDescriptor);
        // Compiled from the build state as it is now, so the settings above have to be complete
        // before this line.
        CompiledState* state = CompiledState::D3D9Initialize(stateMemory, build, build);
        arena->AddObject(stateMemory, QVGOBJECTTYPE_COMPILEDSTATE, stateDescriptor);
        auto* link = Place<MeshCompiledStateLink>(arena, QVGOBJECTTYPE_MESHCOMPILEDSTATELINK,
                                                  MeshCompiledStateLink::GetResourceDescriptor(1),
                                                  [](const qv::Resource& r) { return MeshCompiledStateLink::Initialize(r, 1); });
        link->SetMesh(mesh);
        link->SetCompiledState(0, state);
        Mesh* parts[1] = {mesh};
        BuildState* builds[1] = {build};
        const qv::ResourceDescriptor objectDescriptor = RenderObject::GetResourceDescriptor(1, parts, builds, 0);
        const qv::Resource objectMemory = arena->Allocate(objectDescriptor);
        // The render object embeds its own state and mesh, so it takes up arena memory apart from
        // the compiled state and mesh entries above.
        object = RenderObject::Initialize(objectMemory, 1, parts, builds, 0);
        const uint32_t index = arena->AddObject(objectMemory, QVGOBJECTTYPE_RENDEROBJECT, objectDescriptor);
        // The build state was just the source for the compiled state and the render object. It has
        // to be released here, while buildMemory, a local of this function, still exists.
        build->Release();
        ASSERT_NE(state, nullptr);
        ASSERT_NE(object, nullptr);
        // The reader finds the render object by this number alone, so a change in the order of
        // entries must fail here and not in the other process.
        ASSERT_EQ(index, uint32_t(kRenderObjectEntry));
    }
    // Works after a Build that stopped early, because each part is checked first. The arena goes
    // before the memory it lives in.
    void Release() {
        if (arena != nullptr) arena->Release();
        if (resource.GetMainMemory() != nullptr) qv::GetDefaultAllocator()->Free(resource);
    }
};

// Empty when the variable is not set, which tells a role that the parent test did not start it.
std::string SceneDir() {
    const char* dir = std::getenv("ZQ_SCENE_DIR");
    return dir != nullptr ? dir : "";
}

// Runs this program with one role; its exit status.
int RunRole(const char* role, const std::string& dir) {
    char self[4096] = {};
    // readlink does not end the path with a zero, so the string below is made from the returned
    // length.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return -1;
    // The directory goes to the child through its environment, the filter picks the one role, and
    // both output streams land in a log named after the role.
    const std::string command = "ZQ_SCENE_DIR='" + dir + "' '" + std::string(self, size_t(length)) +
                                "' --gtest_filter=SceneProcessRole." + role + " > '" + dir + "/" + role + ".log' 2>&1";
    return std::system(command.c_str());
}

}  // namespace

// The roles the parent runs; skipped when run on their own.
TEST(SceneProcessRole, Write) {
    const std::string dir = SceneDir();
    if (dir.empty()) GTEST_SKIP() << "run by SceneProcesses";
    SceneProcess process;
    std::string why;
    // A skipped role still exits with status 0, so the parent sees success; the picture file that
    // is not there tells it what happened.
    if (!process.Start(&why)) GTEST_SKIP() << "no OpenGL device here: " << why;
    SceneArena scene;
    scene.Build(&process.shader);
    // Ends the role when Build stopped early, since object may then still be null.
    ASSERT_FALSE(HasFatalFailure());
    // The picture is taken before the arena is saved, so saving cannot have affected it.
    WriteFile(dir + "/before.rgba", process.Draw(scene.object));
    WriteFile(dir + "/scene.arena", SaveImage(scene.arena));
    scene.Release();
    process.Stop();
}

TEST(SceneProcessRole, Read) {
    const std::string dir = SceneDir();
    if (dir.empty()) GTEST_SKIP() << "run by SceneProcesses";
    SceneProcess process;
    std::string why;
    if (!process.Start(&why)) GTEST_SKIP() << "no OpenGL device here: " << why;
    const std::vector<uint8_t> image = ReadFile(dir + "/scene.arena");
    ASSERT_FALSE(image.empty());
    // aligned_alloc wants a size that is a multiple of the alignment, so the length is rounded up:
    // 100 bytes become 112.
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(16, (image.size() + 15) / 16 * 16));
    std::memcpy(block, image.data(), image.size());
    ArenaGroupStorage group(8);
    // The objects are fixed up inside the block and go on living there, so it must be freed after
    // the arena's release and not before.
    Arena* loaded = Arena::InitializeFromMemoryDump(block, image.size(), nullptr, group.GetGroup());
    ASSERT_NE(loaded, nullptr);
    WriteFile(dir + "/after.rgba", process.Draw(static_cast<RenderObject*>(loaded->GetEntryObject(kRenderObjectEntry))));
    // Saving the loaded arena again checks what the picture cannot show, such as the raster that
    // no state uses.
    WriteFile(dir + "/again.arena", SaveImage(loaded));
    loaded->Release();
    std::free(block);
    process.Stop();
}

TEST(SceneProcesses, APictureDrawnFromTheArenaAnotherProcessSavedEqualsTheOneDrawnBeforeSaving) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zq_scene_XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    const std::string dir = made;
    ASSERT_EQ(RunRole("Write", dir), 0) << "see " << dir << "/Write.log";
    const std::vector<uint8_t> before = ReadFile(dir + "/before.rgba");
    // Checked before the reader runs, because without a device there is no saved scene to load
    // either.
    if (before.empty()) GTEST_SKIP() << "no OpenGL device here (see " << dir << "/Write.log)";
    ASSERT_EQ(RunRole("Read", dir), 0) << "see " << dir << "/Read.log";
    const std::vector<uint8_t> after = ReadFile(dir + "/after.rgba");
    ASSERT_EQ(after.size(), before.size());
    // Compared inside EXPECT_TRUE so that a failure does not print both vectors: 640 * 480 * 4 is
    // 1228800 bytes each.
    EXPECT_TRUE(after == before) << "the loaded scene draws the same picture";
    // The quad shows the four texel colours of the checker.
    for (const uint32_t colour : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u}) {
        uint32_t count = 0;
        for (size_t i = 0; i + 4 <= before.size(); i += 4) {
            uint32_t pixel;
            // The picture is a byte vector, so each pixel is copied out instead of being read
            // through a cast pointer.
            std::memcpy(&pixel, before.data() + i, 4);
            count += pixel == colour ? 1 : 0;
        }
        EXPECT_GT(count, 1000u) << std::hex << colour;
    }
    EXPECT_TRUE(ReadFile(dir + "/again.arena") == ReadFile(dir + "/scene.arena")) << "the loaded arena saves to the same bytes";
    // Reached when no ASSERT has failed and nothing was skipped, so in those cases the logs named
    // in the messages are kept. rmdir removes empty directories only, so the list has to name each
    // file the two roles write.
    for (const char* name : {"before.rgba", "after.rgba", "scene.arena", "again.arena", "Write.log", "Read.log"})
        std::remove((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}
