// Element writes into vertex buffers (every conversion the declaration types
// take, and the refused ones), the batch iterator over a locked buffer, and
// tangent frames against hand-computed values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/vertex_descriptor.h"
#include "engine/graphics/vertex_iterator.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/dispatch_capture.h"

namespace {

using namespace qv::graphics;

// Writes vertex elements into plain memory and into a locked vertex buffer and compares the bytes,
// then checks tangent frames against values worked out by hand. A VertexElementIterator is just an
// address and a stride; the write and tangent functions step from it without moving it.
// Destinations are filled with a marker beforehand (0xEE for bytes, -9 for floats), so data that
// was left alone can be told from data that was written. Only the batch iterator test needs a
// device.
constexpr uint32_t kStride = 20;  // two items, room to see that nothing spills

// A case fills either floats or bytes, and the writer takes whichever is not empty. The expected
// bytes cover one item, and their number also tells where the field ends.
struct WriteCase {
    const char* what;
    uint32_t source;
    std::vector<float> floats;  // the item, as floats
    std::vector<uint8_t> bytes; // or as bytes (D3DCOLOR, UBYTE4N)
    uint32_t destination;
    std::vector<uint8_t> expected;
};

// Gives the memory image of typed values, so that a case can state shorts, floats or packed words
// instead of single bytes.
template <typename T>
std::vector<uint8_t> Bytes(std::initializer_list<T> values) {
    std::vector<uint8_t> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

// Writes the item twice (12 bytes apart at the source, kStride at the
// destination) and gives the destination block.
std::vector<uint8_t> Write(const WriteCase& c) {
    // Room for two items 16 bytes apart, the size of the largest source, four floats. Shorter
    // items leave zeros behind them.
    uint8_t source[32] = {};
    if (!c.floats.empty()) {
        std::memcpy(source, c.floats.data(), c.floats.size() * 4);
        std::memcpy(source + 16, c.floats.data(), c.floats.size() * 4);
    } else {
        std::memcpy(source, c.bytes.data(), c.bytes.size());
        std::memcpy(source + 16, c.bytes.data(), c.bytes.size());
    }
    std::vector<uint8_t> destination(2 * kStride, 0xEE);
    VertexElementIterator iterator{destination.data(), kStride};
    // Two items, so that both strides are used: 16 bytes at the source and kStride at the
    // destination.
    D3D9IteratorWriteArray(&iterator, source, 2, 16, c.source, c.destination);
    EXPECT_EQ(iterator.m_data, destination.data()) << "the iterator does not move";
    return destination;
}

// Scaled values go to the nearest integer, halves to the even one: 0.5 * 255 = 127.5 gives 128,
// 0.5 * 32767 = 16383.5 gives 16384, and unscaled 2.5 gives 2 but 3.5 gives 4. Values out of range
// are not clamped, they keep their low bits: 256 becomes 0 in a byte, 40000 becomes -25536 in a
// short, and a colour byte of 2 times 32767 is 65534, stored as -2.
TEST(VertexElementWrites, EachDestinationConvertsItsSources) {
    using namespace d3d9;
    // The packed formats hold x in the low 10 bits, then y, then z. For DEC3N, -1 * 511 = -511 is
    // 0x201 in 10 bits, 0.5 * 511 = 255.5 rounds to 256, and the w of 9 is dropped, leaving the
    // top two bits 0.
    const WriteCase cases[] = {
        {"float4 to ubyte4n: 127.5 goes to the even 128", D3DDECLTYPE_FLOAT4, {0.5f, 1.0f, 0.0f, 1.0f}, {},
         D3DDECLTYPE_UBYTE4N, {128, 255, 0, 255}},
        {"float4 to float2 keeps x, y", D3DDECLTYPE_FLOAT4, {1.5f, -2.0f, 3.0f, 4.0f}, {}, D3DDECLTYPE_FLOAT2,
         Bytes<float>({1.5f, -2.0f})},
        {"float1 to float1", D3DDECLTYPE_FLOAT1, {7.25f}, {}, D3DDECLTYPE_FLOAT1, Bytes<float>({7.25f})},
        {"float4 to ubyte4: nearest, cut to 8 bits", D3DDECLTYPE_FLOAT4, {2.5f, 3.5f, 256.0f, -1.0f}, {},
         D3DDECLTYPE_UBYTE4, {2, 4, 0, 255}},
        {"float3 to short2", D3DDECLTYPE_FLOAT3, {-3.0f, 40000.0f, 9.0f}, {}, D3DDECLTYPE_SHORT2,
         Bytes<int16_t>({-3, int16_t(40000 - 65536)})},
        {"colour to short2 widens bytes 0 and 1", D3DDECLTYPE_D3DCOLOR, {}, {200, 7, 9, 9}, D3DDECLTYPE_SHORT2,
         Bytes<int16_t>({200, 7})},
        {"colour to short4 widens all four", D3DDECLTYPE_D3DCOLOR, {}, {1, 2, 3, 250}, D3DDECLTYPE_SHORT4,
         Bytes<int16_t>({1, 2, 3, 250})},
        {"colour to d3dcolor copies", D3DDECLTYPE_D3DCOLOR, {}, {1, 2, 3, 4}, D3DDECLTYPE_D3DCOLOR, {1, 2, 3, 4}},
        {"ubyte4n to ubyte4n copies", D3DDECLTYPE_UBYTE4N, {}, {9, 8, 7, 6}, D3DDECLTYPE_UBYTE4N, {9, 8, 7, 6}},
        {"float2 to short2n", D3DDECLTYPE_FLOAT2, {0.5f, -1.0f}, {}, D3DDECLTYPE_SHORT2N, Bytes<int16_t>({16384, -32767})},
        {"float4 to short4n", D3DDECLTYPE_FLOAT4, {1.0f, 0.0f, -0.5f, 0.25f}, {}, D3DDECLTYPE_SHORT4N,
         Bytes<int16_t>({32767, 0, -16384, 8192})},
        {"colour to short4n keeps the low 16 bits", D3DDECLTYPE_D3DCOLOR, {}, {1, 2, 0, 0}, D3DDECLTYPE_SHORT4N,
         Bytes<int16_t>({32767, int16_t(65534 - 65536), 0, 0})},
        {"float2 to ushort2n", D3DDECLTYPE_FLOAT2, {1.0f, 0.5f}, {}, D3DDECLTYPE_USHORT2N, Bytes<uint16_t>({65535, 32768})},
        {"float4 to ushort4n", D3DDECLTYPE_FLOAT4, {0.0f, 1.0f, 0.25f, 1.0f}, {}, D3DDECLTYPE_USHORT4N,
         Bytes<uint16_t>({0, 65535, 16384, 65535})},
        {"float3 to udec3", D3DDECLTYPE_FLOAT3, {1.0f, 2.0f, 1023.0f}, {}, D3DDECLTYPE_UDEC3,
         Bytes<uint32_t>({1u | 2u << 10 | 1023u << 20})},
        {"float4 to dec3n", D3DDECLTYPE_FLOAT4, {-1.0f, 0.5f, 1.0f, 9.0f}, {}, D3DDECLTYPE_DEC3N,
         Bytes<uint32_t>({0x201u | 256u << 10 | 511u << 20})},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> out = Write(c);
        // The second item starts at byte 20, so a write that ignored the stride would fail there.
        for (uint32_t item = 0; item < 2; ++item) {
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + item * kStride, out.begin() + item * kStride + c.expected.size()),
                      c.expected);
            // The marker byte right behind the field catches a conversion that writes too many
            // components.
            EXPECT_EQ(out[item * kStride + c.expected.size()], 0xEE) << "nothing past the field";
        }
    }
}

TEST(VertexElementWrites, UnsupportedPairsAreReportedAndWriteNothing) {
    using namespace d3d9;
    struct Refused {
        WriteCase write;
        const char* message;
    };
    // The number in brackets is the source's declaration type, for example 0x2 for FLOAT3. The
    // last two destinations are refused as such, so their messages don't mention the source. The
    // expected bytes stay empty, as nothing is written.
    const Refused cases[] = {
        {{"float3 to float4", D3DDECLTYPE_FLOAT3, {1, 2, 3}, {}, D3DDECLTYPE_FLOAT4, {}},
         "Unsupported src format (0x2) to D3D9DECLTYPE_FLOAT4 destination\n"},
        {{"float4 to d3dcolor", D3DDECLTYPE_FLOAT4, {1, 2, 3, 4}, {}, D3DDECLTYPE_D3DCOLOR, {}},
         "Unsupported src format (0x3) to D3D9DECLTYPE_D3DCOLOR destination\n"},
        {{"colour to ushort2n", D3DDECLTYPE_D3DCOLOR, {}, {1, 2, 3, 4}, D3DDECLTYPE_USHORT2N, {}},
         "Unsupported src format (0x4) to D3D9DECLTYPE_USHORT2N destination\n"},
        {{"float2 to udec3", D3DDECLTYPE_FLOAT2, {1, 2}, {}, D3DDECLTYPE_UDEC3, {}},
         "Unsupported src format (0x1) to D3D9DECLTYPE_UDEC3 destination\n"},
        {{"short2 is no source", D3DDECLTYPE_SHORT2, {}, {1, 2, 3, 4}, D3DDECLTYPE_SHORT2, {}},
         "Unsupported src format (0x6) to D3D9DECLTYPE_SHORT2 destination\n"},
        {{"half floats", D3DDECLTYPE_FLOAT4, {1, 2, 3, 4}, {}, D3DDECLTYPE_FLOAT16_4, {}},
         "Unsupported D3D9DECLTYPE_FLOAT16_4 destination format\n"},
        {{"no such destination", D3DDECLTYPE_FLOAT4, {1, 2, 3, 4}, {}, D3DDECLTYPE_UNUSED, {}},
         "Destination format unknown.\n"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.write.what);
        zqtest::DispatchCapture capture;
        const std::vector<uint8_t> out = Write(c.write);
        EXPECT_EQ(out, std::vector<uint8_t>(2 * kStride, 0xEE));
        // One message for two items: the pair is refused once per call, not once per item.
        ASSERT_EQ(capture.messages.size(), 1u);
        EXPECT_EQ(capture.messages[0], c.message);
    }
}

class VertexBatchIterator : public zqtest::GraphicsDeviceTest {};

TEST_F(VertexBatchIterator, WritesEachElementOfEveryVertexInTheLockedBuffer) {
    static const VertexDescriptor::BuildElement elements[2] = {{VertexDescriptor::USAGE_POSITION, 2, 0, 0},  // FLOAT3
                                                               {VertexDescriptor::USAGE_COLOR, 41, 0, 0}};  // D3DCOLOR
    // 16 spare bytes, because the address is rounded up to a multiple of 16 below and that can use
    // up to 15 of them.
    std::vector<uint8_t> descriptorMemory(VertexDescriptor::GetResourceDescriptor(2).GetSize() + 16);
    VertexDescriptor* vdesc = VertexDescriptor::Initialize(
        qv::Resource(reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(descriptorMemory.data()) + 15) & ~uintptr_t(15))),
        2, elements);
    ASSERT_NE(vdesc, nullptr);
    alignas(16) uint8_t bufferMemory[sizeof(VertexBuffer)];
    VertexBuffer* vb = VertexBuffer::Initialize(qv::Resource(bufferMemory), vdesc, 3, 0);
    ASSERT_NE(vb, nullptr);

    const float positions[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const uint8_t colours[12] = {10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33};
    VertexBuffer::BatchIterator iterator;
    ASSERT_TRUE(iterator.Begin(vb));
    // Element 1 is written before element 0 to show that a jump does not depend on the order; it
    // goes to the element's place in the first vertex.
    VertexBuffer::BatchIterator::IteratorGoto(&iterator, 1);
    D3D9IteratorWriteArray(&iterator, colours, 3, 4, d3d9::D3DDECLTYPE_D3DCOLOR, vdesc->GetElementConst(1).format);
    VertexBuffer::BatchIterator::IteratorGoto(&iterator, 0);
    // The step is the whole vertex, not the size of one element, so the three writes land in three
    // different vertices.
    EXPECT_EQ(iterator.m_stride, vdesc->GetStride());
    D3D9IteratorWriteArray(&iterator, positions, 3, 12, d3d9::D3DDECLTYPE_FLOAT3, vdesc->GetElementConst(0).format);
    // Ends the lock; the buffer is locked again below for reading.
    iterator.End();
    EXPECT_FALSE(iterator.InBatch());

    const uint32_t stride = vdesc->GetStride();
    // The lock offset is in bytes and starts at the buffer's own first vertex, which need not be
    // 0.
    const auto* data = static_cast<const uint8_t*>(vb->D3D9Lock(QVGVERTEXBUFFERLOCK_READ, vb->GetFirstVertex() * stride, 3 * stride));
    ASSERT_NE(data, nullptr);
    for (uint32_t v = 0; v < 3; ++v) {
        // Copied out instead of read through a cast, so the float's alignment in the buffer does
        // not matter.
        float position[3];
        std::memcpy(position, data + v * stride + vdesc->D3D9GetElementOffset(0), sizeof position);
        EXPECT_EQ(position[0], positions[3 * v]);
        EXPECT_EQ(position[2], positions[3 * v + 2]);
        EXPECT_EQ(std::memcmp(data + v * stride + vdesc->D3D9GetElementOffset(1), colours + 4 * v, 4), 0);
    }
    vb->Unlock();
    // The buffer goes before the descriptor it was made with, and both before the local memory
    // they live in.
    vb->Release();
    vdesc->Release();
}

// --- tangents ---------------------------------------------------------------------------

struct Frames {
    std::vector<float> tangents, binormals, normals;
};

// Runs the tangent calculation on tightly packed float3 arrays. The vertex count comes from the
// positions, so normals and texture coordinates must cover as many vertices. The outputs start at
// -9, which no unit vector contains, so a refused call can be seen to have written nothing.
Frames Tangents(const std::vector<float>& pos, const std::vector<float>& normal, const std::vector<float>& uv,
                const std::vector<uint16_t>& indices, uint32_t primitive, bool* done = nullptr) {
    const uint32_t n = uint32_t(pos.size() / 3);
    Frames f{std::vector<float>(3 * n, -9), std::vector<float>(3 * n, -9), std::vector<float>(3 * n, -9)};
    VertexElementIterator t{reinterpret_cast<uint8_t*>(f.tangents.data()), 12};
    VertexElementIterator b{reinterpret_cast<uint8_t*>(f.binormals.data()), 12};
    VertexElementIterator nn{reinterpret_cast<uint8_t*>(f.normals.data()), 12};
    const bool ok = D3D9IteratorCalculateTangents(&t, &b, &nn, n, pos.data(), normal.data(), uv.data(), indices.data(),
                                                  uint32_t(indices.size()), primitive, d3d9::D3DDECLTYPE_FLOAT3);
    // Optional: only the test of refused input asks for the result.
    if (done) *done = ok;
    return f;
}

// Compares within 1e-5, since the frames are normalised and go through square roots and, in one
// test, sines.
void ExpectVector(const std::vector<float>& values, uint32_t vertex, float x, float y, float z) {
    EXPECT_NEAR(values[3 * vertex], x, 1e-5f) << "vertex " << vertex;
    EXPECT_NEAR(values[3 * vertex + 1], y, 1e-5f) << "vertex " << vertex;
    EXPECT_NEAR(values[3 * vertex + 2], z, 1e-5f) << "vertex " << vertex;
}

const std::vector<float> kUp = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};

TEST(VertexTangents, FollowTheTextureGradientsOfAQuad) {
    // Unit quad in z = 0; u along x (stretched twice), v along y.
    const std::vector<float> pos = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // u runs to 2 over a width of 1, so the gradient along x is only half as long. The expected
    // tangent is still (1, 0, 0): length is normalised away.
    const std::vector<float> stretched = {0, 0, 2, 0, 2, 1, 0, 1};
    for (uint32_t primitive : {uint32_t(d3d9::D3DPT_TRIANGLELIST), uint32_t(d3d9::D3DPT_TRIANGLESTRIP)}) {
        SCOPED_TRACE(primitive);
        // Both forms describe the same two triangles. The strip 1, 2, 0, 3 gives 1 2 0 and then 2
        // 0 3, whose winding is flipped as for every odd triangle of a strip, so it equals 0 2 3
        // of the list.
        const std::vector<uint16_t> indices =
            primitive == d3d9::D3DPT_TRIANGLELIST ? std::vector<uint16_t>{0, 1, 2, 0, 2, 3} : std::vector<uint16_t>{1, 2, 0, 3};
        const Frames f = Tangents(pos, kUp, stretched, indices, primitive);
        for (uint32_t v = 0; v < 4; ++v) {
            ExpectVector(f.tangents, v, 1, 0, 0);
            ExpectVector(f.binormals, v, 0, 1, 0);
            ExpectVector(f.normals, v, 0, 0, 1);
        }
    }
    // u and v swapped: the frame's own normal (0, 0, -1) is turned to face
    // the input normal.
    const std::vector<float> swapped = {0, 0, 0, 1, 1, 1, 1, 0};
    // Now u grows along y and v along x, so the tangent is (0, 1, 0) and the binormal (1, 0, 0).
    // Their cross product is (0, 0, -1), yet the expected normal is (0, 0, 1).
    const Frames f = Tangents(pos, kUp, swapped, {0, 1, 2, 0, 2, 3}, d3d9::D3DPT_TRIANGLELIST);
    ExpectVector(f.tangents, 2, 0, 1, 0);
    ExpectVector(f.binormals, 2, 1, 0, 0);
    ExpectVector(f.normals, 2, 0, 0, 1);
}

TEST(VertexTangents, CornersSplitOnlyByTextureCoordinatesShareAFrameWhenTheirTangentsAgree) {
    // Two triangles of one quad with their own copies of the shared corners
    // (0 = 3, 2 = 4); the second triangle's texture is turned by `degrees`.
    const std::vector<float> pos = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0};
    const std::vector<float> normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    const float pi = 3.14159265358979f;
    // One angle on each side of the limit up to which corners with equal position and normal are
    // merged.
    for (const float degrees : {30.0f, 90.0f}) {
        SCOPED_TRACE(degrees);
        const float c = std::cos(degrees * pi / 180), s = std::sin(degrees * pi / 180);
        std::vector<float> uv = {0, 0, 1, 0, 1, 1};
        for (uint32_t v = 3; v < 6; ++v) {
            const float x = pos[3 * v], y = pos[3 * v + 1];
            // A rotation of the position, so u grows fastest along (c, s) and v along (-s, c);
            // these are the tangent and binormal expected of this triangle. At 30 degrees the
            // corner (1, 1) gets u = 0.866 + 0.5 = 1.366.
            uv.push_back(x * c + y * s);
            uv.push_back(-x * s + y * c);
        }
        const Frames f = Tangents(pos, normals, uv, {0, 1, 2, 3, 4, 5}, d3d9::D3DPT_TRIANGLELIST);
        // Vertices 1 and 5 have no twin at the same position, so they keep their own triangle's
        // tangent at both angles.
        ExpectVector(f.tangents, 1, 1, 0, 0);  // the first triangle's own corner
        ExpectVector(f.tangents, 5, c, s, 0);  // the second's
        if (degrees == 30.0f) {
            // Welded: the sum of both gradients, halfway between.
            const float hc = std::cos(15 * pi / 180), hs = std::sin(15 * pi / 180);
            // Two unit vectors at 0 and 30 degrees add up to one at 15 degrees. The twins 0 and 3,
            // and 2 and 4, must both get it, although they are separate vertices.
            for (uint32_t v : {0u, 2u, 3u, 4u}) {
                ExpectVector(f.tangents, v, hc, hs, 0);
                ExpectVector(f.binormals, v, -hs, hc, 0);
            }
        } else {
            // 90 degrees apart: kept apart.
            for (uint32_t v : {0u, 2u}) ExpectVector(f.tangents, v, 1, 0, 0);
            // The second triangle's own direction (c, s) at 90 degrees is (0, 1). A merge would
            // have given 45 degrees to these four corners.
            for (uint32_t v : {3u, 4u}) ExpectVector(f.tangents, v, 0, 1, 0);
        }
    }
}

TEST(VertexTangents, RefusesWhatItCannotWalk) {
    const std::vector<float> pos = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const std::vector<float> uv = {0, 0, 1, 0, 1, 1, 0, 1};
    // Takes up whatever the refused calls report, so it does not reach the test output.
    zqtest::DispatchCapture quiet;
    bool done = true;
    // Only triangle lists and strips are walked. The indices are valid here, so the primitive type
    // alone causes the refusal.
    Frames f = Tangents(pos, kUp, uv, {0, 1, 2}, 6 /* a fan */, &done);
    EXPECT_FALSE(done);
    EXPECT_EQ(f.tangents[0], -9) << "nothing written";
    // Four vertices allow indices 0 to 3. The bad index comes last, and vertex 0 must still be
    // untouched, so the indices are checked before any frame is written.
    f = Tangents(pos, kUp, uv, {0, 1, 4}, d3d9::D3DPT_TRIANGLELIST, &done);
    EXPECT_FALSE(done) << "an index past the vertices";
    EXPECT_EQ(f.tangents[0], -9);
}

}  // namespace
