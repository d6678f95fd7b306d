// Render objects and their containers: the packed layout, dispatch with and
// without synchronisation, the choice of a valid alternative, and the arena
// form saved, loaded elsewhere and refused when damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/arena/core/arena_manager.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/build_state.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/global_state.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/render_object.h"
#include "engine/graphics/render_object_container.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_descriptor.h"
#include "tests/engine/arena/passes/arena_pass_fixture.h"
#include "tests/engine/arena/support/arena_image_builder.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::graphics;
using d3d9::Call;

// Direct3D 9 render state numbers. The change words count from state 7, so state s has bit s - 7
// in the first word: ZENABLE is bit 0 and CULLMODE is bit 15.
constexpr uint32_t kZEnable = 7, kZFunc = 23, kCullMode = 22, kAlphaBlend = 27;

// Memory of the test at 16-byte alignment.
struct Aligned {
    // Sixteen spare bytes are enough, because rounding up moves the start by at most 15. The
    // address stays the same as long as the vector is not resized.
    explicit Aligned(size_t size) : bytes(size + 16) {}
    void* get() { return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(bytes.data()) + 15) & ~uintptr_t(15)); }
    std::vector<uint8_t> bytes;
};

// Owns a build state and its memory. The destructor body runs before the members are destroyed, so
// the state is released while m_memory still exists.
class ScopedBuildState {
  public:
    ScopedBuildState() : m_memory(BuildState::GetResourceDescriptor(0, 2).GetSize()) {
        m_state = BuildState::Initialize(qv::Resource(m_memory.get()), 0, 2, qv::GetDefaultAllocator());
        m_state->D3D9SetPrimitiveType(PRIMITIVETYPE_TRIANGLES);
    }
    ~ScopedBuildState() { m_state->Release(); }
    BuildState* operator->() { return m_state; }
    BuildState* get() { return m_state; }

  private:
    Aligned m_memory;
    BuildState* m_state;
};

class RenderObjects : public zqtest::GraphicsDeviceTest {
  protected:
    // The shader takes a plain function pointer, which has no access to the fixture, so the
    // counter is static and SetUp has to reset it for each test.
    static inline int draws = 0;
    static bool CountingDispatch(Shader*, const Mesh*) {
        ++draws;
        return true;
    }

    // The base fixture comes first because the buffers and the scene need its device. The scene
    // stays open for the whole test and TearDown closes it.
    void SetUp() override {
        GraphicsDeviceTest::SetUp();
        draws = 0;
        shader.Initialize(0x7101, CountingDispatch);
        const VertexDescriptor::BuildElement position = {VertexDescriptor::USAGE_POSITION, 2, 0, 0};
        vdesc = VertexDescriptor::Initialize(qv::Resource(vdMemory), 1, &position);
        for (int i = 0; i < 2; ++i) {
            // Buffer 0 has 6 vertices and buffer 1 has 9, so mesh 2 differs in content from meshes
            // 0 and 1, which share buffer 0.
            buffers[i] = VertexBuffer::Initialize(qv::Resource(vbMemory[i]), vdesc, 6 + 3 * i, 0);
            ASSERT_NE(buffers[i], nullptr);
        }
        for (int i = 0; i < 3; ++i) {
            meshes[i] = Mesh::Initialize(qv::Resource(meshMemory[i]), 1);
            meshes[i]->SetPrimitiveType(PRIMITIVETYPE_TRIANGLES);
        }
        meshes[0]->SetVertexBuffer(0, buffers[0]);
        meshes[1]->SetVertexBuffer(0, buffers[0]);  // equal to mesh 0
        meshes[2]->SetVertexBuffer(0, buffers[1]);
        ActiveState::SetVertexDescriptor(vdesc);
        ASSERT_TRUE(Device::SceneBegin());
    }
    // The order matters: the scene ends first, then the render objects go while the shader, meshes
    // and buffers they were built from still exist. The active vertex descriptor and shader are
    // cleared because they would otherwise point into this fixture after it is gone.
    void TearDown() override {
        Device::SceneEnd();
        for (auto& object : objects) object->Destroy();
        objects.clear();
        shader.Release();
        ActiveState::SetVertexDescriptor(nullptr);
        D3D9ActiveState::m_shader = nullptr;
        for (VertexBuffer* b : buffers) {
            b->Release();
            // The buffers and meshes live in the fixture's own arrays, whose addresses a later
            // test may get again, so ObjectRef has to drop what it holds for them.
            ObjectRef::Forget(b);
        }
        for (Mesh* m : meshes) ObjectRef::Forget(m);
        vdesc->Release();
        GraphicsDeviceTest::TearDown();
    }
    BuildState* State() {
        // Held by unique_ptr, so the pointers handed out stay valid when the vector grows; the
        // states last until the fixture itself is destroyed.
        states.push_back(std::make_unique<ScopedBuildState>());
        BuildState* bs = states.back()->get();
        bs->D3D9SetShader(&shader);
        return bs;
    }
    // Sizes, allocates and builds one render object. The descriptor and Initialize must get the
    // same parts, states and flags, since the size is worked out from them. The object is queued
    // for Destroy in TearDown, so a test must not destroy it as well.
    RenderObject* Make(std::vector<Mesh*> parts, std::vector<BuildState*> bs, uint32_t flags = 0) {
        const qv::ResourceDescriptor d = RenderObject::GetResourceDescriptor(uint32_t(parts.size()), parts.data(), bs.data(), flags);
        EXPECT_EQ(d.GetAlignment(), 16u);
        EXPECT_EQ(d.GetSize() % 16, 0u);
        memory.push_back(std::make_unique<Aligned>(d.GetSize()));
        RenderObject* object =
            RenderObject::Initialize(qv::Resource(memory.back()->get()), uint32_t(parts.size()), parts.data(), bs.data(), flags);
        if (object != nullptr) {
            // The descriptor may reserve more than the object ends up using, but not less.
            EXPECT_LE(object->GetUsedLength(), d.GetSize());
            objects.push_back(object);
        }
        return object;
    }
    // Gives one entry for each part in stored order: true where the part carries its own mesh,
    // false where it draws a mesh stored earlier.
    static std::vector<bool> StoredMeshes(const RenderObject* object) {
        std::vector<bool> stored;
        for (RenderObject::EmbeddedObjectIterator it(object); !it.AtEnd(); it.Next())
            stored.push_back(it.GetEmbeddedMesh() != nullptr);
        return stored;
    }

    Shader shader;
    alignas(16) uint8_t vdMemory[64], vbMemory[2][32], meshMemory[3][40];
    VertexDescriptor* vdesc = nullptr;
    VertexBuffer* buffers[2] = {};
    Mesh* meshes[3] = {};
    std::vector<std::unique_ptr<ScopedBuildState>> states;
    std::vector<std::unique_ptr<Aligned>> memory;
    std::vector<RenderObject*> objects;
};

TEST_F(RenderObjects, OnePartIsOneStateAndOneDraw) {
    BuildState* bs = State();
    bs->D3D9SetRenderState(kZEnable, 1);
    RenderObject* object = Make({meshes[0]}, {bs}, 0x100);
    ASSERT_NE(object, nullptr);
    // The caller's 0x100 is kept and bit 0 is added by Initialize.
    EXPECT_EQ(object->GetFlags(), 0x101u);
    EXPECT_EQ(object->GetNumMeshes(), 1u);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(object);
    // The header takes 192 bytes and the first state follows directly; the arena tests below use
    // the same offset.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(object->D3D9GetFirstEmbeddedState()), bytes + 192);
    EXPECT_EQ(StoredMeshes(object), std::vector<bool>({true}));
    EXPECT_NE(object->D3D9GetFirstEmbeddedState()->GetSoftStateDirty() & RenderObject::kMeshFollows, 0u);

    // The count runs on from earlier calls, so the test compares the difference.
    const uint64_t drawsBefore = Count(Call::DrawPrimitive);
    object->Dispatch();
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(Count(Call::DrawPrimitive), drawsBefore + 1);
}

TEST_F(RenderObjects, PartsSharingAMeshStoreItOnceAndDrawItAgain) {
    BuildState* a = State();
    a->D3D9SetRenderState(kZEnable, 1);
    BuildState* b = State();
    b->D3D9SetRenderState(kCullMode, 2);  // leaves ZENABLE unset: not monotone
    BuildState* c = State();
    c->D3D9SetRenderState(kAlphaBlend, 1);
    // Mesh 1 is another record with the same content as mesh 0.
    RenderObject* object = Make({meshes[0], meshes[1], meshes[0]}, {a, b, c});
    ASSERT_NE(object, nullptr);
    // Part a sets ZENABLE and part b does not, so b's settings do not contain a's. Going from a to
    // b then needs a synchronised dispatch, which can put the setting back.
    EXPECT_EQ(object->GetFlags() & 3, uint32_t(RenderObject::FLAG_NOT_MONOTONE));
    // Part 2 names another Mesh record and still stores nothing, so meshes are matched by content
    // and not by address.
    EXPECT_EQ(StoredMeshes(object), std::vector<bool>({true, false, false}));
    object->Dispatch();
    EXPECT_EQ(draws, 3);
    EXPECT_EQ(object->GetRenderStateChanges(0), 0u) << "synchronised objects record no change words";
}

TEST_F(RenderObjects, GrowingStatesDispatchWithoutSyncAndMarkWhatTheyChanged) {
    BuildState* a = State();
    a->D3D9SetRenderState(kZEnable, 1);
    BuildState* b = State();
    b->D3D9SetRenderState(kZEnable, 1);
    b->D3D9SetRenderState(kCullMode, 2);
    RenderObject* object = Make({meshes[0], meshes[2]}, {a, b});
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetFlags(), uint32_t(RenderObject::FLAG_MONOTONE | RenderObject::FLAG_ALL_STATIC));
    EXPECT_EQ(StoredMeshes(object), std::vector<bool>({true, true}));
    // ZENABLE has the same value in both states and leaves no mark. CULLMODE is new in the second,
    // so the word holds bit 22 - 7 = 15 alone, 0x8000.
    EXPECT_EQ(object->GetRenderStateChanges(0), 1u << (kCullMode - 7));

    // Cleared first, so that the bit found afterwards can come from this dispatch and from nothing
    // before it.
    D3D9ActiveState::m_touchedRenderStates[0] = 0;
    object->Dispatch();
    EXPECT_EQ(draws, 2);
    EXPECT_NE(D3D9ActiveState::m_touchedRenderStates[0] & (1u << (kCullMode - 7)), 0u);
    GlobalState::D3D9FlushPendingAfterCompiledState();

    // A dynamic setting after the first part clears the all-static bit.
    BuildState* d = State();
    d->D3D9SetRenderState(kZEnable, 1);
    d->D3D9SetRenderState(kCullMode, 3, BuildState::BEHAVIOUR_DYNAMIC);
    // State d repeats a's ZENABLE, so the object is still monotone; only the all-static flag is
    // lost.
    RenderObject* dynamic = Make({meshes[0], meshes[0]}, {a, d});
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->GetFlags(), uint32_t(RenderObject::FLAG_MONOTONE));
}

TEST_F(RenderObjects, ContainersPickTheFirstAlternativeTheDeviceCanRender) {
    BuildState* bad = State();
    // Direct3D 9 comparison functions run from 1 to 8. The bad state is still accepted when the
    // object is built, and is found out when the container validates it against the device.
    bad->D3D9SetRenderState(kZFunc, 9);  // no such comparison
    BuildState* good = State();
    good->D3D9SetRenderState(kZFunc, 4);
    RenderObject* alternatives[2] = {Make({meshes[0]}, {bad}), Make({meshes[0]}, {good})};
    ASSERT_NE(alternatives[0], nullptr);
    ASSERT_NE(alternatives[1], nullptr);

    alignas(4) uint8_t containerMemory[16];
    // The container is an active index, a count and four bytes for each object: 4 + 4 + 2 * 4 =
    // 16. The entries are thus references and not full pointers on a 64-bit platform.
    ASSERT_EQ(RenderObjectContainer::GetResourceDescriptor(2).GetSize(), 16u);
    RenderObjectContainer* container = RenderObjectContainer::Initialize(qv::Resource(containerMemory), alternatives, 2);
    EXPECT_EQ(container->GetActiveRenderObject(), RenderObjectContainer::INVALID_RENDEROBJECT_INDEX);
    EXPECT_EQ(container->GetRenderObject(1), alternatives[1]);
    zqtest::DispatchCapture capture;
    // The search returns an index and does not select it; the caller makes it active before
    // Dispatch.
    EXPECT_EQ(container->GetFirstValidRenderObject(), 1);
    container->SetActiveRenderObject(1);
    container->Dispatch();
    EXPECT_EQ(draws, 1);

    RenderObject* none[2] = {alternatives[0], alternatives[0]};
    // Built over the first container's memory, so the pointer named container must not be used
    // from here on.
    RenderObjectContainer* hopeless = RenderObjectContainer::Initialize(qv::Resource(containerMemory), none, 2);
    capture.Clear();
    EXPECT_EQ(hopeless->GetFirstValidRenderObject(), -1);
    EXPECT_EQ(capture.ReportedMessage(
        "RenderObjectContainer::GetFirstValidRenderObject() did not find any valid render objects for this device."), zqtest::kDebugChecksCompiled);
    capture.Clear();
    hopeless->SetActiveRenderObject(2);
    EXPECT_EQ(capture.Reported("index < GetNumRenderObjects()"), zqtest::kDebugChecksCompiled);
    for (auto* object : alternatives) ObjectRef::Forget(object);
}

// Arena images: the graphics callbacks on the arena module's registry.
class RenderObjectArenas : public RenderObjects {
  protected:
    void SetUp() override {
        RenderObjects::SetUp();
        using namespace qv::core::arena;
        // The arena library stays open from one test to the next, so it is opened once. Its
        // registry memory is static for the same reason: it has to outlast the fixture that opened
        // it.
        if (!ArenaManager().Data().IsOpen()) {
            ASSERT_TRUE(qvArenaOpen(sRegistry, sizeof sRegistry, GetDefaultArenaIdMap()));
        }
        ASSERT_TRUE(RegisterFixupCallbacks());
        ASSERT_TRUE(RegisterUnfixCallbacks());
    }
    alignas(16) static inline uint8_t sRegistry[16384];

    // An arena with a two-part render object and a container naming it.
    void Build(zqtest::LiveArena& live, uint32_t* objectIndex, uint32_t* containerIndex) {
        // State b leaves ZENABLE unset and the two meshes differ, so the saved object is of the
        // synchronised kind and stores both meshes.
        BuildState* a = State();
        a->D3D9SetRenderState(kZEnable, 1);
        BuildState* b = State();
        b->D3D9SetRenderState(kCullMode, 2);
        Mesh* parts[2] = {meshes[0], meshes[2]};
        BuildState* bs[2] = {a, b};
        const qv::ResourceDescriptor d = RenderObject::GetResourceDescriptor(2, parts, bs, 0);
        // Memory is taken from the arena, the object is built in it, and AddObject then records it
        // and returns its entry index. The same descriptor has to serve both arena calls.
        const qv::Resource memory = live.arena->Allocate(d);
        ASSERT_NE(memory.GetMainMemory(), nullptr);
        RenderObject* object = RenderObject::Initialize(memory, 2, parts, bs, 0);
        ASSERT_NE(object, nullptr);
        *objectIndex = live.arena->AddObject(memory, QVGOBJECTTYPE_RENDEROBJECT, d);
        const qv::ResourceDescriptor cd = RenderObjectContainer::GetResourceDescriptor(1);
        const qv::Resource containerMemory = live.arena->Allocate(cd);
        RenderObject* list[1] = {object};
        RenderObjectContainer::Initialize(containerMemory, list, 1)->SetActiveRenderObject(0);
        *containerIndex = live.arena->AddObject(containerMemory, QVGOBJECTTYPE_RENDEROBJECTCONTAINER, cd);
        // This object is not in the list TearDown destroys, so each test destroys it by hand
        // before it releases the arena.
        built = object;
    }
    RenderObject* built = nullptr;
};

TEST_F(RenderObjectArenas, SavedWithTheEndWordAtTheStoredPositionAndLoadedElsewhere) {
    zqtest::LiveArena live(0x3301, 8, {QVGOBJECTTYPE_RENDEROBJECT, QVGOBJECTTYPE_RENDEROBJECTCONTAINER}, {}, 4096);
    ASSERT_NE(live.arena, nullptr);
    uint32_t objectIndex = 0, containerIndex = 0;
    Build(live, &objectIndex, &containerIndex);
    ASSERT_NE(built, nullptr);
    const uint32_t used = built->GetUsedLength();
    // A copy of the object's bytes from before the save, used both to show that saving restores
    // the live object and to compare with the loaded one.
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(built), reinterpret_cast<uint8_t*>(built) + used);

    std::vector<uint8_t> image;
    ASSERT_TRUE(zqtest::SaveArena(live.arena, image));
    EXPECT_EQ(std::memcmp(built, before.data(), used), 0) << "the save leaves the object as it was";

    const uint32_t dictStart = zqtest::Word(image, qv::core::arena::kRecDictStart);
    // Dictionary entries are 24 bytes each and begin with the position of the object in the image.
    const uint32_t objectAt = zqtest::Word(image, dictStart + 24 * objectIndex);
    const uint32_t containerAt = zqtest::Word(image, dictStart + 24 * containerIndex);
    EXPECT_EQ(zqtest::Word(image, objectAt + 0), uint32_t(RenderObject::FLAG_NOT_MONOTONE | RenderObject::FLAG_ALL_STATIC));
    EXPECT_EQ(zqtest::Word(image, objectAt + 4), 2u);
    EXPECT_EQ(zqtest::Word(image, objectAt + 180), objectAt + used) << "the end word is the stored end address";
    // The parts are stored in their own stored form: the state's shader as
    // its identifier, render states as they are, the mesh's buffers
    // (outside this arena here) as null ids.
    const uint32_t stateSize = zqtest::Word(image, objectAt + 192);
    // The first 32 bytes of the state are left out because the shader reference there is stored as
    // an identifier; the rest must match the live bytes exactly.
    EXPECT_EQ(std::memcmp(image.data() + objectAt + 192 + 32, before.data() + 192 + 32, stateSize - 32), 0);
    EXPECT_EQ(zqtest::Word(image, objectAt + 192 + stateSize + 36), qv::core::arena::kNullObjectId);
    EXPECT_EQ(zqtest::Word(image, containerAt + 0), 0u) << "active index";
    EXPECT_EQ(zqtest::Word(image, containerAt + 4), 1u);
    EXPECT_EQ(zqtest::Word(image, containerAt + 8), qv::core::arena::MakeObjectId(0, objectIndex));

    // The original object and its arena go before the load, so the loaded copy cannot lean on
    // them.
    built->Destroy();
    live.Release();
    zqtest::AlignedImage block(image);
    qv::core::arena::Arena* loaded =
        qv::core::arena::Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, qv::core::arena::GetDefaultArenaGroup());
    ASSERT_NE(loaded, nullptr);
    auto* object = static_cast<RenderObject*>(loaded->GetEntryObject(objectIndex));
    auto* container = static_cast<RenderObjectContainer*>(loaded->GetEntryObject(containerIndex));
    EXPECT_EQ(object->GetUsedLength(), used);
    // Here the whole state is compared, its header included. This works because the fixture's
    // shader is still registered under the same identifier.
    EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(object) + 192, before.data() + 192, stateSize), 0)
        << "the shader comes back from its identifier";
    EXPECT_EQ(StoredMeshes(object), std::vector<bool>({true, true}));
    EXPECT_EQ(container->GetRenderObject(0), object);
    loaded->Release();
    // The arena's release has destroyed the object, but the block that holds its bytes still
    // exists, so the count can be read.
    EXPECT_EQ(object->GetNumMeshes(), 0u) << "released with the arena";
}

TEST_F(RenderObjectArenas, DamagedImagesAreRefused) {
    zqtest::LiveArena live(0x3302, 8, {QVGOBJECTTYPE_RENDEROBJECT, QVGOBJECTTYPE_RENDEROBJECTCONTAINER}, {}, 4096);
    ASSERT_NE(live.arena, nullptr);
    uint32_t objectIndex = 0, containerIndex = 0;
    Build(live, &objectIndex, &containerIndex);
    ASSERT_NE(built, nullptr);
    const uint32_t used = built->GetUsedLength();
    std::vector<uint8_t> image;
    ASSERT_TRUE(zqtest::SaveArena(live.arena, image));
    built->Destroy();
    live.Release();
    const uint32_t dictStart = zqtest::Word(image, qv::core::arena::kRecDictStart);
    const uint32_t objectAt = zqtest::Word(image, dictStart + 24 * objectIndex);
    const uint32_t containerAt = zqtest::Word(image, dictStart + 24 * containerIndex);
    // The size of the first state is needed to find its mesh, which comes straight after it.
    const uint32_t firstStateSize = zqtest::Word(image, objectAt + 192);

    // Each case replaces one 32-bit word of a good image. The words hit are the object's part
    // count (+4) and end (+180), the first state's size (+0) and mesh mark (+8), the mesh's buffer
    // count (+16), and the container's count (+4) and first reference (+8).
    struct Damage {
        const char* what;
        uint32_t offset;
        uint32_t value;
    } damages[] = {
        {"end past the entry", objectAt + 180, objectAt + 0x10000},
        {"end before the first state", objectAt + 180, objectAt + 100},
        {"end wrapped below the object", objectAt + 180, objectAt - 8},
        {"more parts than stored", objectAt + 4, 3},
        {"no parts", objectAt + 4, 0},
        {"state larger than the object", objectAt + 192, 0x4000},
        {"state smaller than its header", objectAt + 192, 8},
        {"first part without its mesh", objectAt + 192 + 8, 0},
        {"mesh claiming more buffers", objectAt + 192 + firstStateSize + 16, 7},
        {"container longer than its entry", containerAt + 4, 1000},
        {"container naming a container", containerAt + 8, qv::core::arena::MakeObjectId(0, containerIndex)},
    };
    zqtest::DispatchCapture capture;
    for (const Damage& damage : damages) {
        // Each case starts from the good image, so a refusal can be put down to its one damaged
        // word.
        std::vector<uint8_t> copy = image;
        std::memcpy(copy.data() + damage.offset, &damage.value, 4);
        zqtest::AlignedImage block(copy);
        qv::core::arena::Arena* loaded = qv::core::arena::Arena::InitializeFromMemoryDump(
            block.data, block.size, nullptr, qv::core::arena::GetDefaultArenaGroup());
        EXPECT_EQ(loaded, nullptr) << damage.what;
        // An arena that was loaded after all is released, so that the remaining cases do not meet
        // it in the default group.
        if (loaded != nullptr) loaded->Release();
    }
    (void)used;
}

}  // namespace
