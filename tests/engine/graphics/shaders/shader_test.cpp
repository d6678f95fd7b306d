// Shader records against the device's capabilities, the shader manager and
// the shader data registry.
#include <gtest/gtest.h>

#include <string>

#include "engine/atom/process_atom_table.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/shader.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace qv::graphics {
namespace {

// Device capabilities for one test, restored afterwards.
class CapsScope {
  public:
    // The initializer list copies the whole capability record before the body overwrites three of
    // its fields, so the saved copy holds the values from before this scope. The body writes the
    // manager's shared record in place, and code that reads it sees the test values until the
    // scope ends.
    CapsScope(uint32_t vertexVersion, uint32_t pixelVersion, uint32_t vertexConstants = 256)
        : m_saved(DevCapsManager::GetDeviceInfo().devCaps) {
        d3d9::D3DCAPS9& caps = DevCapsManager::GetDeviceInfo().devCaps;
        caps.VertexShaderVersion = vertexVersion;
        caps.PixelShaderVersion = pixelVersion;
        caps.MaxVertexShaderConst = vertexConstants;
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
    // Nested scopes undo in reverse order, each returning the record it found.
    ~CapsScope() { DevCapsManager::GetDeviceInfo().devCaps = m_saved; }

  private:
    d3d9::D3DCAPS9 m_saved;
};

// Fixes the vertex range at 1.1 to 3.0 and the pixel maximum at 3.0, so a table row varies just
// the id and the pixel minimum. A version word keeps major and minor in its low two bytes:
// 0xFFFE0101 is vertex shader 1.1.
Shader* InitializeLibraryStyle(Shader* shader, uint32_t id, uint32_t minPixel) {
    return Shader::D3D9Initialize(shader, id, 0, 0, D3D9VERTEXELEMENT_ALL, 0xFFFE0101, 0xFFFE0300, minPixel,
                                  0xFFFF0300);
}

TEST(ShaderVersions, TheDeviceLimitsMaximaAndRefusesMinima) {
    const struct {
        uint32_t deviceVertex, devicePixel, minPixel;
        bool accepted;
        uint32_t maxVertex, maxPixel;
        const char* message;
    } cases[] = {
        {0xFFFE0200, 0xFFFF0200, 0, true, 0xFFFE0200, 0xFFFF0200, nullptr},
        // No pixel shader hardware: a shader that needs none passes, and its
        // maximum becomes the device's (none).
        {0xFFFE0300, 0xFFFF0000, 0, true, 0xFFFE0300, 0, nullptr},
        {0xFFFE0300, 0xFFFF0101, 0xFFFF0104, false, 0, 0,
         "Unable to support this pixel shader; minimum version required is ps1.4"},
        {0xFFFE0000, 0xFFFF0200, 0, false, 0, 0,
         "Unable to support this vertex shader; minimum version required is vs1.1"},
    };
    for (const auto& c : cases) {
        CapsScope caps(c.deviceVertex, c.devicePixel);
        // A new capture for each row makes the message counts below start from zero.
        zqtest::DispatchCapture capture;
        Shader shader;
        InitializeLibraryStyle(&shader, 0x80000042, c.minPixel);
        // The check writes the lowered maxima into the shader itself, so the getters must be read
        // after it.
        EXPECT_EQ(Shader::D3D9CheckDeviceVersions(&shader), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(shader.D3D9GetMaxVertexShaderVersion(), c.maxVertex);
            EXPECT_EQ(shader.D3D9GetMaxPixelShaderVersion(), c.maxPixel);
            EXPECT_TRUE(capture.messages.empty());
        } else {
            // This has to be an ASSERT, because the next line indexes the first message and an
            // empty list would be read out of bounds.
            ASSERT_EQ(capture.messages.size(), 1u);
            EXPECT_NE(capture.messages[0].find(c.message), std::string::npos) << capture.messages[0];
        }
        shader.Release();
        // Releasing the last reference also takes the shader out of the manager, which lets the
        // next row use the same id again.
        EXPECT_EQ(ShaderManager::GetNumShaders(), 0u);
    }
}

// Two limits are checked: the pixel constant count, which follows the shader's maximum pixel
// version, and the bone count, which follows the device's vertex registers.
TEST(ShaderVersions, ConstantsAndSkinBonesFollowVersionsAndRegisters) {
    const struct {
        uint32_t maxPixel;
        uint32_t constants;
    } pixel[] = {{0xFFFF0101, 8}, {0xFFFF0104, 8}, {0xFFFF0200, 32}, {0xFFFF0201, 32}, {0xFFFF0300, 224}, {0, 0}};
    for (const auto& c : pixel) {
        Shader shader;
        Shader::D3D9Initialize(&shader, 7, 0, 0, 0, 0xFFFE0101, 0xFFFE0300, 0, c.maxPixel);
        EXPECT_EQ(Shader::D3D9GetMaxPixelShaderConstants(&shader), c.constants) << std::hex << c.maxPixel;
        shader.Release();
    }
    {
        CapsScope caps(0xFFFE0300, 0xFFFF0300, 256);
        // Four registers are held back and a bone takes three: (256 - 4) / 3 = 84, which the cap
        // cuts to 80.
        EXPECT_EQ(Shader::D3D9GetMaxSkinBones(4), 80u) << "84 capped";
    }
    {
        CapsScope caps(0xFFFE0200, 0xFFFF0300, 96);
        // (96 - 4) / 3 is 30 with two registers left over, so the division rounds down and no
        // partial bone is counted.
        EXPECT_EQ(Shader::D3D9GetMaxSkinBones(4), 30u);
    }
    {
        CapsScope caps(0xFFFE0000, 0xFFFF0000, 0);
        // With vertex version 0.0 the register count of 0 plays no part; the result is the cap
        // itself.
        EXPECT_EQ(Shader::D3D9GetMaxSkinBones(16), 80u) << "no vertex shader hardware";
    }
    zqtest::DispatchCapture capture;
    CapsScope caps(0xFFFE0300, 0xFFFF0300, 256);
    Shader::D3D9GetMaxSkinBones(2);
    // An argument of 2 breaks the precondition of at least 4. Comparing with kDebugChecksCompiled
    // lets the test hold in both kinds of build: a report is expected where the checks are
    // compiled in, and none where they are not.
    EXPECT_EQ(capture.Reported("freeConstants >= 4"), zqtest::kDebugChecksCompiled);
}

TEST(ShaderRecords, ReleaseKeepsTheDeformationAndActivationMarksTheShader) {
    Shader shader;
    Shader::D3D9Initialize(&shader, 0x80000010, -1, D3D9SHADERFEATURE_LIT, 0x45, 0xFFFE0101, 0xFFFE0300, 0,
                           0xFFFF0300);
    EXPECT_EQ(shader.GetRefCount(), 1u);
    // Starting from zero shows that the shader bit tested below was set by the activation and not
    // left by earlier code.
    D3D9ActiveState::m_softStateChanged = 0;
    D3D9SetActiveShader(&shader);
    EXPECT_EQ(D3D9ActiveState::m_shader, &shader);
    EXPECT_EQ(D3D9ActiveState::m_softStateChanged & qvgD3D9SOFTSTATE_SHADER, qvgD3D9SOFTSTATE_SHADER);
    // The active state is shared and keeps a plain pointer, so it is cleared before the local
    // shader is released and goes out of scope.
    D3D9ActiveState::m_shader = nullptr;
    shader.Release();
    // Release resets the id and the vertex elements to 0 but leaves the deformation at the -1
    // given to D3D9Initialize.
    EXPECT_EQ(shader.GetDeformation(), -1);
    EXPECT_EQ(shader.D3D9GetVertexElements(), 0u);
    EXPECT_EQ(shader.GetID(), 0u);
    // Initialised again after its release: a fresh reference count.
    Shader::D3D9Initialize(&shader, 0x80000010, 0, 0, 0, 0xFFFE0101, 0xFFFE0300, 0, 0);
    EXPECT_EQ(shader.GetRefCount(), 1u);
    shader.Release();
}

TEST(ShaderRecords, MissingElementsAreNamedInTheirOrder) {
    // The bits are listed here in a different order from the expected text, which shows that the
    // text follows a fixed order of its own. Shifting the UV0 bit left by one gives the bit
    // reported as UV1.
    const uint32_t mask = D3D9VERTEXELEMENT_POINTSIZE | D3D9VERTEXELEMENT_SPECULAR | (D3D9VERTEXELEMENT_UV0 << 1) |
                          D3D9VERTEXELEMENT_POSITION | D3D9VERTEXELEMENT_TANGENT;
    EXPECT_STREQ(Shader::D3D9GetMissingVertexElementsText(mask),
                 "Vertex elements required by shader, but missing in vertex data: Position UV1 Tangent Specular "
                 "Point size \n");
    // With the low 24 bits set, many names are joined at once, and this bounds the length of the
    // result.
    EXPECT_LT(std::string(Shader::D3D9GetMissingVertexElementsText(0xFFFFFF)).size(), 290u);
}

TEST(ShaderManagerTable, BucketsCacheAndDuplicates) {
    Shader a, b, c, twin;
    a.Initialize(1, nullptr);
    b.Initialize(129, nullptr);  // same bucket as 1 and 257
    c.Initialize(257, nullptr);
    EXPECT_EQ(ShaderManager::GetNumShaders(), 3u);
    // Adding the same pointer under its own id is allowed and must not raise the count.
    ShaderManager::AddShader(129, &b);  // the same object again: nothing changes
    EXPECT_EQ(ShaderManager::GetNumShaders(), 3u);
    {
        zqtest::DispatchCapture capture;
        twin.Initialize(129, nullptr);  // another object under a used id
        // The assertion compares the registered object with the new one. The table keeps the
        // first, so id 129 still finds b below.
        EXPECT_EQ(capture.Reported("currentShader == shader"), zqtest::kDebugChecksCompiled);
    }
    EXPECT_EQ(ShaderManager::GetNumShaders(), 3u);
    EXPECT_EQ(ShaderManager::GetShader(129), &b);
    EXPECT_EQ(ShaderManager::GetShader(1), &a);
    EXPECT_EQ(ShaderManager::GetShader(257), &c);
    // 385 is 3 * 128 + 1 and so falls in the same bucket as the three registered ids; the search
    // must compare ids and not settle for a bucket hit.
    EXPECT_EQ(ShaderManager::GetShader(385), nullptr);
    // 257 was the last id found before this removal, so a remembered lookup result would show up
    // in the next line.
    ShaderManager::RemoveShader(257);
    EXPECT_EQ(ShaderManager::GetShader(257), nullptr) << "the cache was emptied";
    EXPECT_EQ(ShaderManager::GetShader(129), &b);

    // Clear releases each registered shader once and empties the table.
    a.AddRef();
    ShaderManager::Clear();
    EXPECT_EQ(ShaderManager::GetNumShaders(), 0u);
    EXPECT_EQ(ShaderManager::GetShader(1), nullptr);
    EXPECT_EQ(a.GetRefCount(), 1u);
    EXPECT_EQ(b.GetRefCount(), 0u);
    a.Release();  // no longer registered: nothing to remove
    // c left the table through RemoveShader, so Clear did not touch it and its reference is given
    // up here.
    c.Release();
}

// Separate counters show which of the two registered callbacks an upload really reaches.
int g_uploads[2];
void FirstUpload(uint32_t, uint32_t, uint32_t) { ++g_uploads[0]; }
void SecondUpload(uint32_t, uint32_t, uint32_t) { ++g_uploads[1]; }
core::arena::UnfixContextImpl* KeepUnfix(void*, core::arena::UnfixContextImpl* context) { return context; }

TEST(ShaderDataRegistry, ReRegistrationReplacesWithOneMessage) {
    // The registry is shared between tests; an entry left for id 4 would make the first
    // registration below count as an override.
    Shader::D3D9ClearDataRegistry();
    zqtest::DispatchCapture capture;
    Shader::D3D9RegisterData(4, KeepUnfix, nullptr, nullptr, FirstUpload);
    EXPECT_TRUE(capture.messages.empty());
    Shader::D3D9RegisterData(4, KeepUnfix, nullptr, nullptr, SecondUpload);
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_NE(capture.messages[0].find("Overriding shader data registration for type 4"), std::string::npos);
    Shader::D3D9GetDataUploadCallback(4)(0, 1, 1);
    EXPECT_EQ(g_uploads[1], 1);
    EXPECT_EQ(g_uploads[0], 0);

    static const float kData[4] = {};
    // Registering a pointer for an id that already has callbacks counts as an override too, hence
    // the second message, but it replaces the data and size and not the callbacks.
    Shader::D3D9RegisterDataPointer(4, kData, 16, 1, 2);
    EXPECT_EQ(capture.messages.size(), 2u);
    EXPECT_EQ(Shader::D3D9GetDataSize(4), 16u);
    EXPECT_EQ(Shader::GetDataUnfixCallback(4), &KeepUnfix) << "callbacks stay";
    Shader::D3D9RegisterDataPointer(600, kData, 16, 0, 0);
    EXPECT_EQ(capture.messages.size(), 2u) << "a new id has nothing to override";
    EXPECT_TRUE(Shader::D3D9IsDataRegistered(600));

    // Id 0 lies outside the accepted range, which starts at 1.
    Shader::D3D9RegisterData(0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(capture.Reported("type > 0 && type < D3D9DATAID_MAX"), zqtest::kDebugChecksCompiled);
    Shader::D3D9ClearDataRegistry();
    EXPECT_FALSE(Shader::D3D9IsDataRegistered(4));
}

TEST(ShaderDataRegistry, NamedIdsComeFromTheProcessAtomTable) {
    // Named ids are built from atoms, so the process table must exist before the first name is
    // looked up.
    ASSERT_TRUE(core::atom::InitializeProcessAtomTable());
    const uint32_t id = Shader::D3D9GetNamedDataId("ShaderTestNamedData");
    const uint16_t atom = core::atom::GetProcessAtomTable()->At("ShaderTestNamedData");
    // A named id is 1024 plus the atom of its name; an atom of 5 would give 1029.
    EXPECT_EQ(id, 1024u + atom);
    EXPECT_EQ(Shader::D3D9GetNamedDataId("ShaderTestNamedData"), id) << "found, not registered again";
    EXPECT_TRUE(IsArenaIdInRange(id));
    // Fixed ids pass the conversions unchanged.
    EXPECT_EQ(Shader::D3D9UnfixDataId(44, nullptr), 44u);
    EXPECT_EQ(Shader::D3D9FixupDataId(2048, nullptr), 2048u);

    // Registering by name resolves to the same id as above, so the size can be read back through
    // the number.
    Shader::D3D9RegisterNamedData("ShaderTestNamedData", nullptr, 48, 0, 0);
    EXPECT_EQ(Shader::D3D9GetDataSize(id), 48u);
    Shader::D3D9ClearDataRegistry();
}

}  // namespace
}  // namespace qv::graphics
