// The Direct3D rules that the recording device enforces: paired locks,
// DISCARD and NOOVERWRITE only on dynamic resources, scenes, draw ranges,
// register ranges and the S_FALSE answers of event queries.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/platform/d3d9/recording_fixture.h"

namespace d3d9 {
namespace {

using testing::RecordingTest;

// Drives a recording device through valid and invalid Direct3D 9 calls and checks both the
// returned code and the rule that the back end noted as broken. The tests look at one run from
// three sides: the device makes the calls, the backend holds the violations, the call log and the
// configuration, and the recording shows the states that were kept. Violations pile up until
// ClearViolations, so a check that an earlier step must not satisfy clears them first. Refused
// draws and state calls are logged too and count in the totals. DrawRules adds bound buffers and
// an open scene for the draw tests.
class DeviceRules : public RecordingTest {};

// One row of the lock table. Rows that expect D3D_OK carry Rule::Count as a filler, since rule is
// read only for a refused lock.
struct BufferLockCase {
    const char* name;
    DWORD usage;
    D3DPOOL pool;
    DWORD flags;
    HRESULT expected;
    Rule rule;  // checked when the lock is refused
};

// Runs each row against a vertex buffer and an index buffer made with the same usage and pool, so
// both kinds must give the same answer to the same flags.
TEST_F(DeviceRules, BufferLockFlagsFollowTheUsage) {
    const BufferLockCase cases[] = {
        {"static plain", D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, 0, D3D_OK, Rule::Count},
        {"static discard", D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, D3DLOCK_DISCARD, D3DERR_INVALIDCALL,
         Rule::DiscardOnStaticResource},
        {"static no-overwrite", 0, D3DPOOL_MANAGED, D3DLOCK_NOOVERWRITE, D3DERR_INVALIDCALL,
         Rule::NoOverwriteOnStaticResource},
        {"dynamic discard", D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, D3DLOCK_DISCARD, D3D_OK,
         Rule::Count},
        {"dynamic no-overwrite", D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, D3DLOCK_NOOVERWRITE, D3D_OK,
         Rule::Count},
        {"read-only discard", D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, D3DLOCK_DISCARD | D3DLOCK_READONLY,
         D3DERR_INVALIDCALL, Rule::InvalidArgument},
    };
    for (const BufferLockCase& c : cases) {
        // Without this, a violation left by an earlier row would break the empty check of an
        // accepted row or satisfy the rule check of a refused one.
        backend->ClearViolations();
        IDirect3DVertexBuffer9* vb = nullptr;
        IDirect3DIndexBuffer9* ib = nullptr;
        ASSERT_EQ(device->CreateVertexBuffer(64, c.usage, 0, c.pool, &vb), D3D_OK) << c.name;
        ASSERT_EQ(device->CreateIndexBuffer(64, c.usage, D3DFMT_INDEX16, c.pool, &ib), D3D_OK) << c.name;
        void* data = nullptr;
        // Offset 0 with size 0 locks the whole buffer; the index buffer below locks an explicit 16
        // of its 64 bytes instead.
        EXPECT_EQ(vb->Lock(0, 0, &data, c.flags), c.expected) << c.name;
        EXPECT_EQ(ib->Lock(0, 16, &data, c.flags), c.expected) << c.name;
        if (c.expected == D3D_OK) {
            EXPECT_EQ(vb->Unlock(), D3D_OK);
            EXPECT_EQ(ib->Unlock(), D3D_OK);
            EXPECT_TRUE(backend->Violations().empty()) << c.name << "\n" << ViolationText();
        } else {
            // Both locks come before this check, so one recorded violation satisfies it. That each
            // buffer refuses on its own is shown by the two result codes above.
            EXPECT_TRUE(backend->HasViolation(c.rule)) << c.name << "\n" << ViolationText();
        }
        vb->Release();
        ib->Release();
    }
}

TEST_F(DeviceRules, LocksComeInPairs) {
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
    ASSERT_EQ(device->CreateTexture(16, 16, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);

    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    EXPECT_TRUE(backend->HasViolation(Rule::UnlockWithoutLock));
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 32, &data, 0), D3D_OK);
    // Bytes 32 to 63 do not overlap the open lock on 0 to 31, yet the call is refused: a buffer
    // takes one lock at a time, whatever the range.
    EXPECT_EQ(vb->Lock(32, 32, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_TRUE(backend->HasViolation(Rule::LockWhileLocked));
    // The refused second lock left the first one open, so exactly one Unlock is due here.
    EXPECT_EQ(vb->Unlock(), D3D_OK);

    // Each level of a texture locks on its own; a level locks once.
    D3DLOCKED_RECT level0{}, level1{}, again{};
    ASSERT_EQ(texture->LockRect(0, &level0, nullptr, 0), D3D_OK);
    ASSERT_EQ(texture->LockRect(1, &level1, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(texture->LockRect(0, &again, nullptr, 0), D3DERR_INVALIDCALL);
    // Closing level 0 does not touch level 1, which stays locked until its own UnlockRect two
    // steps later.
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->UnlockRect(1), D3D_OK);
    EXPECT_EQ(texture->LockRect(2, &again, nullptr, 0), D3DERR_INVALIDCALL);  // no such level

    // The last release with a lock open is a broken rule of its own.
    backend->ClearViolations();
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    // The count still reaches 0 with the lock open; the mistake shows as a violation and not in
    // the return value.
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_TRUE(backend->HasViolation(Rule::ReleasedWhileLocked));
    texture->Release();
}

TEST_F(DeviceRules, TextureDiscardOnlyOnDynamicTextures) {
    IDirect3DTexture9* managed = nullptr;
    IDirect3DTexture9* dynamic = nullptr;
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
    ASSERT_EQ(device->CreateTexture(32, 32, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dynamic), D3D_OK);
    ASSERT_EQ(device->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(managed->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3DERR_INVALIDCALL);
    EXPECT_TRUE(backend->HasViolation(Rule::DiscardOnStaticResource));
    EXPECT_EQ(dynamic->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
    EXPECT_EQ(dynamic->UnlockRect(0), D3D_OK);
    EXPECT_EQ(target->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // render targets do not lock

    // A dynamic texture cannot live in the managed pool.
    IDirect3DTexture9* wrong = nullptr;
    EXPECT_EQ(device->CreateTexture(32, 32, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &wrong),
              D3DERR_INVALIDCALL);
    // A refused creation leaves the caller's pointer null, so there is nothing to release for it.
    EXPECT_EQ(wrong, nullptr);
    managed->Release();
    dynamic->Release();
    target->Release();
}

TEST_F(DeviceRules, EventQueriesAnswerSFalseUntilSignalled) {
    // The count of busy answers is changed while the fixture's device already exists, and the
    // query issued below follows the new value.
    backend->Config().eventBusyPolls = 3;
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, nullptr), D3D_OK);  // support test
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, nullptr), D3DERR_NOTAVAILABLE);

    IDirect3DQuery9* query = nullptr;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
    // An event query marks a single point in the command stream, so it has an end but no
    // beginning.
    EXPECT_EQ(query->Issue(D3DISSUE_BEGIN), D3DERR_INVALIDCALL);
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    // The loop stops at the first answer other than S_FALSE, errors included, which is why hr is
    // checked before the count. With 3 busy polls configured, the fourth GetData returns S_OK.
    int busy = 0;
    HRESULT hr;
    while ((hr = query->GetData(nullptr, 0, D3DGETDATA_FLUSH)) == S_FALSE) ++busy;
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(busy, 3);
    BOOL done = 0;
    // Reading the result does not use it up: a further poll still answers S_OK, now with a buffer
    // that receives TRUE.
    EXPECT_EQ(query->GetData(&done, sizeof done, D3DGETDATA_FLUSH), S_OK);
    EXPECT_EQ(done, 1);

    // Issuing again makes it busy again.
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    EXPECT_EQ(query->GetData(nullptr, 0, D3DGETDATA_FLUSH), S_FALSE);
    query->Release();

    backend->Config().eventQueries = false;
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, nullptr), D3DERR_NOTAVAILABLE);
}

TEST_F(DeviceRules, ScenesDoNotNestAndDrawsNeedOne) {
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_TRUE(backend->HasViolation(Rule::SceneNesting));
    // The refused inner BeginScene did not deepen the nesting, so a single EndScene closes the
    // scene.
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    // No vertex stream is bound in this test either, so the error code alone would not prove the
    // reason; the named rule does.
    EXPECT_TRUE(backend->HasViolation(Rule::DrawOutsideScene));
}

// Fixture for draws from six vertices of 16 bytes and six 16-bit indices. Test bodies start with
// everything bound and a scene open, and the range cases below are worked out from these sizes.
class DrawRules : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        // A position of three floats takes bytes 0 to 11 and the colour bytes 12 to 15, which
        // gives the stride of 16 used for the stream.
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
            D3DDECL_END(),
        };
        ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        ASSERT_EQ(device->CreateVertexBuffer(6 * 16, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vertices), D3D_OK);
        ASSERT_EQ(device->CreateIndexBuffer(6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices),
                  D3D_OK);
        void* data = nullptr;
        ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
        // Two triangles that share the edge between vertices 1 and 2. The lowest index is 0 and
        // the highest 3, so an indexed draw must promise four vertices.
        const uint16_t quad[] = {0, 1, 2, 2, 1, 3};
        std::memcpy(data, quad, sizeof quad);
        ASSERT_EQ(indices->Unlock(), D3D_OK);
        ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
        ASSERT_EQ(device->SetStreamSource(0, vertices, 0, 16), D3D_OK);
        ASSERT_EQ(device->SetIndices(indices), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }

    // Bindings hold counts of their own, so the objects are unbound before the fixture gives up
    // its references. The base TearDown comes last because these calls still need the device.
    void TearDown() override {
        device->EndScene();
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        device->SetVertexDeclaration(nullptr);
        declaration->Release();
        vertices->Release();
        indices->Release();
        RecordingTest::TearDown();
    }

    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
};

// A list needs three vertices per primitive, a strip two more than its primitives, and points one
// each. The strip from 2 uses 2 + 4 = 6 vertices and just fits; from 3 it would need 7, as would
// the list from 1 with 1 + 6.
TEST_F(DrawRules, DrawsStayInsideTheBoundBuffers) {
    struct Case {
        const char* name;
        D3DPRIMITIVETYPE type;
        UINT start;
        UINT count;
        HRESULT expected;
    };
    const Case cases[] = {
        {"two triangles", D3DPT_TRIANGLELIST, 0, 2, D3D_OK},
        {"strip of four", D3DPT_TRIANGLESTRIP, 2, 2, D3D_OK},
        {"one vertex too many", D3DPT_TRIANGLESTRIP, 3, 2, D3DERR_INVALIDCALL},
        {"list past the end", D3DPT_TRIANGLELIST, 1, 2, D3DERR_INVALIDCALL},
        {"bad type", D3DPRIMITIVETYPE(9), 0, 1, D3DERR_INVALIDCALL},
        {"points", D3DPT_POINTLIST, 5, 1, D3D_OK},
    };
    for (const Case& c : cases) EXPECT_EQ(device->DrawPrimitive(c.type, c.start, c.count), c.expected) << c.name;
    EXPECT_TRUE(backend->HasViolation(Rule::DrawOutOfRange));
    // The rows run in order, so the last record is the points row; its arguments keep the order of
    // the call, type first and then start vertex.
    const CallRecord* last = backend->Log().Last(Call::DrawPrimitive);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->args[0], DWORD(D3DPT_POINTLIST));
    EXPECT_EQ(last->args[1], 5u);
    EXPECT_EQ(backend->Log().Count(Call::DrawPrimitive), 6u);
}

// After the type, the arguments are base vertex, lowest index, number of vertices, first index and
// primitive count. With base vertex 3, indices 0 to 3 reach vertices 3 to 6, while the buffer ends
// at vertex 5.
TEST_F(DrawRules, IndexedDrawsCheckTheIndexValuesAndRanges) {
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    // Index 3 lies outside the promised vertex range 0..2.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2), D3DERR_INVALIDCALL);
    // Seven indices from a buffer of six.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 1, 2), D3DERR_INVALIDCALL);
    // The base vertex moves the range past the six vertices.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 3, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_TRUE(backend->HasViolation(Rule::DrawOutOfRange));
    EXPECT_EQ(backend->Log().Count(Call::DrawIndexedPrimitive), 4u);
}

TEST_F(DrawRules, DrawsNeedUnlockedInput) {
    void* data = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_TRUE(backend->HasViolation(Rule::DrawFromLockedBuffer));
    // Unlocked before the stream is cleared, so that the draws below fail for their missing input
    // and not for the lock.
    vertices->Unlock();

    device->SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    device->SetIndices(nullptr);
    // By now both the stream and the indices are unbound, so this draw lacks both inputs.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_TRUE(backend->HasViolation(Rule::DrawWithoutInput));
}

TEST_F(DeviceRules, ShaderConstantsStayInsideTheRegistersOfTheCaps) {
    const float four[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(device->SetVertexShaderConstantF(252, four, 4), D3D_OK);
    // Four registers from 252 end at 255, the last of 256. Its fourth component is float 255 * 4 +
    // 3 = 1023 and holds the last value of the array. Starting at 253 would need register 256.
    EXPECT_EQ(recording->VertexConstantsF()[255 * 4 + 3], 16.0f);
    EXPECT_EQ(device->SetVertexShaderConstantF(253, four, 4), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetPixelShaderConstantF(223, four, 1), D3D_OK);  // shader model 3: 224 registers
    EXPECT_EQ(device->SetPixelShaderConstantF(224, four, 1), D3DERR_INVALIDCALL);
    const BOOL flags[2] = {1, 0};
    EXPECT_EQ(device->SetVertexShaderConstantB(15, flags, 1), D3D_OK);
    // Boolean registers end at 15: one value from there fits, two would reach 16.
    EXPECT_EQ(device->SetVertexShaderConstantB(15, flags, 2), D3DERR_INVALIDCALL);
    EXPECT_TRUE(backend->HasViolation(Rule::ConstantOutOfRange));
}

TEST_F(DeviceRules, StatesAreKeptAndBlendStagesBounded) {
    EXPECT_EQ(recording->RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));  // Direct3D's default
    EXPECT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    EXPECT_EQ(recording->RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATETYPE(3), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTextureStageState(7, D3DTSS_COLOROP, 1), D3D_OK);
    EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
    // Vertex texture samplers have numbers of their own, far above the pixel samplers, so a plain
    // upper bound on the sampler index would wrongly refuse this one.
    EXPECT_EQ(device->SetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MAGFILTER, D3DTEXF_POINT), D3D_OK);
    // The two are the accepted cull mode and the refused state; the log keeps the result beside
    // each call, as the next check shows.
    EXPECT_EQ(backend->Log().Count(Call::SetRenderState), 2u);
    EXPECT_EQ(backend->Log().Last(Call::SetTextureStageState)->result, D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d9
