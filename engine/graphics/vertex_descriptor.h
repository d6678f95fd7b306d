// The layout of one vertex: up to 16 elements, each a stream, a byte
// offset, a declaration type and a usage. Descriptors of the same layout
// share one Direct3D vertex declaration through a process-wide list of
// layouts, each headed by the descriptor that created the declaration and
// followed by its sharers. The record is 24 bytes plus 12 per element in
// its stored order; links are 32-bit references and the declaration a
// device-layer handle, so the size is the same on every target.
// Rendering thread only.
#pragma once

#include <cstdint>

#include "engine/core/ref/ref32.h"
#include "engine/core/resource/resource_descriptor.h"
#include "platform/d3d9/d3d9_interfaces.h"

namespace qv::core::arena {
class ArenaIterator;
class UnfixContextImpl;
}  // namespace qv::core::arena

namespace qv::graphics {

constexpr uint32_t QVGMAXELEMENTS = 16;

class VertexDescriptor {
  public:
    enum ElementType : int32_t {
        ELEMENTTYPE_NA = -1,
        ELEMENTTYPE_D3D9_XYZ = 0,
        ELEMENTTYPE_D3D9_XYZRHW,
        ELEMENTTYPE_D3D9_NORMAL,
        ELEMENTTYPE_D3D9_VERTEXCOLOR,
        ELEMENTTYPE_D3D9_PRELIGHT,
        ELEMENTTYPE_D3D9_SPECULAR,
        ELEMENTTYPE_D3D9_UV0,
        ELEMENTTYPE_D3D9_UV7 = ELEMENTTYPE_D3D9_UV0 + 7,
        ELEMENTTYPE_D3D9_INDICES,
        ELEMENTTYPE_D3D9_WEIGHTS,
        ELEMENTTYPE_D3D9_PSIZE,
        ELEMENTTYPE_D3D9_XYZ2,
        ELEMENTTYPE_D3D9_NORMAL2,
        ELEMENTTYPE_D3D9_TANGENT,
        ELEMENTTYPE_D3D9_BINORMAL,
        ELEMENTTYPE_D3D9_FOG,
        ELEMENTTYPE_D3D9_INDICES2,
        ELEMENTTYPE_D3D9_WEIGHTS2,
        ELEMENTTYPE_MAX,
    };
    enum : uint32_t { LOCK_READ = 1, LOCK_WRITE = 2 };
    enum UsageKey : uint32_t {
        USAGE_POSITION = 0,
        USAGE_TEXCOORD = 1,
        USAGE_COLOR = 2,
        USAGE_NORMAL = 3,
        USAGE_TANGENT = 4,
        USAGE_BINORMAL = 5,
        USAGE_BLENDINDICES = 6,
        USAGE_BLENDWEIGHT = 7,
    };

    struct Element {
        uint16_t stream;
        uint16_t offset;  // 0xFFFF: assigned at unlock
        uint8_t format;   // D3DDECLTYPE; 0xFF: the element type's default
        uint8_t method;
        uint8_t usage;       // 0xFF: the element type's default
        uint8_t usageIndex;  // 0xFF: the element type's default
        int32_t elementType;
    };
    static_assert(sizeof(Element) == 12);

    // The caller's description of one element.
    struct BuildElement {
        uint32_t usage;   // UsageKey
        uint32_t format;  // format key
        uint16_t stream;
        uint8_t usageIndex;
    };

    static ResourceDescriptor GetResourceDescriptor(uint32_t numElements);
    static VertexDescriptor* Initialize(const Resource& resource, uint32_t numElements,
                                        const BuildElement* buildElements);
    // Leaves the declaration list and empties the record.
    void Release();

    // Arena callbacks: the stored form holds the ids of what the record
    // names and of a raw block with the device resource's contents.
    static core::arena::UnfixContextImpl* Unfix(void* object, core::arena::UnfixContextImpl* context);
    static void Refix(void* object, uint32_t offset, core::arena::ArenaIterator* iterator);
    static bool Fixup(void* object, core::arena::ArenaIterator* iterator);
    static void Destruct(void* object);

    VertexDescriptor* Lock(uint32_t flags);
    // Assigns offsets and the stride and joins the declaration list; null
    // when the declaration cannot be made.
    VertexDescriptor* Unlock();
    Element& GetElement(uint32_t index);
    const Element& GetElementConst(uint32_t index) const { return Elements()[index]; }
    void SetElement(uint32_t index, const BuildElement& buildElement);
    void GetBuildElement(uint32_t index, BuildElement& out) const;
    // Copies this layout over `destination` (same element count).
    void Copy(VertexDescriptor* destination) const;

    uint32_t GetNumElements() const { return m_numElements; }
    uint32_t GetStride() const { return m_stride; }
    uint32_t GetUsageMask() const { return m_usageMask; }
    uint32_t GetElementTypeFlags() const { return m_elementTypeFlags; }
    uint32_t D3D9GetElementOffset(uint32_t index) const;
    uint32_t D3D9GetElementStride(uint32_t index) const;
    int32_t D3D9GetElementIndexFromType(int32_t elementType) const;
    uint32_t D3D9GetInstancedSize() const { return 24 + 12u * m_numElements; }
    d3d9::IDirect3DVertexDeclaration9* D3D9GetDeclaration() const;
    // Same element count, type flags and element bytes.
    bool HasSameLayout(const VertexDescriptor& other) const;

    // Sets the declaration on the device unless it is the one last set.
    void D3D9SetDeclaration() const;
    static void D3D9ResetDeclarationCache();
    // Forgets links and declaration and joins the list again.
    bool D3D9RestoreDeclaration();
    static bool D3D9VertexDescriptorAddToList(VertexDescriptor* vdesc);
    static void D3D9VertexDescriptorRemoveFromList(VertexDescriptor* vdesc);

    static uint32_t D3D9GetDeclTypeSize(uint32_t declType);
    static bool D3D9ValidateDeclType(uint32_t declType);
    static uint32_t D3D9GetUsageBit(uint32_t usage, uint32_t usageIndex);
    static bool IsBuildElementValid(const BuildElement* buildElement);

    // Layouts on the declaration list now (for tests and leak checks).
    static uint32_t D3D9GetNumLayouts();

  private:
    VertexDescriptor() = default;
    Element* Elements() { return reinterpret_cast<Element*>(this + 1); }
    const Element* Elements() const { return reinterpret_cast<const Element*>(this + 1); }

    core::ref::Ref32<VertexDescriptor> m_nextLayout;
    core::ref::Ref32<VertexDescriptor> m_nextSharer;
    uint32_t m_vertexDeclaration = 0;  // device-layer handle
    uint16_t m_numElements = 0;
    uint8_t m_lockFlags = 0;
    uint8_t m_stride = 0;
    uint32_t m_elementTypeFlags = 0;
    uint32_t m_usageMask = 0;

    static inline core::ref::Ref32<VertexDescriptor> s_layouts;
};
static_assert(sizeof(VertexDescriptor) == 24, "the stored header");

// Immediate mode's descriptors: position (2D: FLOAT2, else FLOAT3), then
// colour when bit 0 is set and texture coordinates when bit 1 is set.
VertexDescriptor* qvg_D3D9ImCreateVertexDescriptor(uint32_t attributes, bool is2D);
void qvg_D3D9ImDestroyVertexDescriptor(VertexDescriptor* vdesc);

}  // namespace qv::graphics
