// Graphics objects in arenas: a scene of a vertex descriptor, vertex and
// index buffers, a mesh, rasters of several formats, a compiled state and
// a mesh/compiled-state link is saved, its device objects released, loaded
// from the bytes into new device objects with the same contents, and saved
// again to the same bytes; damaged records refuse the load, leave the image
// as it was and leave no device object behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/format/le_field.h"
#include "engine/graphics/build_state.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/compiled_state_layout.h"
#include "engine/graphics/dynamic_index_buffer_manager.h"
#include "engine/graphics/dynamic_vertex_buffer_manager.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/index_buffer.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_compiled_state_link.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/raster.h"
#include "engine/graphics/render_object.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shaders/shader_code.h"
#include "engine/graphics/shaders/shader_state_mapping.h"
#include "engine/graphics/static_buffer_manager.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_descriptor.h"
#include "tests/engine/arena/passes/arena_pass_fixture.h"
#include "tests/engine/arena/support/arena_image_builder.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/dispatch_capture.h"

namespace {

using namespace qv::graphics;
using namespace qv::core::arena;

// The fixture carries one path through these tests: BuildScene places objects in a live arena,
// SaveArena turns it into bytes, and Arena::InitializeFromMemoryDump loads an aligned block of
// them. Refusal tests that start from the scene patch fields of the saved bytes, found through the
// arena's dictionary, then expect a null arena, unchanged memory and the device object count taken
// in SetUp. Entry numbers follow the order of the AddObject calls, so SceneEntry and BuildScene
// must change together. A live arena's objects hold device objects, so it is released before such
// a count is compared. Other tests build small images with BuildArenaImage.
constexpr uint32_t kEnd = 0xFFFFFFFF;
// At a stride of 16 bytes this makes 96 bytes of vertex data, the block size that the dynamic
// buffer cases quote. It must stay above 5, the largest value in kIndices.
constexpr uint32_t kNumVertices = 6;

// Entry indices of the scene's objects (blocks of contents follow them).
enum SceneEntry : uint32_t { kVdes, kVbuf, kIbuf, kMesh, kTexture, kDxt, kState, kLink, kRenderObject, kNumSceneObjects };

// The object pointers below point into the live arena's memory, so they are valid only between
// BuildScene and the release of that arena. After SavedScene they dangle, and tests that start
// from it work on the bytes alone.
class GraphicsArena : public zqtest::GraphicsDeviceTest {
  protected:
    // The callbacks are registered once for the whole suite, before any test saves or loads. They
    // turn references into ids and back, and without them the scene's objects could not make the
    // round trip.
    static void SetUpTestSuite() {
        zqtest::PassEnvironment environment;
        environment.SetUp();
        ASSERT_TRUE(qv::graphics::RegisterFixupCallbacks());
        ASSERT_TRUE(qv::graphics::RegisterUnfixCallbacks());
    }

    // Allocates, constructs in place and only then adds the entry, so the entry's index is the
    // number of AddObject calls before it. The builder is a plain function pointer, which means
    // only lambdas without captures fit. A null object is reported but still added, and callers
    // that go on to use the object assert on it themselves.
    template <typename T>
    T* Place(uint32_t type, const qv::ResourceDescriptor& descriptor, T* (*build)(const qv::Resource&)) {
        const qv::Resource memory = live->arena->Allocate(descriptor);
        T* object = build(memory);
        EXPECT_NE(object, nullptr);
        live->arena->AddObject(memory, type, descriptor);
        return object;
    }

    // Builds the scene in a live arena and fills its buffers and rasters.
    void BuildScene() {
        // The type list has to name each type the scene adds below. The texture and the DXT raster
        // share one type, so nine objects need fewer entries here than there are objects.
        live = std::make_unique<zqtest::LiveArena>(
            0x4201, 24,
            std::vector<uint32_t>{QVOBJECTTYPE_RAW, QVGOBJECTTYPE_VDES, QVGOBJECTTYPE_VBUF, QVGOBJECTTYPE_IBUF,
                                  QVGOBJECTTYPE_MESH, QVGOBJECTTYPE_RASTER, QVGOBJECTTYPE_COMPILEDSTATE,
                                  QVGOBJECTTYPE_MESHCOMPILEDSTATELINK, QVGOBJECTTYPE_RENDEROBJECT},
            std::vector<uint32_t>{}, 16384);
        ASSERT_NE(live->arena, nullptr);
        static const VertexDescriptor::BuildElement kElements[2] = {{VertexDescriptor::USAGE_POSITION, 3, 0, 0},
                                                                    {VertexDescriptor::USAGE_COLOR, 0, 0, 0}};
        vdesc = Place<VertexDescriptor>(QVGOBJECTTYPE_VDES, VertexDescriptor::GetResourceDescriptor(2),
                                        [](const qv::Resource& r) { return VertexDescriptor::Initialize(r, 2, kElements); });
        ASSERT_NE(vdesc, nullptr);
        // The next lambda cannot capture the descriptor, so it is handed over through this static
        // member. It must be set before the vertex buffer is placed.
        sVdes = vdesc;
        vbuf = Place<VertexBuffer>(QVGOBJECTTYPE_VBUF, qv::ResourceDescriptor(sizeof(VertexBuffer), 4),
                                   [](const qv::Resource& r) { return VertexBuffer::Initialize(r, sVdes, kNumVertices, 0); });
        ASSERT_NE(vbuf, nullptr);
        // Six vertices of 16 bytes give 96 bytes. The pattern steps by 3, which has no common
        // factor with 256, so no value repeats within the buffer (1, 4, 7 and on, wrapping to 0 at
        // byte 85) and a shifted or shortened copy shows up in the comparison.
        vertices.resize(vbuf->GetStride() * kNumVertices);
        for (size_t i = 0; i < vertices.size(); ++i) vertices[i] = uint8_t(3 * i + 1);
        // The lock offset counts bytes from the start of the Direct3D buffer, which can be shared
        // with other vertex buffers. The object's own range therefore starts at its first vertex
        // times the stride, not at 0.
        void* target = vbuf->D3D9Lock(QVGVERTEXBUFFERLOCK_WRITE, vbuf->GetFirstVertex() * vbuf->GetStride(),
                                      uint32_t(vertices.size()));
        ASSERT_NE(target, nullptr);
        std::memcpy(target, vertices.data(), vertices.size());
        vbuf->Unlock();

        ibuf = Place<IndexBuffer>(QVGOBJECTTYPE_IBUF, qv::ResourceDescriptor(sizeof(IndexBuffer), 4),
                                  [](const qv::Resource& r) {
                                      static const IndexDescriptor sixteen{d3d9::D3DFMT_INDEX16};
                                      // Two triangles take six indices; at 16 bits each that is 12
                                      // bytes, the block size that the dynamic index buffer cases
                                      // quote.
                                      return IndexBuffer::Initialize(r, &sixteen, 2, 6, 0, 4);
                                  });
        ASSERT_NE(ibuf, nullptr);
        WriteIndices(ibuf, kIndices);

        mesh = Place<Mesh>(QVGOBJECTTYPE_MESH, Mesh::GetResourceDescriptor(1),
                           [](const qv::Resource& r) { return Mesh::Initialize(r, 1); });
        mesh->SetVertexBuffer(0, vbuf);
        mesh->SetIndexBuffer(ibuf);

        // A 4x2 texture with two levels: 4x2 and 2x1 pixels of four bytes, so 32 and 8 bytes. The
        // second level makes the round trip cover mip levels as well as the base image.
        texture = Place<Raster>(QVGOBJECTTYPE_RASTER, qv::ResourceDescriptor(sizeof(Raster), 4),
                                [](const qv::Resource& r) {
                                    return Raster::Initialize(r, 4, 2, 2, Raster::TYPE_TEXTURE, d3d9::D3DFMT_A8R8G8B8);
                                });
        // DXT1 stores each 4x4 block in 8 bytes, so this 8x8 raster has four blocks and 32 bytes.
        // It covers a format whose size is not width times height times bytes per pixel.
        dxt = Place<Raster>(QVGOBJECTTYPE_RASTER, qv::ResourceDescriptor(sizeof(Raster), 4), [](const qv::Resource& r) {
            return Raster::Initialize(r, 8, 8, 1, Raster::TYPE_TEXTURE, d3d9::D3DFMT_DXT1);
        });
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(dxt, nullptr);
        FillLevels(texture, texturePixels);
        FillLevels(dxt, dxtPixels);

        // A state drawing with the texture on stage 0 and the DXT raster on stage 1.
        const zqtest::StreamBuilder stream = zqtest::StreamBuilder()
                                                 .Header(4, 0, (1u << 0) | (1u << 1))
                                                 .Word(kEnd)  // no palette
                                                 .Words({0, ObjectRef::HandleOf(texture), 0, 0})
                                                 .Words({1, ObjectRef::HandleOf(dxt), 0, 0})
                                                 .Word(kEnd);
        // The stream holds the handles of both rasters, so it can be built only after they are
        // placed. Its size is known at run time and its builder needs the local stream, so the
        // allocate, build and add steps of Place are written out here in the same order.
        const qv::ResourceDescriptor stateDescriptor(stream.Size(), 16);
        const qv::Resource stateMemory = live->arena->Allocate(stateDescriptor);
        state = stream.Build(stateMemory.GetMainMemory());
        live->arena->AddObject(stateMemory, QVGOBJECTTYPE_COMPILEDSTATE, stateDescriptor);

        link = Place<MeshCompiledStateLink>(QVGOBJECTTYPE_MESHCOMPILEDSTATELINK,
                                            MeshCompiledStateLink::GetResourceDescriptor(1),
                                            [](const qv::Resource& r) { return MeshCompiledStateLink::Initialize(r, 1); });
        link->SetMesh(mesh);
        link->SetCompiledState(0, state);

        // A one-part render object: its state samples the texture, its
        // embedded mesh copy names the scene's buffers.
        const qv::ResourceDescriptor buildDescriptor = BuildState::GetResourceDescriptor(0, 2);
        // The 16 spare bytes leave room for Aligned16 to move the start forward by up to 15 bytes
        // and still have the full descriptor size behind it.
        buildMemory.resize(buildDescriptor.GetSize() + 16);
        BuildState* build = BuildState::Initialize(qv::Resource(Aligned16(buildMemory)), 0, 2, qv::GetDefaultAllocator());
        ASSERT_NE(build, nullptr);
        build->D3D9SetPrimitiveType(PRIMITIVETYPE_TRIANGLES);
        build->D3D9SetRaster(0, texture);
        Mesh* parts[1] = {mesh};
        BuildState* builds[1] = {build};
        // The size depends on the very parts and build states that are compiled in, so the same
        // arguments must go to GetResourceDescriptor and to Initialize.
        const qv::ResourceDescriptor objectDescriptor = RenderObject::GetResourceDescriptor(1, parts, builds, 0);
        const qv::Resource objectMemory = live->arena->Allocate(objectDescriptor);
        renderObject = RenderObject::Initialize(objectMemory, 1, parts, builds, 0);
        // The build state is released before the assertion, so a failed Initialize does not leave
        // it holding the texture past the end of the scene.
        build->Release();
        ASSERT_NE(renderObject, nullptr);
        live->arena->AddObject(objectMemory, QVGOBJECTTYPE_RENDEROBJECT, objectDescriptor);
        // Ties the order of the calls above to SceneEntry: nine objects, with the render object as
        // entry 8. An object added or left out without changing the enum stops the test here.
        ASSERT_EQ(live->arena->GetNumEntries(), uint32_t(kNumSceneObjects));
    }

    // The scene's saved bytes (empty when it could not be built or saved),
    // its live objects released.
    std::vector<uint8_t> SavedScene() {
        std::vector<uint8_t> saved;
        BuildScene();
        // An ASSERT inside BuildScene returns only from BuildScene, so the failure has to be asked
        // for here. A save that fails can have written part of its bytes, and clearing them lets
        // callers test for an empty vector alone.
        if (!HasFatalFailure() && !zqtest::SaveArena(live->arena, saved)) saved.clear();
        if (live != nullptr) live->Release();
        live.reset();
        return saved;
    }

    void SetUp() override {
        GraphicsDeviceTest::SetUp();
        sVdes = nullptr;
        // Counted after the base SetUp, so what the device fixture itself made is part of the
        // baseline and a test compares only what its own objects added.
        deviceObjects = backend->LiveObjects();
    }
    // Also covers tests that an assertion ended early. The arena goes before the base TearDown
    // because its objects still hold device objects.
    void TearDown() override {
        if (live != nullptr) live->Release();
        live.reset();
        GraphicsDeviceTest::TearDown();
    }

    // Device objects alive once the managers let go of their emptied shared
    // buffers and of the dynamic buffers kept for reuse.
    int DeviceObjectsLeft() const {
        VertexBufferManager::Purge();
        IndexBufferManager::Purge();
        DynamicVertexBufferManager::Purge();
        DynamicIndexBufferManager::Purge();
        return backend->LiveObjects();
    }
    // Rounds the start of the vector up to a multiple of 16: 0x1008 becomes 0x1010, and 0x1010
    // stays. The caller has to allocate the extra bytes and must not resize the vector while the
    // result is in use.
    static void* Aligned16(std::vector<uint8_t>& bytes) {
        return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(bytes.data()) + 15) & ~uintptr_t(15));
    }
    // The stage-0 raster and the embedded mesh's first vertex buffer.
    static std::pair<void*, void*> PartReferences(const RenderObject* object) {
        RenderObject::EmbeddedObjectIterator it(object);
        const CompiledState* part = it.GetEmbeddedState();
        const Mesh* partMesh = it.GetEmbeddedMesh();
        cslayout::SoftOffsets soft;
        cslayout::HardOffsets hard;
        uint32_t at = 0;
        cslayout::StageRecord stage;
        // Each step needs the one before it: LocateHard starts at the end of the soft part, and
        // the stages start at an offset that LocateHard fills in. Setting the position inside the
        // condition keeps hard.stages from being read before LocateHard has succeeded. If a step
        // fails the result is two nulls, which no comparison with real objects accepts.
        if (part == nullptr || partMesh == nullptr || !cslayout::LocateSoft(*part, soft) ||
            !cslayout::LocateHard(*part, soft.end, hard) || !cslayout::NextStage(*part, at = hard.stages, stage))
            return {nullptr, nullptr};
        // rasterWord is a byte offset from the start of the compiled state, and the word stored
        // there is a handle, not a pointer, so it has to go through the reference table.
        return {qv::core::ref::RefTable::Resolve(cslayout::LoadU32(part->Bytes() + stage.rasterWord)),
                partMesh->GetVertexBuffer(0)};
    }
    // Taking the array by reference keeps its length in the type, so sizeof below gives all 12
    // bytes. With a pointer parameter it would give the size of a pointer.
    static void WriteIndices(IndexBuffer* ib, const uint16_t (&indices)[6]) {
        LockedIndexBuffer locked;
        ASSERT_NE(ib->Lock(QVGINDEXBUFFERLOCK_WRITE, locked), nullptr);
        std::memcpy(locked.indices, indices, sizeof indices);
        ib->Unlock(locked);
    }
    static void FillLevels(Raster* raster, std::vector<std::vector<uint8_t>>& levels) {
        for (uint32_t level = 0; level < raster->GetNumMipLevels(); ++level) {
            std::vector<uint8_t> pixels(raster->GetLinearBufferSize(level));
            // Level and format shift the pattern, so level 1 starts 5 above level 0 and swapped
            // levels or rasters do not compare equal. The cast wraps each value to a byte.
            for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 11 + level * 5 + raster->GetFormat());
            ASSERT_TRUE(raster->Fill(pixels.data(), level));
            // Levels are appended in order, so the index in the vector is the mip level. The
            // vector must be empty on entry for that to hold.
            levels.push_back(pixels);
        }
    }
    static std::vector<uint8_t> Extracted(Raster* raster, uint32_t level) {
        // The 0xEE filling makes bytes that Extract leaves unwritten visible, where zeros could
        // pass for pixel data.
        std::vector<uint8_t> pixels(raster->GetLinearBufferSize(level), 0xEE);
        EXPECT_TRUE(raster->Extract(pixels.data(), uint32_t(pixels.size()), level));
        return pixels;
    }

    // Two triangles that share the edge from 1 to 2. Index 5 reaches the last of the six vertices.
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 2, 1, 5};
    static inline VertexDescriptor* sVdes = nullptr;
    std::unique_ptr<zqtest::LiveArena> live;
    int deviceObjects = 0;  // the device's own, before the scene
    VertexDescriptor* vdesc = nullptr;
    VertexBuffer* vbuf = nullptr;
    IndexBuffer* ibuf = nullptr;
    Mesh* mesh = nullptr;
    Raster* texture = nullptr;
    Raster* dxt = nullptr;
    CompiledState* state = nullptr;
    MeshCompiledStateLink* link = nullptr;
    RenderObject* renderObject = nullptr;
    std::vector<uint8_t> buildMemory;
    std::vector<uint8_t> vertices;
    std::vector<std::vector<uint8_t>> texturePixels, dxtPixels;
};

TEST_F(GraphicsArena, SceneLoadsIntoNewDeviceObjectsAndSavesAgainToTheSameBytes) {
    BuildScene();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<uint8_t> saved;
    ASSERT_TRUE(zqtest::SaveArena(live->arena, saved));
    // The save itself adds entries: 9 objects become 13, with blocks for the vertex buffer, the
    // index buffer and the two rasters. These come last, so the indices in SceneEntry stay valid.
    EXPECT_EQ(live->arena->GetNumEntries(), uint32_t(kNumSceneObjects) + 4) << "one block per buffer and raster";
    EXPECT_EQ(mesh->GetVertexBuffer(0), vbuf) << "refix restores the live objects";
    EXPECT_EQ(PartReferences(renderObject), (std::pair<void*, void*>(texture, vbuf)));
    // The state's header takes 32 bytes, then comes the palette word, then stage records of four
    // words: stage number, raster handle and two more. Stage 0 therefore has its number at 36 and
    // its raster handle at 40, which is 32 + 8.
    EXPECT_EQ(qv::core::ref::RefTable::Resolve(LoadU32(state->Bytes() + 32 + 8)), static_cast<void*>(texture));
    std::vector<uint8_t> resaved;
    // If the blocks were added anew, the arena would grow from 13 to 17 entries and the bytes
    // could not be equal.
    ASSERT_TRUE(zqtest::SaveArena(live->arena, resaved));
    EXPECT_EQ(resaved, saved) << "a second save reuses the blocks";
    // Released before the load, so the count below sees only what is left over and the loaded
    // scene cannot lean on the first one's device objects.
    live->Release();
    live.reset();
    EXPECT_EQ(DeviceObjectsLeft(), deviceObjects) << "destruct released every device object";

    // The loaded arena lives inside this block rather than in a copy, so the block and the group
    // have to outlive it. That is why both are declared first and the arena is released at the end
    // of the test.
    zqtest::AlignedImage block(saved, 16);
    ArenaGroupStorage group(8);
    Arena* loaded = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, group.GetGroup());
    ASSERT_NE(loaded, nullptr);
    auto* loadedVdes = static_cast<VertexDescriptor*>(loaded->GetEntryObject(kVdes));
    auto* loadedVbuf = static_cast<VertexBuffer*>(loaded->GetEntryObject(kVbuf));
    auto* loadedIbuf = static_cast<IndexBuffer*>(loaded->GetEntryObject(kIbuf));
    auto* loadedMesh = static_cast<Mesh*>(loaded->GetEntryObject(kMesh));
    auto* loadedTexture = static_cast<Raster*>(loaded->GetEntryObject(kTexture));
    auto* loadedDxt = static_cast<Raster*>(loaded->GetEntryObject(kDxt));
    auto* loadedState = static_cast<CompiledState*>(loaded->GetEntryObject(kState));
    auto* loadedLink = static_cast<MeshCompiledStateLink*>(loaded->GetEntryObject(kLink));

    EXPECT_NE(loadedVdes->D3D9GetDeclaration(), nullptr);
    EXPECT_EQ(loadedVbuf->GetVertexDescriptor(), loadedVdes);
    ASSERT_NE(loadedVbuf->D3D9GetBuffer(), nullptr);
    // The range is worked out from the loaded buffer's own first vertex, since the new object need
    // not get the same place in a Direct3D buffer as the old one.
    const void* readBack = loadedVbuf->D3D9Lock(QVGVERTEXBUFFERLOCK_READ,
                                                loadedVbuf->GetFirstVertex() * loadedVbuf->GetStride(),
                                                uint32_t(vertices.size()));
    ASSERT_NE(readBack, nullptr);
    EXPECT_EQ(std::memcmp(readBack, vertices.data(), vertices.size()), 0);
    loadedVbuf->Unlock();
    LockedIndexBuffer locked;
    ASSERT_NE(loadedIbuf->Lock(QVGINDEXBUFFERLOCK_READ, locked), nullptr);
    EXPECT_EQ(std::memcmp(locked.indices, kIndices, sizeof kIndices), 0);
    loadedIbuf->Unlock(locked);
    EXPECT_EQ(loadedMesh->GetVertexBuffer(0), loadedVbuf);
    EXPECT_EQ(loadedMesh->GetPrimitiveCount(), 2u);
    for (uint32_t level = 0; level < 2; ++level) EXPECT_EQ(Extracted(loadedTexture, level), texturePixels[level]);
    EXPECT_EQ(Extracted(loadedDxt, 0), dxtPixels[0]);
    EXPECT_EQ(qv::core::ref::RefTable::Resolve(LoadU32(loadedState->Bytes() + 32 + 8)), static_cast<void*>(loadedTexture));
    // Stage 1's record starts 16 bytes after stage 0's, so its raster handle is at 40 + 16 = 56,
    // which is 32 + 24.
    EXPECT_EQ(qv::core::ref::RefTable::Resolve(LoadU32(loadedState->Bytes() + 32 + 24)), static_cast<void*>(loadedDxt));
    EXPECT_EQ(loadedLink->GetMesh(), loadedMesh);
    EXPECT_EQ(loadedLink->GetCompiledState(0), loadedState);
    const auto* loadedObject = static_cast<RenderObject*>(loaded->GetEntryObject(kRenderObject));
    EXPECT_EQ(PartReferences(loadedObject), (std::pair<void*, void*>(loadedTexture, loadedVbuf)))
        << "the embedded state and mesh name the loaded objects";

    std::vector<uint8_t> again;
    ASSERT_TRUE(zqtest::SaveArena(loaded, again));
    EXPECT_EQ(again, saved);
    loaded->Release();
}

// Offsets of fields inside the stored records.
struct Damage {
    const char* what;
    uint32_t entry;
    // Counted in bytes from the start of the entry's record. 0xFFFFFFFF is no offset but selects
    // the mesh embedded in the render object, whose position has to be worked out from the state
    // in front of it.
    uint32_t offset;
    uint32_t value;
};

// Each case changes one field in a fresh copy of the saved scene, so a refusal can come from that
// field alone. The checks are EXPECTs, which lets the remaining cases run after one fails.
TEST_F(GraphicsArena, DamagedRecordsRefuseTheLoadUntouchedAndLeaveNoDeviceObject) {
    const std::vector<uint8_t> saved = SavedScene();
    ASSERT_FALSE(saved.empty());
    // An id that does resolve, but to an object of the wrong type. It reaches the check of the
    // referenced type, which a null id would not.
    const uint32_t rasterId = MakeObjectId(0, kTexture);
    // Some values in numbers: 4000 vertices of 16 bytes ask for 64000 bytes from a block of 96.
    // 0x00020400 keeps the height of 2 in its upper half and sets the width to 0x400, 1024 pixels,
    // where the stored data is for 4. An 8x8 raster has at most four levels (8, 4, 2, 1), so 9 is
    // too many. The sampler stage number sits at 36, right behind the palette word.
    const Damage cases[] = {
        {"vertex data missing", kVbuf, 24, kNullObjectId},
        {"vertex data is a raster record", kVbuf, 24, rasterId},
        {"more vertices than the block holds", kVbuf, 12, 4000},
        {"vertex descriptor names a raster", kVbuf, 0, rasterId},
        {"index format unknown", kIbuf, 16, 77},
        {"index usage beyond the Direct3D flags", kIbuf, 12, 0x20008},
        {"index data missing", kIbuf, 24, kNullObjectId},
        {"mesh buffer count beyond its record", kMesh, 16, 9},
        {"mesh vertex buffer names a raster", kMesh, 36, rasterId},
        {"mesh index buffer names the mesh", kMesh, 8, MakeObjectId(0, kMesh)},
        {"raster wider than its pixels", kTexture, 12, 0x00020400},
        {"raster with an unknown format", kTexture, 0, 0x1234},
        {"raster with more levels than its size allows", kDxt, 17, 0x09},
        {"descriptor with 200 elements", kVdes, 12, 200},
        {"descriptor element of no type", kVdes, 24 + 4, 0x00FF},
        {"compiled state larger than its entry", kState, 0, 4096},
        {"compiled state stage raster names a mesh", kState, 32 + 8, MakeObjectId(0, kMesh)},
        {"compiled state stage beyond the samplers", kState, 32 + 4, 40},
        {"link names no mesh", kLink, 0, kNullObjectId},
        {"link state names a raster", kLink, 8, rasterId},
        {"embedded mesh buffer names a raster", kRenderObject, 0xFFFFFFFF, rasterId},
    };
    const uint32_t dict = zqtest::Word(saved, kRecDictStart);
    for (const Damage& c : cases) {
        std::vector<uint8_t> bytes = saved;
        // Dictionary entries are 24 bytes long and begin with the offset of the object's record.
        // For the texture, entry 4, that word is at dict + 96.
        const uint32_t recordAt = zqtest::Word(saved, dict + 24 * c.entry);
        if (c.offset == 0xFFFFFFFF) {
            // The embedded mesh follows the first state: its first buffer at 36.
            const uint32_t stateAt = recordAt + RenderObject::kFirstStateOffset;
            // A compiled state begins with its own size, so adding that word to the state's offset
            // gives the start of the embedded mesh. The 36 is the same field that the kMesh case
            // damages in the separate mesh.
            StoreU32(bytes.data() + stateAt + zqtest::Word(saved, stateAt) + 36, c.value);
        } else if (c.offset == 17 && c.entry == kDxt)
            bytes[recordAt + c.offset] = uint8_t(c.value);
        else if (c.entry == kVdes && c.offset == 12)
            std::memcpy(bytes.data() + recordAt + c.offset, &c.value, 2);
        else
            StoreU32(bytes.data() + recordAt + c.offset, c.value);
        zqtest::AlignedImage block(bytes, 16);
        zqtest::DispatchCapture capture;
        ArenaGroupStorage group(8);
        EXPECT_EQ(Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, group.GetGroup()), nullptr) << c.what;
        EXPECT_EQ(std::memcmp(block.data, bytes.data(), bytes.size()), 0) << c.what << ": the image is untouched";
        // Counted after each case, so a device object that a half-finished load left behind is
        // reported with the damage that caused it.
        EXPECT_EQ(DeviceObjectsLeft(), deviceObjects) << c.what << ": no device object is left";
    }
}

// An entry smaller than its type's record would have the record's fields
// written past it, by the fix-up and by the destruct that follows a refusal,
// in bytes a refused load does not give back.
TEST_F(GraphicsArena, AnEntrySmallerThanItsRecordRefusesTheLoadUntouched) {
    const std::vector<uint8_t> saved = SavedScene();
    ASSERT_FALSE(saved.empty());
    struct Case {
        const char* what;
        uint32_t entry;
        uint32_t size;
    };
    // The sizes end before fields that the load works on: the index buffer's data id starts at 24,
    // the mesh's first vertex buffer at 36 and the link's first state at 8. Sixteen bytes do not
    // even hold a compiled state's 32-byte header.
    const Case cases[] = {
        {"vertex descriptor of 1 byte", kVdes, 1},
        {"vertex descriptor of 20 bytes", kVdes, 20},
        {"vertex buffer of 1 byte", kVbuf, 1},
        {"index buffer of 24 bytes", kIbuf, 24},
        {"mesh of 32 bytes", kMesh, 32},
        {"raster of 1 byte", kTexture, 1},
        {"compiled state of 16 bytes", kState, 16},
        {"link of 4 bytes", kLink, 4},
        {"render object of 184 bytes", kRenderObject, 184},
    };
    const std::string refused = "Arena image rejected: an object is smaller than its type's record.";
    const uint32_t dict = zqtest::Word(saved, kRecDictStart);
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = saved;
        // The size is the word at 8 in the dictionary entry; for the link, entry 7, that is dict +
        // 176. The record itself keeps its valid bytes, so nothing but the entry's size can cause
        // the refusal.
        StoreU32(bytes.data() + dict + 24 * c.entry + 8, c.size);
        zqtest::AlignedImage block(bytes, 16);
        // A new capture for each case keeps one case's messages out of the next comparison, which
        // expects exactly two, in this order.
        zqtest::DispatchCapture capture;
        ArenaGroupStorage group(8);
        EXPECT_EQ(Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, group.GetGroup()), nullptr) << c.what;
        EXPECT_EQ(std::memcmp(block.data, bytes.data(), bytes.size()), 0) << c.what << ": the image is untouched";
        EXPECT_EQ(capture.messages, (std::vector<std::string>{refused, "This Arena is not supported by this build."}))
            << c.what << ": refused by the check, before any fix-up";
        EXPECT_EQ(DeviceObjectsLeft(), deviceObjects) << c.what << ": no device object is left";
    }
}

// Shaders are refused in arenas; the destruct after the refusal must leave
// the stored one alone, not unregister the live shader that has its id.
TEST_F(GraphicsArena, AStoredShaderIsRefusedWithoutReleasingTheLiveShaderOfItsId) {
    // This local shader hides the fixture's arena pointer of the same name. The scene is not used
    // in this test.
    Shader live;
    live.Initialize(0x5150, nullptr);
    zqtest::ImageSpec spec;
    spec.arenaId = 0x4202;
    spec.ownTypes = {QVGOBJECTTYPE_SHADER};
    spec.objects = {{QVGOBJECTTYPE_SHADER, uint32_t(sizeof(Shader)), uint32_t(alignof(Shader)), 0}};
    zqtest::BuiltImage image = zqtest::BuildArenaImage(spec);
    // The stored object is a byte copy of the live one, so it carries the same id and the same
    // reference count. Releasing it would look just like the last release of the live shader.
    std::memcpy(image.bytes.data() + image.entryOffsets.back(), &live, sizeof live);  // id 0x5150, one reference
    zqtest::AlignedImage block(image.bytes, 16);
    zqtest::DispatchCapture capture;
    ArenaGroupStorage group(8);
    EXPECT_EQ(Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, group.GetGroup()), nullptr);
    EXPECT_EQ(std::memcmp(block.data, image.bytes.data(), image.bytes.size()), 0) << "the image is untouched";
    // Both the registration and the count are checked, because a release of the stored copy could
    // take the id out of the manager without touching the live object's own count.
    EXPECT_EQ(ShaderManager::GetShader(0x5150), &live);
    EXPECT_EQ(live.GetRefCount(), 1u);
    live.Release();
    EXPECT_EQ(ShaderManager::GetShader(0x5150), nullptr);
}

// A shader state mapping's upload table is walked to its end markers: one
// whose custom items run past the object must not be rewritten in the
// object that follows.
TEST_F(GraphicsArena, AStateMappingTableRunningPastItsObjectIsRefusedUntouched) {
    ASSERT_TRUE(VertexShader::RegisterFixupCallbacks());
    struct Case {
        const char* what;
        // At 32 bytes the object ends right after the custom item, so the search for the end
        // marker would go on into the raw object behind it. Eight more bytes leave room for the
        // marker inside the object.
        uint32_t size;  // header, three empty sections, one custom item, then its end marker if it fits
        bool loads;
    };
    const Case cases[] = {
        {"custom items run into the next object", 32, false},
        {"every section ends within the object", 40, true},
    };
    for (const Case& c : cases) {
        zqtest::ImageSpec spec;
        spec.arenaId = 0x4203;
        spec.ownTypes = {QVGOBJECTTYPE_VERTEXSHADER, QVOBJECTTYPE_RAW};
        spec.objects = {{QVGOBJECTTYPE_VERTEXSHADER, c.size, 4, 0}, {QVOBJECTTYPE_RAW, 16, 4, 0x01}};
        zqtest::BuiltImage image = zqtest::BuildArenaImage(spec);
        // The 12 bytes skip the three empty sections in front of the custom items, one word for
        // each.
        const uint32_t itemAt = image.entryOffsets[0] + uint32_t(sizeof(VertexShader)) + 12;
        StoreU32(image.bytes.data() + itemAt + 4, 40);  // a custom item of data id 40
        zqtest::AlignedImage block(image.bytes, 16);
        zqtest::DispatchCapture capture;
        ArenaGroupStorage group(8);
        Arena* loaded = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, group.GetGroup());
        if (c.loads) {
            EXPECT_NE(loaded, nullptr) << c.what;
        } else {
            EXPECT_EQ(loaded, nullptr) << c.what;
            EXPECT_EQ(std::memcmp(block.data, image.bytes.data(), image.bytes.size()), 0) << c.what << ": untouched";
        }
        // Runs in the refused case too, so a load that wrongly succeeds is still released before
        // the block behind it goes away.
        if (loaded != nullptr) loaded->Release();
    }
}

// A stored shader code's device handle means nothing in this process: a
// load must neither take over nor release the device object that has it now.
TEST_F(GraphicsArena, AStoredShaderCodeHandleIsDroppedByTheLoad) {
    ASSERT_TRUE(ShaderCode::RegisterFixupCallbacks());
    // The scene is built only for its texture, which supplies a handle that a live device object
    // has at this moment. Its arena stays alive beside the loaded ones, and its id differs from
    // theirs.
    BuildScene();
    ASSERT_FALSE(HasFatalFailure());
    d3d9::IUnknown* textureObject = texture->D3D9GetD3DObject();
    ASSERT_NE(textureObject, nullptr);
    struct Case {
        const char* what;
        uint32_t type;
        bool loads;
    };
    const Case cases[] = {{"vertex shader code", ShaderCode::VERTEX_SHADER, true}, {"code of no shader type", 7, false}};
    for (const Case& c : cases) {
        zqtest::ImageSpec spec;
        spec.arenaId = 0x4204;
        spec.ownTypes = {QVGOBJECTTYPE_SHADERCODE};
        // The four extra bytes make room for the last token: shader type at 0, device handle at 4,
        // version token at 8 and end token at 12, 16 bytes in all.
        spec.objects = {{QVGOBJECTTYPE_SHADERCODE, uint32_t(sizeof(ShaderCode)) + 4, 4, 0}};
        zqtest::BuiltImage image = zqtest::BuildArenaImage(spec);
        uint8_t* code = image.bytes.data() + image.entryOffsets[0];
        StoreU32(code, c.type);
        StoreU32(code + 4, textureObject->GetHandle());
        StoreU32(code + 8, 0xFFFE0200);   // vs_2_0
        StoreU32(code + 12, 0x0000FFFF);  // the end token
        zqtest::AlignedImage block(image.bytes, 16);
        zqtest::DispatchCapture capture;
        ArenaGroupStorage group(8);
        Arena* loaded = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, group.GetGroup());
        EXPECT_EQ(loaded != nullptr, c.loads) << c.what;
        if (loaded != nullptr) {
            EXPECT_EQ(static_cast<ShaderCode*>(loaded->GetEntryObject(0))->GetD3DObject(), nullptr) << c.what;
            loaded->Release();
        } else {
            EXPECT_EQ(std::memcmp(block.data, image.bytes.data(), image.bytes.size()), 0) << c.what << ": untouched";
        }
        // Checked after both outcomes, since the load, the release of the loaded code and the
        // refusal could each have let go of the handle's object.
        EXPECT_EQ(texture->D3D9GetD3DObject(), textureObject) << c.what << ": the texture keeps its device object";
    }
}

// A dynamic buffer's contents are not kept, but its record still names a
// block of its size: the block bounds what a record can ask of the device.
struct DynamicCase {
    const char* what;
    uint32_t entry;
    uint32_t bytes;  // the size asked for; 0: the saved one
    uint32_t block;  // the data field: kKeep keeps the saved block
    bool loads;
};

// The scene's buffers are static, so each case first rewrites the usage word to make the record
// dynamic, then optionally the count and the data id. Cases that change neither show that the
// usage alone is accepted.
TEST_F(GraphicsArena, DynamicBuffersLoadOnlyWithinTheirBlocks) {
    const std::vector<uint8_t> saved = SavedScene();
    ASSERT_FALSE(saved.empty());
    // Has to differ from kNullObjectId, or the case that names no block would keep its block and
    // load.
    constexpr uint32_t kKeep = 0xFFFFFFFF;
    // Both flags are needed: an index buffer record that is dynamic without being write-only is
    // refused for that reason alone, which would hide the check of the block.
    constexpr uint32_t kDynamicUsage = d3d9::D3DUSAGE_DYNAMIC | d3d9::D3DUSAGE_WRITEONLY;
    const DynamicCase cases[] = {
        {"dynamic vertex buffer of its block's size", kVbuf, 0, kKeep, true},
        {"dynamic index buffer of its block's size", kIbuf, 0, kKeep, true},
        {"dynamic vertex buffer of 16 MB over a block of 96 bytes", kVbuf, 16u << 20, kKeep, false},
        {"dynamic index buffer of 16 MB over a block of 12 bytes", kIbuf, 16u << 20, kKeep, false},
        {"dynamic vertex buffer of 2 GB", kVbuf, 0x7FFFFFFF, kKeep, false},
        {"dynamic index buffer of 2 GB", kIbuf, 0x7FFFFFFF, kKeep, false},
        {"dynamic vertex buffer naming no block", kVbuf, 0, kNullObjectId, false},
        {"dynamic index buffer naming a raster", kIbuf, 0, MakeObjectId(0, kTexture), false},
    };
    const uint32_t dict = zqtest::Word(saved, kRecDictStart);
    for (const DynamicCase& c : cases) {
        std::vector<uint8_t> bytes = saved;
        const uint32_t recordAt = zqtest::Word(saved, dict + 24 * c.entry);
        // Vertex records: count at 12, usage at 16, stride at 20; index
        // records: count at 8, usage at 12, 16-bit indices.
        const bool vertices = c.entry == kVbuf;
        StoreU32(bytes.data() + recordAt + (vertices ? 16 : 12), kDynamicUsage);
        // The vertex stride is one byte of the record, 16 for this scene.
        const uint32_t elementSize = vertices ? bytes[recordAt + 20] : 2;
        // Records hold counts, not bytes. 16 MB become 1048576 vertices or 8388608 indices.
        // 0x7FFFFFFF divided by 16 gives 134217727 vertices, or 2147483632 bytes, so the product
        // stays within 31 bits and the request is refused for its size, not because it wrapped to
        // a small one.
        if (c.bytes != 0) StoreU32(bytes.data() + recordAt + (vertices ? 12 : 8), c.bytes / elementSize);
        // The data id is at 24 in both kinds of record, so no choice by type is needed here.
        if (c.block != kKeep) StoreU32(bytes.data() + recordAt + 24, c.block);
        zqtest::AlignedImage block(bytes, 16);
        zqtest::DispatchCapture capture;
        ArenaGroupStorage group(8);
        Arena* loaded = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, group.GetGroup());
        if (!c.loads) {
            EXPECT_EQ(loaded, nullptr) << c.what;
            if (loaded != nullptr) loaded->Release();
            EXPECT_EQ(std::memcmp(block.data, bytes.data(), bytes.size()), 0) << c.what << ": the image is untouched";
        } else {
            ASSERT_NE(loaded, nullptr) << c.what;
            std::vector<uint8_t> again;
            ASSERT_TRUE(zqtest::SaveArena(loaded, again)) << c.what;
            EXPECT_EQ(again, bytes) << c.what << ": the save reuses the block";
            // Released before the count below, which would otherwise include the loaded scene's
            // device objects.
            loaded->Release();
        }
        EXPECT_EQ(DeviceObjectsLeft(), deviceObjects) << c.what << ": no device object is left";
    }
}

}  // namespace

namespace {

// A camera in an arena names its target and depth rasters by id: a load
// points it at the loaded rasters, a save gives the same bytes again, and a
// camera whose id names something other than a raster refuses the load.
TEST_F(GraphicsArena, CamerasNameTheirRastersByIdAndLoadWithTheArena) {
    // A small arena of its own in place of the fixture's scene, so TearDown does not know of it
    // and the test releases it itself.
    zqtest::LiveArena arena(0x4202, 8, {QVOBJECTTYPE_RAW, QVGOBJECTTYPE_RASTER, QVGOBJECTTYPE_CAMERA}, {}, 8192);
    ASSERT_NE(arena.arena, nullptr);
    Raster* rasters[2] = {};
    for (Raster*& raster : rasters) {
        const qv::ResourceDescriptor descriptor(sizeof(Raster), 4);
        const qv::Resource memory = arena.arena->Allocate(descriptor);
        raster = Raster::Initialize(memory, 4, 4, 1, Raster::TYPE_TEXTURE, d3d9::D3DFMT_A8R8G8B8);
        ASSERT_NE(raster, nullptr);
        arena.arena->AddObject(memory, QVGOBJECTTYPE_RASTER, descriptor);
    }
    const qv::Resource cameraMemory = arena.arena->Allocate(Camera::GetResourceDescriptor());
    Camera* camera = Camera::Initialize(cameraMemory);
    ASSERT_NE(camera, nullptr);
    {
        zqtest::DispatchCapture capture;  // texture rasters as targets are reported and kept
        // Only target 1 is set. Target 0 stays empty, which is why the loaded copy is expected to
        // return null from GetRaster without an index.
        camera->D3D9SetRaster(1, rasters[0]);
        camera->SetZRaster(rasters[1]);
    }
    constexpr uint32_t kCameraEntry = 2;
    // The two rasters took entries 0 and 1, so the camera must become entry 2. The later lookups
    // in the saved dictionary depend on that number.
    ASSERT_EQ(arena.arena->AddObject(cameraMemory, QVGOBJECTTYPE_CAMERA, Camera::GetResourceDescriptor()), kCameraEntry);
    std::vector<uint8_t> saved;
    ASSERT_TRUE(zqtest::SaveArena(arena.arena, saved));
    EXPECT_EQ(camera->GetZRaster(), rasters[1]) << "the live camera is given back its references";
    arena.Release();

    {
        zqtest::AlignedImage block(saved, 16);
        ArenaGroupStorage group(8);
        Arena* loaded = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, group.GetGroup());
        ASSERT_NE(loaded, nullptr);
        auto* copy = static_cast<Camera*>(loaded->GetEntryObject(kCameraEntry));
        EXPECT_EQ(copy->GetRaster(), nullptr);
        // Entry 1 is the second raster placed, the one set as the depth raster. Comparing with the
        // loaded entry proves that the reference moved to the new object.
        EXPECT_EQ(copy->GetZRaster(), loaded->GetEntryObject(1));
        std::vector<uint8_t> again;
        ASSERT_TRUE(zqtest::SaveArena(loaded, again));
        EXPECT_EQ(again, saved);
        loaded->Release();
    }
    // The depth raster's id made to name the camera itself.
    std::vector<uint8_t> damaged = saved;
    const uint32_t dict = zqtest::Word(saved, kRecDictStart);
    const uint32_t cameraAt = zqtest::Word(saved, dict + 24 * kCameraEntry);
    // The depth raster's id is at byte 80 of the camera record, 64 + 16. The camera's own id does
    // resolve, so only the check of the referenced type can refuse it.
    StoreU32(damaged.data() + cameraAt + 64 + 16, MakeObjectId(0, kCameraEntry));
    zqtest::AlignedImage block(damaged, 16);
    zqtest::DispatchCapture capture;
    ArenaGroupStorage group(8);
    Arena* refused = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, group.GetGroup());
    EXPECT_EQ(refused, nullptr);
    if (refused != nullptr) refused->Release();
    EXPECT_EQ(DeviceObjectsLeft(), deviceObjects);
}

}  // namespace

namespace {

// An index buffer record that is dynamic but not write-only is refused
// before anything is made: Direct3D keeps dynamic buffers in the default
// pool only, and one taken from the dynamic manager would be released to
// the shared manager.
TEST_F(GraphicsArena, ADynamicReadableIndexBufferRecordIsRefused) {
    const std::vector<uint8_t> saved = SavedScene();
    ASSERT_FALSE(saved.empty());
    std::vector<uint8_t> bytes = saved;
    const uint32_t dict = zqtest::Word(saved, kRecDictStart);
    const uint32_t recordAt = zqtest::Word(saved, dict + 24 * kIbuf);
    // Replaces the whole usage word, which drops write-only. The count and the data id still match
    // the saved block, so the block check has nothing to object to and the flags alone decide.
    StoreU32(bytes.data() + recordAt + 12, d3d9::D3DUSAGE_DYNAMIC);
    zqtest::AlignedImage block(bytes, 16);
    zqtest::DispatchCapture capture;
    ArenaGroupStorage group(8);
    Arena* loaded = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, group.GetGroup());
    EXPECT_EQ(loaded, nullptr);
    if (loaded != nullptr) loaded->Release();
    EXPECT_EQ(std::memcmp(block.data, bytes.data(), bytes.size()), 0) << "the image is untouched";
    EXPECT_EQ(DeviceObjectsLeft(), deviceObjects);
}

}  // namespace
