// Compiling build states into the packed stream, cloning and releasing.
// The size is computed exactly beforehand, so a compiled state is one
// allocation; the writer checks that it ends where the size said.
#include "engine/graphics/compiled_state.h"

#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/core/debug/deprecated.h"
#include "engine/graphics/build_state.h"
#include "engine/graphics/compiled_state_layout.h"
#include "engine/graphics/graphics_math.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/vertex_descriptor.h"

namespace qv::graphics {
namespace {

using namespace cslayout;
using Slot = BuildState::ShaderDataSlot;

// Packs the difference between two build states, the delta `d` and the source `s`, into one block:
// a fixed header, then soft state, masks of the source's hard state, and the delta's hard state as
// id and value pairs. The caller asks for a resource descriptor, provides that much memory, and
// initialization fills the header before the writer appends the stream. Size and Write walk the
// same sections under the same conditions, so a change to one needs the same change in the other.
// Passing one state as both arguments leaves out the source masks. Cloning copies the block and
// restores its embedded vertex descriptor; releasing detaches the block from the active state.
constexpr uint32_t kSoftBits = 0x1FFFFF;
#define QVMATRIXALIGNMENT(p) IsAligned(p, 16)

// Slots of these two kinds are stored as a header and one word instead of a copy of their data.
bool IsReferenced(const Slot& slot) {
    return slot.behaviour == BuildState::BEHAVIOUR_REFERENCE || slot.behaviour == BuildState::BEHAVIOUR_EXTERNAL;
}

bool AnyWord(const uint32_t* words, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (words[i] != 0) return true;
    return false;
}

}  // namespace

// Reads the private parts of build states for the compiler.
class CompiledStateCompiler {
  public:
    static uint32_t Size(const BuildState* d, const BuildState* s);
    static void Write(CompiledState* cs, uint8_t* base, const BuildState* d, const BuildState* s);
};

uint32_t CompiledStateCompiler::Size(const BuildState* d, const BuildState* s) {
    uint32_t size = CompiledState::kHeaderSize;
    // Keeps the low 21 bits. Write later puts the matrix type in bits 28 to 30 of the header's
    // copy, so those must start clear.
    const uint32_t soft = d->m_softStateDirty & kSoftBits;
    if (soft != 0) {
        // A referenced transform costs one handle word; a copied one costs 16 floats.
        if (soft & qvgD3D9SOFTSTATE_TRANSFORM) size += (soft & qvgD3D9SOFTSTATE_TRANSFORM_REFERENCE) ? 4 : 64;
        if ((soft & qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR) && d->m_vertexDescriptor != nullptr)
            size += d->m_vertexDescriptor->D3D9GetInstancedSize();
        if (soft & qvgD3D9SOFTSTATE_SHADERDATA) {
            bool any = false;
            for (uint32_t i = 0; i < d->m_maxShaderData; ++i) {
                const Slot& slot = d->Slots()[i];
                // Id 0 marks an empty slot, which also frees type 0 to serve as the end marker in
                // the stream.
                if (slot.id == 0) continue;
                any = true;
                if (IsReferenced(slot)) {
                    size += 12;
                    continue;
                }
                if (slot.alignment <= 4)
                    size += 8;
                else
                    size = (size + slot.alignment + 7) & ~uint32_t(slot.alignment - 1);
                size += slot.size;
            }
            // Room for the end marker, a zeroed 8-byte header, written when at least one slot is
            // in use.
            if (any) size += 8;
        }
        if (soft & qvgD3D9SOFTSTATE_MATERIALCOLOR) size += 16;
        if (soft & qvgD3D9SOFTSTATE_AMBIENTCOLOR) size += 12;
        for (uint32_t i = 0; i < QVGDRIVER_MAX_LIGHTS; ++i)
            if (soft & (qvgD3D9SOFTSTATE_LIGHT0 << i)) size += 4;
        // The 17 bytes shift what follows off a four-byte boundary, so the fog values and later
        // words can lie at unaligned offsets.
        if (soft & qvgD3D9SOFTSTATE_UVMAPPING) size += 17;
        if (soft & qvgD3D9SOFTSTATE_FOGTYPE) size += 4;
        if (soft & qvgD3D9SOFTSTATE_FOGCOLOR) size += 12;
        if (soft & qvgD3D9SOFTSTATE_FOGSTART) size += 4;
        if (soft & qvgD3D9SOFTSTATE_FOGEND) size += 4;
    }
    // The source's masks are stored just when the two states differ as objects; the test compares
    // pointers, not contents.
    if (d != s) {
        if (AnyWord(s->m_renderStateSet, qvgD3D9RS_NUMBITFIELDS)) size += 28;
        bool tss = false, samp = false;
        for (uint32_t stage = 0; stage < QVGDRIVER_MAX_TEXTURES; ++stage) {
            tss |= s->D3D9GetTextureStageStateFlags(stage) != 0;
            samp |= s->m_samplerSet[stage] != 0;
        }
        // One word per stage for the whole table, even if a single stage has a bit set. Write
        // emits QVGDRIVER_MAX_TEXTURES words here, so 68 must stay four times that count.
        if (tss) size += 68;
        if (samp) size += 68;
    }
    bool anyGroup = false;
    for (uint32_t g = 0; g < qvgD3D9RS_NUMBITFIELDS; ++g) {
        const uint32_t set = d->m_renderStateSet[g];
        if (set == 0) continue;
        anyGroup = true;
        // Group index, an id and value pair per set bit, and a terminator: a group with 3 states
        // takes 4 + 24 + 4 = 32 bytes.
        size += 4 + 8 * uint32_t(__builtin_popcount(set)) + 4;
    }
    if (anyGroup) size += 4;
    size += 4;  // palette word
    for (uint32_t stage = 0; stage < QVGDRIVER_MAX_TEXTURES; ++stage) {
        const uint32_t tss = d->D3D9GetTextureStageStateFlags(stage);
        const uint32_t samp = d->m_samplerSet[stage];
        if (!d->D3D9HasRaster(stage) && tss == 0 && samp == 0) continue;
        // The stage number, the raster word and the texture stage mask; the sampler mask adds 4
        // below. A stage with just a raster takes 16 bytes, one with 2 stage states and 1 sampler
        // state as well takes 12 + 20 + 4 + 12 = 48.
        size += 12;
        if (tss != 0) size += 8 * uint32_t(__builtin_popcount(tss)) + 4;
        size += 4;
        if (samp != 0) size += 8 * uint32_t(__builtin_popcount(samp)) + 4;
    }
    // The last word ends the list of stages.
    return size + 4;
}

// Appends the stream after the header and sets the hard state flags as sections are written.
// D3D9Initialize must have set m_size and the soft masks already: the soft dirty mask is adjusted
// here and m_size is checked at the end.
void CompiledStateCompiler::Write(CompiledState* cs, uint8_t* base, const BuildState* d, const BuildState* s) {
    uint32_t at = CompiledState::kHeaderSize;
    auto word = [&](uint32_t w) {
        StoreU32(base + at, w);
        at += 4;
    };
    auto bytes = [&](const void* data, uint32_t n) {
        std::memcpy(base + at, data, n);
        at += n;
    };
    const uint32_t soft = d->m_softStateDirty & kSoftBits;
    if (soft != 0) {
        if (soft & qvgD3D9SOFTSTATE_TRANSFORM) {
            [[maybe_unused]] const BuildState* const deltaBS = d;
            QV_ASSERT(deltaBS->D3D9GetTransform());
            // The matrix type travels in the spare high bits of the dirty mask: type 2 becomes
            // 0x20000000.
            cs->m_softStateDirty |= (uint32_t(d->m_matrixType) & 7u) << 28;
            [[maybe_unused]] const uint8_t* const csData = base + at;
            // The transform is the first item after the header, so this holds only if the base is
            // aligned to 16 and kHeaderSize is a multiple of 16.
            QV_ASSERT(QVMATRIXALIGNMENT(csData));
            if (soft & qvgD3D9SOFTSTATE_TRANSFORM_REFERENCE) {
                word(ObjectRef::HandleOf(d->m_transform));
            } else {
                float m[16] = {};
                if (d->m_transform != nullptr) std::memcpy(m, d->m_transform, sizeof m);
                // The fourth element of each row is forced to 0, 0, 0, 1 whatever the source holds
                // there. A null transform thus becomes zeros with a 1 in the last place.
                m[3] = m[7] = m[11] = 0.0f;
                m[15] = 1.0f;
                bytes(m, sizeof m);
            }
        }
        if ((soft & qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR) && d->m_vertexDescriptor != nullptr) {
            const VertexDescriptor* source = d->m_vertexDescriptor;
            // The descriptor is built inside the stream itself and then filled from the source, so
            // the block carries its own copy and does not depend on the build state's descriptor.
            VertexDescriptor* embedded =
                VertexDescriptor::Initialize(Resource(base + at), source->GetNumElements(), nullptr);
            source->Copy(embedded);
            at += source->D3D9GetInstancedSize();
        }
        if (soft & qvgD3D9SOFTSTATE_SHADERDATA) {
            bool any = false;
            for (uint32_t i = 0; i < d->m_maxShaderData; ++i) {
                const Slot& slot = d->Slots()[i];
                if (slot.id == 0) continue;
                any = true;
                // The size stays 0 for a slot stored by reference; Release recognises that form by
                // it and steps over 12 bytes.
                ShaderDataHeader header = {uint16_t(slot.id), 0, 0, 0};
                if (IsReferenced(slot)) {
                    bytes(&header, sizeof header);
                    // An external slot has no handle to store, so its word is 0 and merely keeps
                    // the entry's length the same.
                    word(slot.behaviour == BuildState::BEHAVIOUR_REFERENCE ? ObjectRef::HandleOf(slot.buffer) : 0);
                    continue;
                }
                // Must give the same start as the rounding in Size: at 100 with alignment 16 the
                // data starts at 112 and the padding is 4. The result is an offset from the base,
                // so it relies on the base being aligned too.
                const uint32_t dataStart = AlignUp(at + 8, slot.alignment > 4 ? slot.alignment : 1);
                header.alignPadding = uint16_t((dataStart - at - 8) & 0xFF);
                header.size = slot.size;
                bytes(&header, sizeof header);
                std::memset(base + at, 0, header.alignPadding);
                at += header.alignPadding;
                if (slot.buffer != nullptr)
                    bytes(slot.buffer, slot.size);
                else
                    at += slot.size;
            }
            if (any) {
                const ShaderDataHeader end = {};
                bytes(&end, sizeof end);
            } else {
                // The bit was set but no slot is in use, so nothing was written, not even an end
                // marker. Clearing the bit keeps a reader from looking for the section. The delta
                // mask describes the source, so it changes only when both are the same state.
                cs->m_softStateDirty &= ~qvgD3D9SOFTSTATE_SHADERDATA;
                if (d == s) cs->m_softStateDelta &= ~qvgD3D9SOFTSTATE_SHADERDATA;
            }
        }
        if (soft & qvgD3D9SOFTSTATE_MATERIALCOLOR) bytes(d->m_materialColor, 16);
        if (soft & qvgD3D9SOFTSTATE_AMBIENTCOLOR) bytes(d->m_ambient, 12);
        for (uint32_t i = 0; i < QVGDRIVER_MAX_LIGHTS; ++i)
            if (soft & (qvgD3D9SOFTSTATE_LIGHT0 << i)) word(ObjectRef::HandleOf(d->m_lights[i]));
        if (soft & qvgD3D9SOFTSTATE_UVMAPPING) bytes(d->m_uvMapping, 17);
        if (soft & qvgD3D9SOFTSTATE_FOGTYPE) word(uint32_t(d->m_fogType));
        if (soft & qvgD3D9SOFTSTATE_FOGCOLOR) bytes(d->m_fogColor, 12);
        if (soft & qvgD3D9SOFTSTATE_FOGSTART) bytes(&d->m_fogStart, 4);
        if (soft & qvgD3D9SOFTSTATE_FOGEND) bytes(&d->m_fogEnd, 4);
    }
    if (d != s) {
        // The delta flags must be complete before the masks are written, since they decide which
        // of the three tables follow. Rasters and the palette need no table: their flags say
        // enough.
        if (AnyWord(s->m_renderStateSet, qvgD3D9RS_NUMBITFIELDS)) cs->m_hardStateDelta |= qvgD3D9CS_RENDERSTATES;
        cs->m_hardStateDelta |= s->m_rasterSet & qvgD3D9CS_RASTERS;
        if (s->m_palettePresent) cs->m_hardStateDelta |= qvgD3D9CS_PALETTE;
        for (uint32_t stage = 0; stage < QVGDRIVER_MAX_TEXTURES; ++stage) {
            if (s->D3D9GetTextureStageStateFlags(stage) != 0) cs->m_hardStateDelta |= qvgD3D9CS_TEXTURESTAGESTATES;
            if (s->m_samplerSet[stage] != 0) cs->m_hardStateDelta |= qvgD3D9CS_SAMPLERSTATES;
        }
        if (cs->m_hardStateDelta & qvgD3D9CS_RENDERSTATES) bytes(s->m_renderStateSet, 28);
        // Zero words are written as well, so that a stage's mask is found by its position.
        if (cs->m_hardStateDelta & qvgD3D9CS_TEXTURESTAGESTATES)
            for (uint32_t stage = 0; stage < QVGDRIVER_MAX_TEXTURES; ++stage) word(s->D3D9GetTextureStageStateFlags(stage));
        if (cs->m_hardStateDelta & qvgD3D9CS_SAMPLERSTATES) bytes(s->m_samplerSet, 68);
    }
    const uint8_t* table = GlobalState::D3D9GetBitScanTable();
    // `values` holds the value of state id `valuesFrom` first.
    auto pairs = [&](uint32_t set, uint32_t firstId, const uint32_t* values, uint32_t valuesFrom) {
        for (uint32_t bit = 0; set != 0;) {
            while ((set & 1) == 0) {
                // The table is indexed by the low byte and tells how many bits to skip. It must be
                // built beforehand, and its entry for 0 must not be 0, or a mask whose low byte is
                // empty would loop forever.
                const uint32_t skip = table[set & 0xFF];
                set >>= skip;
                bit += skip;
            }
            word(firstId + bit);
            word(values[firstId + bit - valuesFrom]);
            // Shifting past the written bit separately keeps each shift well below the 32-bit
            // width.
            set >>= 1;
            ++bit;
        }
        word(qvg_D3D9CS_DATATERMINATOR);
    };
    for (uint32_t g = 0; g < qvgD3D9RS_NUMBITFIELDS; ++g) {
        const uint32_t set = d->m_renderStateSet[g];
        if (set == 0) continue;
        cs->m_hardStateDirty |= qvgD3D9CS_RENDERSTATES;
        word(g);
        // Ids run on across groups: bit 3 of group 1 is state qvgD3D9RS_MIN + 35, whose value is
        // m_renderStates[35].
        pairs(set, qvgD3D9RS_MIN + 32 * g, d->m_renderStates, qvgD3D9RS_MIN);
    }
    // Ends the list of groups, in the place of another group index. With no group there is no
    // terminator either, and the header flag tells the two cases apart.
    if (cs->m_hardStateDirty & qvgD3D9CS_RENDERSTATES) word(qvg_D3D9CS_DATATERMINATOR);
    if (d->m_palettePresent) {
        cs->m_hardStateDirty |= qvgD3D9CS_PALETTE;
        word(ObjectRef::HandleOf(d->m_palette));
    } else {
        // The palette word is present in both cases; the terminator stands for no palette change.
        word(qvg_D3D9CS_DATATERMINATOR);
    }
    for (uint32_t stage = 0; stage < QVGDRIVER_MAX_TEXTURES; ++stage) {
        const uint32_t tss = d->D3D9GetTextureStageStateFlags(stage);
        const uint32_t samp = d->m_samplerSet[stage];
        // A stage with nothing set is left out, which is why the stage number is written. The test
        // must match the one in Size.
        if (!d->D3D9HasRaster(stage) && tss == 0 && samp == 0) continue;
        word(stage);
        if (d->D3D9HasRaster(stage)) {
            // Rasters have one flag per stage in the low bits of the mask, unlike the states
            // below, which share one flag for all stages.
            cs->m_hardStateDirty |= 1u << stage;
            word(ObjectRef::HandleOf(d->m_rasters[stage]));
        } else {
            word(qvg_D3D9CS_DATATERMINATOR);
        }
        word(tss);
        if (tss != 0) {
            cs->m_hardStateDirty |= qvgD3D9CS_TEXTURESTAGESTATES;
            // State ids start at 1 here while the value array is indexed by the id itself: bit 4
            // is state 5, read from element 5. The sampler states below work the same way.
            pairs(tss, 1, d->m_textureStageStates[stage], 0);
        }
        word(samp);
        if (samp != 0) {
            cs->m_hardStateDirty |= qvgD3D9CS_SAMPLERSTATES;
            pairs(samp, 1, d->m_samplerStates[stage], 0);
        }
    }
    word(qvg_D3D9CS_DATATERMINATOR);
    // Catches a section that Size and Write count differently. It runs after the writing, so it
    // reports a mismatch but cannot prevent an overrun.
    QV_ASSERT_MSG(at == cs->m_size, "Compiled state actual size (%d bytes) and calculated size (%d bytes) are different",
                  int(at), int(cs->m_size));
}

// The memory must be sized with the same two states that are later passed to D3D9Initialize,
// unchanged in between. Null states are reported and give the bare header size.
ResourceDescriptor CompiledState::D3D9GetResourceDescriptor(const BuildState* deltaBS, const BuildState* sourceBS) {
    QV_ASSERT(deltaBS);
    QV_ASSERT(sourceBS);
    if (deltaBS == nullptr || sourceBS == nullptr) return ResourceDescriptor(kHeaderSize, 16);
    GlobalState::D3D9BuildBitScanTable();
    return ResourceDescriptor(CompiledStateCompiler::Size(deltaBS, sourceBS), 16);
}

uint32_t CompiledState::D3D9GetSize(const BuildState* deltaBS, const BuildState* sourceBS) {
    QV_REPORT_DEPRECATED("");
    return D3D9GetResourceDescriptor(deltaBS, sourceBS).GetSize();
}

uint32_t CompiledState::GetSize(const BuildState* buildState) {
    QV_REPORT_DEPRECATED("");
    return D3D9GetResourceDescriptor(buildState, buildState).GetSize();
}

// Builds the compiled state in the caller's memory and returns a pointer to its start, or null if
// a state or the memory is missing. The memory's size is not checked here; it must be at least
// what D3D9GetResourceDescriptor gave.
CompiledState* CompiledState::D3D9Initialize(const Resource& resource, const BuildState* deltaBS,
                                             const BuildState* sourceBS) {
    QV_ASSERT(deltaBS);
    QV_ASSERT(sourceBS);
    if (deltaBS == nullptr || sourceBS == nullptr || resource.GetMainMemory() == nullptr) return nullptr;
    QV_ASSERT(PRIMITIVETYPE_NA != deltaBS->D3D9GetPrimitiveType());
    GlobalState::D3D9BuildBitScanTable();
    uint8_t* base = static_cast<uint8_t*>(resource.GetMainMemory());
    QV_ASSERT_MSG(IsAligned(base, 16), "Compiled state is not correctly aligned");
    CompiledState* cs = new (base) CompiledState();
    cs->m_size = CompiledStateCompiler::Size(deltaBS, sourceBS);
    cs->m_primitiveType = deltaBS->m_primitiveType;
    cs->m_softStateDirty = deltaBS->m_softStateDirty & kSoftBits;
    // These two bits are left out of the delta mask, though the dirty mask above keeps them when
    // the delta state has them set.
    cs->m_softStateDelta = sourceBS->m_softStateDirty & (kSoftBits & ~(qvgD3D9SOFTSTATE_TRANSFORM_REFERENCE |
                                                                      qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR));
    // A delta that sets no shader takes the source's, so the compiled state is null here only if
    // both are.
    Shader* shader = deltaBS->m_shader != nullptr ? deltaBS->m_shader : sourceBS->m_shader;
    cs->m_shader = ObjectRef::Of(shader);
    // Comes last because it reads m_size and may change the soft masks set above.
    CompiledStateCompiler::Write(cs, base, deltaBS, sourceBS);
    return cs;
}

// Compiles a complete state: being its own source, it gets no source masks.
CompiledState* CompiledState::Initialize(const Resource& resource, const BuildState* buildState) {
    return D3D9Initialize(resource, buildState, buildState);
}

CompiledState* CompiledState::Initialize(void* memory, [[maybe_unused]] uint32_t size, const BuildState* buildState) {
    QV_REPORT_DEPRECATED("");
    QV_ASSERT(size >= D3D9GetSize(buildState, buildState));
    return D3D9Initialize(Resource(memory), buildState, buildState);
}

CompiledState* CompiledState::Clone(const Resource& resource) const {
    void* ptr = resource.GetMainMemory();
    QV_ASSERT(ptr);
    if (ptr == nullptr) return nullptr;
    // The stream holds offsets, handles and plain data, so a byte copy carries it over. The
    // destination must have room for m_size bytes.
    std::memcpy(ptr, this, m_size);
    CompiledState* copy = static_cast<CompiledState*>(ptr);
    if (m_softStateDirty & qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR) {
        SoftOffsets soft;
        LocateSoft(*copy, soft);
        if (soft.vertexDescriptor != kAbsent && soft.vertexDescriptor != kBadOffset) {
            auto* vdesc = reinterpret_cast<VertexDescriptor*>(copy->Bytes() + soft.vertexDescriptor);
            QV_ASSERT(vdesc->GetNumElements() > 0 && vdesc->GetNumElements() <= QVGMAXELEMENTS);
            // The embedded vertex descriptor is the one part that gets further work after the byte
            // copy.
            vdesc->D3D9RestoreDeclaration();
        }
    }
    return copy;
}

CompiledState* CompiledState::Clone(void* memory) const {
    QV_REPORT_DEPRECATED("");
    return Clone(Resource(memory));
}

// Releases the embedded descriptor and withdraws shader data that the active state still reads
// from this block. The memory itself stays with the caller.
void CompiledState::Release() {
    SoftOffsets soft;
    // A size of 0 marks a state already released, so a second call skips both steps.
    const bool located = m_size != 0 && LocateSoft(*this, soft);
    if (located && soft.vertexDescriptor != kAbsent) {
        auto* vdesc = reinterpret_cast<VertexDescriptor*>(Bytes() + soft.vertexDescriptor);
        vdesc->Release();
    }
    if (located && soft.shaderData != kAbsent) {
        for (uint32_t at = soft.shaderData;;) {
            ShaderDataHeader header;
            std::memcpy(&header, Bytes() + at, sizeof header);
            if (header.type == 0) break;
            if (header.size != 0) {
                const void* data = Bytes() + at + 8 + header.alignPadding;
                // The active state may point straight into this block. Only a pointer to this very
                // data is cleared; one set since by another state is left alone. The range test
                // must come first, as the type is used as an index.
                if (header.type < kNumShaderDataTypes && D3D9ActiveState::m_shaderData.data[header.type] == data) {
                    D3D9ActiveState::m_shaderData.data[header.type] = nullptr;
                    ActiveState::D3D9MarkShaderDataChanged(header.type);
                    D3D9ActiveState::m_softStateChanged |= qvgD3D9SOFTSTATE_SHADERDATA;
                }
                // Steps over header, padding and data: an entry at 100 with padding 4 and size 64
                // leads to 176.
                at += 8 + header.alignPadding + header.size;
            } else {
                at += 12;
            }
        }
    }
    // Cleared after the walk, which still needs the size and the stream.
    m_size = 0;
    m_primitiveType = PRIMITIVETYPE_NA;
    m_softStateDirty = 0;
    m_softStateDelta = 0;
    m_hardStateDirty = 0;
}

}  // namespace qv::graphics
