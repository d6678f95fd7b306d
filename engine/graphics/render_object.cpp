// Render objects: building the packed parts, dispatching them, and their
// arena callbacks. Sizing and building share one walk so that the size the
// descriptor promises is the size Initialize uses.
#include "engine/graphics/render_object.h"

#include <algorithm>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/core/debug/deprecated.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/build_state.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/mesh.h"

namespace qv::graphics {

namespace {

// Builds a multi-part model into one block of memory, then draws it, changing as little device
// state as the parts allow. RenderObjectLayout::Run is the single walk over the parts: with a null
// object it only adds up sizes, and with a real one it also writes the header, states and meshes
// at the same offsets. Part 0 is stored whole with its mesh, and each later part as a difference.
// The flags chosen during that walk decide which path Dispatch takes. The embedded iterator steps
// through the stored parts for both drawing and destruction.
constexpr uint32_t kSoftDirtyOffset = 8;  // the compiled state header's soft-state dirty word
constexpr uint32_t kColorOpBit = 1u << 0;  // D3DTSS_COLOROP in a stage's set mask
constexpr uint32_t kColorOpDisable = 1;    // D3DTOP_DISABLE

// Rounds up to a multiple of 16 and leaves exact multiples alone: 184 becomes 192, and 192 stays
// 192.
uint32_t AlignUp16(uint32_t value) { return (value + 15u) & ~15u; }

uint32_t LoadWord(const uint8_t* at) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}
void StoreWord(uint8_t* at, uint32_t word) { std::memcpy(at, &word, 4); }

// A raster slot explicitly set to null differs from one never set: only the first has its flag
// raised. Covers leaves such stages out of its comparisons.
bool SetsEmptyRaster(const BuildState* bs, uint32_t stage) {
    return bs->D3D9HasRaster(stage) && bs->D3D9GetRaster(stage) == nullptr;
}
// A stage whose color operation was never set counts as disabled, just like one set to the disable
// value.
bool StageEnabled(const BuildState* bs, uint32_t stage) {
    return (bs->D3D9GetTextureStageStateFlags(stage) & kColorOpBit) != 0 &&
           bs->D3D9GetTextureStageState(stage, 1) != kColorOpDisable;
}

// Whether `cur` sets everything `prev` sets.
bool Covers(const BuildState* prev, const BuildState* cur) {
    const uint32_t mask = RenderObject::kSoftStateChangeMask;
    // Finds bits set in prev but missing in cur: 0b101 against 0b001 leaves 0b100, so cur does not
    // cover prev. The mask 0xFFFFD leaves bit 1 and the bits from 20 up out of the test.
    if ((prev->D3D9GetSoftStateFlags() & mask) & ~cur->D3D9GetSoftStateFlags()) return false;
    for (uint32_t g = 0; g < qvgD3D9RS_NUMBITFIELDS; ++g)
        if (prev->D3D9GetRenderStateFlags(g) & ~cur->D3D9GetRenderStateFlags(g)) return false;
    for (uint32_t stage = 0; stage < QVGDRIVER_MAX_TEXTURES; ++stage) {
        if (SetsEmptyRaster(prev, stage) || SetsEmptyRaster(cur, stage)) continue;
        // In Direct3D 9 a disabled stage also turns off the stages after it, so comparison ends at
        // the first stage that either state disables.
        if (!StageEnabled(prev, stage) || !StageEnabled(cur, stage)) break;
        if (prev->D3D9GetTextureStageStateFlags(stage) & ~cur->D3D9GetTextureStageStateFlags(stage)) return false;
    }
    // Samplers get their own loop because the early stop above must not apply to them: apart from
    // stages with an empty raster, every stage is compared.
    for (uint32_t stage = 0; stage < QVGDRIVER_MAX_TEXTURES; ++stage) {
        if (SetsEmptyRaster(prev, stage) || SetsEmptyRaster(cur, stage)) continue;
        if (prev->D3D9GetSamplerStateFlags(stage) & ~cur->D3D9GetSamplerStateFlags(stage)) return false;
    }
    return true;
}

// Sets exactly one of the two monotone bits. Each part is compared with its direct predecessor.
// The static test starts at part 1, so non-static settings in part 0 do not clear FLAG_ALL_STATIC.
// A single part returns early without that bit.
uint32_t ComputeFlags(uint32_t numMeshes, BuildState* const* buildStates) {
    if (numMeshes == 1) return RenderObject::FLAG_NOT_MONOTONE;
    bool monotone = true;
    bool allStatic = true;
    for (uint32_t j = 1; j < numMeshes; ++j) {
        if (monotone && !Covers(buildStates[j - 1], buildStates[j])) monotone = false;
        if (buildStates[j]->D3D9HasNonStaticStates()) allStatic = false;
    }
    return (monotone ? RenderObject::FLAG_MONOTONE : RenderObject::FLAG_NOT_MONOTONE) |
           (allStatic ? RenderObject::FLAG_ALL_STATIC : 0u);
}

uint32_t MeshBytes(const Mesh* mesh) { return Mesh::GetResourceDescriptor(mesh->GetNumVertexBuffers()).GetSize(); }

// A build state for the walk, from the default allocator.
struct WorkingState {
    // If allocation fails, state stays null, and Run checks for that before using it. Reset reads
    // state, which its member initializer has already made null.
    WorkingState(uint32_t capacity) : capacity(capacity) {
        allocator = GetDefaultAllocator();
        memory = allocator->Allocate(BuildState::GetResourceDescriptor(0, capacity), "qv::graphics::RenderObject");
        Reset();
    }
    // The state lives inside memory, so it is released before the block is freed.
    ~WorkingState() {
        if (state != nullptr) state->Release();
        if (memory.GetMainMemory() != nullptr) allocator->Free(memory);
    }
    // Rebuilds an empty state in the same block, so the loop over the parts needs one allocation
    // rather than one per part.
    void Reset() {
        if (state != nullptr) state->Release();
        state = memory.GetMainMemory() ? BuildState::Initialize(memory, 0, capacity, allocator) : nullptr;
    }
    IResourceAllocator* allocator;
    Resource memory;
    BuildState* state = nullptr;
    uint32_t capacity;
};

}  // namespace

// The one walk over the parts: sizes them and, with an object, builds them.
class RenderObjectLayout {
  public:
    // The used length, or 0 when a mesh could not be cloned.
    static uint32_t Run(RenderObject* object, uint32_t numMeshes, Mesh* const* meshes,
                        BuildState* const* buildStates, uint32_t flags) {
        uint8_t* bytes = object != nullptr ? object->Bytes() : nullptr;
        if (object != nullptr) {
            // Clears the change masks too. They stay zero for a single part and for non-monotone
            // objects, because only the monotone path fills them in.
            std::memset(static_cast<void*>(object), 0, RenderObject::kHeaderSize);
            object->m_flags = flags;
            object->m_numMeshes = numMeshes;
        }
        uint32_t at = RenderObject::kFirstStateOffset;
        // Part 0 is its own delta and source, and always gets a mesh. Dispatch relies on this: it
        // stops after the first state if no mesh follows.
        if (!Place(bytes, at, buildStates[0], buildStates[0], meshes[0], 0)) return 0;
        if (numMeshes == 1) {
            if (object != nullptr) object->m_flags |= RenderObject::FLAG_NOT_MONOTONE;
            return Finish(object, at);
        }

        uint32_t capacity = 0;
        for (uint32_t j = 0; j < numMeshes; ++j) capacity += buildStates[j]->D3D9GetMaxShaderData();
        // The working states need room for the shader data of the parts combined, up to a cap:
        // three parts of 200 ask for 600 and get 512.
        capacity = std::min(capacity, RenderObject::kMaxWorkingShaderData);
        const uint32_t libraryFlags = ComputeFlags(numMeshes, buildStates);
        if (object != nullptr) object->m_flags |= libraryFlags;
        const bool sync = (libraryFlags & RenderObject::FLAG_NOT_MONOTONE) != 0;

        // Holds everything set by the parts so far. Only the monotone path uses it, so the other
        // path asks for no shader data.
        WorkingState accumulated(sync ? 0 : capacity);
        if (!sync) {
            QV_ASSERT(accumulated.state);
            if (accumulated.state == nullptr) return 0;
            accumulated.state->D3D9Copy(buildStates[0]);
        }
        WorkingState delta(capacity);
        QV_ASSERT(delta.state);
        if (delta.state == nullptr) return 0;

        // A non-monotone part is reduced by its direct predecessor and keeps its full build state
        // as source. A monotone part is reduced by all that came before and is its own source. The
        // delta joins the accumulated state only after the subtraction, or it would cancel itself.
        for (uint32_t j = 1; j < numMeshes; ++j) {
            delta.Reset();
            delta.state->D3D9Copy(buildStates[j]);
            const BuildState* source;
            if (sync) {
                delta.state->D3D9Subtract(buildStates[j - 1]);
                source = buildStates[j];
            } else {
                delta.state->D3D9Subtract(accumulated.state);
                source = delta.state;
                accumulated.state->D3D9Add(delta.state);
            }
            // Only neighbours are compared. Parts using meshes A, A, B store two copies, while A,
            // B, A stores three when A and B differ. A part without a copy redraws the last
            // embedded mesh.
            const bool newMesh = meshes[j] != meshes[j - 1] && !Mesh::AreEqual(meshes[j - 1], meshes[j]);
            if (!Place(bytes, at, delta.state, source, newMesh ? meshes[j] : nullptr, j)) return 0;
        }
        if (!sync && object != nullptr) {
            // Once the loop is done, removing part 0 leaves what the later parts change. These
            // masks are what MarkChangedStates reports after drawing.
            BuildState* changes = accumulated.state;
            changes->D3D9Subtract(buildStates[0]);
            object->m_softStateFlags = changes->D3D9GetSoftStateFlags() & RenderObject::kSoftStateChangeMask;
            for (uint32_t g = 0; g < qvgD3D9RS_NUMBITFIELDS; ++g)
                object->m_renderStateGroups[g] = changes->D3D9GetRenderStateFlags(g);
            // The palette bit shares this word with the raster flags; MarkChangedStates separates
            // them again by mask.
            object->m_rasters =
                changes->D3D9GetRasterFlags() | (changes->D3D9HasPalette() ? RenderObject::kPaletteChangeBit : 0u);
            for (uint32_t s = 0; s < QVGDRIVER_MAX_TEXTURES; ++s) {
                object->m_textureStageStates[s] = changes->D3D9GetTextureStageStateFlags(s);
                object->m_samplerStates[s] = changes->D3D9GetSamplerStateFlags(s);
            }
        }
        return Finish(object, at);
    }

  private:
    // One part at the next 16-byte boundary: its compiled state and, when
    // given, its mesh behind it.
    static bool Place(uint8_t* bytes, uint32_t& at, const BuildState* delta, const BuildState* source,
                      const Mesh* mesh, uint32_t part) {
        at = AlignUp16(at);
        const ResourceDescriptor descriptor = CompiledState::D3D9GetResourceDescriptor(delta, source);
        // The walk rounds every state to 16 bytes, which is correct only while compiled states ask
        // for exactly that alignment.
        QV_ASSERT_MSG(descriptor.GetAlignment() == 16, "Compiled state alignment is no longer fixed");
        if (bytes != nullptr) {
            CompiledState* state = CompiledState::D3D9Initialize(Resource(bytes + at), delta, source);
            if (state == nullptr) return false;
            // Marks the state so that the iterator knows to look for a mesh right behind it. The
            // other bits of the word are kept.
            if (mesh != nullptr) StoreWord(bytes + at + kSoftDirtyOffset, LoadWord(bytes + at + kSoftDirtyOffset) | RenderObject::kMeshFollows);
        }
        // Advances in the sizing run as well, which keeps both runs at the same offsets. The mesh
        // follows with no padding; only the next state is aligned.
        at += descriptor.GetSize();
        if (mesh == nullptr) return true;
        if (bytes != nullptr && mesh->Clone(Resource(bytes + at)) == nullptr) {
            QV_PRINT(nullptr, "Clone failed for mesh %d\n", int(part));
            return false;
        }
        at += MeshBytes(mesh);
        return true;
    }

    // The end word wraps modulo 2^32, and so does the subtraction in GetUsedLength. With a low
    // address of 0xFFFFFF00 and 0x200 bytes used, it holds 0x100, and the difference is 0x200
    // again.
    static uint32_t Finish(RenderObject* object, uint32_t used) {
        if (object != nullptr) object->m_end = object->LowAddress() + used;
        return used;
    }
};

// Does the full walk, working states included, without writing an object. Bad arguments or a
// failed walk give size 0. Otherwise the used length is rounded up, for example from 456 to 464.
ResourceDescriptor RenderObject::GetResourceDescriptor(uint32_t numMeshes, Mesh* const* meshes,
                                                       BuildState* const* buildStates, uint32_t flags) {
    QV_ASSERT(numMeshes > 0);
    QV_ASSERT(buildStates);
    if (numMeshes == 0 || buildStates == nullptr || meshes == nullptr) return ResourceDescriptor(0, 16);
    return ResourceDescriptor(AlignUp16(RenderObjectLayout::Run(nullptr, numMeshes, meshes, buildStates, flags)), 16);
}

// The resource must be sized by GetResourceDescriptor for the same arguments, and the meshes and
// build states must not change in between. Returns null when the walk fails.
RenderObject* RenderObject::Initialize(const Resource& resource, uint32_t numMeshes, Mesh* const* meshes,
                                       BuildState* const* buildStates, uint32_t flags) {
    QV_ASSERT(numMeshes > 0);
    QV_ASSERT(buildStates);
    auto* object = static_cast<RenderObject*>(resource.GetMainMemory());
    QV_ASSERT(object);
    if (object == nullptr || numMeshes == 0 || buildStates == nullptr || meshes == nullptr) return nullptr;
    const uint32_t used = RenderObjectLayout::Run(object, numMeshes, meshes, buildStates, flags);
    if (used == 0) return nullptr;
    [[maybe_unused]] const uint32_t promised = GetResourceDescriptor(numMeshes, meshes, buildStates, flags).GetSize();
    QV_ASSERT(used <= promised);
    return object;
}

uint32_t RenderObject::GetSize(uint32_t numMeshes, Mesh* const* meshes, BuildState* const* buildStates,
                               uint32_t flags) {
    QV_REPORT_DEPRECATED("Use RenderObject::GetResourceDescriptor");
    return GetResourceDescriptor(numMeshes, meshes, buildStates, flags).GetSize();
}

// The descriptor argument is ignored; the size is worked out again from the parts.
RenderObject* RenderObject::Initialize(const Resource& resource, const ResourceDescriptor&, uint32_t numMeshes,
                                       Mesh* const* meshes, BuildState* const* buildStates, uint32_t flags) {
    QV_REPORT_DEPRECATED("Use RenderObject::Initialize without a descriptor");
    return Initialize(resource, numMeshes, meshes, buildStates, flags);
}

CompiledState* RenderObject::D3D9GetFirstEmbeddedState() const {
    QV_ASSERT(m_numMeshes > 0);
    return reinterpret_cast<CompiledState*>(Bytes() + kFirstStateOffset);
}

// The range comes from the end word alone, not from the part count, so callers must check the
// count themselves.
RenderObject::EmbeddedObjectIterator::EmbeddedObjectIterator(const RenderObject* renderObject)
    : m_data(renderObject->Bytes() + kFirstStateOffset), m_dataEnd(renderObject->Bytes() + renderObject->GetUsedLength()) {}

CompiledState* RenderObject::EmbeddedObjectIterator::GetEmbeddedState() const {
    QV_ASSERT(m_data != (uint8_t*)0 && m_data < m_dataEnd);
    return reinterpret_cast<CompiledState*>(m_data);
}

// The first word of a compiled state is its size, which is also the distance to its mesh.
Mesh* RenderObject::EmbeddedObjectIterator::GetEmbeddedMesh() const {
    if ((LoadWord(m_data + kSoftDirtyOffset) & kMeshFollows) == 0) return nullptr;
    return reinterpret_cast<Mesh*>(m_data + LoadWord(m_data));
}

void RenderObject::EmbeddedObjectIterator::Next() {
    const uint32_t stateSize = LoadWord(m_data);
    // A released state has an empty header. A zero size would leave the walk on the same part
    // forever, so it ends here.
    if (stateSize == 0) {
        m_data = m_dataEnd;
        return;
    }
    // A 100-byte state at offset 192 with a 40-byte mesh ends at 332, so the next part starts at
    // 336.
    uint8_t* next = m_data + stateSize;
    if (LoadWord(m_data + kSoftDirtyOffset) & kMeshFollows) next += LoadWord(next);
    // Parts start at 16-byte boundaries of the (16-byte aligned) object.
    m_data = next + ((16 - (reinterpret_cast<uintptr_t>(next) & 15)) & 15);
}

void RenderObject::Dispatch() {
    EmbeddedObjectIterator it(this);
    // Destroy leaves the end word as it was, so the part count has to be tested as well as the
    // iterator.
    if (m_numMeshes == 0 || it.AtEnd()) return;
    it.GetEmbeddedState()->Dispatch();
    Mesh* mesh = it.GetEmbeddedMesh();
    if (mesh == nullptr) return;
    mesh->Dispatch();
    // Non-monotone parts go through the full dispatch calls. Monotone parts use the NoSync calls,
    // and their changes are reported together after the loop.
    const bool sync = (m_flags & FLAG_NOT_MONOTONE) != 0;
    for (it.Next(); !it.AtEnd(); it.Next()) {
        CompiledState* state = it.GetEmbeddedState();
        Mesh* next = it.GetEmbeddedMesh();
        if (sync) {
            state->Dispatch();
            // Remembers the latest embedded mesh, so that following parts without one can draw it
            // again.
            if (next != nullptr) (mesh = next)->Dispatch();
            else mesh->DispatchAgain();
        } else {
            state->D3D9DispatchNoSync();
            if (next != nullptr) (mesh = next)->DispatchNoSync();
            else mesh->DispatchAgainNoSync();
        }
    }
    if (!sync) MarkChangedStates();
}

// Adds to the shared touched masks with or, so marks left there by other code survive.
void RenderObject::MarkChangedStates() const {
    using S = D3D9ActiveState;
    S::m_touchedSoftStates |= m_softStateFlags;
    for (uint32_t g = 0; g < qvgD3D9RS_NUMBITFIELDS; ++g) S::m_touchedRenderStates[g] |= m_renderStateGroups[g];
    S::m_touchedRasters |= m_rasters & qvgD3D9CS_RASTERS;
    if (m_rasters & kPaletteChangeBit) S::m_touchedPalette = true;
    for (uint32_t s = 0; s < QVGDRIVER_MAX_TEXTURES; ++s) {
        S::m_touchedTextureStageStates[s] |= m_textureStageStates[s];
        S::m_touchedSamplerStates[s] |= m_samplerStates[s];
    }
}

void RenderObject::Destroy() {
    if (m_numMeshes != 0) {
        // Releasing a state empties its header: step past it first.
        EmbeddedObjectIterator it(this);
        while (!it.AtEnd()) {
            CompiledState* state = it.GetEmbeddedState();
            it.Next();
            state->Release();
        }
    }
    // With a count of zero, a second Destroy or a later Dispatch does nothing. The block itself is
    // not freed here.
    m_numMeshes = 0;
    m_flags = 0;
}

}  // namespace qv::graphics
