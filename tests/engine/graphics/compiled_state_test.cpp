// Compiling build states into compiled states: the exact stream layout and
// size, the delta masks, cloning with embedded vertex descriptors, and
// dispatching against the active state's shadow.
#include "engine/graphics/compiled_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/active_state.h"
#include "engine/graphics/build_state.h"
#include "engine/graphics/compiled_state_layout.h"
#include "engine/graphics/embedded_state.h"
#include "engine/graphics/global_state.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/vertex_descriptor.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::graphics;
using d3d9::Call;

// The word that closes lists in the compiled stream. It also stands in the palette word when no
// palette was set, which is why several can follow each other in the expected words.
constexpr uint32_t kEnd = 0xFFFFFFFF;

// A build state in memory of the test, released with it.
class ScopedBuildState {
  public:
    // The build state lives inside m_memory, so the vector must not be resized once m_state is
    // set.
    explicit ScopedBuildState(uint32_t slots = 4) {
        const qv::ResourceDescriptor d = BuildState::GetResourceDescriptor(0, slots);
        // The 16 spare bytes cover the at most 15 that rounding the start address up can use.
        m_memory.resize(d.GetSize() + 16);
        // Rounds up to the next multiple of 16: an address ending in 0x08 becomes 0x17 after
        // adding 15, and clearing the low four bits gives 0x10 further on. An aligned address
        // stays as it is.
        void* aligned = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(m_memory.data()) + 15) & ~uintptr_t(15));
        m_state = BuildState::Initialize(qv::Resource(aligned), 0, slots, qv::GetDefaultAllocator());
    }
    // The destructor body runs before the members are destroyed, so the state is released while
    // its memory still exists.
    ~ScopedBuildState() { m_state->Release(); }
    BuildState* operator->() { return m_state; }
    BuildState* get() { return m_state; }

  private:
    std::vector<uint8_t> m_memory;
    BuildState* m_state;
};

// A compiled state in memory of the test, released with it.
class ScopedCompiledState {
  public:
    // The size is computed from the same pair of build states that is then compiled. Passing a
    // different pair to the two calls could make the stream longer than the memory set aside for
    // it.
    ScopedCompiledState(const BuildState* delta, const BuildState* source) {
        const qv::ResourceDescriptor d = CompiledState::D3D9GetResourceDescriptor(delta, source);
        m_memory.resize(d.GetSize() + 16);
        m_state = CompiledState::D3D9Initialize(qv::Resource(Aligned()), delta, source);
    }
    // With one build state as both delta and source, nothing is left over for the delta masks, so
    // GetHardStateDelta() is 0.
    explicit ScopedCompiledState(const BuildState* both) : ScopedCompiledState(both, both) {}
    ~ScopedCompiledState() {
        if (m_state != nullptr) m_state->Release();
    }
    CompiledState* operator->() { return m_state; }
    CompiledState* get() { return m_state; }
    EmbeddedState* edit() { return static_cast<EmbeddedState*>(m_state); }
    // Copies the four bytes instead of casting the pointer, because stream offsets need not be
    // multiples of 4, as the UV mapping test shows.
    uint32_t Word(uint32_t offset) const {
        uint32_t v;
        std::memcpy(&v, m_state->Bytes() + offset, 4);
        return v;
    }
    std::vector<uint32_t> Words(uint32_t from) const {
        std::vector<uint32_t> words;
        // Stops before a last piece shorter than four bytes, so it never reads past the state's
        // size.
        for (uint32_t at = from; at + 4 <= m_state->GetSize(); at += 4) words.push_back(Word(at));
        return words;
    }

  private:
    void* Aligned() {
        return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(m_memory.data()) + 15) & ~uintptr_t(15));
    }
    std::vector<uint8_t> m_memory;
    CompiledState* m_state = nullptr;
};

class CompiledStates : public zqtest::GraphicsDeviceTest {
  protected:
    // The active state is static and outlives each test. The descriptor that a dispatch left in it
    // is unset first, while the base fixture is still up.
    void TearDown() override {
        ActiveState::SetVertexDescriptor(nullptr);
        GraphicsDeviceTest::TearDown();
    }
};

// The header, the palette word and the final terminator: 40 bytes.
TEST_F(CompiledStates, APrimitiveTypeAloneIsTheSmallestState) {
    ScopedBuildState bs;
    bs->D3D9SetPrimitiveType(PRIMITIVETYPE_TRIANGLES);
    ScopedCompiledState cs(bs.get());
    ASSERT_NE(cs.get(), nullptr);
    EXPECT_EQ(cs->GetSize(), 40u);
    EXPECT_EQ(cs->GetPrimitiveType(), PRIMITIVETYPE_TRIANGLES);
    EXPECT_EQ(cs->GetHardStateDirty(), 0u);
    EXPECT_EQ(cs->GetHardStateDelta(), 0u);
    // The header takes 32 bytes, so the palette word is at 32 and the final terminator at 36.
    EXPECT_EQ(cs.Words(32), (std::vector<uint32_t>{kEnd, kEnd}));
}

TEST_F(CompiledStates, TransformRenderStatesAndARasterAreLaidOutInStreamOrder) {
    ScopedBuildState bs;
    bs->D3D9SetPrimitiveType(PRIMITIVETYPE_TRIANGLESTRIPS);
    // The nines in the fourth components are deliberately wrong, so the 0, 0, 0, 1 that compiling
    // forces there can be told from a plain copy.
    alignas(16) float matrix[16] = {1, 0, 0, 9, 0, 1, 0, 9, 0, 0, 1, 9, 4, 5, 6, 9};
    bs->D3D9SetTransform(matrix, 4);
    // Set in the order 27, 20, 19, yet expected in the stream as 19, 20, 27: the stream is sorted
    // by state number, not by order of calls.
    bs->D3D9SetRenderState(27, 1);
    bs->D3D9SetRenderState(20, 6);
    bs->D3D9SetRenderState(19, 5);
    Raster raster;
    bs->D3D9SetRaster(0, &raster);
    zqtest::DispatchCapture capture;
    ScopedCompiledState cs(bs.get());
    EXPECT_TRUE(capture.asserts.empty());
    // After header and matrix come 36 bytes of device states (a leading word, three pairs of state
    // and value, two terminators), the palette word, 16 bytes for the raster and the final
    // terminator. That makes 156 bytes, of which the 60 after offset 96 are the 15 words compared
    // below.
    EXPECT_EQ(cs->GetSize(), 32u + 64 + (4 + 24 + 4 + 4) + 4 + 16 + 4);
    EXPECT_EQ(cs->GetSoftStateDirty(), 1u | 4u << 28) << "matrix type in bits 28-30";
    float stored[16];
    std::memcpy(stored, cs->Bytes() + 32, 64);
    EXPECT_EQ(stored[3], 0.0f) << "fourth components forced";
    EXPECT_EQ(stored[15], 1.0f);
    EXPECT_EQ(stored[12], 4.0f);
    const std::vector<uint32_t> tail = cs.Words(96);
    const uint32_t rasterHandle = ObjectRef::HandleOf(&raster);
    EXPECT_EQ(tail, (std::vector<uint32_t>{0, 19, 5, 20, 6, 27, 1, kEnd, kEnd, kEnd, 0, rasterHandle, 0, 0, kEnd}));
    // Bit 17 stands for the render states and bit 0 for the raster in slot 0.
    EXPECT_EQ(cs->GetHardStateDirty(), (1u << 17) | 1u);
    // The raster is a local, so its handle entry is dropped before its address can be used for
    // something else.
    ObjectRef::Forget(&raster);
}

TEST_F(CompiledStates, WordsAfterTheUvMappingAreUnalignedAndReadBack) {
    ScopedBuildState bs;
    bs->D3D9SetPrimitiveType(PRIMITIVETYPE_TRIANGLES);
    bs->D3D9SetUVMapping(0, 1);
    bs->D3D9SetUVMapping(2, 3);
    bs->D3D9SetFogType(3);
    ScopedCompiledState cs(bs.get());
    cslayout::SoftOffsets soft;
    ASSERT_TRUE(cslayout::LocateSoft(*cs.get(), soft));
    // The UV mapping section doesn't end on a word boundary, so the fog type starts one byte past
    // a multiple of 4 and has to be read and written bytewise.
    EXPECT_EQ(soft.fogType % 4, 1u);
    EXPECT_EQ(cs.edit()->GetFogType(), 3);
    cs->Dispatch();
    EXPECT_EQ(D3D9ActiveState::m_fogType, 3u);
    // The larger of the two mapped values, 1 and 3.
    EXPECT_EQ(D3D9ActiveState::m_uvMappingHighest, 3u);
    EXPECT_EQ(D3D9ActiveState::m_uvMappingMask, 0x140u);
}

TEST_F(CompiledStates, ShaderDataItemsKeepTheirAlignmentAndEmptySlotsDropTheSection) {
    ScopedBuildState empty;
    empty->D3D9SetPrimitiveType(PRIMITIVETYPE_TRIANGLES);
    empty->D3D9SetShaderData(7, nullptr, 0, 4, 0, BuildState::BEHAVIOUR_EXTERNAL);
    // Setting an item and then removing it leaves an empty slot. The section must vanish from both
    // masks and from the stream, so the size falls back to the 40 bytes of the smallest state.
    empty->D3D9RemoveShaderDataInfo(0);
    ScopedCompiledState none(empty.get());
    EXPECT_EQ(none->GetSoftStateDirty() & qvgD3D9SOFTSTATE_SHADERDATA, 0u);
    EXPECT_EQ(none->GetSoftStateDelta() & qvgD3D9SOFTSTATE_SHADERDATA, 0u);
    EXPECT_EQ(none->GetSize(), 40u);

    ScopedBuildState bs;
    bs->D3D9SetPrimitiveType(PRIMITIVETYPE_TRIANGLES);
    static const uint32_t external[2] = {1, 2};
    const uint8_t data[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // A referenced item stores no data in the stream, so the active state must later report the
    // caller's own pointer.
    bs->D3D9SetShaderData(5, external, 8, 4, 0, BuildState::BEHAVIOUR_REFERENCE);
    bs->D3D9SetShaderData(6, data, 18, 16, 0, BuildState::BEHAVIOUR_STATIC);
    zqtest::DispatchCapture capture;
    ScopedCompiledState cs(bs.get());
    EXPECT_TRUE(capture.asserts.empty()) << "computed and written sizes agree";
    // Referenced item at 32 (12 bytes), copied item's header at 44, data at 64.
    cslayout::ShaderDataHeader header;
    std::memcpy(&header, cs->Bytes() + 44, 8);
    EXPECT_EQ(header.type, 6);
    // The item's 8-byte header at 44 ends at 52. The next multiple of 16 is 64, hence 12 bytes of
    // padding.
    EXPECT_EQ(header.alignPadding, 12);
    EXPECT_EQ(header.size, 20) << "rounded up to a multiple of 4";
    EXPECT_EQ(std::memcmp(cs->Bytes() + 64, data, 18), 0);
    // The source array holds 19 at this index, so a zero shows that the filler after the 18 bytes
    // is written as zero and not copied from beyond the given size.
    EXPECT_EQ(cs->Bytes()[64 + 18], 0);
    cs->Dispatch();
    // Dispatch hands out a pointer into the stream itself, so the compiled state must stay in
    // memory for as long as the active state uses it.
    EXPECT_EQ(D3D9ActiveState::m_shaderData.data[6], cs->Bytes() + 64);
    EXPECT_EQ(D3D9ActiveState::m_shaderData.data[5], external);
    cs->Release();
    EXPECT_EQ(D3D9ActiveState::m_shaderData.data[6], nullptr) << "a released state leaves no pointer into it";
    ObjectRef::Forget(external);
}

TEST_F(CompiledStates, ADeltaCarriesItsSourcesMasks) {
    ScopedBuildState source, delta;
    source->D3D9SetPrimitiveType(PRIMITIVETYPE_TRIANGLES);
    source->D3D9SetRenderState(7, 1);
    // The touched masks count from state 7. State 7 is therefore bit 0 of word 0, and 7 + 160 is
    // bit 0 of word 5.
    source->D3D9SetRenderState(7 + 32 * 5, 1);
    delta->D3D9SetPrimitiveType(PRIMITIVETYPE_TRIANGLES);
    ScopedCompiledState cs(delta.get(), source.get());
    // The source sets render states that the delta lacks, so the bit shows up in the delta mask
    // and not in the dirty mask.
    EXPECT_EQ(cs->GetHardStateDelta(), 1u << 17);
    EXPECT_EQ(cs->GetHardStateDirty(), 0u);
    EXPECT_EQ(cs->GetSize(), 40u + 28);
    // Seven mask words, 28 bytes, come before the palette word and the final terminator. Only
    // words 0 and 5 are set.
    EXPECT_EQ(cs.Words(32), (std::vector<uint32_t>{1, 0, 0, 0, 0, 1, 0, kEnd, kEnd}));
    // Dispatch replaces the touched render-state words with the source's.
    D3D9ActiveState::m_touchedRenderStates[3] = 0xF0;
    cs->Dispatch();
    EXPECT_EQ(D3D9ActiveState::m_touchedRenderStates[0], 1u);
    EXPECT_EQ(D3D9ActiveState::m_touchedRenderStates[3], 0u);
    EXPECT_EQ(D3D9ActiveState::m_touchedRenderStates[5], 1u);
    zqtest::DispatchCapture capture;
    cs->D3D9DispatchNoSync();
    // Dispatching without synchronising requires an empty delta mask, and this state's mask has
    // bit 17 set.
    EXPECT_EQ(capture.Reported("0 == m_hardStateDelta"), zqtest::kDebugChecksCompiled);
    GlobalState::D3D9FlushPendingAfterCompiledState();
}

TEST_F(CompiledStates, ClonesHoldTheirOwnDeclaration) {
    const VertexDescriptor::BuildElement elements[] = {{VertexDescriptor::USAGE_POSITION, 2, 0, 0},
                                                       {VertexDescriptor::USAGE_TEXCOORD, 1, 0, 0}};
    alignas(16) uint8_t vdMemory[64];
    VertexDescriptor* vdesc = VertexDescriptor::Initialize(qv::Resource(vdMemory), 2, elements);
    ASSERT_NE(vdesc, nullptr);
    // Twelve bytes for the position and eight for the texture coordinate.
    EXPECT_EQ(vdesc->GetStride(), 20u);
    ScopedBuildState bs;
    bs->D3D9SetPrimitiveType(PRIMITIVETYPE_TRIANGLES);
    bs->D3D9SetVertexDescriptor(vdesc);
    alignas(16) uint8_t cloneMemory[256];
    CompiledState* clone;
    {
        // The inner scope ends the original state and frees its memory before the clone is used,
        // so a pointer from the clone back into the original would be left dangling.
        ScopedCompiledState cs(bs.get());
        EXPECT_EQ(cs->GetSize(), 40u + 24 + 24);
        clone = cs->Clone(qv::Resource(cloneMemory));
    }
    vdesc->Release();
    EXPECT_EQ(VertexDescriptor::D3D9GetNumLayouts(), 1u) << "the clone's descriptor heads the layout now";
    clone->Dispatch();
    const auto* active = D3D9ActiveState::m_vertexDescriptor;
    ASSERT_NE(active, nullptr);
    EXPECT_NE(active->D3D9GetDeclaration(), nullptr);
    // The device must hold the declaration of the clone's own descriptor, as the original
    // descriptors have been released by now.
    EXPECT_EQ(recording->DeclarationHandle(), active->D3D9GetDeclaration()->GetHandle());
    clone->Release();
    // The clone was the last user of the layout, so releasing it has to empty the list.
    EXPECT_EQ(VertexDescriptor::D3D9GetNumLayouts(), 0u);
}

TEST_F(CompiledStates, DispatchSendsOnlyWhatDiffersAndRecordsWhatItTouched) {
    ScopedBuildState bs;
    bs->D3D9SetPrimitiveType(PRIMITIVETYPE_TRIANGLES);
    bs->D3D9SetRenderState(22, 2);    // the device's default cull mode already
    bs->D3D9SetRenderState(27, 1);
    bs->D3D9SetSamplerState(1, 5, 2);
    const float white[4] = {1, 1, 1, 1};
    bs->D3D9SetMaterialColor(white);
    ScopedCompiledState cs(bs.get());
    // Starting the device may already have made such calls, so the test compares against counts
    // taken just before the dispatch.
    const uint32_t renderStates = Count(Call::SetRenderState), samplers = Count(Call::SetSamplerState);
    D3D9ActiveState::m_softStateChanged = 0;
    cs->Dispatch();
    EXPECT_EQ(Count(Call::SetRenderState), renderStates + 1) << "cull mode equals the shadow";
    EXPECT_EQ(Count(Call::SetSamplerState), samplers + 1);
    EXPECT_EQ(recording->SamplerState(1, d3d9::D3DSAMP_MAGFILTER), 2u);
    // Both states are recorded as touched, even the cull mode that was not sent: 22 - 7 is bit 15
    // and 27 - 7 is bit 20.
    EXPECT_EQ(D3D9ActiveState::m_touchedRenderStates[0], (1u << 15) | (1u << 20));
    // Sampler states count from 1, so state 5 is bit 4.
    EXPECT_EQ(D3D9ActiveState::m_touchedSamplerStates[1], 1u << 4);
    EXPECT_EQ(D3D9ActiveState::m_softStateChanged & qvgD3D9SOFTSTATE_MATERIALCOLOR, 0u) << "white already";

    D3D9ActiveState::m_softStateChanged = 0;
    cs->Dispatch();
    EXPECT_EQ(Count(Call::SetRenderState), renderStates + 1) << "the second dispatch sends nothing";
    // The change flags are raised again although no call reached the device. They tell that the
    // dispatch touched these groups, not that a value differed.
    EXPECT_EQ(D3D9ActiveState::m_softStateChanged & (qvgD3D9CHANGE_RENDERSTATES | qvgD3D9CHANGE_SAMPLERSTATES),
              qvgD3D9CHANGE_RENDERSTATES | qvgD3D9CHANGE_SAMPLERSTATES);

    // The global state puts back its own value of the touched alpha blend.
    GlobalState::D3D9FlushPendingAfterCompiledState();
    EXPECT_EQ(recording->RenderState(d3d9::D3DRS_ALPHABLENDENABLE), 1u) << "left pending, not sent yet";
    GlobalState::D3D9FlushPending();
    EXPECT_EQ(recording->RenderState(d3d9::D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(recording->SamplerState(1, d3d9::D3DSAMP_MAGFILTER), 1u);
}

TEST_F(CompiledStates, EditsTakeEffectAtTheNextDispatch) {
    ScopedBuildState bs;
    bs->D3D9SetPrimitiveType(PRIMITIVETYPE_TRIANGLES);
    bs->D3D9SetRenderState(27, 0);
    bs->D3D9SetRenderState(19, 2);
    bs->D3D9SetRenderState(20, 1);
    bs->D3D9SetSamplerState(0, 5, 1);
    bs->D3D9SetSamplerState(0, 6, 1);
    bs->D3D9SetSamplerState(0, 7, 0);
    ScopedCompiledState cs(bs.get());
    EmbeddedState* e = cs.edit();
    e->SetBlendMode(D3D9BlendModeConstruct(5, 6));
    // The source factor is in the low 16 bits and the destination factor in the high 16: 5 | 6 <<
    // 16 is 0x60005.
    EXPECT_EQ(e->GetBlendMode(), 0x60005u);
    e->SetBlendMode(kBlendModeOff);
    EXPECT_EQ(e->GetBlendMode(), kBlendModeOff);
    EXPECT_EQ(e->GetDeviceState(19), 5u) << "factors stay";
    e->SetRasterFilter(0x20002);
    EXPECT_EQ(e->GetRasterFilter(), 0x20002u);
    e->SetRasterState(0, 6, 0);
    // The low half holds the minification filter, which is state 6 of the sampler.
    EXPECT_EQ(e->GetRasterFilter() & 0xFFFF, 1u) << "a minification filter of 0 reads back as 1";
    cs->Dispatch();
    // The dispatch sends the edited factor 5, not the 2 that was compiled, so edits work in place
    // and need no recompiling.
    EXPECT_EQ(recording->RenderState(d3d9::D3DRS_SRCBLEND), 5u);
    EXPECT_EQ(recording->SamplerState(0, d3d9::D3DSAMP_MIPFILTER), 2u);
    GlobalState::D3D9FlushPendingAfterCompiledState();
}

}  // namespace
