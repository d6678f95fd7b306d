// The caps presets: what a device of each preset accepts and refuses.
#include <gtest/gtest.h>

#include "platform/d3d9/recording_backend.h"
#include "platform/d3d9/recording_device.h"
#include "tests/platform/d3d9/recording_fixture.h"

namespace d3d9 {
namespace {

using testing::RecordingTest;

// A minimal token stream: version, end.
const DWORD kPixelShader11[] = {D3DPS_VERSION(1, 1), 0x0000FFFF};
// Differs from the 1.1 stream only in its version token, so acceptance turns on the shader version
// alone.
const DWORD kPixelShader20[] = {D3DPS_VERSION(2, 0), 0x0000FFFF};

// Only the preset goes into the device. The other members are the answers expected from it.
struct PresetCase {
    const char* name;
    CapsPreset preset;
    bool cubeMaps;
    bool nonPowerOfTwo;
    // A count, so the highest stage that may be used is one less.
    UINT pixelSamplers;
    bool pixelShader11;
    bool pixelShader20;
};

// Google Test finds this by the argument's type and prints the case's name in place of its raw
// bytes.
void PrintTo(const PresetCase& c, std::ostream* out) { *out << c.name; }

class PresetTest : public RecordingTest, public ::testing::WithParamInterface<PresetCase> {
protected:
    // The parameter is already set when the fixture is constructed, so the device is built with
    // the preset's caps from the start.
    PresetTest() : RecordingTest(GetParam().preset) {}
};

TEST_P(PresetTest, DeviceAcceptsWhatItsCapsAllow) {
    const PresetCase& c = GetParam();
    IDirect3DCubeTexture9* cube = nullptr;
    EXPECT_EQ(SUCCEEDED(device->CreateCubeTexture(64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube)), c.cubeMaps);
    // The format query must give the same answer as the creation above, since a program may ask
    // before it creates.
    EXPECT_EQ(SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_CUBETEXTURE,
                                               D3DFMT_A8R8G8B8)),
              c.cubeMaps);
    if (cube != nullptr) cube->Release();

    IDirect3DTexture9* odd = nullptr;
    // Neither 300 nor 200 is a power of two. The 64 by 64 texture further down must work under
    // every preset.
    EXPECT_EQ(SUCCEEDED(device->CreateTexture(300, 200, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &odd)),
              c.nonPowerOfTwo);
    if (odd != nullptr) odd->Release();

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    // Zero levels asks for the full chain: 64, 32, 16, 8, 4, 2 and 1 make seven.
    EXPECT_EQ(texture->GetLevelCount(), 7u);
    EXPECT_EQ(recording->PixelSamplerLimit(), c.pixelSamplers);
    EXPECT_EQ(device->SetTexture(c.pixelSamplers - 1, texture), D3D_OK);
    EXPECT_EQ(device->SetSamplerState(c.pixelSamplers - 1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
    // Direct3D 9 numbers its pixel samplers 0 to 15, so a preset with all sixteen has no next
    // pixel stage to refuse.
    if (c.pixelSamplers < 16) {
        // Cleared first, so that a violation found below comes from these two calls.
        backend->ClearViolations();
        EXPECT_EQ(device->SetTexture(c.pixelSamplers, texture), D3DERR_INVALIDCALL);
        EXPECT_EQ(device->SetSamplerState(c.pixelSamplers, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
        EXPECT_TRUE(backend->HasViolation(Rule::StageOutOfRange));
        // A refused call must also leave nothing bound at that stage.
        EXPECT_EQ(recording->TextureHandle(c.pixelSamplers), 0u);
    }
    // A bound texture is held by the device, so it is unbound before the test gives up its own
    // reference.
    device->SetTexture(c.pixelSamplers - 1, nullptr);
    texture->Release();

    IDirect3DPixelShader9* shader = nullptr;
    EXPECT_EQ(SUCCEEDED(device->CreatePixelShader(kPixelShader11, &shader)), c.pixelShader11);
    if (shader != nullptr) shader->Release();
    // The old pointer is stale after its release. If the second creation is refused and leaves it
    // untouched, the check below would release it again.
    shader = nullptr;
    EXPECT_EQ(SUCCEEDED(device->CreatePixelShader(kPixelShader20, &shader)), c.pixelShader20);
    if (shader != nullptr) shader->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Presets, PresetTest,
    ::testing::Values(PresetCase{"Full", CapsPreset::Full, true, true, 16, true, true},
                      PresetCase{"NoCubeMaps", CapsPreset::NoCubeMaps, false, true, 16, true, true},
                      PresetCase{"PowerOfTwoOnly", CapsPreset::PowerOfTwoOnly, true, false, 16, true, true},
                      PresetCase{"FourSamplerStages", CapsPreset::FourSamplerStages, true, true, 4, true, false},
                      PresetCase{"NoPixelShaders", CapsPreset::NoPixelShaders, true, true, 8, false, false}),
    [](const ::testing::TestParamInfo<PresetCase>& info) { return std::string(info.param.name); });

TEST(PresetNoHal, OnlyTheReferenceDeviceExists) {
    RecordingBackend backend(MakeRecordingConfig(CapsPreset::NoHal));
    IDirect3D9* d3d = backend.CreateDirect3D9();
    D3DCAPS9 caps{};
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3DERR_NOTAVAILABLE);
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);

    D3DPRESENT_PARAMETERS p = testing::WindowedParameters();
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, testing::TestWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                &device),
              D3DERR_NOTAVAILABLE);
    // A refused creation must leave the caller's pointer null.
    EXPECT_EQ(device, nullptr);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, testing::TestWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                &device),
              D3D_OK);
    // The device goes first, then the object that made it. Both counts must reach 0 for the
    // live-object check to hold.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);
    EXPECT_EQ(backend.LiveObjects(), 0);
}

TEST(PresetCaps, VertexProcessingFlagsMustFitTheCaps) {
    RecordingConfig config = MakeRecordingConfig(CapsPreset::Full);
    // Edited before the backend takes the configuration over, because the move below gives it
    // away. Only the HAL caps of the first adapter lose the two bits.
    config.adapters[0].halCaps.DevCaps &= ~DWORD(D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE);
    RecordingBackend backend(std::move(config));
    IDirect3D9* d3d = backend.CreateDirect3D9();
    D3DPRESENT_PARAMETERS p = testing::WindowedParameters();
    IDirect3DDevice9* device = nullptr;
    // The first three need hardware the caps no longer offer. The fourth names two kinds of vertex
    // processing at once and the last names none, which is wrong on any device.
    const DWORD refused[] = {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                             D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
                             D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING, 0};
    for (DWORD flags : refused) {
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, testing::TestWindow(), flags, &p, &device), D3DERR_INVALIDCALL)
            << flags;
    }
    // Software processing needs neither of the cleared bits, and the multithreaded flag does not
    // choose a kind of processing.
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, testing::TestWindow(),
                                D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &p, &device),
              D3D_OK);
    device->Release();
    d3d->Release();
}

}  // namespace
}  // namespace d3d9
