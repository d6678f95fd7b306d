// Vertex descriptors: element defaults, offsets and stride at unlock, and
// the shared declarations of the layout list.
#include "engine/graphics/vertex_descriptor.h"

#include <cstring>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/object_ref.h"
#include "platform/d3d9/d3d9_handles.h"

namespace qv::graphics {
namespace {

using namespace d3d9;
using S = D3D9ActiveState;

constexpr uint8_t kNormalType = 0xFE;   // DEC3N when the device takes it, else FLOAT3
constexpr uint8_t kWeightsType = 0xFD;  // USHORT4N when the device takes it, else FLOAT4

// Unlock reads one of these rows to fill the fields that an element still holds as 0xFF: format,
// usage and usage index.
struct TypeDefault {
    const char* name;
    uint8_t usage;
    uint8_t usageIndex;
    uint8_t declType;
};

// Indexed directly by element type, so the rows must stand in the order of the ELEMENTTYPE_D3D9
// values. VERTEXCOLOR and PRELIGHT have the same usage, index and type here and differ only in the
// element type.
constexpr TypeDefault kTypeDefaults[] = {
    {"XYZ", D3DDECLUSAGE_POSITION, 0, D3DDECLTYPE_FLOAT3},
    {"XYZRHW", D3DDECLUSAGE_POSITIONT, 0, D3DDECLTYPE_FLOAT4},
    {"NORMAL", D3DDECLUSAGE_NORMAL, 0, kNormalType},
    {"VERTEXCOLOR", D3DDECLUSAGE_COLOR, 0, D3DDECLTYPE_D3DCOLOR},
    {"PRELIGHT", D3DDECLUSAGE_COLOR, 0, D3DDECLTYPE_D3DCOLOR},
    {"SPECULAR", D3DDECLUSAGE_COLOR, 1, D3DDECLTYPE_D3DCOLOR},
    {"UV0", D3DDECLUSAGE_TEXCOORD, 0, D3DDECLTYPE_FLOAT2},
    {"UV1", D3DDECLUSAGE_TEXCOORD, 1, D3DDECLTYPE_FLOAT2},
    {"UV2", D3DDECLUSAGE_TEXCOORD, 2, D3DDECLTYPE_FLOAT2},
    {"UV3", D3DDECLUSAGE_TEXCOORD, 3, D3DDECLTYPE_FLOAT2},
    {"UV4", D3DDECLUSAGE_TEXCOORD, 4, D3DDECLTYPE_FLOAT2},
    {"UV5", D3DDECLUSAGE_TEXCOORD, 5, D3DDECLTYPE_FLOAT2},
    {"UV6", D3DDECLUSAGE_TEXCOORD, 6, D3DDECLTYPE_FLOAT2},
    {"UV7", D3DDECLUSAGE_TEXCOORD, 7, D3DDECLTYPE_FLOAT2},
    {"INDICES", D3DDECLUSAGE_BLENDINDICES, 0, D3DDECLTYPE_SHORT4},
    {"WEIGHTS", D3DDECLUSAGE_BLENDWEIGHT, 0, kWeightsType},
    {"PSIZE", D3DDECLUSAGE_PSIZE, 0, D3DDECLTYPE_FLOAT1},
    {"XYZ2", D3DDECLUSAGE_POSITION, 1, D3DDECLTYPE_FLOAT3},
    {"NORMAL2", D3DDECLUSAGE_NORMAL, 1, kNormalType},
    {"TANGENT", D3DDECLUSAGE_TANGENT, 0, kNormalType},
    {"BINORMAL", D3DDECLUSAGE_BINORMAL, 0, kNormalType},
    {"FOG", D3DDECLUSAGE_FOG, 0, D3DDECLTYPE_FLOAT1},
    {"INDICES2", D3DDECLUSAGE_BLENDINDICES, 1, D3DDECLTYPE_SHORT4},
    {"WEIGHTS2", D3DDECLUSAGE_BLENDWEIGHT, 1, kWeightsType},
};
// This catches a missing or extra row, but not two rows in the wrong order.
static_assert(sizeof kTypeDefaults / sizeof kTypeDefaults[0] == VertexDescriptor::ELEMENTTYPE_MAX);

// Format keys and their declaration types (0xFF: no type).
uint8_t DeclTypeOfFormatKey(uint32_t key) {
    // Keys 41 and 42 give the same declaration type; SetElement tells them apart by marking 42 as
    // prelight. GetBuildElement searches this mapping backwards, so a key added above 40 also
    // needs a change there.
    switch (key) {
        case 0: return D3DDECLTYPE_FLOAT1;
        case 1: return D3DDECLTYPE_FLOAT2;
        case 2: return D3DDECLTYPE_FLOAT3;
        case 3: return D3DDECLTYPE_FLOAT4;
        case 5: return D3DDECLTYPE_SHORT2;
        case 7: return D3DDECLTYPE_SHORT4;
        case 9: return D3DDECLTYPE_SHORT2N;
        case 11: return D3DDECLTYPE_SHORT4N;
        case 17: return D3DDECLTYPE_USHORT2N;
        case 19: return D3DDECLTYPE_USHORT4N;
        case 23: return D3DDECLTYPE_UBYTE4;
        case 31: return D3DDECLTYPE_UBYTE4N;
        case 34: return D3DDECLTYPE_UDEC3;
        case 35: return D3DDECLTYPE_DEC3N;
        case 38: return D3DDECLTYPE_FLOAT16_2;
        case 40: return D3DDECLTYPE_FLOAT16_4;
        case 41: case 42: return D3DDECLTYPE_D3DCOLOR;
        default: return 0xFF;
    }
}

// Indexed by BuildElement::usage, in step with kTypeOfKey below: an entry added to one needs its
// partner at the same place in the other, and the USAGE_BLENDWEIGHT bound checks have to follow.
constexpr uint8_t kUsageOfKey[] = {D3DDECLUSAGE_POSITION, D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_COLOR,
                                   D3DDECLUSAGE_NORMAL,   D3DDECLUSAGE_TANGENT,  D3DDECLUSAGE_BINORMAL,
                                   D3DDECLUSAGE_BLENDINDICES, D3DDECLUSAGE_BLENDWEIGHT};
constexpr int32_t kTypeOfKey[] = {VertexDescriptor::ELEMENTTYPE_D3D9_XYZ,      VertexDescriptor::ELEMENTTYPE_D3D9_UV0,
                                  VertexDescriptor::ELEMENTTYPE_D3D9_VERTEXCOLOR, VertexDescriptor::ELEMENTTYPE_D3D9_NORMAL,
                                  VertexDescriptor::ELEMENTTYPE_D3D9_TANGENT,  VertexDescriptor::ELEMENTTYPE_D3D9_BINORMAL,
                                  VertexDescriptor::ELEMENTTYPE_D3D9_INDICES,  VertexDescriptor::ELEMENTTYPE_D3D9_WEIGHTS};

// Accepts any value, -1 of an empty element included, so that a failure message can be built for
// an element of unknown type.
[[maybe_unused]] const char* TypeName(int32_t type) {
    return type >= 0 && type < VertexDescriptor::ELEMENTTYPE_MAX ? kTypeDefaults[type].name : "NA";
}

// Offset 0xFFFF asks Unlock to place the element, and 0xFF in format, usage or usage index asks
// for the default of its element type. The type itself is -1, so it has to be set before those
// defaults can be found.
constexpr VertexDescriptor::Element kEmptyElement = {0, 0xFFFF, 0xFF, 0, 0xFF, 0xFF, -1};

}  // namespace

// Size in bytes of one element of the type. An unknown type counts as 0, so in Unlock it would
// take no room in the vertex.
uint32_t VertexDescriptor::D3D9GetDeclTypeSize(uint32_t declType) {
    switch (declType) {
        case D3DDECLTYPE_FLOAT4: return 16;
        case D3DDECLTYPE_FLOAT3: return 12;
        case D3DDECLTYPE_FLOAT2: case D3DDECLTYPE_SHORT4: case D3DDECLTYPE_SHORT4N: case D3DDECLTYPE_USHORT4N:
        case D3DDECLTYPE_FLOAT16_4:
            return 8;
        case D3DDECLTYPE_FLOAT1: case D3DDECLTYPE_D3DCOLOR: case D3DDECLTYPE_UBYTE4: case D3DDECLTYPE_SHORT2:
        case D3DDECLTYPE_UBYTE4N: case D3DDECLTYPE_SHORT2N: case D3DDECLTYPE_USHORT2N: case D3DDECLTYPE_UDEC3:
        case D3DDECLTYPE_DEC3N: case D3DDECLTYPE_FLOAT16_2:
            return 4;
        default: return 0;
    }
}

// Tells whether the current device takes the type. The first seven need no capability bit, UBYTE4
// needs its own, and the packed and half-float types need both a bit and vertex shader 2.0.
bool VertexDescriptor::D3D9ValidateDeclType(uint32_t declType) {
    const D3DCAPS9& caps = DevCapsManager::GetD3DCAPS9();
    switch (declType) {
        case D3DDECLTYPE_FLOAT1: case D3DDECLTYPE_FLOAT2: case D3DDECLTYPE_FLOAT3: case D3DDECLTYPE_FLOAT4:
        case D3DDECLTYPE_D3DCOLOR: case D3DDECLTYPE_SHORT2: case D3DDECLTYPE_SHORT4:
            return true;
        case D3DDECLTYPE_UBYTE4: return (caps.DeclTypes & 0x1) != 0;
        default: break;
    }
    // This bound has to come before the shift below, which is only meaningful for types 8 to 16.
    // For example DEC3N, type 14, tests bit 14 - 8 + 1 = 7, or 0x80.
    if (declType > D3DDECLTYPE_FLOAT16_4) {
        QV_PRINT(nullptr, "Cannot validate declaration type 0x%x\n", unsigned(declType));
        return false;
    }
    // UBYTE4N (8) is bit 1, SHORT2N bit 2 ... FLOAT16_4 bit 9.
    const uint32_t bit = 1u << (declType - D3DDECLTYPE_UBYTE4N + 1);
    // The low word holds major and minor version, 0x200 being 2.0; the high word is a shader-type
    // tag and must be masked off before comparing.
    const bool vs20 = (caps.VertexShaderVersion & 0xFFFF) >= 0x200;
    return (caps.DeclTypes & bit) != 0 && vs20;
}

// Packs usage and index into one bit of a 32-bit mask: four bits each for position, binormal,
// tangent and color, eight for texture coordinates, four for normals, two each for blend weights
// and indices. TEXCOORD 3 gives bit 19. Usages without a field, such as PSIZE or FOG, give 0.
uint32_t VertexDescriptor::D3D9GetUsageBit(uint32_t usage, uint32_t usageIndex) {
    if (usageIndex >= 32) return 0;
    // Indices past a usage's bits (read from shader inputs) have no bit either.
    const uint32_t limit = usage == D3DDECLUSAGE_BLENDINDICES ? 2 : usage == D3DDECLUSAGE_BLENDWEIGHT ? 2
                         : usage == D3DDECLUSAGE_NORMAL ? 4 : usage == D3DDECLUSAGE_TEXCOORD ? 8 : 4;
    // Keeps an index inside its own field. Without it COLOR 4 would become bit 16, which belongs
    // to TEXCOORD 0.
    if (usageIndex >= limit) return 0;
    switch (usage) {
        case D3DDECLUSAGE_POSITION: return 1u << usageIndex;
        case D3DDECLUSAGE_BINORMAL: return 1u << (4 + usageIndex);
        case D3DDECLUSAGE_TANGENT: return 1u << (8 + usageIndex);
        case D3DDECLUSAGE_COLOR: return 1u << (12 + usageIndex);
        case D3DDECLUSAGE_TEXCOORD: return 1u << (16 + usageIndex);
        case D3DDECLUSAGE_NORMAL: return 1u << (24 + usageIndex);
        case D3DDECLUSAGE_BLENDWEIGHT: return 1u << (28 + usageIndex);
        case D3DDECLUSAGE_BLENDINDICES: return 1u << (30 + usageIndex);
        default: return 0;
    }
}

// The answer depends on the device as well as the element, since the format must have a
// declaration type that the device's caps accept.
bool VertexDescriptor::IsBuildElementValid(const BuildElement* buildElement) {
    if (buildElement == nullptr || buildElement->usage > USAGE_BLENDWEIGHT) return false;
    const uint8_t type = DeclTypeOfFormatKey(buildElement->format);
    return type != 0xFF && D3D9ValidateDeclType(type);
}

ResourceDescriptor VertexDescriptor::GetResourceDescriptor(uint32_t numElements) {
    QV_ASSERT(numElements);
    QV_ASSERT_MSG(numElements <= QVGMAXELEMENTS, "Exceeding the limit of %d elements", int(QVGMAXELEMENTS));
    if (numElements > QVGMAXELEMENTS) numElements = QVGMAXELEMENTS;
    // A 24-byte header with the 12-byte elements directly behind it, so three elements need 24 +
    // 36 = 60 bytes. Copy and HasSameLayout rely on the same 12 bytes per element.
    return ResourceDescriptor(24 + 12 * numElements, 4);
}

// Builds the descriptor in the caller's memory and returns null when there is no memory or the
// count is out of range. Given build elements, it also runs the lock and unlock that compute the
// layout. Without them the elements stay empty, and the caller must lock for writing, fill them
// and unlock.
VertexDescriptor* VertexDescriptor::Initialize(const Resource& resource, uint32_t numElements,
                                               const BuildElement* buildElements) {
    QV_ASSERT(numElements);
    QV_ASSERT_MSG(numElements <= QVGMAXELEMENTS, "Exceeding the limit of %d elements", int(QVGMAXELEMENTS));
    void* vertexDesc = resource.GetMainMemory();
    QV_ASSERT(vertexDesc);
    if (vertexDesc == nullptr || numElements == 0 || numElements > QVGMAXELEMENTS) return nullptr;
    VertexDescriptor* d = new (vertexDesc) VertexDescriptor();
    d->m_numElements = uint16_t(numElements);
    for (uint32_t i = 0; i < numElements; ++i) d->Elements()[i] = kEmptyElement;
    if (buildElements != nullptr) {
        d->Lock(LOCK_WRITE);
        // Running backwards makes no difference to the layout: SetElement touches only its own
        // slot, and Unlock assigns the offsets later in index order.
        for (uint32_t n = numElements; n-- > 0;) {
            QV_ASSERT(IsBuildElementValid(&buildElements[n]));
            d->SetElement(n, buildElements[n]);
        }
        d->Unlock();
    }
    return d;
}

// Takes the descriptor out of use but does not free its memory, which stays with whoever allocated
// it. It must run before that memory goes, because the layout list and the active state can still
// name the descriptor.
void VertexDescriptor::Release() {
    if (S::m_vertexDescriptor == this) S::m_vertexDescriptor = nullptr;
    // A non-zero handle marks a descriptor that is linked into the layout list; a failed add
    // leaves it at 0.
    if (m_vertexDeclaration != 0) D3D9VertexDescriptorRemoveFromList(this);
    for (uint32_t i = 0; i < m_numElements; ++i) Elements()[i] = kEmptyElement;
    m_numElements = 0;
    m_stride = 0;
    m_elementTypeFlags = 0;
    m_usageMask = 0;
    ObjectRef::Forget(this);
}

// The lock is a flag on the record and blocks nobody. What matters is LOCK_WRITE: with it Unlock
// recomputes the layout and renews the declaration, without it Unlock only clears the flag.
VertexDescriptor* VertexDescriptor::Lock(uint32_t flags) {
    QV_ASSERT_MSG(m_lockFlags == 0, "Cannot lock a previously locked vertex descriptor");
    QV_ASSERT_MSG(flags & (LOCK_READ | LOCK_WRITE), "Lock flags are invalid");
    m_lockFlags = uint8_t(flags);
    return this;
}

VertexDescriptor::Element& VertexDescriptor::GetElement(uint32_t index) {
    QV_ASSERT_MSG(m_lockFlags != 0, "Vertex descriptor must be locked in order to get the first element");
    QV_ASSERT(index < m_numElements);
    // An index out of range falls back to element 0, so a write through the returned reference
    // would then change that element.
    return Elements()[index < m_numElements ? index : 0];
}

// Translates a build element into the stored form. Nothing derived from it, such as offset, stride
// or declaration, is up to date until the Unlock of a write lock.
void VertexDescriptor::SetElement(uint32_t index, const BuildElement& buildElement) {
    QV_ASSERT(index < m_numElements);
    QV_ASSERT(IsBuildElementValid(&buildElement));
    if (index >= m_numElements || buildElement.usage > USAGE_BLENDWEIGHT) return;
    Element& e = Elements()[index];
    e.stream = buildElement.stream;
    // A format key without a type is stored as 0xFF, the same mark that makes Unlock choose the
    // default type.
    e.format = DeclTypeOfFormatKey(buildElement.format);
    e.method = 0;
    e.usage = kUsageOfKey[buildElement.usage];
    e.usageIndex = buildElement.usageIndex;
    e.elementType = kTypeOfKey[buildElement.usage];
    // Works because the UV types are consecutive: usage index 3 becomes UV3.
    if (buildElement.usage == USAGE_TEXCOORD) e.elementType = ELEMENTTYPE_D3D9_UV0 + buildElement.usageIndex;
    // Comes last so that it overrides the type taken from the usage. The declaration type is that
    // of key 41, so the element type is the only record that the key was 42.
    if (buildElement.format == 42) e.elementType = ELEMENTTYPE_D3D9_PRELIGHT;
    // Drops any earlier offset, since a new format can change the size, and lets Unlock place the
    // element again.
    e.offset = 0xFFFF;
}

// The reverse of SetElement, found by searching the key tables for the stored values.
void VertexDescriptor::GetBuildElement(uint32_t index, BuildElement& out) const {
    QV_ASSERT(index < m_numElements);
    const Element& e = Elements()[index < m_numElements ? index : 0];
    out.stream = e.stream;
    out.usageIndex = e.usageIndex;
    // Stays when no key matches, as for POSITIONT or PSIZE. It lies past the eight usage keys, so
    // IsBuildElementValid rejects the result; format 45 below likewise has no declaration type.
    out.usage = 9;
    for (uint32_t key = 0; key <= USAGE_BLENDWEIGHT; ++key)
        if (kUsageOfKey[key] == e.usage) {
            out.usage = key;
            break;
        }
    out.format = 45;
    // Must be tested before the color format, which a prelight element also has and which would
    // turn it into key 41.
    if (e.elementType == ELEMENTTYPE_D3D9_PRELIGHT) {
        out.format = 42;
    } else if (e.format == D3DDECLTYPE_D3DCOLOR) {
        out.format = 41;
    } else {
        for (uint32_t key = 0; key <= 40; ++key)
            if (DeclTypeOfFormatKey(key) == e.format) {
                out.format = key;
                break;
            }
    }
}

// Ends a lock. After a write lock it fills in defaults, places the elements, rebuilds both masks
// and joins the layout list, which supplies the declaration.
VertexDescriptor* VertexDescriptor::Unlock() {
    QV_ASSERT_MSG(m_lockFlags != 0, "Vertex descriptor is not currently locked.");
    if ((m_lockFlags & LOCK_WRITE) == 0) {
        m_lockFlags = 0;
        return this;
    }
    // The next free byte of each stream, so elements in different streams are placed
    // independently.
    uint8_t running[QVGMAXELEMENTS] = {};
    [[maybe_unused]] const Element* const m_elements = Elements();
    // Has to leave the list before its elements change. The list groups descriptors by identical
    // elements, and an entry altered in place would stand for a layout that its sharers do not
    // have.
    if (m_vertexDeclaration != 0) D3D9VertexDescriptorRemoveFromList(this);
    m_elementTypeFlags = 0;
    m_usageMask = 0;
    const bool fixedFunction = (DevCapsManager::GetD3DCAPS9().VertexShaderVersion & 0xFFFF) == 0;
    uint32_t stride = 0;
    for (uint32_t i = 0; i < m_numElements; ++i) {
        Element& e = Elements()[i];
        const bool known = e.elementType >= 0 && e.elementType < ELEMENTTYPE_MAX;
        const TypeDefault* d = known ? &kTypeDefaults[e.elementType] : nullptr;
        if (e.format == 0xFF) {
            if (d == nullptr) {
                QV_FAIL_MSG("Cannot find a good declaration type for element %s", TypeName(e.elementType));
            } else if (d->declType == kNormalType) {
                // The choice moves everything behind it. XYZ, NORMAL, UV0 lie at 0, 12 and 16 with
                // stride 24 when DEC3N is taken, but at 0, 12 and 24 with stride 32 for FLOAT3.
                // Code that writes vertices has to go by the stored format and offsets.
                e.format = D3D9ValidateDeclType(D3DDECLTYPE_DEC3N) ? D3DDECLTYPE_DEC3N : D3DDECLTYPE_FLOAT3;
            } else if (d->declType == kWeightsType) {
                e.format = D3D9ValidateDeclType(D3DDECLTYPE_USHORT4N) ? D3DDECLTYPE_USHORT4N : D3DDECLTYPE_FLOAT4;
            } else {
                e.format = d->declType;
            }
        } else if (!D3D9ValidateDeclType(e.format)) {
            QV_FAIL_MSG("Element type %s: Invalid decl type 0x%x", TypeName(e.elementType), unsigned(e.format));
        }
        QV_ASSERT_MSG(e.format != 0xFF, "Element type %s: No decl type found", TypeName(e.elementType));
        // Defaults only fill gaps: a usage or index set explicitly is kept, even where it differs
        // from the table.
        if (d != nullptr && e.usage == 0xFF) e.usage = d->usage;
        if (d != nullptr && e.usageIndex == 0xFF) e.usageIndex = d->usageIndex;
        QV_ASSERT_MSG(e.usageIndex != 0xFF, "Element type %s: Does not have a default index usage",
                      TypeName(e.elementType));
        QV_ASSERT(m_elements[i].stream < QVGMAXELEMENTS);
        const uint32_t stream = e.stream < QVGMAXELEMENTS ? e.stream : 0;
        const uint32_t size = D3D9GetDeclTypeSize(e.format);
        // An unplaced element goes to the stream's next free byte. One with an offset keeps it and
        // only pushes that byte forward: 8 bytes at offset 16 let the next unplaced element start
        // no earlier than 24.
        if (e.offset == 0xFFFF) {
            e.offset = running[stream];
            running[stream] = uint8_t(running[stream] + size);
        } else if (e.offset + size > running[stream]) {
            running[stream] = uint8_t(e.offset + size);
        }
        if (known) m_elementTypeFlags |= 1u << e.elementType;
        m_usageMask |= D3D9GetUsageBit(e.usage, e.usageIndex);
        // With no vertex shader support these elements are only reported; they keep their place in
        // the layout and the declaration.
        if (fixedFunction) {
            switch (e.elementType) {
                case ELEMENTTYPE_D3D9_PRELIGHT:
                    QV_PRINT(nullptr,
                             "Vertex prelight is NOT supported in the fixed function pipeline. Ensure a vertex shader "
                             "is in use for proper usage. Remapping usage to vertex diffuse for vertex shaders.\n");
                    break;
                case ELEMENTTYPE_D3D9_INDICES: case ELEMENTTYPE_D3D9_INDICES2:
                    QV_PRINT(nullptr, "Not supporting fixed function blend indices\n");
                    break;
                case ELEMENTTYPE_D3D9_WEIGHTS: case ELEMENTTYPE_D3D9_WEIGHTS2:
                    QV_PRINT(nullptr, "Not supporting fixed function blend weights\n");
                    break;
                case ELEMENTTYPE_D3D9_TANGENT: QV_PRINT(nullptr, "Not supporting fixed function tangents\n"); break;
                case ELEMENTTYPE_D3D9_BINORMAL: QV_PRINT(nullptr, "Not supporting fixed function binormals\n"); break;
                case ELEMENTTYPE_D3D9_FOG: QV_PRINT(nullptr, "Not supporting fixed function fog in vertex data\n"); break;
                default: break;
            }
        }
        stride = e.offset + size;
    }
    QV_ASSERT_MSG(stride < 256, "Stride exceeds 8-bit storage limit");
    m_stride = uint8_t(stride);
    m_lockFlags = 0;
    // Null means that no declaration could be made, for instance without a device. The lock is
    // already cleared and the descriptor is in no list, so it can be locked again or released.
    return D3D9VertexDescriptorAddToList(this) ? this : nullptr;
}

uint32_t VertexDescriptor::D3D9GetElementOffset(uint32_t index) const {
    QV_ASSERT_MSG(index < m_numElements, "Invalid element index");
    return index < m_numElements ? Elements()[index].offset : 0;
}

// The size of this one element, not the distance between vertices, which is m_stride.
uint32_t VertexDescriptor::D3D9GetElementStride(uint32_t index) const {
    QV_ASSERT_MSG(index < m_numElements, "Invalid element index");
    return index < m_numElements ? D3D9GetDeclTypeSize(Elements()[index].format) : 0;
}

// Returns the first match, or -1 when the descriptor has no element of the type.
int32_t VertexDescriptor::D3D9GetElementIndexFromType(int32_t elementType) const {
    QV_ASSERT(elementType > ELEMENTTYPE_NA);
    for (uint32_t i = 0; i < m_numElements; ++i)
        if (Elements()[i].elementType == elementType) return int32_t(i);
    return -1;
}

IDirect3DVertexDeclaration9* VertexDescriptor::D3D9GetDeclaration() const {
    return static_cast<IDirect3DVertexDeclaration9*>(LookupHandle(m_vertexDeclaration));
}

// The count is compared first, so the memory compare stays within both element arrays. It covers
// the element type too, so a diffuse and a prelight color make different layouts although Direct3D
// sees the same element. Offsets must already be assigned on both sides.
bool VertexDescriptor::HasSameLayout(const VertexDescriptor& other) const {
    return m_numElements == other.m_numElements && m_elementTypeFlags == other.m_elementTypeFlags &&
           std::memcmp(Elements(), other.Elements(), 12u * m_numElements) == 0;
}

void VertexDescriptor::Copy(VertexDescriptor* destination) const {
    QV_ASSERT_MSG(destination, "Destination vertex descriptor is invalid");
    if (destination == nullptr) return;
    QV_ASSERT_MSG(destination->m_numElements == m_numElements,
                  "Source and destination vertex descriptors have different element counts");
    if (destination->m_numElements != m_numElements) return;
    if (S::m_vertexDescriptor == this) S::m_vertexDescriptor = nullptr;
    // The destination leaves its old layout before it is overwritten, for the same reason as in
    // Unlock.
    if (destination->m_vertexDeclaration != 0) D3D9VertexDescriptorRemoveFromList(destination);
    destination->m_stride = m_stride;
    destination->m_elementTypeFlags = m_elementTypeFlags;
    destination->m_usageMask = m_usageMask;
    std::memcpy(destination->Elements(), Elements(), 12u * m_numElements);
    // The copied elements carry their final offsets, so no Unlock is needed. If the source is
    // listed, the destination is found equal to it and shares its declaration.
    D3D9VertexDescriptorAddToList(destination);
}

void VertexDescriptor::D3D9SetDeclaration() const {
    IDirect3DVertexDeclaration9* declaration = D3D9GetDeclaration();
    // Descriptors with equal layouts share one declaration pointer, so switching between them
    // costs no device call. The cached pointer is updated only after success, which lets a failed
    // call be tried again next time.
    if (declaration == S::m_vertexDeclaration || S::m_d3d9Device == nullptr) return;
    if (S::m_d3d9Device->SetVertexDeclaration(declaration) < 0) {
        QV_PRINT(nullptr, "SetVertexDeclaration failed\n");
        return;
    }
    S::m_vertexDeclaration = declaration;
}

// Forgets what is believed to be set on the device, so the next descriptor with a declaration is
// really sent. It releases nothing.
void VertexDescriptor::D3D9ResetDeclarationCache() {
    S::m_vertexDeclaration = nullptr;
    S::m_vertexDeclarationFormat = -1;
    S::m_vertexDescriptor = nullptr;
}

// Makes a new declaration from the stored elements, keeping their offsets. The old links and
// handle are simply dropped, with no unlinking and no Release, so they must already be out of use
// when this is called; otherwise use the normal removal.
bool VertexDescriptor::D3D9RestoreDeclaration() {
    m_nextLayout = {};
    m_nextSharer = {};
    m_vertexDeclaration = 0;
    return D3D9VertexDescriptorAddToList(this);
}

// The list has two levels: s_layouts chains one head per distinct layout through m_nextLayout, and
// each head chains its equals through m_nextSharer. Adding A, an equal B and then a different C
// gives C, A in the outer chain, with B hanging from A.
bool VertexDescriptor::D3D9VertexDescriptorAddToList(VertexDescriptor* vdesc) {
    QV_ASSERT(vdesc);
    QV_ASSERT(vdesc->m_numElements);
    if (vdesc == nullptr || vdesc->m_numElements == 0) return false;
    for (VertexDescriptor* layout = s_layouts.Get(); layout != nullptr; layout = layout->m_nextLayout.Get()) {
        if (!layout->HasSameLayout(*vdesc)) continue;
        VertexDescriptor* last = layout;
        while (VertexDescriptor* next = last->m_nextSharer.Get()) last = next;
        last->m_nextSharer = ObjectRef::Of(vdesc);
        vdesc->m_nextSharer = {};
        vdesc->m_nextLayout = {};
        vdesc->m_vertexDeclaration = layout->m_vertexDeclaration;
        // Every sharer holds its own reference, matching the one Release in the removal, so the
        // declaration lives until its last user leaves.
        if (IUnknown* declaration = LookupHandle(vdesc->m_vertexDeclaration)) declaration->AddRef();
        return true;
    }
    vdesc->m_nextLayout = s_layouts;
    vdesc->m_nextSharer = {};
    s_layouts = ObjectRef::Of(vdesc);
    // One more than the maximum element count, for the end marker that CreateVertexDeclaration
    // requires.
    D3DVERTEXELEMENT9 elements[QVGMAXELEMENTS + 1];
    for (uint32_t i = 0; i < vdesc->m_numElements; ++i) {
        const Element& e = vdesc->Elements()[i];
        elements[i] = {e.stream, e.offset, e.format, e.method, e.usage, e.usageIndex};
    }
    elements[vdesc->m_numElements] = D3DDECL_END();
    IDirect3DVertexDeclaration9* declaration = nullptr;
    if (S::m_d3d9Device == nullptr || S::m_d3d9Device->CreateVertexDeclaration(elements, &declaration) < 0 ||
        declaration == nullptr) {
        // Without a declaration it is no layout: it leaves the list, which
        // would otherwise still name it once its owner has freed it.
        s_layouts = vdesc->m_nextLayout;
        vdesc->m_nextLayout = {};
        vdesc->m_vertexDeclaration = 0;
        return false;
    }
    // The reference from the creation now belongs to this descriptor and is given back on removal.
    vdesc->m_vertexDeclaration = declaration->GetHandle();
    return true;
}

// Unlinks the descriptor whether it heads a layout or shares one, then gives back its reference to
// the declaration.
void VertexDescriptor::D3D9VertexDescriptorRemoveFromList(VertexDescriptor* vdesc) {
    QV_ASSERT(vdesc);
    if (vdesc == nullptr) return;
    // Points at the reference that names the current layout rather than at the layout, so the
    // first entry can be replaced in the same way as any later one.
    core::ref::Ref32<VertexDescriptor>* link = &s_layouts;
    while (VertexDescriptor* layout = link->Get()) {
        if (layout == vdesc) {
            // Its first sharer, if any, heads the layout now.
            VertexDescriptor* sharer = vdesc->m_nextSharer.Get();
            if (sharer != nullptr) {
                // The new head must take over the outer chain before the link is redirected, or
                // all layouts behind it would be lost. With C, A in the chain and B sharing A,
                // removing A leaves C, B.
                sharer->m_nextLayout = vdesc->m_nextLayout;
                *link = vdesc->m_nextSharer;
            } else {
                *link = vdesc->m_nextLayout;
            }
            break;
        }
        bool found = false;
        for (core::ref::Ref32<VertexDescriptor>* s = &layout->m_nextSharer; s->Get() != nullptr;
             s = &s->Get()->m_nextSharer) {
            if (s->Get() == vdesc) {
                *s = vdesc->m_nextSharer;
                found = true;
                break;
            }
        }
        if (found) break;
        link = &layout->m_nextLayout;
    }
    IDirect3DVertexDeclaration9* declaration = vdesc->D3D9GetDeclaration();
    if (declaration != nullptr) {
        // A later declaration could be created at the same address, and D3D9SetDeclaration would
        // then take it for the one already set. If other sharers remain, clearing costs just one
        // repeated device call.
        if (declaration == S::m_vertexDeclaration) S::m_vertexDeclaration = nullptr;
        declaration->Release();
    }
    vdesc->m_vertexDeclaration = 0;
    vdesc->m_nextLayout = {};
    vdesc->m_nextSharer = {};
}

// Counts distinct layouts; sharers are not included.
uint32_t VertexDescriptor::D3D9GetNumLayouts() {
    uint32_t n = 0;
    for (VertexDescriptor* layout = s_layouts.Get(); layout != nullptr; layout = layout->m_nextLayout.Get()) ++n;
    return n;
}

// Makes a single-stream descriptor with a position, a color if bit 0 is set and a texture
// coordinate if bit 1 is set. Attributes 3 gives offsets 0, 12, 16 and stride 24, or 0, 8, 12 and
// stride 20 in 2D. The caller owns the result and returns it through
// qvg_D3D9ImDestroyVertexDescriptor.
VertexDescriptor* qvg_D3D9ImCreateVertexDescriptor(uint32_t attributes, bool is2D) {
    // Has to equal the number of set calls below, since each of them fills the next slot.
    const uint32_t numElements = 1 + (attributes & 1) + ((attributes >> 1) & 1);
    IResourceAllocator* allocator = GetDefaultAllocator();
    const Resource resource = allocator->Allocate(VertexDescriptor::GetResourceDescriptor(numElements),
                                                  "qv::graphics::qvg_D3D9ImCreateVertexDescriptor");
    if (resource.GetMainMemory() == nullptr) return nullptr;
    VertexDescriptor* vdesc = VertexDescriptor::Initialize(resource, numElements, nullptr);
    vdesc->Lock(VertexDescriptor::LOCK_WRITE);
    uint32_t index = 0;
    auto set = [&](uint8_t format, uint8_t usage, int32_t type) {
        VertexDescriptor::Element& e = vdesc->GetElement(index++);
        // Format and usage are given outright, so the device-dependent defaults play no part; only
        // the offset is left for Unlock.
        e = {0, 0xFFFF, format, 0, usage, 0, type};
    };
    set(is2D ? D3DDECLTYPE_FLOAT2 : D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, VertexDescriptor::ELEMENTTYPE_D3D9_XYZ);
    if (attributes & 1) set(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, VertexDescriptor::ELEMENTTYPE_D3D9_VERTEXCOLOR);
    if (attributes & 2) set(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, VertexDescriptor::ELEMENTTYPE_D3D9_UV0);
    if (vdesc->Unlock() == nullptr) {
        vdesc->Release();
        allocator->Free(resource);
        return nullptr;
    }
    return vdesc;
}

void qvg_D3D9ImDestroyVertexDescriptor(VertexDescriptor* vdesc) {
    if (vdesc == nullptr) return;
    // Release writes to the record and unlinks it, so it has to come before the memory is freed.
    vdesc->Release();
    GetDefaultAllocator()->Free(Resource(vdesc));
}

}  // namespace qv::graphics
