// Index and vertex buffers and their managers: shared managed ranges that
// merge when freed, dynamic buffers that survive a reset with their owner,
// the per-frame rings, locks and the vertex range of an index buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "engine/graphics/active_state.h"
#include "engine/graphics/build_state.h"
#include "engine/graphics/dynamic_index_buffer_manager.h"
#include "engine/graphics/dynamic_vertex_buffer_manager.h"
#include "engine/graphics/index_buffer.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/static_buffer_manager.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_descriptor.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/needs_assertions.h"
#include "tests/support/dispatch_capture.h"

namespace {

using namespace qv::graphics;
using d3d9::Call;

// Adds no state of its own; the recording and backend members read by the tests come from the base
// fixture.
class Buffers : public zqtest::GraphicsDeviceTest {};

// Allocate takes a size in bytes but reports the start in indices, while Free takes the start in
// bytes. With stride 2, the second 100-byte range starts at byte 100, so it is reported as index
// 50 and later freed with offset 100.
TEST_F(Buffers, SharedIndexRangesComeFromOneBufferAndMergeBack) {
    d3d9::IDirect3DIndexBuffer9 *a = nullptr, *b = nullptr;
    // Starts at a value Allocate is not expected to return, so reading 0 afterwards proves that it
    // was written.
    uint32_t firstA = 99, firstB = 99;
    ASSERT_EQ(IndexBufferManager::Allocate(2, 0, 100, true, &a, &firstA), d3d9::D3D_OK);
    ASSERT_EQ(IndexBufferManager::Allocate(2, 0, 100, true, &b, &firstB), d3d9::D3D_OK);
    EXPECT_EQ(a, b);
    EXPECT_EQ(firstA, 0u);
    EXPECT_EQ(firstB, 50u);
    EXPECT_EQ(IndexBufferManager::NumCreatedBuffers(), 1u);
    d3d9::IDirect3DIndexBuffer9* c = nullptr;
    uint32_t firstC = 0;
    ASSERT_EQ(IndexBufferManager::Allocate(2, 0, 100, true, &c, &firstC), d3d9::D3D_OK);
    // Free the middle last: the three ranges and the tail become one block.
    IndexBufferManager::Free(2, 0, 100, a, 0);
    // Bytes 200 to 300 join the free tail behind them, but the range at 100 is still held. That
    // leaves two blocks: 0 to 100, and 200 to the end.
    IndexBufferManager::Free(2, 0, 100, c, 200);
    EXPECT_EQ(IndexBufferManager::NumFreeBlocks(), 2u);
    IndexBufferManager::Free(2, 0, 100, b, 100);
    EXPECT_EQ(IndexBufferManager::NumFreeBlocks(), 1u);
    EXPECT_TRUE(IndexBufferManager::Check());
    zqtest::DispatchCapture capture;
    // All the ranges have been returned by now, so the purge can give up the whole buffer. The
    // size in its message is that of the full buffer, 131072 bytes or 65536 indices of 2 bytes,
    // not of the ranges handed out.
    IndexBufferManager::Purge();
    EXPECT_EQ(IndexBufferManager::NumCreatedBuffers(), 0u);
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_EQ(capture.messages[0], "Purging 131072 bytes of Direct3D managed IndexBuffer (stride 2, usage 0)\n");
    // Only stride 2 was ever allocated here, so the lookup fails and adds a second message to the
    // purge's one.
    IndexBufferManager::Free(4, 0, 8, a, 0);
    EXPECT_EQ(capture.messages.size(), 2u) << "no stride entry for stride 4";
}

// A stride entry holds stride and usage in 16 bits each: a wider one would
// make an entry no later Allocate or Free finds, and a buffer never freed.
TEST_F(Buffers, StrideOrUsageBeyondSixteenBitsIsRefused) {
    // Taken before the loop so that the final check compares against whatever count the test
    // started with.
    const uint32_t created = IndexBufferManager::NumCreatedBuffers();
    // Cut to 16 bits, these would look like ordinary keys: usage 0x20008 would become 0x0008 and
    // stride 0x10002 would become 2. Each pair has one value that is too wide, so both checks are
    // exercised separately.
    for (const auto& [stride, usage] : {std::pair<uint32_t, uint32_t>{2, 0x20008}, {0x10002, 0}}) {
        zqtest::DispatchCapture capture;
        d3d9::IDirect3DIndexBuffer9* buffer = nullptr;
        uint32_t first = 0;
        EXPECT_EQ(IndexBufferManager::Allocate(stride, usage, 100, true, &buffer, &first), d3d9::E_INVALIDARG);
        EXPECT_EQ(buffer, nullptr);
        EXPECT_EQ(capture.asserts.size(), 1u);
    }
    EXPECT_EQ(IndexBufferManager::NumCreatedBuffers(), created);
}

// Type 0 draws on a shared buffer while TYPE_UNSHARED gets one of its own, and both count as
// created by the manager.
TEST_F(Buffers, VertexBufferTypesDecideSharing) {
    const VertexDescriptor::BuildElement position = {VertexDescriptor::USAGE_POSITION, 2, 0, 0};
    alignas(16) uint8_t vdMemory[64];
    VertexDescriptor* vdesc = VertexDescriptor::Initialize(qv::Resource(vdMemory), 1, &position);
    alignas(16) uint8_t memory[3][28];
    zqtest::DispatchCapture capture;
    // The refused call returns null and leaves no object behind, which is why memory[0] can be
    // used again for the next buffer.
    EXPECT_EQ(VertexBuffer::Initialize(qv::Resource(memory[0]), vdesc, 10, VertexBuffer::TYPE_DYNAMIC | VertexBuffer::TYPE_READ),
              nullptr);
    EXPECT_TRUE(capture.ReportedMessage("Cannot use VertexBuffer::TYPE_DYNAMIC with VertexBuffer::TYPE_READ"));
    VertexBuffer* shared = VertexBuffer::Initialize(qv::Resource(memory[0]), vdesc, 10, 0);
    VertexBuffer* unshared = VertexBuffer::Initialize(qv::Resource(memory[1]), vdesc, 10, VertexBuffer::TYPE_UNSHARED);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(unshared, nullptr);
    EXPECT_NE(shared->D3D9GetBuffer(), unshared->D3D9GetBuffer());
    EXPECT_EQ(VertexBufferManager::NumCreatedBuffers(), 2u);
    // 120 bytes cover the whole buffer: 10 vertices of 12 bytes, the stride given by the single
    // position element.
    float* data = static_cast<float*>(shared->D3D9Lock(QVGVERTEXBUFFERLOCK_WRITE, 0, 120));
    ASSERT_NE(data, nullptr);
    data[0] = 1.0f;
    EXPECT_NE(shared->Unlock(), nullptr);
    shared->Release();
    unshared->Release();
    vdesc->Release();
}

// A dynamic buffer goes back to a free entry on Release and is handed out again for an equal size.
// The reset part relies on the manager knowing the current owner, because it has to put the new
// buffer into that object.
TEST_F(Buffers, ADynamicBufferIsReusedAndComesBackAfterAReset) {
    alignas(16) uint8_t memory[2][28];
    VertexBuffer* first = VertexBuffer::D3D9Initialize(qv::Resource(memory[0]), 256, VertexBuffer::TYPE_DYNAMIC);
    ASSERT_NE(first, nullptr);
    d3d9::IDirect3DVertexBuffer9* buffer = first->D3D9GetBuffer();
    // The release has to come before the second Initialize, otherwise no free entry of 256 bytes
    // would exist to be reused. The pointer saved above is only compared afterwards.
    first->Release();
    VertexBuffer* second = VertexBuffer::D3D9Initialize(qv::Resource(memory[1]), 256, VertexBuffer::TYPE_DYNAMIC);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->D3D9GetBuffer(), buffer) << "the free entry of the same size is reused";
    ASSERT_EQ(Device::Reset(Device::GetCurrentParameters()), 1);
    // Only a non-null pointer is asked for, since the replacement may have any address.
    EXPECT_NE(second->D3D9GetBuffer(), nullptr) << "its owner got the new buffer";
    second->Release();
}

TEST_F(Buffers, IndexBuffersScanTheirRangeAndUnbindWhenReleased) {
    const IndexDescriptor sixteen = {d3d9::D3DFMT_INDEX16};
    alignas(16) uint8_t memory[28];
    IndexBuffer* ib = IndexBuffer::Initialize(qv::Resource(memory), &sixteen, 1, 3, 0, 4);
    ASSERT_NE(ib, nullptr);
    EXPECT_EQ(ib->GetIndexSizeInBits(), 16u);
    LockedIndexBuffer locked;
    ASSERT_NE(ib->Lock(QVGINDEXBUFFERLOCK_WRITE, locked), nullptr);
    // The smallest value is in the middle and the first is neither bound, so the scan has to visit
    // the indices rather than trust their order.
    const uint16_t indices[3] = {5, 2, 9};
    std::memcpy(locked.indices, indices, sizeof indices);
    ASSERT_NE(ib->Unlock(locked), nullptr);
    uint32_t lo = 0, hi = 0;
    EXPECT_TRUE(ib->ComputeMinAndMaxVertex(0, 3, &lo, &hi));
    EXPECT_EQ(lo, 2u);
    EXPECT_EQ(hi, 9u);
    uint32_t range = 0;
    ib->D3D9ComputeMinVertexAndVertexRange(0, 3, &lo, &range);
    // The range counts both ends: 9 - 2 + 1 = 8 vertices, not the difference of 7.
    EXPECT_EQ(range, 8u);
    // Bound on the device: releasing it unsets the indices first.
    D3D9ActiveState::m_indexBuffer = ib->D3D9GetBuffer();
    // The cached pointer and the device binding are set by hand so that they agree, as they would
    // after a normal bind. Release must clear both, or the cache would go on naming a buffer that
    // is gone.
    D3D9ActiveState::m_d3d9Device->SetIndices(ib->D3D9GetBuffer());
    ib->Release();
    EXPECT_EQ(D3D9ActiveState::m_indexBuffer, nullptr);
    EXPECT_EQ(recording->IndicesHandle(), 0u);
}

TEST_F(Buffers, AnIndexLockTooLargeForBothBuffersStartsTheOtherOneWithDiscard) {
    d3d9::IDirect3DIndexBuffer9* buffer = nullptr;
    void* indices = nullptr;
    uint32_t first = 0;
    ASSERT_EQ(DynamicIndexBufferManager::Lock(d3d9::D3DFMT_INDEX16, 200, &buffer, &indices, &first), d3d9::D3D_OK);
    // Each lock is closed before the next one is taken; the data pointer from Lock must not be
    // used after this.
    DynamicIndexBufferManager::Unlock(buffer);
    d3d9::IDirect3DIndexBuffer9* firstBuffer = buffer;
    ASSERT_EQ(DynamicIndexBufferManager::Lock(d3d9::D3DFMT_INDEX16, 100, &buffer, &indices, &first), d3d9::D3D_OK);
    EXPECT_NE(buffer, firstBuffer);
    EXPECT_EQ(first, 0u);
    // The third logged argument holds the lock flags, and the mask lets other flags be present.
    // Discard tells Direct3D that the old contents are not needed, so writing from index 0 need
    // not wait for draws still reading them.
    EXPECT_EQ(backend->Log().Last(Call::LockBuffer)->args[2] & d3d9::D3DLOCK_DISCARD, uint32_t(d3d9::D3DLOCK_DISCARD));
    DynamicIndexBufferManager::Unlock(buffer);
}

// A mesh's streams as one descriptor: stream 0's position, then stream 1's
// colour and texture coordinates, each keeping its offset in its stream.
TEST_F(Buffers, MeshDescriptorTakesEveryBuffersElementsOnItsStream) {
    const VertexDescriptor::BuildElement position = {VertexDescriptor::USAGE_POSITION, 2, 0, 0};
    // Neither entry carries the 4 that is expected below for the texture coordinates; that offset
    // comes from the 4-byte colour placed before them in the same stream.
    const VertexDescriptor::BuildElement colourAndUv[2] = {{VertexDescriptor::USAGE_COLOR, 41, 0, 0},
                                                          {VertexDescriptor::USAGE_TEXCOORD, 1, 0, 0}};
    alignas(16) uint8_t vdMemory[2][64], vbMemory[2][28], meshMemory[64];
    VertexDescriptor* first = VertexDescriptor::Initialize(qv::Resource(vdMemory[0]), 1, &position);
    VertexDescriptor* second = VertexDescriptor::Initialize(qv::Resource(vdMemory[1]), 2, colourAndUv);
    VertexBuffer* a = VertexBuffer::Initialize(qv::Resource(vbMemory[0]), first, 4, 0);
    VertexBuffer* b = VertexBuffer::Initialize(qv::Resource(vbMemory[1]), second, 4, 0);
    Mesh* mesh = Mesh::Initialize(qv::Resource(meshMemory), 2);
    ASSERT_TRUE(first && second && a && b && mesh);
    // The slot number given here becomes the stream number of the buffer's elements in the merged
    // descriptor.
    mesh->SetVertexBuffer(0, a);
    mesh->SetVertexBuffer(1, b);
    zqtest::DispatchCapture capture;
    // One element from stream 0 and two from stream 1 make 3.
    EXPECT_EQ(mesh->D3D9GetNumElements(), 3u);
    EXPECT_EQ(capture.messages.size(), 1u) << "the deprecated form says so";

    VertexDescriptor* merged = BuildState::D3D9CreateVertexDescriptorFromMesh(mesh);
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->GetNumElements(), 3u);
    // Offsets start again at 0 for each stream: the colour is at 0 in stream 1 although the
    // position comes before it in the list.
    const uint16_t streams[3] = {0, 1, 1}, offsets[3] = {0, 0, 4};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(merged->GetElementConst(i).stream, streams[i]) << i;
        EXPECT_EQ(merged->GetElementConst(i).offset, offsets[i]) << i;
    }
    EXPECT_EQ(merged->GetElementConst(2).format, uint8_t(d3d9::D3DDECLTYPE_FLOAT2));
    EXPECT_NE(merged->D3D9GetDeclaration(), nullptr);
    merged->Release();
    // The merged descriptor was not placed in storage supplied by this test, so its memory is
    // returned separately once Release has ended its use. The other objects live in the local
    // arrays above.
    qv::GetDefaultAllocator()->Free(merged);
    for (VertexBuffer* vb : {a, b}) vb->Release();
    ObjectRef::Forget(mesh);
    first->Release();
    second->Release();
}

// The device's own wording of a vertex buffer type it cannot make.
TEST_F(Buffers, ATypeBeyondTheLastIsReportedInTheDevicesWords) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    // The returned description is ignored; the test is about the report alone.
    VertexBuffer::D3D9GetResourceDescriptor(16, VertexBuffer::TYPE_MAX);
    EXPECT_TRUE(capture.ReportedMessage("Type specification is invalid, 16"));
}

}  // namespace
