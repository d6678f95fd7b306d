// The draw paths on a started device: immediate-mode primitives with their
// built-in compiled states, and direct-dispatch batches, both ending in the
// one-stream draw through the active shader.
#include <gtest/gtest.h>

#include "engine/graphics/active_state.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/direct_dispatch.h"
#include "engine/graphics/embedded_state.h"
#include "engine/graphics/global_state.h"
#include "engine/graphics/immediate_mode.h"
#include "engine/graphics/index_buffer.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_descriptor.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/dispatch_capture.h"

namespace {

using namespace qv::graphics;
using d3d9::Call;

class DrawPaths : public zqtest::GraphicsDeviceTest {
  protected:
    // The shader callback is a plain function, so the count is static and SetUp has to set it back
    // to 0.
    static inline int shaderDispatches = 0;
    // Returning true lets the draw go on; a callback that returns false stops it.
    static bool CountingDispatch(Shader*, const Mesh*) {
        ++shaderDispatches;
        return true;
    }
    Shader shaders[3];

    void SetUp() override {
        GraphicsDeviceTest::SetUp();
        shaderDispatches = 0;
        // The shaders are in place before any built-in state is asked for, since those states hand
        // out these very objects from GetShader.
        shaders[0].Initialize(0x80000001, CountingDispatch);
        shaders[1].Initialize(0x80000003, CountingDispatch);
        shaders[2].Initialize(0x80000006, CountingDispatch);
        ASSERT_TRUE(ImmediateMode::Initialize());
        DirectDispatch::Initialize();
        // The scene stays open for the whole test body and is closed first in TearDown.
        ASSERT_TRUE(Device::SceneBegin());
    }
    void TearDown() override {
        Device::SceneEnd();
        // The built-in states refer to the shaders, so they are released before them.
        ImmediateMode::Release();
        for (Shader& s : shaders) s.Release();
        ActiveState::SetVertexDescriptor(nullptr);
        // The active shader pointer is static while the shaders are members of the fixture; left
        // alone, it would point into a destroyed object in the next test.
        D3D9ActiveState::m_shader = nullptr;
        GraphicsDeviceTest::TearDown();
    }
    // ASSERT_NE needs a function that returns void. A failure here leaves only this helper, so the
    // calling test goes on.
    static void Use(CompiledState* cs) {
        ASSERT_NE(cs, nullptr);
        cs->Dispatch();
        // The flush follows the dispatch, so that global states still pending are applied on top
        // of the compiled state before a test draws or reads the device.
        GlobalState::D3D9FlushPendingAfterCompiledState();
    }
};

// The members follow the order of the vertex stream: position, colour, texture coordinate, 20
// bytes in all. The write pointer is cast to this type, so a change of order or size would garble
// the vertices.
struct Vertex2D {
    float x, y;
    uint32_t colour;
    float u, v;
};

TEST_F(DrawPaths, ATexturedColouredStripIsDrawnThroughTheShader) {
    CompiledState* cs = ImmediateMode::CompiledStateGet(ImmediateMode::CS_COLOR | ImmediateMode::CS_TEXTURE,
                                                        PRIMITIVETYPE_TRIANGLESTRIPS);
    // The state is made active before Begin2D, which compares its primitive type with the active
    // one.
    Use(cs);
    EXPECT_EQ(D3D9ActiveState::m_shader, &shaders[0]);
    EXPECT_EQ(recording->RenderState(d3d9::D3DRS_ZENABLE), 0u);
    EXPECT_EQ(recording->SamplerState(0, d3d9::D3DSAMP_ADDRESSU), 3u) << "2D textures clamp";
    ASSERT_TRUE(ImmediateMode::Begin2D(PRIMITIVETYPE_TRIANGLESTRIPS, 4, ImmediateMode::VA_CLR | ImmediateMode::VA_TEX));
    auto* v = reinterpret_cast<Vertex2D*>(ImmediateMode::Get2DWritePointer());
    // The low bit of i gives x and the high bit y, so the corners are (0,0), (1,0), (0,1) and
    // (1,1), the order a strip needs for a rectangle.
    for (int i = 0; i < 4; ++i) v[i] = {float(i & 1), float(i >> 1), 0xFFFFFFFF, 0, 0};
    EXPECT_EQ(ImmediateMode::End2D(), d3d9::D3D_OK);
    EXPECT_EQ(shaderDispatches, 1);
    EXPECT_EQ(Count(Call::DrawPrimitive), 1u);
    // A strip of n vertices has n - 2 triangles: 4 - 2 = 2.
    EXPECT_EQ(Mesh::D3D9GetLastPrimitiveCount(), 2u);
    // The write pointer is valid only between Begin2D and End2D; afterwards it must be null.
    EXPECT_EQ(ImmediateMode::Get2DWritePointer(), nullptr);
}

TEST_F(DrawPaths, BuiltInStatesAreCachedAndUncolouredOnesUseTheTextureFactor) {
    CompiledState* points = ImmediateMode::CompiledStateGet(7, PRIMITIVETYPE_POINTS);
    // The same flags and type must give the same object, so callers may ask each time they draw
    // without building a new state.
    EXPECT_EQ(ImmediateMode::CompiledStateGet(7, PRIMITIVETYPE_POINTS), points);
    EXPECT_EQ(points->GetShader(), &shaders[2]);
    auto* e = static_cast<EmbeddedState*>(points);
    // State 154 is D3DRS_POINTSIZE. Direct3D takes it as the bits of a float in a 32-bit word,
    // hence the bit cast instead of a conversion to the integer 64.
    EXPECT_EQ(e->GetDeviceState(154), __builtin_bit_cast(uint32_t, 64.0f));
    EXPECT_EQ(e->GetVertexDescriptor()->GetStride(), 24u);

    auto* plain = static_cast<EmbeddedState*>(ImmediateMode::CompiledStateGet(0, PRIMITIVETYPE_TRIANGLES));
    EXPECT_EQ(plain->GetShader(), &shaders[0]);
    // Stage state 1 is the colour operation and 3 the second colour argument. Together they pass
    // the texture factor through, and as render state 60 holds opaque white, vertices without a
    // colour are drawn white.
    EXPECT_EQ(plain->D3D9GetTextureStageState(0, 1), 3u) << "SELECTARG2";
    EXPECT_EQ(plain->D3D9GetTextureStageState(0, 3), 3u) << "TFACTOR";
    EXPECT_EQ(plain->GetDeviceState(60), 0xFFFFFFFFu);
    EXPECT_FALSE(plain->HasDeviceState(154));
    zqtest::DispatchCapture capture;
    // The flags run from 0 to 7, so 8 is the first value out of range: it must be reported and
    // give null.
    EXPECT_EQ(ImmediateMode::CompiledStateGet(8, 4), nullptr);
    EXPECT_TRUE(capture.Reported("flags < CS_NUM"));
}

TEST_F(DrawPaths, PrimitivesOfOneDimensionDoNotNest) {
    Use(ImmediateMode::CompiledStateGet(0, PRIMITIVETYPE_TRIANGLES));
    zqtest::DispatchCapture capture;
    ASSERT_TRUE(ImmediateMode::Begin2D(PRIMITIVETYPE_TRIANGLES, 3, 0));
    ASSERT_TRUE(ImmediateMode::Begin3D(PRIMITIVETYPE_TRIANGLES, 3, 0));
    EXPECT_TRUE(capture.asserts.empty()) << "a 3D primitive may be open beside a 2D one";
    // The two kinds are closed independently, so the order of these calls need not mirror the
    // order of opening.
    ImmediateMode::End3D();
    ImmediateMode::End2D();
    ASSERT_TRUE(ImmediateMode::Begin2D(PRIMITIVETYPE_TRIANGLES, 3, 0));
    // The refused call must not disturb the first primitive, which the End2D below still closes.
    EXPECT_FALSE(ImmediateMode::Begin2D(PRIMITIVETYPE_TRIANGLES, 3, 0)) << "the open primitive stays as it is";
    EXPECT_TRUE(capture.ReportedMessage("Called ImmediateMode::Begin2D while previous primitive not completed"));
    ImmediateMode::End2D();
    // Earlier reports are dropped, so the next check can only be met by the call that follows.
    capture.Clear();
    // The active state is for triangles, so a request for lines is a mismatch.
    ImmediateMode::Begin2D(PRIMITIVETYPE_LINES, 3, 0);
    EXPECT_TRUE(capture.Reported("primType == D3D9ActiveState::m_primitiveType"));
    ImmediateMode::End2D();
}

TEST_F(DrawPaths, ReleaseWithAnOpenPrimitiveReportsItAndFreesEverything) {
    Use(ImmediateMode::CompiledStateGet(1, PRIMITIVETYPE_TRIANGLES));
    ASSERT_TRUE(ImmediateMode::Begin3D(PRIMITIVETYPE_TRIANGLES, 3, 0));
    zqtest::DispatchCapture capture;
    ImmediateMode::Release();
    bool reported = false;
    for (const std::string& m : capture.messages)
        reported |= m == "Immediate Mode system was shut down with unterminated 3D Immediate Mode primitive remaining\n";
    EXPECT_TRUE(reported);
    // Releasing the built-in states must also let go of the vertex layouts made for them, even
    // with a primitive left open.
    EXPECT_EQ(VertexDescriptor::D3D9GetNumLayouts(), 0u);
    // TearDown releases immediate mode again, so it has to be running when the test ends.
    ASSERT_TRUE(ImmediateMode::Initialize());
}

TEST_F(DrawPaths, DirectDispatchBatchesDrawWholePrimitives) {
    CompiledState* cs = ImmediateMode::CompiledStateGet(7, PRIMITIVETYPE_TRIANGLESTRIPS);
    // The limit is rounded down to whole vertices: 131072 / 24 gives 5461, with 8 bytes left over.
    EXPECT_EQ(DirectDispatch::GetMaxVerticesBatch(cs), 131072u / 24);
    EXPECT_EQ(DirectDispatch::Begin(cs), 24u);
    ASSERT_NE(DirectDispatch::D3D9BeginBatch(4), nullptr);
    EXPECT_EQ(DirectDispatch::EndBatch(), d3d9::D3D_OK);
    EXPECT_EQ(Mesh::D3D9GetLastPrimitiveCount(), 2u);
    const uint32_t streams = Count(Call::SetStreamSource);
    ASSERT_NE(DirectDispatch::D3D9BeginBatch(4), nullptr);
    EXPECT_EQ(DirectDispatch::EndBatch(), d3d9::D3D_OK);
    EXPECT_EQ(Count(Call::SetStreamSource), streams) << "the same buffer and stride are bound already";
    // The second batch lies right behind the first in the same buffer. It is reached through the
    // start vertex, 4, and not through a new stream offset, which is why the stream need not be
    // bound again.
    EXPECT_EQ(Mesh::D3D9GetLastStartVertex(), 4u);
    zqtest::DispatchCapture capture;
    // The stride kept from the first Begin marks an open dispatch, so a second Begin without End
    // is reported.
    DirectDispatch::Begin(cs);
    EXPECT_TRUE(capture.ReportedMessage("Vertex stride has not been reset. Is there a missing DirectDispatch::End()?"));
    DirectDispatch::End();

    capture.Clear();
    Use(ImmediateMode::CompiledStateGet(7, PRIMITIVETYPE_TRIANGLES));
    DirectDispatch::Begin(ImmediateMode::CompiledStateGet(7, PRIMITIVETYPE_TRIANGLES));
    // Triangles take three vertices each, so 4 leaves one over and must be reported by the end of
    // the batch.
    ASSERT_NE(DirectDispatch::D3D9BeginBatch(4), nullptr);
    DirectDispatch::EndBatch();
    EXPECT_TRUE(capture.ReportedMessage("Invalid number of vertices (4) for PRIMITIVETYPE_TRIANGLES"));
    DirectDispatch::End();
}

TEST_F(DrawPaths, AFailingShaderCallbackSkipsTheDraw) {
    // The state with flags 0 uses shaders[0], so replacing this one callback is enough to make the
    // draw fail.
    shaders[0].SetDispatchCallback([](Shader*, const Mesh*) { return false; });
    Use(ImmediateMode::CompiledStateGet(0, PRIMITIVETYPE_TRIANGLES));
    ASSERT_TRUE(ImmediateMode::Begin2D(PRIMITIVETYPE_TRIANGLES, 3, 0));
    zqtest::DispatchCapture capture;
    EXPECT_EQ(ImmediateMode::End2D(), d3d9::E_FAIL);
    // The draw must be skipped altogether: the error from End2D would be of little use if the
    // primitive had already gone to the device.
    EXPECT_EQ(Count(Call::DrawPrimitive), 0u);
    ASSERT_FALSE(capture.messages.empty());
    EXPECT_EQ(capture.messages.back(), "Shader dispatch failed\n");
}

TEST_F(DrawPaths, AMeshDrawsItsCachedCountOrTheActiveTypesCount) {
    const VertexDescriptor::BuildElement position = {VertexDescriptor::USAGE_POSITION, 2, 0, 0};
    // The objects are built in memory owned by this function, so the arrays must outlive every use
    // of them, including the draws.
    alignas(16) uint8_t vdMemory[64], vbMemory[2][28], meshMemory[2][40];
    VertexDescriptor* vdesc = VertexDescriptor::Initialize(qv::Resource(vdMemory), 1, &position);
    VertexBuffer* six = VertexBuffer::Initialize(qv::Resource(vbMemory[0]), vdesc, 6, 0);
    VertexBuffer* five = VertexBuffer::Initialize(qv::Resource(vbMemory[1]), vdesc, 5, 0);
    ASSERT_NE(six, nullptr);
    ASSERT_NE(five, nullptr);
    Mesh* mesh = Mesh::Initialize(qv::Resource(meshMemory[0]), 1);
    mesh->SetPrimitiveType(PRIMITIVETYPE_TRIANGLES);
    mesh->SetVertexBuffer(0, six);
    // 6 vertices as a triangle list make 6 / 3 = 2 primitives, the count the mesh keeps for its
    // own type.
    EXPECT_EQ(mesh->GetPrimitiveCount(), 2u);
    Mesh* other = Mesh::Initialize(qv::Resource(meshMemory[1]), 1);
    other->SetVertexBuffer(0, six);
    EXPECT_TRUE(Mesh::AreEqual(mesh, other));
    // Replacing the buffer of a stream must update the vertex count at once, and with it the
    // result of AreEqual.
    other->SetVertexBuffer(0, five);
    EXPECT_EQ(other->GetNumVertices(), 5u) << "the smallest count of its buffers";
    EXPECT_FALSE(Mesh::AreEqual(mesh, other));

    // The strip state is active: the mesh draws 4 triangles from its 6 vertices.
    CompiledState* cs = ImmediateMode::CompiledStateGet(1, PRIMITIVETYPE_TRIANGLESTRIPS);
    Use(cs);
    // This follows Use, so that the layout of the mesh's own buffers is the active one when it
    // draws.
    ActiveState::SetVertexDescriptor(vdesc);
    ASSERT_EQ(mesh->Dispatch(), d3d9::D3D_OK);
    // The active strip type decides, not the list type set on the mesh: 6 - 2 = 4 instead of the 2
    // it keeps.
    EXPECT_EQ(Mesh::D3D9GetLastPrimitiveCount(), 4u);
    EXPECT_EQ(shaderDispatches, 1);
    ASSERT_EQ(mesh->DispatchAgainNoSync(), d3d9::D3D_OK) << "same type again is asserted only; draws once more";
    // The objects live in local arrays, so the buffers are released and the addresses forgotten
    // before that memory goes out of scope. The descriptor they were made with is released last.
    six->Release();
    five->Release();
    ObjectRef::Forget(six);
    ObjectRef::Forget(five);
    ObjectRef::Forget(mesh);
    vdesc->Release();
}

// The deprecated forms of the buffers and meshes report themselves and then
// do what their current forms do.
TEST_F(DrawPaths, DeprecatedFormsReportAndDoWhatTheCurrentFormsDo) {
    const VertexDescriptor::BuildElement position = {VertexDescriptor::USAGE_POSITION, 2, 0, 0};
    alignas(16) uint8_t vdMemory[64], vbMemory[28], ibMemory[28], meshMemory[40], cloneMemory[40];
    VertexDescriptor* vdesc = VertexDescriptor::Initialize(qv::Resource(vdMemory), 1, &position);
    ASSERT_NE(vdesc, nullptr);
    zqtest::DispatchCapture capture;
    // Reading and clearing in one step ties each check to the calls made since the last one;
    // otherwise a single notice would satisfy all the checks after it. The result is saved first
    // because Clear wipes it.
    auto noticed = [&capture] {
        const bool seen = capture.NoticedDeprecation();
        capture.Clear();
        return seen;
    };

    VertexBuffer* vb = VertexBuffer::Initialize(vbMemory, vdesc, 6, 0);
    EXPECT_TRUE(noticed()) << "VertexBuffer::Initialize (memory)";
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->GetNumVertices(), 6u);

    static const IndexDescriptor sixteen{d3d9::D3DFMT_INDEX16};
    // The call is told of 20 bytes although the array has 28, so it must refuse by the size it is
    // given.
    EXPECT_EQ(IndexBuffer::Initialize(ibMemory, 20, &sixteen, 1, 3, 0, PRIMITIVETYPE_TRIANGLES), nullptr)
        << "memory smaller than the record is not written";
    // Anything the refused call reported is dropped, so the next notice must come from the call
    // that succeeds.
    capture.Clear();
    IndexBuffer* ib = IndexBuffer::Initialize(ibMemory, sizeof ibMemory, &sixteen, 1, 3, 0, PRIMITIVETYPE_TRIANGLES);
    EXPECT_TRUE(noticed()) << "IndexBuffer::Initialize (memory, size)";
    ASSERT_NE(ib, nullptr);
    EXPECT_EQ(ib->GetNumIndices(), 3u);

    const int objects = backend->LiveObjects();
    VertexBuffer::D3D9ReleaseResources();
    EXPECT_TRUE(noticed()) << "VertexBuffer::D3D9ReleaseResources";
    IndexBuffer::D3D9ReleaseResources();
    EXPECT_TRUE(noticed()) << "IndexBuffer::D3D9ReleaseResources";
    EXPECT_LT(backend->LiveObjects(), objects) << "the dynamic managers let their default-pool buffers go";
    VertexBuffer::D3D9RestoreResources();
    EXPECT_TRUE(noticed()) << "VertexBuffer::D3D9RestoreResources";
    IndexBuffer::D3D9RestoreResources();
    EXPECT_TRUE(noticed()) << "IndexBuffer::D3D9RestoreResources";
    // The count must return to exactly the earlier value: a lower one means a buffer was not made
    // again, a higher one that something was made twice.
    EXPECT_EQ(backend->LiveObjects(), objects) << "and make them again";

    Mesh* mesh = Mesh::Initialize(qv::Resource(meshMemory), Mesh::GetResourceDescriptor(1), 1);
    EXPECT_TRUE(noticed()) << "Mesh::Initialize (resource, descriptor)";
    ASSERT_NE(mesh, nullptr);
    mesh->SetPrimitiveType(PRIMITIVETYPE_TRIANGLES);
    mesh->SetVertexBuffer(0, vb);
    // The cast picks the form of Clone that takes plain memory, which is the deprecated one under
    // test.
    Mesh* copy = mesh->Clone(static_cast<void*>(cloneMemory));
    EXPECT_TRUE(noticed()) << "Mesh::Clone (memory)";
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(Mesh::AreEqual(mesh, copy));

    // A mesh brings no shader or render states of its own, so a state has to be active before the
    // three draws below.
    Use(ImmediateMode::CompiledStateGet(1, PRIMITIVETYPE_TRIANGLES));
    ActiveState::SetVertexDescriptor(vdesc);
    const uint32_t draws = Count(Call::DrawPrimitive);
    ASSERT_EQ(mesh->D3D9DispatchNoSync(), d3d9::D3D_OK);
    EXPECT_TRUE(noticed()) << "Mesh::D3D9DispatchNoSync";
    ASSERT_EQ(mesh->D3D9DispatchAgain(), d3d9::D3D_OK);
    EXPECT_TRUE(noticed()) << "Mesh::D3D9DispatchAgain";
    ASSERT_EQ(mesh->D3D9DispatchAgainNoSync(), d3d9::D3D_OK);
    EXPECT_TRUE(noticed()) << "Mesh::D3D9DispatchAgainNoSync";
    // Each of the three forms must draw exactly once; one that only reported its deprecation would
    // leave the count short.
    EXPECT_EQ(Count(Call::DrawPrimitive), draws + 3);

    // The one-stream draw of a vertex buffer object draws from its Direct3D buffer.
    ASSERT_EQ(Mesh::D3D9DispatchDirectUnindexedOneStreamRange(vb, 0, 3, vb->GetStride()), d3d9::D3D_OK);
    EXPECT_EQ(D3D9ActiveState::m_streams[0].buffer, vb->D3D9GetBuffer());
    // Three vertices under the active triangle list make one primitive.
    EXPECT_EQ(Mesh::D3D9GetLastPrimitiveCount(), 1u);
    // A null buffer must give an error instead of being bound to the stream.
    EXPECT_EQ(Mesh::D3D9DispatchDirectUnindexedOneStreamRange(nullptr, 0, 3, 8), d3d9::E_FAIL);

    ib->Release();
    vb->Release();
    ObjectRef::Forget(vb);
    ObjectRef::Forget(ib);
    ObjectRef::Forget(mesh);
    ObjectRef::Forget(copy);
    vdesc->Release();
}

}  // namespace
