// The generators' caches saved in an arena beside a mapped pixel shader
// object, with every callback set registered as the shell does: each record
// reaches its own callbacks on load, and the cache entries leave with the
// arena.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/format/le_field.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/device.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shaders/generated_shader_cache.h"
#include "engine/graphics/shaders/pixel_shader.h"
#include "engine/graphics/shaders/shader_code.h"
#include "engine/graphics/shaders/shader_state_mapping.h"
#include "engine/graphics/shaders/vertex_shader.h"
#include "engine/graphics/vertex_descriptor.h"
#include "tests/engine/arena/passes/arena_pass_fixture.h"
#include "tests/engine/arena/support/arena_image_builder.h"
#include "tests/engine/graphics/shaders/generator_fixture.h"
#include "tests/engine/graphics/shaders/shader_fixture.h"
#include "tests/support/dispatch_capture.h"

namespace qv::graphics {
namespace {

using S = D3D9ActiveState;
using core::arena::Arena;

// A version token has 0xFFFE in its high half for a vertex shader and 0xFFFF for a pixel shader;
// the low half is the model, here 2.0.
constexpr uint32_t kVs20 = 0xFFFE0200;
constexpr uint32_t kPs20 = 0xFFFF0200;
constexpr uint32_t kEndToken = 0x0000FFFF;
// The low half 0xFFFE marks a comment and bits 16 to 30 count its payload tokens. Here the count
// is 0, so the next token is read as the next instruction.
constexpr uint32_t kEmptyComment = 0x0000FFFE;
constexpr uint32_t kLongComment = 0x7FFFFFFE;  // 32767 tokens of payload follow

// Where a record of each type keeps its stream, and what follows the stream
// in a saved record.
struct StoredStreamType {
    const char* name;
    uint32_t typeId;
    // Offset in bytes from the start of the record. The header or key lies before it.
    uint32_t streamAt;
    uint32_t trailer;
};
constexpr StoredStreamType kShaderCode = {"shader code", QVGOBJECTTYPE_SHADERCODE, 8, 0};
constexpr StoredStreamType kVertexRecord = {"vertex record", QVGOBJECTTYPE_VERTEXSHADERDESCRIPTOR, 32, 4};
// The helpers and tests below recognise a pixel record by the address of this constant, so pass
// the constant itself by reference or pointer; a copy would be taken for a vertex record.
constexpr StoredStreamType kPixelRecord = {"pixel record", QVGOBJECTTYPE_PIXELSHADERDESCRIPTOR, 52, 4};

// An image of one record of `type` holding `tokens` (a shader code's type
// word is 0, vertex), then a raw object of ones.
zqtest::BuiltImage StreamImage(const StoredStreamType& type, const std::vector<uint32_t>& tokens, uint32_t arenaId,
                               uint8_t keyFill = 0x11) {
    zqtest::ImageSpec spec;
    spec.arenaId = arenaId;
    spec.ownTypes = {type.typeId, core::arena::QVOBJECTTYPE_RAW};
    // For example, a vertex record with two tokens takes 32 + 4 * 2 + 4 = 44 bytes, and a shader
    // code with the same tokens 8 + 8 + 0 = 16. The stream thus has no slack behind it except the
    // trailer.
    const auto size = uint32_t(type.streamAt + 4 * tokens.size() + type.trailer);
    spec.objects = {{type.typeId, size, 4, keyFill}, {core::arena::QVOBJECTTYPE_RAW, 16, 4, 0xFF}};
    zqtest::BuiltImage image = zqtest::BuildArenaImage(spec);
    uint8_t* record = image.bytes.data() + image.entryOffsets[0];
    // The fill byte would otherwise stay in the header and be read as the type word. The other two
    // kinds keep the fill, since there it is the key.
    if (type.typeId == QVGOBJECTTYPE_SHADERCODE) std::memset(record, 0, type.streamAt);
    for (size_t i = 0; i < tokens.size(); ++i) core::arena::StoreU32(record + type.streamAt + 4 * i, tokens[i]);
    // Clears what the fill left behind the stream. With a trailer of 0, as for shader code, this
    // writes nothing.
    std::memset(record + type.streamAt + 4 * tokens.size(), 0, type.trailer);
    return image;
}

// Looks for a part of the text, so the tests don't depend on the full wording of a message. A
// capture with no messages gives false.
bool AnyMessageHas(const zqtest::DispatchCapture& capture, const char* text) {
    for (const std::string& message : capture.messages) {
        if (message.find(text) != std::string::npos) return true;
    }
    return false;
}

// Entry order of the saved arena.
enum : uint32_t { kCodeEntry, kMappedEntry, kVertexRecordEntry, kPixelRecordEntry };

// Fixture for tests that load arenas into the generators' caches. The caches are shared state
// outside the arenas, so tests count entries and live device objects before and after an arena's
// release to see who owned what.
class GeneratedShaderArena : public zqtest::ShaderGeneratorTest {
  protected:
    // The preset is a parameter so that a derived fixture can run on a weaker device.
    explicit GeneratedShaderArena(d3d9::CapsPreset preset = d3d9::CapsPreset::Full) : ShaderGeneratorTest(preset) {}

    // Runs once per test suite, not per test. The derived fixture below is a suite of its own and
    // inherits this, so in a full run the registration happens twice in one process and must
    // succeed both times.
    static void SetUpTestSuite() {
        zqtest::PassEnvironment environment;
        environment.SetUp();
        // The shell's order: the mapped shader objects, then the caches' records.
        ASSERT_TRUE(ShaderCode::RegisterFixupCallbacks());
        ASSERT_TRUE(ShaderCode::RegisterUnfixCallbacks());
        ASSERT_TRUE(VertexShader::RegisterFixupCallbacks());
        ASSERT_TRUE(VertexShader::RegisterUnfixCallbacks());
        ASSERT_TRUE(PixelShader::RegisterFixupCallbacks());
        ASSERT_TRUE(PixelShader::RegisterUnfixCallbacks());
        ASSERT_TRUE(D3D9RegisterVertexShaderDescriptorCallbacks());
        ASSERT_TRUE(D3D9RegisterPixelShaderDescriptorCallbacks());
    }
    static D3D9VertexShaderDescriptor VertexKey() {
        D3D9VertexShaderDescriptor d{};
        // The slot counter is static and shared by all keys. Without the reset, effects would be
        // added from wherever the previous key left it.
        D3D9VertexShaderDescriptor::m_emptySlot = 0;
        for (uint8_t e : {33, 2, 3, 4}) D3D9VertexShaderDescriptor::AddEffect(&d, e);
        qvg_D3D9VertexShaderDispatchDescriptorUpdate(&d);
        return d;
    }
    static D3D9PixelShaderDescriptor PixelKey() {
        D3D9PixelShaderDescriptor d{};
        D3D9PixelShaderDescriptor::m_emptySlot = 0;
        for (uint8_t e : {2, 6, 11}) D3D9PixelShaderDescriptor::AddEffect(&d, e);
        // Set before the update below, so that the update sees the finished key.
        d.uvMapping[0] = 1;
        qvg_D3D9PixelShaderDispatchDescriptorUpdate(&d);
        return d;
    }

    // One arena: shader code with its mapped pixel shader object, then the
    // records of both caches; saved into `image`.
    void SaveScene(std::vector<uint8_t>& image) {
        zqtest::LiveArena live(0x4301, 8,
                               {core::arena::QVOBJECTTYPE_RAW, QVGOBJECTTYPE_SHADERCODE, QVGOBJECTTYPE_PIXELSHADER,
                                QVGOBJECTTYPE_VERTEXSHADERDESCRIPTOR, QVGOBJECTTYPE_PIXELSHADERDESCRIPTOR},
                               {}, 16384);
        // An ASSERT here only leaves SaveScene, not the test that called it. The caller has to
        // check HasFatalFailure() before it uses the image.
        ASSERT_NE(live.arena, nullptr);
        const std::vector<uint32_t> tokens = zqtest::CompileShader(zqtest::PixelShaderText(), "ps_2_0");
        ASSERT_FALSE(tokens.empty());
        // The size is in bytes, at 4 bytes a token.
        const uint32_t size = uint32_t(tokens.size() * 4);
        const ResourceDescriptor codeDescriptor =
            ShaderCode::GetResourceDescriptor(tokens.data(), ShaderCode::PIXEL_SHADER, size);
        const Resource codeMemory = live.arena->Allocate(codeDescriptor);
        ShaderCode* code = ShaderCode::Initialize(codeMemory, tokens.data(), ShaderCode::PIXEL_SHADER, size);
        ASSERT_NE(code, nullptr);
        // AddObject returns the index of the new entry. The tests find objects in the loaded arena
        // by the enum above, so the order of the additions must match it.
        ASSERT_EQ(live.arena->AddObject(codeMemory, QVGOBJECTTYPE_SHADERCODE, codeDescriptor), uint32_t(kCodeEntry));
        const ResourceDescriptor mappedDescriptor = PixelShader::GetResourceDescriptor(0, nullptr);
        const Resource mappedMemory = live.arena->Allocate(mappedDescriptor);
        // The mapped object points to the code object in the same arena, which is the pointer that
        // the load must fix up. The mask 0x30 is read back after the load to show that the
        // object's own data survived.
        PixelShader* mapped = PixelShader::Initialize(mappedMemory, code, 0x30, 0, nullptr);
        ASSERT_NE(mapped, nullptr);
        ASSERT_EQ(live.arena->AddObject(mappedMemory, QVGOBJECTTYPE_PIXELSHADER, mappedDescriptor),
                  uint32_t(kMappedEntry));

        // The descriptor takes no arguments: it describes what the cache holds now. Generate the
        // shaders before calling SaveScene, and add none between this line and the write.
        const Resource vertexRecords = live.arena->Allocate(D3D9VertexShadersGetResourceDescriptor());
        ASSERT_TRUE(D3D9WriteVertexShadersToArena(live.arena, vertexRecords));
        const Resource pixelRecords = live.arena->Allocate(D3D9PixelShadersGetResourceDescriptor());
        ASSERT_TRUE(D3D9WritePixelShadersToArena(live.arena, pixelRecords));
        // Two objects were added by hand, and the two writers add their records themselves. The
        // total is 4 only when each cache holds exactly one shader.
        ASSERT_EQ(live.arena->GetNumEntries(), 4u);
        ASSERT_TRUE(zqtest::SaveArena(live.arena, image));
    }

};

TEST_F(GeneratedShaderArena, EachRecordKindLoadsThroughItsOwnCallbacks) {
    const D3D9VertexShaderDescriptor vertexKey = VertexKey();
    const D3D9PixelShaderDescriptor pixelKey = PixelKey();
    // On an empty cache this call generates the shader and stores it, which gives SaveScene
    // something to write.
    ASSERT_NE(qvg_D3D9GetGeneratedVertexShader(&vertexKey), nullptr);
    ASSERT_NE(qvg_D3D9GetGeneratedPixelShader(&pixelKey), nullptr);
    std::vector<uint8_t> image;
    SaveScene(image);
    ASSERT_FALSE(HasFatalFailure());

    // A fresh start of both generators: only the arena can fill the caches.
    D3D9VertexShaderRelease();
    D3D9PixelShaderRelease();
    ASSERT_TRUE(D3D9VertexShaderOpen());
    ASSERT_TRUE(D3D9PixelShaderOpen());
    // Rules out entries left from the generation above; otherwise the counts after the load would
    // prove nothing.
    ASSERT_EQ(D3D9GetNumGeneratedVertexShaders(), 0u);
    ASSERT_EQ(D3D9GetNumGeneratedPixelShaders(), 0u);

    // The load works on this block in place, so the block and the group are declared before the
    // arena is loaded and must outlive it.
    zqtest::AlignedImage block(image, 16);
    core::arena::ArenaGroupStorage group(4);
    Arena* loaded = nullptr;
    {
        // The capture covers the load alone. Its scope ends before the lookups and the release.
        zqtest::DispatchCapture capture;
        loaded = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, group.GetGroup());
        ASSERT_NE(loaded, nullptr);
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(capture.messages.empty()) << capture.messages.front();
    }
    const auto* mapped = static_cast<const PixelShader*>(loaded->GetEntryObject(kMappedEntry));
    // In the image this was a reference to the saved code object. It must now be the address of
    // the code entry in the loaded arena, not that of the old, released arena.
    EXPECT_EQ(mapped->GetCode(), loaded->GetEntryObject(kCodeEntry)) << "the mapped object's code is fixed up";
    EXPECT_EQ(mapped->GetSoftStateMask(), 0x30u);
    EXPECT_EQ(D3D9GetNumGeneratedVertexShaders(), 1u);
    EXPECT_EQ(D3D9GetNumGeneratedPixelShaders(), 1u);

    // The loaded entries answer their keys without generating anything.
    backend->Log().Clear();
    EXPECT_NE(qvg_D3D9GetGeneratedVertexShader(&vertexKey), nullptr);
    EXPECT_NE(qvg_D3D9GetGeneratedPixelShader(&pixelKey), nullptr);
    // The log was cleared just before the two lookups, so a creation call in it would mean that a
    // key missed the loaded entry and was generated anew.
    for (const d3d9::CallRecord& record : backend->Log().Records()) {
        EXPECT_NE(record.call, d3d9::Call::CreateVertexShader);
        EXPECT_NE(record.call, d3d9::Call::CreatePixelShader);
    }
    // A miss would also show here, as a second entry.
    EXPECT_EQ(D3D9GetNumGeneratedVertexShaders(), 1u);
    EXPECT_EQ(D3D9GetNumGeneratedPixelShaders(), 1u);

    loaded->Release();
    EXPECT_EQ(D3D9GetNumGeneratedVertexShaders(), 0u) << "the arena's entries leave with it";
    EXPECT_EQ(D3D9GetNumGeneratedPixelShaders(), 0u);
}

// A device reads a stream to its end token wherever that lies: a stored
// stream that does not end inside its record refuses the load before any of
// it reaches the device, and the image is given back as it was.
TEST_F(GeneratedShaderArena, AStreamThatDoesNotEndInsideItsRecordRefusesTheLoadUntouched) {
    struct Case {
        const char* what;
        const StoredStreamType& type;
        std::vector<uint32_t> tokens;
        // Whether the load is expected to succeed; it selects the branch of checks below.
        bool loads;
    };
    // The long comment cases do have an end token in the record, but it lies inside the comment's
    // payload: after the version token, 32767 tokens are to be skipped and only one is left. A
    // plain search for 0x0000FFFF would accept them, so the check has to walk the stream token by
    // token. The empty comment in an accepted case shows that a comment as such is no reason to
    // refuse. The last case has a sound stream, but the type word 0 says vertex.
    const Case cases[] = {
        {"ends inside", kShaderCode, {kVs20, kEndToken}, true},
        {"ends inside", kVertexRecord, {kVs20, kEmptyComment, kEndToken}, true},
        {"ends inside", kPixelRecord, {kPs20, kEndToken}, true},
        {"no end token", kShaderCode, {kVs20, kEmptyComment}, false},
        {"no end token", kVertexRecord, {kVs20, kEmptyComment}, false},
        {"no end token", kPixelRecord, {kPs20}, false},
        {"a comment running past the record", kShaderCode, {kVs20, kLongComment, kEndToken}, false},
        {"a comment running past the record", kVertexRecord, {kVs20, kLongComment, kEndToken}, false},
        {"a comment running past the record", kPixelRecord, {kPs20, kLongComment, kEndToken}, false},
        {"no version token", kShaderCode, {0x12345678, kEndToken}, false},
        {"no version token", kVertexRecord, {0x12345678, kEndToken}, false},
        {"no version token", kPixelRecord, {0, kEndToken}, false},
        {"a pixel stream in vertex code", kShaderCode, {kPs20, kEndToken}, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.type.name) + ", " + c.what;
        const zqtest::BuiltImage image = StreamImage(c.type, c.tokens, 0x4302);
        zqtest::AlignedImage block(image.bytes, 16);
        core::arena::ArenaGroupStorage group(4);
        // A new capture for each case, so that a message from an earlier case can't satisfy this
        // one.
        zqtest::DispatchCapture capture;
        Arena* loaded = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, group.GetGroup());
        if (!c.loads) {
            EXPECT_EQ(loaded, nullptr) << what;
            // Compares with the source image, so that a fixup applied before the refusal and not
            // undone would show.
            EXPECT_EQ(std::memcmp(block.data, image.bytes.data(), image.bytes.size()), 0) << what << ": untouched";
            EXPECT_TRUE(AnyMessageHas(capture, "in the arena is damaged")) << what;
        } else if (loaded != nullptr) {
            // Shader code has no entry in the generators' caches, so its proof is the device
            // object after a dispatch. A descriptor record is checked by the cache count instead.
            if (c.type.typeId == QVGOBJECTTYPE_SHADERCODE) {
                auto* code = static_cast<ShaderCode*>(loaded->GetEntryObject(0));
                code->Dispatch();
                EXPECT_NE(code->GetD3DObject(), nullptr) << what << ": the device takes the stream";
            } else {
                // The image holds one record of one kind, so the sum is 1 whichever kind it is.
                EXPECT_EQ(D3D9GetNumGeneratedVertexShaders() + D3D9GetNumGeneratedPixelShaders(), 1u) << what;
            }
            loaded->Release();
        } else {
            // Adds a failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << what << ": refused";
        }
        // Holds on both paths: a refused load added nothing, and an accepted arena was released
        // above. The next case relies on this, as the caches are shared.
        EXPECT_EQ(D3D9GetNumGeneratedVertexShaders(), 0u) << what;
        EXPECT_EQ(D3D9GetNumGeneratedPixelShaders(), 0u) << what;
    }
}

// A refused record added no cache entry: the destruct that follows it must
// leave the entry of another arena with the same key alone.
TEST_F(GeneratedShaderArena, ARefusedRecordLeavesTheEntryOfAnotherArenaWithItsKey) {
    for (const StoredStreamType* type : {&kVertexRecord, &kPixelRecord}) {
        const uint32_t version = type == &kPixelRecord ? kPs20 : kVs20;
        const zqtest::BuiltImage good = StreamImage(*type, {version, kEndToken}, 0x4303);
        // Has the same fill byte, and so the same key, as the good image. Only the arena id and
        // the missing end token differ.
        const zqtest::BuiltImage damaged = StreamImage(*type, {version, kEmptyComment}, 0x4304);
        zqtest::AlignedImage goodBlock(good.bytes, 16);
        zqtest::AlignedImage damagedBlock(damaged.bytes, 16);
        core::arena::ArenaGroupStorage group(4);
        zqtest::DispatchCapture capture;
        Arena* first = Arena::InitializeFromMemoryDump(goodBlock.data, goodBlock.size, nullptr, group.GetGroup());
        ASSERT_NE(first, nullptr) << type->name;
        // Loaded while the first arena is alive. If the clean-up after the refusal removed entries
        // by key alone, it would take out the first arena's entry here.
        EXPECT_EQ(Arena::InitializeFromMemoryDump(damagedBlock.data, damagedBlock.size, nullptr, group.GetGroup()),
                  nullptr)
            << type->name;
        EXPECT_EQ(D3D9GetNumGeneratedVertexShaders() + D3D9GetNumGeneratedPixelShaders(), 1u)
            << type->name << ": the first arena keeps its entry";
        first->Release();
        EXPECT_EQ(D3D9GetNumGeneratedVertexShaders() + D3D9GetNumGeneratedPixelShaders(), 0u) << type->name;
    }
}

// The shader that the cache hands out for the key every StreamImage record
// has (its bytes all `keyFill`), or null.
d3d9::IUnknown* ShaderOfFilledKey(const StoredStreamType& type, uint8_t keyFill = 0x11) {
    if (&type == &kPixelRecord) {
        // The key starts as zeros and only the fields that the record's fill covers are set. This
        // must agree with the key that the load reads from the record.
        D3D9PixelShaderDescriptor key{};
        std::memset(key.uvMapping, keyFill, sizeof key.uvMapping);
        std::memset(key.effect, keyFill, sizeof key.effect);
        // A miss makes the generator try to build a shader, so a result that isn't null doesn't
        // yet prove that a loaded entry answered. Callers compare the stream size as well.
        return qvg_D3D9GetGeneratedPixelShader(&key);
    }
    D3D9VertexShaderDescriptor key{};
    std::memset(key.effect, keyFill, sizeof key.effect);
    return qvg_D3D9GetGeneratedVertexShader(&key);
}

d3d9::UINT StreamSize(const StoredStreamType& type, d3d9::IUnknown* shader) {
    d3d9::UINT size = 0;
    if (&type == &kPixelRecord) {
        // With a null buffer, GetFunction only reports the size of the stream in bytes. The cast
        // requires that the shader is of the kind that `type` names.
        static_cast<d3d9::IDirect3DPixelShader9*>(shader)->GetFunction(nullptr, &size);
    } else {
        static_cast<d3d9::IDirect3DVertexShader9*>(shader)->GetFunction(nullptr, &size);
    }
    return size;
}

// Two arenas with a record of the same key: the later record's shader answers
// the key, and each shader is released once, by its own record, whichever
// arena goes first.
TEST_F(GeneratedShaderArena, TwoArenasWithTheSameKeyEachReleaseTheirOwnShader) {
    for (const StoredStreamType* type : {&kVertexRecord, &kPixelRecord}) {
        for (const bool earlierGoesFirst : {true, false}) {
            const std::string what = std::string(type->name) + (earlierGoesFirst ? ", earlier" : ", later") +
                                     " arena released first";
            const uint32_t version = type == &kPixelRecord ? kPs20 : kVs20;
            const zqtest::BuiltImage earlierImage = StreamImage(*type, {version, kEndToken}, 0x4305);
            // The empty comment makes this stream 3 tokens, 12 bytes, against 2 tokens, 8 bytes,
            // for the earlier one. The size thus tells which of two shaders with the same key was
            // handed out.
            const zqtest::BuiltImage laterImage = StreamImage(*type, {version, kEmptyComment, kEndToken}, 0x4306);
            zqtest::AlignedImage earlierBlock(earlierImage.bytes, 16);
            zqtest::AlignedImage laterBlock(laterImage.bytes, 16);
            core::arena::ArenaGroupStorage group(4);
            zqtest::DispatchCapture capture;
            // Taken anew in each round, so the checks below count only the shaders of these two
            // arenas.
            const int before = backend->LiveObjects();
            Arena* earlier =
                Arena::InitializeFromMemoryDump(earlierBlock.data, earlierBlock.size, nullptr, group.GetGroup());
            Arena* later = Arena::InitializeFromMemoryDump(laterBlock.data, laterBlock.size, nullptr, group.GetGroup());
            ASSERT_NE(earlier, nullptr) << what;
            ASSERT_NE(later, nullptr) << what;
            // The earlier shader no longer answers the key, yet it must stay alive until its own
            // record goes.
            EXPECT_EQ(backend->LiveObjects(), before + 2) << what << ": a shader per record";
            // The pointer is borrowed: the test doesn't release it, and the object count still
            // returns to `before` at the end.
            d3d9::IUnknown* shown = ShaderOfFilledKey(*type);
            ASSERT_NE(shown, nullptr) << what;
            EXPECT_EQ(StreamSize(*type, shown), 12u) << what << ": the later record's shader answers the key";

            (earlierGoesFirst ? earlier : later)->Release();
            EXPECT_EQ(backend->LiveObjects(), before + 1) << what << ": the released arena's shader, only";
            if (earlierGoesFirst) {
                shown = ShaderOfFilledKey(*type);
                ASSERT_NE(shown, nullptr) << what << ": the later arena's entry stays";
                EXPECT_EQ(StreamSize(*type, shown), 12u) << what;
            } else {
                // The later arena took its entry with it and the earlier one's entry doesn't come
                // back, although its shader is still alive. The key is not looked up here, because
                // a miss would generate a new shader and spoil the counts.
                EXPECT_EQ(D3D9GetNumGeneratedVertexShaders() + D3D9GetNumGeneratedPixelShaders(), 0u) << what;
            }
            (earlierGoesFirst ? later : earlier)->Release();
            EXPECT_EQ(backend->LiveObjects(), before) << what;
            EXPECT_EQ(D3D9GetNumGeneratedVertexShaders() + D3D9GetNumGeneratedPixelShaders(), 0u) << what;
        }
    }
}

// One arena with more records than the cache holds: every entry that gives
// way keeps its shader until its record goes with the arena, however many
// more there are than the cache's own size.
TEST_F(GeneratedShaderArena, ArenaRecordsEvictedFromTheCacheAreReleasedWithTheirArena) {
    struct Case {
        const char* what;
        uint32_t records;
    };
    // With N the cache size, the second case loads 3N + 1 records into N entries, so 2N + 1
    // shaders give way and have to be held outside the entries.
    const Case cases[] = {
        {"one evicted", kGeneratedShaderCacheSize + 1},
        {"more evicted than the cache holds, twice over", 3 * kGeneratedShaderCacheSize + 1},
    };
    for (const Case& c : cases) {
        zqtest::ImageSpec spec;
        spec.arenaId = 0x4307;
        spec.ownTypes = {kVertexRecord.typeId};
        const uint32_t recordSize = kVertexRecord.streamAt + 8 + kVertexRecord.trailer;
        // The fill is 0, so two keys can differ only in the bytes written below.
        for (uint32_t i = 0; i < c.records; ++i) spec.objects.push_back({kVertexRecord.typeId, recordSize, 4, 0});
        zqtest::BuiltImage image = zqtest::BuildArenaImage(spec);
        for (uint32_t i = 0; i < c.records; ++i) {
            uint8_t* record = image.bytes.data() + image.entryOffsets[i];
            // Record 0 gets the bytes 1 and 1, record 249 gets 250 and 1, and record 250 gets 1
            // and 2. Equal keys would replace each other and blur the count of evictions.
            record[0] = uint8_t(1 + i % 250);  // a distinct effect list per record
            record[1] = uint8_t(1 + i / 250);
            core::arena::StoreU32(record + kVertexRecord.streamAt, kVs20);
            core::arena::StoreU32(record + kVertexRecord.streamAt + 4, kEndToken);
        }
        zqtest::AlignedImage block(image.bytes, 16);
        core::arena::ArenaGroupStorage group(4);
        const int before = backend->LiveObjects();
        Arena* loaded = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, group.GetGroup());
        ASSERT_NE(loaded, nullptr) << c.what;
        // The entry count stops at the cache size, while the object count below still includes the
        // evicted shaders.
        EXPECT_EQ(D3D9GetNumGeneratedVertexShaders(), kGeneratedShaderCacheSize) << c.what;
        EXPECT_EQ(backend->LiveObjects(), before + int(c.records)) << c.what << ": evicted shaders stay for their records";
        loaded->Release();
        EXPECT_EQ(D3D9GetNumGeneratedVertexShaders(), 0u) << c.what;
        EXPECT_EQ(backend->LiveObjects(), before) << c.what << ": each released once, by its record";
    }
}

// An allocator that refuses everything.
class RefusingAllocator final : public IResourceAllocator {
  protected:
    // An empty Resource is how this allocator reports that it has no memory.
    Resource DoAllocate(const ResourceDescriptor&, const char*) override { return Resource(); }
    // Nothing was handed out, so there is nothing to free.
    void DoFree(const Resource&) override {}
};

// Holding past the cache's own size takes memory: given it, every shader
// stays until its record lets it go; refused it, a shader past the fixed
// list goes at once, reported, and unbound first when the device draws
// with it. Only the held shaders' own records release them.
TEST_F(GeneratedShaderArena, AShaderHeldPastTheFixedListStaysUnlessMemoryIsRefused) {
    // Two more than the fixed list holds: the first overflows it, and the last is also the one the
    // device draws with.
    constexpr uint32_t kHeld = kGeneratedShaderCacheSize + 2;
    const uint32_t byteCode[] = {kVs20, kEndToken};
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "memory refused" : "memory given");
        auto cache = std::make_unique<GeneratedShaderCache>(false);
        const int before = backend->LiveObjects();
        // Only the addresses are used, as the identities of the records. The values are never set
        // or read.
        int records[kHeld];
        std::vector<d3d9::IDirect3DVertexShader9*> shaders(kHeld, nullptr);
        for (d3d9::IDirect3DVertexShader9*& shader : shaders)
            ASSERT_GE(S::m_d3d9Device->CreateVertexShader(byteCode, &shader), 0);
        // Put back after the loop. Don't add an ASSERT or a return in between: the default
        // allocator would be left pointing at the local `refusing`.
        IResourceAllocator* previous = GetDefaultAllocator();
        RefusingAllocator refusing;
        zqtest::DispatchCapture capture;
        for (uint32_t i = 0; i < kHeld; ++i) {
            // Refusal starts exactly when the fixed list is full, so the first shader it can
            // affect is the one with index kGeneratedShaderCacheSize.
            if (i == kGeneratedShaderCacheSize && refused) SetDefaultAllocator(&refusing);
            if (i == kHeld - 1) D3D9SetDeviceVertexShader(shaders[i]);  // the device draws with the last
            // Hold takes over the reference from CreateVertexShader. The test itself never
            // releases a shader.
            cache->Hold(&records[i], shaders[i]);
        }
        SetDefaultAllocator(previous);
        const uint32_t kept = refused ? kGeneratedShaderCacheSize : kHeld;
        EXPECT_EQ(backend->LiveObjects(), before + int(kept));
        // When refused, the last shader goes while it is bound, so the binding must have been
        // cleared. When memory is given, it stays bound.
        EXPECT_EQ(S::m_vertexShader, refused ? nullptr : shaders[kHeld - 1]);
        // Compared with `refused`, so the message must also be absent when memory is given.
        EXPECT_EQ(AnyMessageHas(capture, "released early"), refused);
        // Unbinds the last shader before the records let go, so that none is released while the
        // device still draws with it.
        D3D9SetDeviceVertexShader(nullptr);
        // ReleaseHeld tells whether the record still held a shader. When refused, the last two
        // records give false, because their shaders went inside Hold.
        for (uint32_t i = 0; i < kHeld; ++i) EXPECT_EQ(cache->ReleaseHeld(&records[i]), i < kept) << i;
        EXPECT_EQ(backend->LiveObjects(), before) << "every held shader went with its record";
        EXPECT_FALSE(cache->ReleaseHeld(&records[0])) << "none is held any more";
    }
}

// A save writes every byte of its records: the bytes after the stream are
// zero whatever the memory held, so equal caches save equal images.
TEST_F(GeneratedShaderArena, ASavedRecordEndsInZerosWhateverTheMemoryHeld) {
    const D3D9VertexShaderDescriptor vertexKey = VertexKey();
    const D3D9PixelShaderDescriptor pixelKey = PixelKey();
    ASSERT_NE(qvg_D3D9GetGeneratedVertexShader(&vertexKey), nullptr);
    ASSERT_NE(qvg_D3D9GetGeneratedPixelShader(&pixelKey), nullptr);
    struct Side {
        const char* name;
        // Both sides have the same signatures, so one loop can test the two writers through these
        // pointers.
        ResourceDescriptor (*descriptor)();
        bool (*write)(Arena*, const Resource&);
        uint32_t codeOffset;
    };
    const Side sides[] = {{"vertex", D3D9VertexShadersGetResourceDescriptor, D3D9WriteVertexShadersToArena, 32},
                          {"pixel", D3D9PixelShadersGetResourceDescriptor, D3D9WritePixelShadersToArena, 52}};
    for (const Side& side : sides) {
        zqtest::LiveArena live(0x4308, 4, {core::arena::QVOBJECTTYPE_RAW, QVGOBJECTTYPE_VERTEXSHADERDESCRIPTOR,
                                           QVGOBJECTTYPE_PIXELSHADERDESCRIPTOR}, {}, 16384);
        ASSERT_NE(live.arena, nullptr);
        const ResourceDescriptor descriptor = side.descriptor();
        // The first base descriptor gives the size of the main memory, which is the part filled
        // and inspected below.
        const uint32_t size = descriptor.GetBaseResourceDescriptor(0).GetSize();
        const Resource memory = live.arena->Allocate(descriptor);
        auto* bytes = static_cast<uint8_t*>(memory.GetMainMemory());
        // Any byte that the writer skips keeps 0xCD and can be told from a written zero.
        std::memset(bytes, 0xCD, size);  // what the memory held before
        ASSERT_TRUE(side.write(live.arena, memory)) << side.name;
        // The bitwise or is 0 only if all four trailing bytes are 0.
        EXPECT_EQ(bytes[size - 4] | bytes[size - 3] | bytes[size - 2] | bytes[size - 1], 0) << side.name;
        // Guards against a writer that clears the end but never stores the stream: the first token
        // must have replaced the fill.
        EXPECT_NE(std::memcmp(bytes + side.codeOffset, "\xCD\xCD\xCD\xCD", 4), 0) << side.name << ": the stream";
    }
}

// Records saved on a stronger device: each is reported and adds no entry, and
// the device is not asked to make what it cannot (the fixture checks that the
// device saw no broken rule).
class GeneratedShaderArenaOnAnOlderDevice : public GeneratedShaderArena {
  protected:
    GeneratedShaderArenaOnAnOlderDevice() : GeneratedShaderArena(d3d9::CapsPreset::FourSamplerStages) {}  // 1.1
};

// Unlike a damaged stream, a sound one above the device's model doesn't refuse the arena. The load
// succeeds and only the record goes without a shader.
TEST_F(GeneratedShaderArenaOnAnOlderDevice, RecordsAboveTheDevicesModelAddNoEntry) {
    for (const StoredStreamType* type : {&kVertexRecord, &kPixelRecord}) {
        const uint32_t version = type == &kPixelRecord ? kPs20 : kVs20;
        const zqtest::BuiltImage image = StreamImage(*type, {version, kEndToken}, 0x4309);
        zqtest::AlignedImage block(image.bytes, 16);
        core::arena::ArenaGroupStorage group(4);
        zqtest::DispatchCapture capture;
        const int before = backend->LiveObjects();
        Arena* loaded = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, group.GetGroup());
        ASSERT_NE(loaded, nullptr) << type->name;
        EXPECT_TRUE(AnyMessageHas(capture, "beyond this device")) << type->name;
        EXPECT_TRUE(AnyMessageHas(capture, "shader can be generated")) << type->name;
        EXPECT_EQ(D3D9GetNumGeneratedVertexShaders() + D3D9GetNumGeneratedPixelShaders(), 0u) << type->name;
        // No shader object was made at all, not even one that was then dropped from the cache but
        // kept alive.
        EXPECT_EQ(backend->LiveObjects(), before) << type->name;
        // The release also destructs a record that never got an entry or a shader, and has to cope
        // with that.
        loaded->Release();
    }
}

}  // namespace
}  // namespace qv::graphics
