// Immediate mode: built-in vertex layouts and compiled states per
// dimension, attribute set and primitive type, and single primitives locked
// straight in the dynamic vertex buffer ring.
#include "engine/graphics/immediate_mode.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/build_state.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/dynamic_vertex_buffer_manager.h"
#include "engine/graphics/global_state.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/vertex_descriptor.h"

namespace qv::graphics {

// The fields of one dimension, addressed together by Begin and End.
struct ImmediateMode::Dimension {
    bool is2D;
    // Indexed by the VA bits of the layout: 0 is position only, 1 adds colour, 2 adds texture
    // coordinates, 3 has both.
    Record records[kNumLayouts];
    // Points into records at the layout Begin chose last. It stays set after End, so primType, not
    // this pointer, tells whether a primitive is open.
    Record* current;
    // Cache of CompiledStateGet: first index the VA bits, second the primitive type. A null entry
    // has not been built yet.
    CompiledState* states[kNumLayouts][kNumPrimitiveTypes];
    // References to the class's own statics, so a write through a Dimension is what Submit and the
    // write pointer getters see.
    uint8_t*& ptr;
    uint32_t& attributes;
    int32_t& primType;
};

namespace {

constexpr uint32_t kShader2D = 0x80000001, kShader3D = 0x80000003, kShaderPointSprite = 0x80000006;

// Render states take 32-bit integers, so a float value is passed as its bits: 64.0f becomes
// 0x42800000, not 64.
uint32_t F(float f) { return __builtin_bit_cast(uint32_t, f); }

}  // namespace

ImmediateMode::Dimension& ImmediateMode::TwoD() {
    // Made on first call and bound to the 2D statics for the life of the process; Initialize and
    // Release only reset its contents.
    static Dimension d{true, {}, nullptr, {}, m_2DPtr, m_current2DAttributes, m_2DPrimType};
    return d;
}

ImmediateMode::Dimension& ImmediateMode::ThreeD() {
    static Dimension d{false, {}, nullptr, {}, m_3DPtr, m_current3DAttributes, m_3DPrimType};
    return d;
}

// Fills the kNumLayouts records of one dimension with a descriptor and its stride. It stops at the
// first failure and leaves the later records as they were, with the stride 0 Initialize gave them,
// which Begin refuses.
bool ImmediateMode::GenerateVertexDeclarations(Record* desc, bool is2D) {
    QV_ASSERT(desc);
    if (desc == nullptr) return false;
    static const char* const kNames[] = {"position", "position|color", "position|uv", "position|color|uv"};
    // The loop index doubles as the VA bit mask, so kNames must keep this order: a = 3 is
    // "position|color|uv".
    for (uint32_t a = 0; a < kNumLayouts; ++a) {
        VertexDescriptor* vdesc = qvg_D3D9ImCreateVertexDescriptor(a, is2D);
        if (vdesc == nullptr) {
            QV_PRINT(nullptr, "Failed to create %s vertex descriptor (2D = %d)\n", kNames[a], is2D ? 1 : 0);
            return false;
        }
        desc[a].descriptor = vdesc;
        desc[a].stride = vdesc->GetStride();
    }
    return true;
}

// Copies the table only; no reference is taken until Initialize runs, so the shaders have to be
// installed before it.
void ImmediateMode::D3D9SetBuiltInShaders(const BuiltInShader (&shaders)[kNumBuiltInShaders]) {
    for (uint32_t i = 0; i < kNumBuiltInShaders; ++i) s_builtInShaders[i] = shaders[i];
}

void ImmediateMode::D3D9ClearBuiltInShaders() {
    for (BuiltInShader& shader : s_builtInShaders) shader = {};
}

bool ImmediateMode::Initialize() {
    for (uint32_t i = 0; i < kNumBuiltInShaders; ++i) {
        s_heldShaders[i] = s_builtInShaders[i];
        if (s_heldShaders[i].initialize != nullptr) s_heldShaders[i].initialize();
    }
    // Clears the records and cached states without freeing what they point to, so a second
    // Initialize needs a Release between the two.
    for (Dimension* d : {&TwoD(), &ThreeD()}) {
        std::memset(d->states, 0, sizeof d->states);
        for (Record& r : d->records) r = {};
        d->current = nullptr;
    }
    m_2DPrimType = m_3DPrimType = PRIMITIVETYPE_NA;
    // Both calls are made before the results are combined, so a failure in 3D does not keep the 2D
    // layouts from being made.
    const bool threeD = GenerateVertexDeclarations(ThreeD().records, false);
    const bool twoD = GenerateVertexDeclarations(TwoD().records, true);
    return threeD && twoD;
}

void ImmediateMode::Release() {
    // A primitive still open here holds a vertex buffer lock. It is reported and unlocked but not
    // drawn.
    if (m_3DPrimType != PRIMITIVETYPE_NA) {
        QV_ASSERT(PRIMITIVETYPE_NA == m_3DPrimType);
        QV_PRINT(nullptr, "Immediate Mode system was shut down with unterminated 3D Immediate Mode primitive remaining\n");
        if (ThreeD().current && ThreeD().current->buffer) DynamicVertexBufferManager::Unlock(ThreeD().current->buffer);
    }
    if (m_2DPrimType != PRIMITIVETYPE_NA) {
        QV_ASSERT(PRIMITIVETYPE_NA == m_2DPrimType);
        QV_PRINT(nullptr, "Immediate Mode system was shut down with unterminated 2D Immediate Mode primitive remaining\n");
        if (TwoD().current && TwoD().current->buffer) DynamicVertexBufferManager::Unlock(TwoD().current->buffer);
    }
    IResourceAllocator* allocator = GetDefaultAllocator();
    for (Dimension* d : {&TwoD(), &ThreeD()}) {
        for (Record& r : d->records) {
            qvg_D3D9ImDestroyVertexDescriptor(r.descriptor);
            r = {};
        }
        for (auto& row : d->states)
            for (CompiledState*& cs : row) {
                if (cs == nullptr) continue;
                // Each state was constructed in memory from the default allocator, so it is first
                // released as an object and then its memory is freed.
                cs->Release();
                allocator->Free(Resource(cs));
                cs = nullptr;
            }
        d->current = nullptr;
        // These three write through to the class statics, so Submit finds no open primitive after
        // shutdown.
        d->ptr = nullptr;
        d->attributes = 0;
        d->primType = PRIMITIVETYPE_NA;
    }
    // Tests before it decrements, so the unsigned index visits 2, 1, 0 and ends without being used
    // after it wraps.
    for (uint32_t i = kNumBuiltInShaders; i-- > 0;) {
        if (s_heldShaders[i].release != nullptr) s_heldShaders[i].release();
        s_heldShaders[i] = {};
    }
}

// Looks in the dimension's cache first and otherwise describes the state in a temporary BuildState
// and compiles it. Initialize must have run, because the layout's descriptor becomes part of the
// state. The cache owns the result until Release, so callers must not free it. Null means bad
// arguments or no memory; a failure is not remembered, so the next call tries again.
CompiledState* ImmediateMode::CompiledStateGet(uint32_t flags, int32_t primType) {
    QV_ASSERT(flags < CS_NUM);
    if (flags >= CS_NUM || primType < 0 || primType >= int32_t(kNumPrimitiveTypes)) return nullptr;
    // Turns CS flags into the VA index. Flags 5 (3D and textured) give a = 2 in the 3D table;
    // flags 6 (coloured and textured) give a = 3 in the 2D table.
    const uint32_t a = ((flags & CS_COLOR) ? 1 : 0) | ((flags & CS_TEXTURE) ? 2 : 0);
    const bool is3D = (flags & CS_3D) != 0;
    Dimension& d = is3D ? ThreeD() : TwoD();
    if (d.states[a][primType] != nullptr) return d.states[a][primType];

    // Points get the point sprite shader in 3D only; 2D points use the same shader as the other 2D
    // primitives.
    const uint32_t shader = !is3D ? kShader2D : primType == PRIMITIVETYPE_POINTS ? kShaderPointSprite : kShader3D;
    IResourceAllocator* allocator = GetDefaultAllocator();
    const ResourceDescriptor bsDescriptor = BuildState::GetResourceDescriptor(shader, 0);
    const Resource bsMemory = allocator->Allocate(bsDescriptor, "qv::graphics::ImmediateMode::CompiledStateGet");
    if (bsMemory.GetMainMemory() == nullptr) return nullptr;
    BuildState* bs = BuildState::Initialize(bsMemory, shader, 0, allocator);
    using B = BuildState;
    if (is3D) {
        alignas(16) static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        bs->D3D9SetTransform(identity, math::MATRIXTYPE_IDENTITY, B::BEHAVIOUR_DYNAMIC);
        bs->D3D9SetRenderState(137, 0);  // LIGHTING
    } else {
        // With no depth test and no culling, 2D primitives cover what is already drawn, in call
        // order and with either winding.
        bs->D3D9SetRenderState(7, 0);   // ZENABLE
        bs->D3D9SetRenderState(22, 1);  // CULLMODE none
    }
    bs->D3D9SetFogType(0);
    bs->D3D9SetRenderState(29, 0);  // SPECULARENABLE
    // Blending and the alpha test start switched off, but their factors, function and reference
    // are set. Switching them on then gives source alpha blending and drops pixels whose alpha is
    // 0.
    bs->D3D9SetRenderState(27, 0);  // ALPHABLENDENABLE
    bs->D3D9SetRenderState(19, 5);  // SRCBLEND source alpha
    bs->D3D9SetRenderState(20, 6);  // DESTBLEND inverse source alpha
    bs->D3D9SetRenderState(15, 0);  // ALPHATESTENABLE
    bs->D3D9SetRenderState(25, 5);  // ALPHAFUNC greater
    bs->D3D9SetRenderState(24, 0);  // ALPHAREF
    if (primType == PRIMITIVETYPE_POINTS) {
        bs->D3D9SetRenderState(154, F(64.0f));
        bs->D3D9SetRenderState(166, F(64.0f));
        bs->D3D9SetRenderState(155, F(1.0f));
        bs->D3D9SetRenderState(156, 0);
        bs->D3D9SetRenderState(157, 0);
        bs->D3D9SetRenderState(158, F(1.0f));
        bs->D3D9SetRenderState(159, F(0.0f));
        bs->D3D9SetRenderState(160, F(0.0f));
    }
    // The cached state is shared by all callers with the same flags and primitive type, so no
    // particular texture is built into it.
    bs->D3D9SetRaster(0, nullptr, B::BEHAVIOUR_DYNAMIC);
    bs->D3D9SetUVMapping(0, 0, B::BEHAVIOUR_DYNAMIC);
    constexpr uint32_t COLOROP = 1, COLORARG1 = 2, COLORARG2 = 3, ALPHAOP = 4, ALPHAARG1 = 5, ALPHAARG2 = 6;
    constexpr uint32_t DISABLE = 1, SELECTARG2 = 3, MODULATE = 4, DIFFUSE = 0, TEXTURE = 2, TFACTOR = 3;
    // Stage 0 multiplies argument 1, the texture, by argument 2. Without a texture it selects
    // argument 2 alone, so the texture argument set below for both cases is then ignored.
    if (flags & CS_TEXTURE) {
        bs->D3D9SetUVMapping(0, 1, B::BEHAVIOUR_DYNAMIC);
        bs->D3D9SetTextureStageState(0, COLOROP, MODULATE);
        bs->D3D9SetTextureStageState(0, ALPHAOP, MODULATE);
        // 3D textures repeat and are filtered; 2D textures are clamped and point sampled, so
        // texels neither blend with their neighbours nor wrap at the edges.
        const uint32_t address = is3D ? 1 : 3;  // WRAP or CLAMP
        const uint32_t filter = is3D ? 2 : 1;   // LINEAR or POINT
        bs->D3D9SetSamplerState(0, 1, address);
        bs->D3D9SetSamplerState(0, 2, address);
        bs->D3D9SetSamplerState(0, 6, filter);
        bs->D3D9SetSamplerState(0, 5, filter);
        bs->D3D9SetSamplerState(0, 7, is3D ? 1 : 0);
    } else {
        bs->D3D9SetTextureStageState(0, COLOROP, SELECTARG2);
        bs->D3D9SetTextureStageState(0, ALPHAOP, SELECTARG2);
    }
    bs->D3D9SetTextureStageState(0, COLORARG1, TEXTURE);
    bs->D3D9SetTextureStageState(0, ALPHAARG1, TEXTURE);
    if (flags & CS_COLOR) {
        bs->D3D9SetTextureStageState(0, COLORARG2, DIFFUSE);
        bs->D3D9SetTextureStageState(0, ALPHAARG2, DIFFUSE);
    } else {
        // Without a vertex colour, argument 2 is a constant white. Multiplying by 1 leaves a
        // texture unchanged, and an untextured primitive comes out solid white.
        bs->D3D9SetRenderState(60, 0xFFFFFFFF);  // TEXTUREFACTOR
        bs->D3D9SetTextureStageState(0, COLORARG2, TFACTOR);
        bs->D3D9SetTextureStageState(0, ALPHAARG2, TFACTOR);
        const float white[4] = {1, 1, 1, 1};
        bs->D3D9SetMaterialColor(white, B::BEHAVIOUR_DYNAMIC);
    }
    // A disabled stage ends the texture cascade, so stage 0 gives the final colour and alpha.
    bs->D3D9SetTextureStageState(1, COLOROP, DISABLE);
    bs->D3D9SetTextureStageState(1, ALPHAOP, DISABLE);
    bs->D3D9SetPrimitiveType(primType);
    // The same index a selects the layout in Begin, so the state reads vertices in the form the
    // caller writes them.
    bs->D3D9SetVertexDescriptor(d.records[a].descriptor);

    const ResourceDescriptor csDescriptor = CompiledState::D3D9GetResourceDescriptor(bs, bs);
    const Resource csMemory = allocator->Allocate(csDescriptor, "qv::graphics::ImmediateMode::CompiledStateGet");
    // If there is no memory the cache entry stays null and that null is returned; the temporary
    // build state below is freed either way.
    if (csMemory.GetMainMemory() != nullptr) d.states[a][primType] = CompiledState::D3D9Initialize(csMemory, bs, bs);
    bs->Release();
    allocator->Free(bsMemory);
    return d.states[a][primType];
}

// Opens a primitive: picks the layout, locks numVertices vertices in the dynamic ring and
// publishes the write cursor. On false nothing has been opened, and the caller must not write
// vertices or call End for it.
bool ImmediateMode::Begin(Dimension& d, int32_t primType, uint32_t numVertices, uint32_t vertexAttributes) {
    GlobalState::D3D9FlushPending();
    QV_ASSERT(primType > PRIMITIVETYPE_NA && primType < PRIMITIVETYPE_MAX);
    QV_ASSERT(primType == D3D9ActiveState::m_primitiveType);
    QV_ASSERT(numVertices > 0);
    QV_ASSERT(numVertices <= 0xffff);
    QV_ASSERT(vertexAttributes <= VA_MASK);
    if (vertexAttributes > VA_MASK || numVertices == 0) return false;
    // Changed only while no primitive is open; otherwise End would unlock and draw the wrong
    // record.
    if (d.primType == PRIMITIVETYPE_NA) d.current = &d.records[vertexAttributes];
    if (d.is2D)
        QV_ASSERT_MSG(d.primType == PRIMITIVETYPE_NA, "Called ImmediateMode::Begin2D while previous primitive not completed");
    else
        QV_ASSERT_MSG(d.primType == PRIMITIVETYPE_NA,
                      "Called ImmediateMode::Begin3D while previous primitive not completed.");
    // The open primitive keeps its lock and cursor; a second one would leak them.
    if (d.primType != PRIMITIVETYPE_NA) return false;
    void* vertices = nullptr;
    d3d9::IDirect3DVertexBuffer9* buffer = nullptr;
    uint32_t firstVertex = 0;
    // A stride of 0 marks a layout that could not be made, so it is refused before any lock is
    // tried.
    if (d.current->stride == 0 ||
        DynamicVertexBufferManager::Lock(d.current->stride, numVertices, &buffer, &vertices, &firstVertex) < 0 ||
        vertices == nullptr) {
        QV_PRINT(nullptr, "Dynamic vertex buffer lock failed\n");
        return false;
    }
    d.current->buffer = buffer;
    d.current->firstVertex = firstVertex;
    d.current->numVertices = numVertices;
    // The primitive counts as open only from here, after the lock has succeeded. For four full 2D
    // vertices, four Submits move this cursor by 20 bytes each, 80 in all.
    d.ptr = static_cast<uint8_t*>(vertices);
    d.primType = primType;
    d.attributes = vertexAttributes;
    return true;
}

// Closes the open primitive: unlocks its vertices, draws them and resets the dimension. The result
// is an HRESULT, negative on failure; with no primitive open it is E_FAIL and nothing changes.
int32_t ImmediateMode::End(Dimension& d) {
    if (d.is2D) {
        QV_ASSERT(m_2DPtr);
        QV_ASSERT_MSG(d.primType != PRIMITIVETYPE_NA, "Attempted to end an IM2D primitive that was not started");
    } else {
        QV_ASSERT(m_3DPtr);
        QV_ASSERT_MSG(d.primType != PRIMITIVETYPE_NA, "Attempted to end an IM3D primitive that was not started");
    }
    if (d.current == nullptr || d.current->buffer == nullptr || d.primType == PRIMITIVETYPE_NA) return d3d9::E_FAIL;
    Record& r = *d.current;
    // The unlock has to come before the draw, since the device must not draw from a buffer that is
    // still locked.
    int32_t hr = DynamicVertexBufferManager::Unlock(r.buffer);
    if (r.numVertices != 0) {
        // Draws the count given to Begin, not the count written, so the caller must fill every
        // vertex it asked for.
        hr = Mesh::D3D9DispatchVBDirect(r.buffer, r.firstVertex, r.numVertices, r.stride);
        r.buffer = nullptr;
    }
    // Zero attributes and a null cursor make a late Submit write nothing, and PRIMITIVETYPE_NA
    // lets the next Begin start.
    d.attributes = 0;
    d.primType = PRIMITIVETYPE_NA;
    d.ptr = nullptr;
    return hr;
}

bool ImmediateMode::Begin2D(int32_t primType, uint32_t numVertices, uint32_t vertexAttributes) {
    return Begin(TwoD(), primType, numVertices, vertexAttributes);
}
int32_t ImmediateMode::End2D() { return End(TwoD()); }
bool ImmediateMode::Begin3D(int32_t primType, uint32_t numVertices, uint32_t vertexAttributes) {
    return Begin(ThreeD(), primType, numVertices, vertexAttributes);
}
int32_t ImmediateMode::End3D() { return End(ThreeD()); }

}  // namespace qv::graphics
