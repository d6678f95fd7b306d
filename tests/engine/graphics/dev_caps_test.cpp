// The capability record: filling it from a device (modes, formats, card
// corrections), and the caps file that stands in for the live record.
#include "engine/graphics/dev_caps_manager.h"

#include "engine/graphics/caps_structure.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_format.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::graphics::DevCapsManager;
using qv::graphics::DeviceInfo;
using qv::graphics::kDeviceInfoSize;

std::string TempPath(const char* name) {
    // The process number keeps test processes that run at the same time from overwriting each
    // other's files.
    return (std::filesystem::temp_directory_path() / (std::string("zq-caps-") + std::to_string(::getpid()) + name))
        .string();
}

// A file that can't be opened gives an empty vector, which the caller notices through its size
// check.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[4096];
        // Appends just the n bytes that were read, so a short last block brings no stale buffer
        // contents along. The loop ends when fread returns 0.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // ASSERT_NE only leaves this function and needs it to return void. The calling test carries on
    // after the failure.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

class DevCaps : public zqtest::GraphicsDeviceTest {};

TEST_F(DevCaps, TheRecordDescribesTheStartedDevice) {
    const DeviceInfo& info = DevCapsManager::GetDeviceInfo();
    EXPECT_EQ(info.valid, 1u);
    EXPECT_EQ(info.devCaps.DeviceType, d3d9::D3DDEVTYPE_HAL);
    // The shift binds tighter than the OR, so the vendor fills the upper half: 0x10DE and 0x0171
    // would give 0x10DE0171.
    EXPECT_EQ(info.cardId, info.vendorId << 16 | info.deviceId);
    EXPECT_GT(info.numDisplayModes, 0u);
    EXPECT_EQ(info.displayMode.Width, backend->Config().adapters[0].desktopMode.Width);
    // Formats are listed in declaration order, supported ones by value.
    size_t count = 0;
    const d3d9::D3DFORMAT* formats = d3d9::TextureFormatList(&count);
    ASSERT_EQ(count, 59u);
    // Each format keeps its own position, and an unsupported one leaves a 0 there instead of
    // moving the later ones up.
    for (size_t i = 0; i < count; ++i) EXPECT_TRUE(info.textureFormats[i] == 0 || info.textureFormats[i] == formats[i]);
    EXPECT_EQ(info.textureFormats[1], uint32_t(d3d9::D3DFMT_A8R8G8B8));
}

TEST_F(DevCaps, TheOperatingSystemFieldsComeFromTheRunningSystem) {
    struct utsname name;
    ASSERT_EQ(uname(&name), 0);
    unsigned major = 0, minor = 0, build = 0;
    // Parsing stops at the first text that doesn't fit, so a release such as "5.15.0-generic"
    // gives 5, 15 and 0. Numbers that are absent keep the 0 they started with.
    std::sscanf(name.release, "%u.%u.%u", &major, &minor, &build);
    const DeviceInfo& info = DevCapsManager::GetDeviceInfo();
    EXPECT_EQ(info.dwMajorVersion, major);
    EXPECT_EQ(info.dwMinorVersion, minor);
    EXPECT_EQ(info.dwBuildNumber, build);
    EXPECT_GT(info.dwMajorVersion, 0u);
    EXPECT_EQ(info.dwPlatformId, DevCapsManager::kOsPlatformNt);
    // The length is bounded by the array, so a text without a terminator would not be read past
    // its end. It would then have the full array size and fail the last check.
    const std::string text(info.szCSDVersion, strnlen(info.szCSDVersion, sizeof info.szCSDVersion));
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind(std::string(name.sysname) + " " + name.release, 0), 0u) << text;
    EXPECT_LT(text.size(), sizeof info.szCSDVersion) << "terminated";
}

TEST_F(DevCaps, SavedRecordsLoadBackAndShortFilesAreRefused) {
    ZQ_NEEDS_ASSERTIONS();
    const std::string path = TempPath("caps.bin");
    ASSERT_TRUE(DevCapsManager::SaveDevCaps(path.c_str()));
    std::vector<uint8_t> bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), kDeviceInfoSize);
    // A copy, not a reference: the loads below overwrite the live record, and this copy is put
    // back at the end for the tests that follow.
    const DeviceInfo live = DevCapsManager::GetDeviceInfo();

    // A REF record with one byte more: it loads its first 24,828 bytes and warns.
    bytes[0] = d3d9::D3DDEVTYPE_REF;
    const uint8_t vendor[4] = {0x42, 0, 0, 0};
    std::memcpy(&bytes[312], vendor, 4);  // vendorId
    bytes.push_back(0xFF);
    WriteFile(path, bytes);
    zqtest::DispatchCapture capture;
    EXPECT_TRUE(DevCapsManager::LoadDevCaps(path.c_str()));
    EXPECT_EQ(DevCapsManager::GetD3DCAPS9().DeviceType, d3d9::D3DDEVTYPE_REF);
    EXPECT_EQ(DevCapsManager::GetDeviceInfo().vendorId, 0x42u);
    ASSERT_EQ(capture.messages.size(), 1u);
    // Only the fixed beginning of the message is compared. What follows depends on the card
    // described in the record.
    EXPECT_EQ(capture.messages[0].rfind("Warning: Loading non-HAL device caps from " + path + " for a ", 0), 0u);

    // One byte short: refused, the live record stays.
    bytes.resize(kDeviceInfoSize - 1);
    WriteFile(path, bytes);
    capture.Clear();
    // The size is checked before anything is taken over, so the vendor 0x42 from the previous load
    // must still be there.
    EXPECT_FALSE(DevCapsManager::LoadDevCaps(path.c_str()));
    EXPECT_TRUE(capture.ReportedMessage("Devcaps file has the incorrect size. Unable to load devcaps."));
    EXPECT_EQ(DevCapsManager::GetDeviceInfo().vendorId, 0x42u);

    std::remove(path.c_str());
    capture.Clear();
    EXPECT_FALSE(DevCapsManager::LoadDevCaps(path.c_str())) << "a missing file";
    // A missing file is an ordinary failure: the call returns false and raises no assertion,
    // unlike a file of the wrong size.
    EXPECT_TRUE(capture.asserts.empty());
    DevCapsManager::GetDeviceInfo() = live;
}

TEST_F(DevCaps, TextsFromAFileAreAlwaysTerminated) {
    // With 'A' in every byte, no text field contains a terminator. The lengths expected below, 511
    // and 127, are possible only if the loader writes one into each last position.
    std::vector<uint8_t> bytes(kDeviceInfoSize, 'A');
    ASSERT_TRUE(DevCapsManager::LoadDevCapsFromBytes(bytes.data(), bytes.size(), "test"));
    EXPECT_EQ(std::strlen(DevCapsManager::GetDeviceInfo().adapterDescription), 511u);
    EXPECT_EQ(std::strlen(DevCapsManager::GetDeviceInfo().szCSDVersion), 127u);
    // Fills the record from the device again, so the 'A' bytes don't stay behind in the shared
    // record.
    DevCapsManager::D3D9UpdateFromDevice();
}

TEST_F(DevCaps, ModesGatherTheirRefreshRatesAndTheListIsBounded) {
    d3d9::RecordingAdapter& adapter = backend->Config().adapters[0];
    adapter.modes.clear();
    for (d3d9::UINT rate : {60u, 75u, 85u}) adapter.modes.push_back({1024, 768, rate, d3d9::D3DFMT_X8R8G8B8});
    // The 300 widths make 300 separate modes, more than the list's 256 places. Widths start at 1,
    // so the last place, index 255, holds width 256.
    for (d3d9::UINT w = 1; w <= 300; ++w) adapter.modes.push_back({w, 100, 60, d3d9::D3DFMT_R5G6B5});
    adapter.modes.push_back({640, 480, 60, d3d9::D3DFMT_A8R8G8B8});
    zqtest::DispatchCapture capture;
    ASSERT_TRUE(DevCapsManager::D3D9UpdateFromDevice());
    const DeviceInfo& info = DevCapsManager::GetDeviceInfo();
    EXPECT_EQ(info.numDisplayModes, 256u);
    // R5G6B5 comes first and fills the list; the later formats each report once.
    size_t full = 0;
    for (const auto& a : capture.asserts) full += a.message == "Internal Error -- EnumAdapterModes -- Display mode list is full\n";
    EXPECT_EQ(full, zqtest::kDebugChecksCompiled ? 3u : 0u);
    EXPECT_EQ(info.displayModes[255].width, 256u);

    // Indices 3 to 302 are the 300 narrow modes. What remains is the 1024 x 768 mode at its three
    // rates and the 640 x 480 mode.
    adapter.modes.erase(adapter.modes.begin() + 3, adapter.modes.begin() + 303);
    ASSERT_TRUE(DevCapsManager::D3D9UpdateFromDevice());
    const qv::graphics::DisplayModeInfo* mode = nullptr;
    // The reference taken before the second refresh still names the live record, so the loop sees
    // the new list.
    for (uint32_t i = 0; i < info.numDisplayModes; ++i)
        if (info.displayModes[i].width == 1024) mode = &info.displayModes[i];
    ASSERT_NE(mode, nullptr);
    // The adapter's three entries differ only in refresh rate and must merge into one mode with a
    // range from 60 to 85.
    EXPECT_EQ(mode->numRefreshRates, 3u);
    EXPECT_EQ(mode->highestRefreshRate, 85u);
    EXPECT_EQ(mode->lowestRefreshRate, 60u);
}

TEST(DevCapsCorrections, KnownCardsAreCorrected) {
    struct Case {
        uint32_t vendor, device;
        uint32_t pixelShader, maxTextures, negativeFog, noRenderToTexture;
        bool wFog;
    };
    const Case cases[] = {
        {0x10DE, 0x0171, 0xFFFF0000, 8, 1, 0, true},   // no pixel shaders; NVIDIA 0x100 and up fogs negative
        {0x10DE, 0x0030, 0xFFFF0300, 8, 0, 0, true},   // no correction by card
        {0x10DE, 0x002C, 0xFFFF0300, 8, 0, 1, true},   // inside a range
        {0x1002, 0x4C50, 0xFFFF0300, 1, 0, 0, false},  // one texture, no W fog
        {0x1002, 0x5157, 0xFFFF0000, 8, 0, 0, false},
    };
    for (const Case& c : cases) {
        // The corrections work on the record alone, so no device is needed. Each row starts from
        // the same capabilities, and any difference afterwards comes from the vendor and device
        // numbers.
        DeviceInfo info = {};
        info.vendorId = c.vendor;
        info.deviceId = c.device;
        info.devCaps.PixelShaderVersion = 0xFFFF0300;
        info.devCaps.MaxSimultaneousTextures = 8;
        // 0x100000 is the W fog capability, the bit that the correction takes away from some
        // cards.
        info.devCaps.RasterCaps = 0x100000 | 0x100;
        info.devCaps.SrcBlendCaps = 0x10;
        // Here 0x2 is the blend factor ONE, so additive alpha stays available in all rows. The
        // record after the loop leaves it out and must get the flag.
        info.devCaps.DestBlendCaps = 0x2;
        qv::graphics::DefaultDeviceInfoCallback(&info);
        EXPECT_EQ(info.devCaps.PixelShaderVersion, c.pixelShader) << std::hex << c.device;
        EXPECT_EQ(info.devCaps.MaxSimultaneousTextures, c.maxTextures) << std::hex << c.device;
        EXPECT_EQ(info.negativeFogValues, c.negativeFog) << std::hex << c.device;
        EXPECT_EQ(info.noRenderToTexture, c.noRenderToTexture) << std::hex << c.device;
        EXPECT_EQ((info.devCaps.RasterCaps & 0x100000) != 0, c.wFog) << std::hex << c.device;
        EXPECT_EQ(info.noAdditiveAlpha, 0u);
    }
    DeviceInfo info = {};
    info.devCaps.SrcBlendCaps = 0x10;
    qv::graphics::DefaultDeviceInfoCallback(&info);
    EXPECT_EQ(info.noAdditiveAlpha, 1u) << "no D3DPBLENDCAPS_ONE among the destination factors";
}

TEST(DevCapsText, FieldsPrintByTheirTypesAndStructuresNest) {
    DeviceInfo info = {};
    info.vendorId = 0x10DE;
    info.adapterNum = 3;
    info.wServicePackMajor = 2;
    info.devCaps.MaxPointSize = 1.5f;
    info.devCaps.PS20Caps.NumTemps = -4;
    const qv::graphics::Structure& s = qv::graphics::GetDeviceInfoStructure();
    EXPECT_EQ(s.count, 21u);
    ASSERT_NE(s.FindField("adapterNum"), nullptr);
    EXPECT_EQ(s.FindField("AdapterNum"), nullptr) << "names compare case-sensitively";
    // Static, which keeps the 16 KB buffer off the stack.
    static char text[16384];
    const int length = s.ToString(&info, text, sizeof text);
    EXPECT_EQ(size_t(length), std::strlen(text));
    const std::string dump = text;
    // The nested capabilities open their own brace block in place of a value. The checks after it
    // show the format by type: DWORD with eight hex digits, WORD with four, UINT and INT in
    // decimal.
    EXPECT_EQ(dump.rfind("\n{\n\tD3DCAPS9\tdevCaps\t\n{", 0), 0u);
    EXPECT_NE(dump.find("\n\tDWORD\tvendorId\t0x000010de"), std::string::npos);
    EXPECT_NE(dump.find("\n\tUINT\tadapterNum\t3"), std::string::npos);
    EXPECT_NE(dump.find("\n\tWORD\twServicePackMajor\t0x0002"), std::string::npos);
    EXPECT_NE(dump.find("\tfloat\tMaxPointSize\t1.500000"), std::string::npos);
    EXPECT_NE(dump.find("\tINT\tNumTemps\t-4"), std::string::npos);
    char small[32];
    const int cut = s.ToString(&info, small, sizeof small);
    EXPECT_EQ(size_t(cut), std::strlen(small)) << "a short buffer is cut, not overrun";
    // The result counts the characters written without the terminator, so a 32-byte buffer holds
    // 31.
    EXPECT_EQ(cut, int(sizeof small) - 1);
}

TEST(DevCapsWithoutDevice, ARefreshWithoutADeviceZeroesTheRecord) {
    // Nonzero values are planted first, so that the zeros found afterwards prove that the failed
    // refresh cleared the record and didn't merely leave it alone.
    DevCapsManager::GetDeviceInfo().valid = 1;
    DevCapsManager::GetDeviceInfo().vendorId = 7;
    EXPECT_FALSE(DevCapsManager::D3D9UpdateFromDevice());
    EXPECT_EQ(DevCapsManager::GetDeviceInfo().valid, 0u);
    EXPECT_EQ(DevCapsManager::GetDeviceInfo().vendorId, 0u);
    char error[64] = {};
    DeviceInfo info;
    // Without a device the reason goes into the caller's buffer. The local record is not looked at
    // afterwards.
    EXPECT_FALSE(DevCapsManager::FillFromDevice(nullptr, info, error, sizeof error));
    EXPECT_STREQ(error, "pDevice is NULL\n");
}

}  // namespace
