// Upload item tables: their byte layout and what a dispatch sends.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/registry/arena_type_registry.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/state_validator.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shaders/shader_code.h"
#include "engine/graphics/shaders/shader_state_mapping.h"
#include "engine/graphics/shaders/upload_callback_table.h"
#include "tests/engine/graphics/shaders/shader_fixture.h"

namespace qv::graphics {
namespace {

using S = D3D9ActiveState;
using Item = ShaderStateMapping::BuildItem;

std::vector<std::pair<uint32_t, uint32_t>> g_customCalls;  // (register, vertex flag)
// Keeps the register and the vertex flag of each call and drops the count, which these tests do
// not compare.
void CustomUpload(uint32_t firstRegister, uint32_t count, uint32_t vertex) {
    g_customCalls.emplace_back(firstRegister, vertex);
}

// Items are given as id, first register, byte size and kind, in mixed order. The table groups them
// by kind (float, integer, boolean, custom), keeps the given order within a group and ends each
// group with zeros, even an empty one.
TEST(UploadItemTable, SectionsLieInTheirFixedLayout) {
    Shader::D3D9ClearDataRegistry();
    // The callback must be registered before the table is built, since the custom item's slot is
    // filled from the registry.
    Shader::D3D9RegisterData(40, nullptr, nullptr, nullptr, CustomUpload);
    const Item items[] = {
        {11, 10, 64, ShaderStateMapping::KIND_FLOAT},  // register 10, four registers
        {40, 2, 16, ShaderStateMapping::KIND_CUSTOM},
        {12, 20, 16, ShaderStateMapping::KIND_FLOAT},
        {13, 3, 8, ShaderStateMapping::KIND_BOOL},
    };
    const uint32_t size = ShaderStateMapping::GetSizeOfUploadItemTable(4, items);
    // Four bytes for each of the four items, four more for the custom item's callback slot, and 20
    // for the terminators: three of 4 bytes and a custom one of 8. That makes 40.
    ASSERT_EQ(size, 4u * 4 + 4 + 20);
    // The four extra bytes keep the fill value 0xCD, so a write past the end can be seen at index
    // 40.
    std::vector<uint8_t> table(size + 4, 0xCD);
    ShaderStateMapping::InitializeUploadItemTable(table.data(), 4, items);
    const uint8_t expected[] = {
        11, 0, 10, 4,  12, 0, 20, 1,  0, 0, 0, 0,  // float items and terminator
        0, 0, 0, 0,                                // no integer items
        13, 0, 3, 2,   0, 0, 0, 0,                 // boolean item (8 bytes: two registers)
    };
    // Covers the first 24 bytes, up to the custom section. The float item of 64 bytes is stored as
    // 64 / 16 = 4 registers, while the boolean one of 8 bytes counts 4 bytes per register and
    // gives 2.
    EXPECT_EQ(std::memcmp(table.data(), expected, sizeof expected), 0);
    uint32_t slot;
    std::memcpy(&slot, &table[24], 4);
    // The table holds a 32-bit slot value and not the function address; UploadCallbackAt turns the
    // slot into the callback word.
    EXPECT_EQ(UploadCallbackAt(slot), reinterpret_cast<UploadCallbackWord>(&CustomUpload));
    // A custom item stores its size unchanged: 16 stays 16 here, where a float item of that size
    // would store 1. The eight zero bytes after it are the terminator.
    const uint8_t custom[] = {40, 0, 2, 16, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&table[28], custom, sizeof custom), 0);
    EXPECT_EQ(table[40], 0xCD) << "nothing written past the table";
    Shader::D3D9ClearDataRegistry();
}

class StateMappingTest : public zqtest::GraphicsDeviceTest {
  protected:
    // The active state and the registry are static and outlive a test, so both are reset here. The
    // base class goes first.
    void SetUp() override {
        zqtest::GraphicsDeviceTest::SetUp();
        Shader::D3D9ClearDataRegistry();
        Shader::D3D9RegisterData(40, nullptr, nullptr, nullptr, CustomUpload);
        g_customCalls.clear();
        std::memset(&S::m_shaderData, 0, sizeof S::m_shaderData);
        S::m_softStateChanged = 0;
    }
    // The data table may still point at vectors and floats owned by the finished test, so it is
    // cleared before the base class takes the device down.
    void TearDown() override {
        std::memset(&S::m_shaderData, 0, sizeof S::m_shaderData);
        Shader::D3D9ClearDataRegistry();
        zqtest::GraphicsDeviceTest::TearDown();
    }
    // Sets the id's bit in an array of 32-bit words: id 40 is bit 8 of word 1, and id 11 is bit 11
    // of word 0.
    static void MarkChanged(uint32_t id) { S::m_shaderData.changed[id >> 5] |= 1u << (id & 31); }
    // Builds a shader object inside the caller's vector. The vector must outlive the object and
    // must not be resized afterwards, as that could move its storage.
    template <typename T>
    T* Build(ShaderCode* code, uint32_t mask, std::vector<uint32_t>* memory) {
        // The size depends on the item list, so the descriptor and Initialize must be given the
        // same count and items. Dividing by 4 and adding 1 leaves room for a size that is not a
        // whole number of words.
        const ResourceDescriptor descriptor = T::GetResourceDescriptor(2, kItems);
        memory->assign(descriptor.GetBaseResourceDescriptor(0).GetSize() / 4 + 1, 0);
        return T::Initialize(Resource(memory->data()), code, mask, 2, kItems);
    }
    // Compiles the text and places a ShaderCode in the caller's memory, sized as the tokens plus
    // two words. Since the vector knows nothing of the object in it, the tests call the destructor
    // themselves.
    ShaderCode* MakeCode(const char* text, const char* profile, uint32_t type, std::vector<uint32_t>* memory) {
        const std::vector<uint32_t> tokens = zqtest::CompileShader(text, profile);
        memory->assign(tokens.size() + 2, 0);
        return ShaderCode::Initialize(Resource(memory->data()), tokens.data(), type, 0);
    }

    // Id 11 fills registers 4 and 5 from 32 bytes, which is the size of m_world; id 40 goes
    // through CustomUpload at register 8.
    static inline const Item kItems[] = {
        {11, 4, 32, ShaderStateMapping::KIND_FLOAT},
        {40, 8, 16, ShaderStateMapping::KIND_CUSTOM},
    };
    float m_world[8] = {1, 2, 3, 4, 5, 6, 7, 8};
};

TEST_F(StateMappingTest, VertexDispatchSendsOnlyWhatChanged) {
    std::vector<uint32_t> codeMemory, objectMemory;
    ShaderCode* code = MakeCode(zqtest::InputlessVertexShaderText(), "vs_2_0", ShaderCode::VERTEX_SHADER, &codeMemory);
    // The mask names the soft-state bits that make this object's custom items run again, here the
    // camera bit.
    auto* shader = Build<VertexShader>(code, qvgD3D9SOFTSTATE_CAMERA, &objectMemory);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetRequiredInputs(), 0u);
    S::m_shaderData.data[11] = m_world;
    // Creating the device and the shader may have been recorded, so the log is emptied before
    // calls are counted.
    backend->Log().Clear();

    ShaderStateMapping::Dispatch(shader);  // nothing dirty
    EXPECT_TRUE(backend->Log().Records().empty());
    EXPECT_TRUE(g_customCalls.empty());

    MarkChanged(11);
    ShaderStateMapping::Dispatch(shader);
    EXPECT_EQ(zqtest::ConstantCalls(*backend, d3d9::Call::SetVertexShaderConstantF),
              (std::vector<std::pair<uint32_t, uint32_t>>{{4, 2}}));
    // Index 21 is the second float of register 5, fed by m_world[5], which is 6. This shows that
    // both registers hold the source data in order.
    EXPECT_FLOAT_EQ(recording->VertexConstantsF()[4 * 4 + 5], 6.0f);
    EXPECT_TRUE(g_customCalls.empty()) << "a data bit alone does not reach a vertex custom item";

    // The shader bit is not in the object's mask, yet it runs the custom item, because a new
    // shader needs its constants sent again.
    S::m_softStateChanged = qvgD3D9SOFTSTATE_SHADER;  // the shader changed
    ShaderStateMapping::Dispatch(shader);
    ASSERT_EQ(g_customCalls.size(), 1u);
    EXPECT_EQ(g_customCalls[0], std::make_pair(8u, 1u));
    S::m_softStateChanged = qvgD3D9SOFTSTATE_CAMERA;  // a bit of the object's mask
    ShaderStateMapping::Dispatch(shader);
    EXPECT_EQ(g_customCalls.size(), 2u);
    code->~ShaderCode();
}

TEST_F(StateMappingTest, PixelCustomItemsAlsoFollowTheirOwnData) {
    std::vector<uint32_t> codeMemory, objectMemory;
    ShaderCode* code = MakeCode(zqtest::PixelShaderText(), "ps_2_0", ShaderCode::PIXEL_SHADER, &codeMemory);
    auto* shader = Build<PixelShader>(code, 0, &objectMemory);
    ASSERT_NE(shader, nullptr);
    // The mask is 0 and the soft state was cleared in SetUp, so the data bit of id 40 is the one
    // reason for the callback to run. A vertex object would ignore that bit.
    MarkChanged(40);
    ShaderStateMapping::Dispatch(shader);
    ASSERT_EQ(g_customCalls.size(), 1u);
    EXPECT_EQ(g_customCalls[0], std::make_pair(8u, 0u));
    EXPECT_EQ(ShaderStateMapping::GetVersion(shader), 0xFFFF0200u);
    code->~ShaderCode();
}

// Upload takes no object; it reads the current one from the shared data table. When the object
// itself is marked, its items are sent even though id 11 is unmarked and the mask is 0.
TEST_F(StateMappingTest, UploadBindsAndSendsEverythingWhenTheObjectChanged) {
    std::vector<uint32_t> codeMemory, objectMemory;
    ShaderCode* code = MakeCode(zqtest::InputlessVertexShaderText(), "vs_2_0", ShaderCode::VERTEX_SHADER, &codeMemory);
    auto* shader = Build<VertexShader>(code, 0, &objectMemory);
    S::m_shaderData.data[D3D9DATAID_VERTEXSHADER] = shader;
    S::m_shaderData.data[11] = m_world;
    MarkChanged(D3D9DATAID_VERTEXSHADER);
    backend->Log().Clear();
    VertexShader::Upload();
    EXPECT_EQ(Count(d3d9::Call::SetVertexShader), 1u);
    EXPECT_EQ(Count(d3d9::Call::SetVertexShaderConstantF), 1u);
    EXPECT_EQ(g_customCalls.size(), 1u);

    // Unchanged object and data: nothing is sent.
    std::memset(S::m_shaderData.changed, 0, sizeof S::m_shaderData.changed);
    backend->Log().Clear();
    VertexShader::Upload();
    EXPECT_TRUE(backend->Log().Records().empty());
    code->~ShaderCode();
}

TEST_F(StateMappingTest, UnfixClearsCallbackWordsAndRemapTouchesNamedIdsOnly) {
    alignas(16) uint8_t buffer[2048];
    auto* registry = core::arena::qv_ArenaTypeRegistry::Open(buffer, sizeof buffer);
    ASSERT_TRUE(VertexShader::RegisterUnfixCallbacks(registry));
    ASSERT_TRUE(VertexShader::RegisterFixupCallbacks(registry));
    const auto* reg = registry->Find(QVGOBJECTTYPE_VERTEXSHADER);
    ASSERT_NE(reg, nullptr);

    const Item items[] = {{1500, 0, 16, ShaderStateMapping::KIND_FLOAT}, {40, 8, 16, ShaderStateMapping::KIND_CUSTOM}};
    std::vector<uint32_t> memory(VertexShader::GetResourceDescriptor(2, items).GetBaseResourceDescriptor(0).GetSize() / 4);
    auto* shader = VertexShader::Initialize(Resource(memory.data()), nullptr, 0, 2, items);
    // Ids from 1024 up are named, so 1500 goes through the function and becomes 1501, while 40 is
    // left alone.
    ShaderStateMapping::RemapNamedDataIds(shader, [](uint32_t id) { return id + 1; });
    const uint8_t* table = shader->GetTable();
    // The id is stored low byte first: 1501 is 0xDD followed by 0x05.
    EXPECT_EQ(table[0] | table[1] << 8, 1501);
    // One float item and the three terminators take 16 bytes, so the callback slot is at 16 and
    // the custom id right after it at 20.
    EXPECT_EQ(table[16 + 4], 40) << "fixed ids stay";

    core::arena::UnfixContextImpl context;
    // Unfix must zero the callback slot, since its value has a meaning only in the running
    // process.
    reg->unfix(shader, &context);
    uint32_t word;
    std::memcpy(&word, table + 16, 4);
    EXPECT_EQ(word, 0u) << "no code address in a saved image";
}

// A state of the shader whose programs come as copied shader data needs the
// versions of those programs, not the shader's own (none).
TEST_F(StateMappingTest, ValidatorTakesTheProgramVersionsOfCopiedShaderData) {
    std::vector<uint32_t> vertexCode, pixelCode, vertexMemory, pixelMemory;
    ShaderCode* vs = MakeCode(zqtest::InputlessVertexShaderText(), "vs_2_0", ShaderCode::VERTEX_SHADER, &vertexCode);
    ShaderCode* ps = MakeCode(zqtest::PixelShaderText(), "ps_2_0", ShaderCode::PIXEL_SHADER, &pixelCode);
    auto* vertexShader = Build<VertexShader>(vs, 0, &vertexMemory);
    auto* pixelShader = Build<PixelShader>(ps, 0, &pixelMemory);
    ASSERT_NE(vertexShader, nullptr);
    ASSERT_NE(pixelShader, nullptr);
    Shader programsAsData;
    // The default shader may already be registered, and a second object under its id would be
    // refused, so a local one is set up only if the lookup finds none.
    Shader* shader = ShaderManager::GetShader(Shader::kDefaultShaderId);
    if (shader == nullptr) {
        programsAsData.Initialize(Shader::kDefaultShaderId, nullptr);
        shader = &programsAsData;
    }
    // The shader itself must ask for no pixel version; otherwise the refusals below could come
    // from it and not from the copied programs.
    ASSERT_EQ(shader->GetMinPixelShaderVersion() & 0xFFFF, 0u);
    // Header: shader (bit 2) and shader data (bit 3); items of type 1 and 2
    // holding copies of the two objects' first words; no hard states.
    uint32_t words[8 + 2 + 3 + 2 + 2 + 2 + 2] = {0, 4, (1u << 2) | (1u << 3), 0, 0, 0, 0, 0};
    // Items start after the eight header words. Each is a type word, a byte size and the data, so
    // 12 bytes move the index by three words and 8 bytes by two.
    uint32_t at = 8;
    words[at++] = 1;
    words[at++] = 12;
    std::memcpy(&words[at], vertexShader, 12);
    at += 3;
    words[at++] = 2;
    words[at++] = 8;
    std::memcpy(&words[at], pixelShader, 8);
    at += 2;
    words[at++] = 0;
    words[at++] = 0;
    words[at++] = 0xFFFFFFFF;  // no palette
    words[at++] = 0xFFFFFFFF;  // no stage
    // The index has reached 21, the full length of the array, so the state's size is 84 bytes.
    words[0] = at * 4;
    words[6] = ObjectRef::HandleOf(shader);
    // The word array has just the alignment of its elements, so the state is copied into a block
    // aligned to 16 bytes before it is read as a CompiledState.
    alignas(16) uint8_t block[sizeof words];
    std::memcpy(block, words, sizeof words);
    const auto* state = reinterpret_cast<const CompiledState*>(block);
    EXPECT_EQ(ValidateEmbeddedState(state), VALIDATE_OK);
    d3d9::D3DCAPS9& caps = DevCapsManager::GetDeviceInfo().devCaps;
    caps.PixelShaderVersion = 0xFFFF0104;  // 1.4: below the pixel program's 2.0
    EXPECT_EQ(ValidateEmbeddedState(state), VALIDATE_INVALID);
    // Reads the capabilities from the device again, which undoes the pixel override. The vertex
    // check that follows can then fail for the vertex version alone, 1.1 against the program's
    // 2.0.
    DevCapsManager::D3D9UpdateFromDevice();
    caps.VertexShaderVersion = 0xFFFE0101;
    EXPECT_EQ(ValidateEmbeddedState(state), VALIDATE_INVALID);
    DevCapsManager::D3D9UpdateFromDevice();
    // Only the locally registered shader is released; one that was already in the manager is not
    // this test's to give up.
    if (shader == &programsAsData) programsAsData.Release();
    vs->~ShaderCode();
    ps->~ShaderCode();
}

}  // namespace
}  // namespace qv::graphics
