/*
 * Fills one element of consecutive vertices from a caller's array, converting each item to the
 * element's packed type, and derives tangent frames from an indexed mesh. A batch locks the
 * buffer's vertex range, is pointed at one element after another, and must be ended to unlock it.
 * The array writer takes that position and stride, tries the conversion on the first item, then
 * reads and converts item by item. The tangent calculation sums gradients per triangle, welds
 * matching vertices, normalizes, and sends its results through the same array writer, so its
 * output obeys the same conversion rules.
 */
#include "engine/graphics/vertex_iterator.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/vertex_descriptor.h"
#include "platform/d3d9/d3d9_types.h"

namespace qv::graphics {
namespace {

using d3d9::D3DDECLTYPE;

// One source item: up to four floats, or four bytes for D3DCOLOR and UBYTE4N.
struct ViSourceItem {
    // Components the source lacks stay zero; ViConvert refuses short sources by numFloats, not by
    // looking at these values.
    float f[4] = {0, 0, 0, 0};
    uint8_t b[4] = {0, 0, 0, 0};
    uint32_t numFloats = 0;  // 0 for the byte sources
    bool bytes = false;
};

// Relies on FLOAT1 to FLOAT4 being the codes 0 to 3: FLOAT3 is 2, so three floats, 12 bytes, are
// read. The bytes are copied rather than read through a float pointer, so the source needs no
// alignment. An unsupported type returns false and leaves the item as it was.
bool ViReadItem(const uint8_t* at, uint32_t sourceType, ViSourceItem& item) {
    if (sourceType <= d3d9::D3DDECLTYPE_FLOAT4) {
        item.numFloats = sourceType + 1;
        std::memcpy(item.f, at, item.numFloats * sizeof(float));
        return true;
    }
    if (sourceType == d3d9::D3DDECLTYPE_D3DCOLOR || sourceType == d3d9::D3DDECLTYPE_UBYTE4N) {
        item.bytes = true;
        std::memcpy(item.b, at, 4);
        return true;
    }
    return false;
}

// The nearest integer (ties to even), as 64 bits; values beyond that range
// (and NaN) give 0 rather than an undefined conversion.
int64_t ViNearest(float value) {
    const double rounded = std::nearbyint(double(value));
    // The bound lies just under 2^63, about 9.22e18, so the cast stays in range. A NaN fails the
    // comparison and takes the 0 branch.
    return std::fabs(rounded) < 9.0e18 ? int64_t(rounded) : 0;
}

// Values wrap instead of saturating: 300 stored as uint8_t becomes 44. The index counts fields of
// T, not bytes, and the copy allows an unaligned destination.
template <typename T>
void ViStore(uint8_t* at, uint32_t index, int64_t value) {
    const T cut = static_cast<T>(value);  // the field's width: the low bits
    std::memcpy(at + index * sizeof(T), &cut, sizeof(T));
}

const char* ViDestinationName(uint32_t type) {
    // Indexed by the declaration type itself, so the order must follow the D3DDECLTYPE values from
    // FLOAT1 to DEC3N.
    static const char* const kNames[] = {"FLOAT1", "FLOAT2",  "FLOAT3",   "FLOAT4",   "D3DCOLOR",
                                         "UBYTE4", "SHORT2",  "SHORT4",   "UBYTE4N",  "SHORT2N",
                                         "SHORT4N", "USHORT2N", "USHORT4N", "UDEC3",  "DEC3N"};
    return type < sizeof kNames / sizeof kNames[0] ? kNames[type] : "";
}

// Converts one item; false when the destination takes no such source.
bool ViConvert(const ViSourceItem& s, uint32_t destination, uint8_t* out) {
    // Byte sources have a count of 0, so each test on n below also turns them away unless the case
    // handled s.bytes first.
    const uint32_t n = s.numFloats;
    auto floats = [&](uint32_t count, float scale, auto store) {
        for (uint32_t i = 0; i < count; ++i) store(i, ViNearest(s.f[i] * scale));
    };
    switch (destination) {
        case d3d9::D3DDECLTYPE_FLOAT1:
        case d3d9::D3DDECLTYPE_FLOAT2:
        case d3d9::D3DDECLTYPE_FLOAT3:
        case d3d9::D3DDECLTYPE_FLOAT4: {
            // A longer source is cut and a shorter one refused: FLOAT3 into FLOAT2 keeps the first
            // two floats, FLOAT1 into FLOAT2 fails.
            const uint32_t count = destination + 1;
            if (n < count || (destination == d3d9::D3DDECLTYPE_FLOAT4 && n != 4)) return false;
            std::memcpy(out, s.f, count * sizeof(float));
            return true;
        }
        case d3d9::D3DDECLTYPE_D3DCOLOR:
            // Only byte sources fit here, and they are copied in their stored order with no
            // channel swap.
            if (!s.bytes) return false;
            std::memcpy(out, s.b, 4);
            return true;
        case d3d9::D3DDECLTYPE_UBYTE4:
            if (n != 4) return false;
            floats(4, 1.0f, [&](uint32_t i, int64_t v) { ViStore<uint8_t>(out, i, v); });
            return true;
        case d3d9::D3DDECLTYPE_SHORT2:
        case d3d9::D3DDECLTYPE_SHORT4: {
            const uint32_t count = destination == d3d9::D3DDECLTYPE_SHORT2 ? 2 : 4;
            // Bytes widen to plain integers from 0 to 255, unscaled; SHORT2 takes just the first
            // two.
            if (s.bytes) {
                for (uint32_t i = 0; i < count; ++i) ViStore<int16_t>(out, i, s.b[i]);
                return true;
            }
            if (n < count || (count == 4 && n != 4)) return false;
            floats(count, 1.0f, [&](uint32_t i, int64_t v) { ViStore<int16_t>(out, i, v); });
            return true;
        }
        case d3d9::D3DDECLTYPE_UBYTE4N:
            if (s.bytes) {
                std::memcpy(out, s.b, 4);
                return true;
            }
            if (n != 4) return false;
            // 1.0 becomes 255, and 0.5 gives 127.5, which rounds to the even 128.
            floats(4, 255.0f, [&](uint32_t i, int64_t v) { ViStore<uint8_t>(out, i, v); });
            return true;
        case d3d9::D3DDECLTYPE_SHORT2N:
            if (n < 2) return false;
            floats(2, 32767.0f, [&](uint32_t i, int64_t v) { ViStore<int16_t>(out, i, v); });
            return true;
        case d3d9::D3DDECLTYPE_SHORT4N:
            if (s.bytes) {
                // Colour bytes scaled as they are, the low 16 bits kept.
                for (uint32_t i = 0; i < 4; ++i) ViStore<int16_t>(out, i, int64_t(s.b[i]) * 32767);
                return true;
            }
            if (n != 4) return false;
            floats(4, 32767.0f, [&](uint32_t i, int64_t v) { ViStore<int16_t>(out, i, v); });
            return true;
        case d3d9::D3DDECLTYPE_USHORT2N:
            if (n < 2) return false;
            floats(2, 65535.0f, [&](uint32_t i, int64_t v) { ViStore<uint16_t>(out, i, v); });
            return true;
        case d3d9::D3DDECLTYPE_USHORT4N:
            if (n != 4) return false;
            floats(4, 65535.0f, [&](uint32_t i, int64_t v) { ViStore<uint16_t>(out, i, v); });
            return true;
        case d3d9::D3DDECLTYPE_UDEC3:
        case d3d9::D3DDECLTYPE_DEC3N: {
            if (n < 3) return false;
            // DEC3N maps 1.0 to 511, while UDEC3 stores the rounded number unscaled.
            const float scale = destination == d3d9::D3DDECLTYPE_DEC3N ? 511.0f : 1.0f;
            uint32_t packed = 0;
            // Three 10-bit fields with the first lowest; the top two bits stay zero. The mask
            // keeps a negative in two's complement: for DEC3N, (1, 0, -1) gives 511, 0 and 513,
            // packed as 0x201001FF.
            for (uint32_t i = 0; i < 3; ++i) packed |= (uint32_t(ViNearest(s.f[i] * scale)) & 0x3FFu) << (10 * i);
            std::memcpy(out, &packed, 4);
            return true;
        }
        default:
            return false;
    }
}

// Three consecutive floats, so an array of these can be handed to D3D9IteratorWriteArray as FLOAT3
// items.
struct ViVector3 {
    float x = 0, y = 0, z = 0;
    float& operator[](uint32_t k) { return k == 0 ? x : (k == 1 ? y : z); }
    float Dot(const ViVector3& o) const { return x * o.x + y * o.y + z * o.z; }
    float LengthSquared() const { return Dot(*this); }
    ViVector3 Cross(const ViVector3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    ViVector3& operator+=(const ViVector3& o) {
        x += o.x, y += o.y, z += o.z;
        return *this;
    }
};

ViVector3 ViRead3(const float* values, uint32_t index) {
    return {values[3 * index], values[3 * index + 1], values[3 * index + 2]};
}

// Squared lengths at or below this are treated as zero (2^-128 squared is
// below the float range, so the test is on the length).
bool ViLongerThanTiny(const ViVector3& v) { return std::sqrt(v.LengthSquared()) > 0x1p-128f; }

// A vector too short to divide by is left unchanged, so a vertex with no usable gradient keeps its
// zero tangent instead of gaining NaNs.
void ViNormalize(ViVector3& v) {
    if (!ViLongerThanTiny(v)) return;
    const float inverse = 1.0f / std::sqrt(v.LengthSquared());
    v.x *= inverse, v.y *= inverse, v.z *= inverse;
}

// Treats each position axis as a linear function of the texture coordinates and solves for its
// slopes: the tangent is the change per unit of u, the binormal per unit of v. With corners
// (0,0,0), (2,0,0), (0,2,0) at coordinates (0,0), (1,0), (0,1), axis 0 has r = (2,1,0), s =
// (0,0,1), cross = (1,-2,0), so tangent x is 2.
void ViAddTriangle(const float* pos, const float* texCoord, uint32_t a, uint32_t b, uint32_t c, ViVector3* tangents,
                   ViVector3* binormals) {
    ViVector3 tangent, binormal;
    for (uint32_t k = 0; k < 3; ++k) {
        const ViVector3 r{pos[3 * b + k] - pos[3 * a + k], texCoord[2 * b] - texCoord[2 * a],
                          texCoord[2 * b + 1] - texCoord[2 * a + 1]};
        const ViVector3 s{pos[3 * c + k] - pos[3 * a + k], texCoord[2 * c] - texCoord[2 * a],
                          texCoord[2 * c + 1] - texCoord[2 * a + 1]};
        const ViVector3 cross = r.Cross(s);
        // cross.x is twice the signed area in texture space and is the same for all three axes. A
        // triangle without such area therefore adds zero to its corners.
        if (std::fabs(cross.x) > 1e-12f) {
            tangent[k] = -cross.y / cross.x;
            binormal[k] = -cross.z / cross.x;
        }
    }
    // The slopes are added without normalizing, so triangles whose texture is stretched further
    // weigh more in the sum.
    for (uint32_t corner : {a, b, c}) {
        tangents[corner] += tangent;
        binormals[corner] += binormal;
    }
}

bool ViSamePlace(const ViVector3& p, const ViVector3& q) {
    return std::fabs(p.x - q.x) <= 1e-6f && std::fabs(p.y - q.y) <= 1e-6f && std::fabs(p.z - q.z) <= 1e-6f;
}

const char kTangentTag[] = "Tempory Allocation for calculating tangents";

}  // namespace

// The lock starts at the buffer's first vertex, so later offsets are relative to that vertex.
// Members change only once the lock succeeds. Calling this inside a batch returns false and leaves
// the open batch as it was.
bool VertexBuffer::BatchIterator::Begin(VertexBuffer* vertexBuffer) {
    QV_ASSERT(vertexBuffer);
    QV_ASSERT_MSG(!m_inBatch, "!m_inBatch");
    if (vertexBuffer == nullptr || m_inBatch) return false;
    const uint32_t stride = vertexBuffer->GetStride();
    void* data = vertexBuffer->D3D9Lock(QVGVERTEXBUFFERLOCK_WRITE, vertexBuffer->GetFirstVertex() * stride,
                                        vertexBuffer->GetNumVertices() * stride);
    if (data == nullptr) return false;
    m_batchData = static_cast<uint8_t*>(data);
    m_vertexBuffer = vertexBuffer;
    m_inBatch = true;
    m_data = m_batchData;
    m_stride = stride;
    return true;
}

// Each successful Begin needs one End. The reset after the unlock clears the pointers into the
// locked memory, so the iterator must begin again before it is used.
void VertexBuffer::BatchIterator::End() {
    QV_ASSERT(m_inBatch);
    if (!m_inBatch) return;
    m_vertexBuffer->Unlock();
    *this = BatchIterator();
}

void VertexBuffer::BatchIterator::IteratorGoto(BatchIterator* iterator, uint32_t elementIndex) {
    QV_ASSERT(iterator);
    if (iterator == nullptr) return;
    QV_ASSERT(iterator->m_inBatch);
    const VertexDescriptor* vbdesc = iterator->m_vertexBuffer ? iterator->m_vertexBuffer->GetVertexDescriptor() : nullptr;
    QV_ASSERT(vbdesc);
    if (!iterator->m_inBatch || vbdesc == nullptr) return;
    QV_ASSERT(elementIndex < vbdesc->GetNumElements());
    if (elementIndex >= vbdesc->GetNumElements()) return;
    iterator->m_stride = vbdesc->GetStride();
    // Computed from the batch start, not the current position, so elements can be visited in any
    // order. An element at offset 12 puts m_data 12 bytes past the batch start.
    iterator->m_data = iterator->m_batchData + vbdesc->D3D9GetElementOffset(elementIndex);
}

void D3D9IteratorWriteArray(const VertexElementIterator* iterator, const void* data, uint32_t numElements,
                            uint32_t stride, uint32_t sourceType, uint32_t destinationType) {
    QV_ASSERT(iterator);
    QV_ASSERT(data);
    QV_ASSERT(numElements > 0);
    QV_ASSERT(stride > 0);
    if (iterator == nullptr || data == nullptr || iterator->m_data == nullptr || numElements == 0 || stride == 0) return;
    // Tested before the range check below, because the FLOAT16 codes lie above DEC3N and would
    // otherwise get the vaguer message.
    if (destinationType == d3d9::D3DDECLTYPE_FLOAT16_2 || destinationType == d3d9::D3DDECLTYPE_FLOAT16_4) {
        QV_PRINT(nullptr, "Unsupported D3D9DECLTYPE_FLOAT16_%d destination format\n",
                 destinationType == d3d9::D3DDECLTYPE_FLOAT16_2 ? 2 : 4);
        return;
    }
    if (destinationType > d3d9::D3DDECLTYPE_DEC3N) {
        QV_PRINT(nullptr, "Destination format unknown.\n");
        return;
    }
    // Whether a pairing converts depends on the types alone, never on the values. One trial into
    // scratch therefore settles it for the whole array before the vertex memory is touched, and
    // the loop can ignore the results. The 16 bytes hold the largest output, FLOAT4.
    ViSourceItem probe;
    uint8_t scratch[16];
    if (!ViReadItem(static_cast<const uint8_t*>(data), sourceType, probe) || !ViConvert(probe, destinationType, scratch)) {
        QV_PRINT(nullptr, "Unsupported src format (0x%d) to D3D9DECLTYPE_%s destination\n", int(sourceType),
                 ViDestinationName(destinationType));
        return;
    }
    const auto* source = static_cast<const uint8_t*>(data);
    uint8_t* destination = iterator->m_data;
    // The two strides are independent: the source advances by the caller's, the destination by the
    // whole vertex.
    for (uint32_t i = 0; i < numElements; ++i, source += stride, destination += iterator->m_stride) {
        ViSourceItem item;
        ViReadItem(source, sourceType, item);
        ViConvert(item, destinationType, destination);
    }
}

bool D3D9IteratorCalculateTangents(const VertexElementIterator* tangentsIterator,
                                   const VertexElementIterator* binormalsIterator,
                                   const VertexElementIterator* normalsIterator, uint32_t numVertices,
                                   const float* pos, const float* normal, const float* texCoord,
                                   const uint16_t* indices, uint32_t numIndices, uint32_t primitiveType,
                                   uint32_t destinationType) {
    QV_ASSERT(numVertices > 0);
    QV_ASSERT(NULL != tangentsIterator);
    QV_ASSERT(NULL != binormalsIterator);
    QV_ASSERT(NULL != pos);
    QV_ASSERT(NULL != normal);
    QV_ASSERT(NULL != texCoord);
    QV_ASSERT(NULL != indices);
    QV_ASSERT(numIndices > 0);
    if (numVertices == 0 || tangentsIterator == nullptr || binormalsIterator == nullptr || pos == nullptr ||
        normal == nullptr || texCoord == nullptr || indices == nullptr || numIndices == 0)
        return false;
    const bool list = primitiveType == d3d9::D3DPT_TRIANGLELIST;
    QV_ASSERT_MSG(list || primitiveType == d3d9::D3DPT_TRIANGLESTRIP, "Unsupported primitive type %d", int(primitiveType));
    if (!list && primitiveType != d3d9::D3DPT_TRIANGLESTRIP) return false;
    // Every index is checked before anything is allocated or summed, since each one addresses the
    // positions, texture coordinates and sums directly.
    for (uint32_t i = 0; i < numIndices; ++i) {
        QV_ASSERT_MSG(indices[i] < numVertices, "Index %d is past the vertices", int(indices[i]));
        if (indices[i] >= numVertices) return false;
    }

    IResourceAllocator* allocator = GetDefaultAllocator();
    const size_t vectorBytes = sizeof(ViVector3) * numVertices;
    // One block holds tangents, binormals and then representatives, 28 bytes per vertex. For 100
    // vertices they start at bytes 0, 1200 and 2400 of 2800.
    void* block = allocator->AllocWithAlignment(2 * vectorBytes + sizeof(uint32_t) * numVertices, 4, kTangentTag);
    if (block == nullptr) return false;
    auto* tangents = new (block) ViVector3[numVertices];
    auto* binormals = new (static_cast<uint8_t*>(block) + vectorBytes) ViVector3[numVertices];
    auto* representative = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(block) + 2 * vectorBytes);

    if (list) {
        // Leftover indices that form no full triangle are ignored: 7 indices give two triangles.
        for (uint32_t i = 0; i + 2 < numIndices; i += 3)
            ViAddTriangle(pos, texCoord, indices[i], indices[i + 1], indices[i + 2], tangents, binormals);
    } else {
        for (uint32_t e = 0; e + 2 < numIndices; ++e) {
            const uint32_t a = indices[e], b = indices[e + 1], c = indices[e + 2];
            if (a == b || b == c || a == c) continue;  // a joining triangle of no area
            // Winding alternates along a strip, so odd triangles are passed in reverse. Parity
            // comes from the position in the strip, so skipped joining triangles still count.
            if (e % 2 == 0) {
                ViAddTriangle(pos, texCoord, a, b, c, tangents, binormals);
            } else {
                ViAddTriangle(pos, texCoord, c, b, a, tangents, binormals);
            }
        }
    }

    // Vertices split only for their texture coordinates share one frame.
    for (uint32_t v = 0; v < numVertices; ++v) representative[v] = v;
    // Only unmerged vertices act as e, and a later h has not gathered members yet. Representatives
    // therefore never chain, and one lookup finds the shared frame.
    for (uint32_t e = 0; e < numVertices; ++e) {
        if (representative[e] != e) continue;  // already part of an earlier vertex
        const ViVector3 pe = ViRead3(pos, e), ne = ViRead3(normal, e);
        for (uint32_t h = e + 1; h < numVertices; ++h) {
            if (representative[h] != h) continue;
            // The dot product measures an angle only for unit normals; 0.9999 then allows about
            // 0.8 degrees.
            if (!ViSamePlace(pe, ViRead3(pos, h)) || ne.Dot(ViRead3(normal, h)) < 0.9999f) continue;
            // Tangents must also agree to within about 45 degrees, which keeps mirrored texture
            // halves apart. The comparison uses the running sum in e, so vertex order can affect
            // the result. If e has no tangent yet, it accepts any h that passed the tests above.
            if (ViLongerThanTiny(tangents[e])) {
                if (!ViLongerThanTiny(tangents[h])) continue;
                const float cosine = tangents[e].Dot(tangents[h]) / std::sqrt(tangents[e].LengthSquared()) /
                                     std::sqrt(tangents[h].LengthSquared());
                // Written as a negation so that a NaN cosine rejects the merge.
                if (!(cosine > 0.7f)) continue;
            }
            tangents[e] += tangents[h];
            binormals[e] += binormals[h];
            representative[h] = e;
        }
    }
    // Normalizing waits until all merging is done, because the sums carry the weights. Merged
    // vertices are skipped as the next loop overwrites them.
    for (uint32_t v = 0; v < numVertices; ++v) {
        if (representative[v] != v) continue;
        ViNormalize(tangents[v]);
        ViNormalize(binormals[v]);
    }
    for (uint32_t v = 0; v < numVertices; ++v) {
        tangents[v] = tangents[representative[v]];
        binormals[v] = binormals[representative[v]];
    }

    D3D9IteratorWriteArray(tangentsIterator, tangents, numVertices, sizeof(ViVector3), d3d9::D3DDECLTYPE_FLOAT3,
                           destinationType);
    D3D9IteratorWriteArray(binormalsIterator, binormals, numVertices, sizeof(ViVector3), d3d9::D3DDECLTYPE_FLOAT3,
                           destinationType);
    // Must follow the tangent write above, because the loop reuses that array for its output.
    if (normalsIterator != nullptr) {
        // The frames' normals replace the tangent sums, which are no longer needed.
        for (uint32_t v = 0; v < numVertices; ++v) {
            const ViVector3 input = ViRead3(normal, v);
            ViVector3 n = tangents[v].Cross(binormals[v]);
            // Zero or parallel tangent and binormal give no direction, so the input normal stands
            // in. Otherwise mirrored coordinates may turn the product inward: (1,0,0) x (0,-1,0)
            // is (0,0,-1), which is flipped for an input of (0,0,1).
            if (n.LengthSquared() > 0) {
                if (n.Dot(input) < 0) n = {-n.x, -n.y, -n.z};
            } else {
                n = input;
            }
            tangents[v] = n;
        }
        D3D9IteratorWriteArray(normalsIterator, tangents, numVertices, sizeof(ViVector3), d3d9::D3DDECLTYPE_FLOAT3,
                               destinationType);
    }
    allocator->Free(block);
    return true;
}

}  // namespace qv::graphics
