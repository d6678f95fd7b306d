// The adapter list: its 68-byte records word by word, the format order, the
// display modes packed behind the records (more than 64 for one format) and
// what Direct3D is asked for an adapter's name, identifier and monitor.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/graphics/adapter_info.h"
#include "engine/graphics/device.h"
#include "platform/d3d9/recording_backend.h"
#include "tests/support/dispatch_capture.h"

namespace {

using qv::graphics::D3D9AdapterInfo;
using qv::graphics::Device;

constexpr uint32_t kWideModes = 70;

// Adapter 0: HAL and REF; modes of three tried formats, the 32-bit one
// with 70 of them, and one mode of a format that is never listed.
// Adapter 1: REF only, one 15-bit mode, and no identifier.
d3d9::RecordingConfig AdapterListMachine() {
    d3d9::RecordingConfig config = d3d9::MakeRecordingConfig(d3d9::CapsPreset::Full, 2);
    d3d9::RecordingAdapter& first = config.adapters[0];
    first.modes.clear();
    first.modes.push_back({640, 480, 60, d3d9::D3DFMT_R5G6B5});
    for (uint32_t m = 0; m < kWideModes; ++m) first.modes.push_back({640 + m, 480, 60, d3d9::D3DFMT_X8R8G8B8});
    first.modes.push_back({800, 600, 60, d3d9::D3DFMT_A8R8G8B8});
    first.modes.push_back({1024, 768, 60, d3d9::D3DFMT_A2R10G10B10});
    first.modes.push_back({1280, 1024, 75, d3d9::D3DFMT_A2R10G10B10});
    d3d9::RecordingAdapter& second = config.adapters[1];
    second.modes = {{320, 240, 60, d3d9::D3DFMT_X1R5G5B5}};
    second.hasHal = false;
    second.identifiable = false;
    return config;
}

class AdapterListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        backend.InstallAsFactory();
        Device::D3D9SetOutputD3DDeviceCapsInfo(false);
        ASSERT_EQ(Device::Initialize(), 1);
        ASSERT_EQ(Device::D3D9GetNumAdapters(), 2u);
    }
    void TearDown() override {
        Device::Release();
        Device::D3D9SetOutputD3DDeviceCapsInfo(true);
    }
    d3d9::RecordingBackend backend{AdapterListMachine()};
};

TEST_F(AdapterListTest, RecordsListDeviceTypesAndFormatsInOrderWithEveryModeBehindThem) {
    const qv::ResourceDescriptor descriptor = D3D9AdapterInfo::GetResourceDescriptor(2);
    const uint32_t numModes = 1 + kWideModes + 2 + 1;
    ASSERT_EQ(descriptor.GetBaseResourceDescriptor(0).GetSize(), 2 * 68 + numModes * 16);
    EXPECT_EQ(descriptor.GetBaseResourceDescriptor(0).GetAlignment(), 1u);
    // Exactly the asked size, so a write past it shows under the sanitizer.
    std::unique_ptr<uint8_t[]> memory(new uint8_t[descriptor.GetBaseResourceDescriptor(0).GetSize()]);
    const D3D9AdapterInfo* list = D3D9AdapterInfo::Initialize(qv::Resource(memory.get()), 2);
    ASSERT_EQ(static_cast<const void*>(list), memory.get());

    const uint32_t wide = 136 + 2 * 16, sixteen = wide + kWideModes * 16, fifteen = sixteen + 16;
    const uint32_t expected[2][17] = {
        {2, d3d9::D3DDEVTYPE_HAL, d3d9::D3DDEVTYPE_REF, 0, 3, d3d9::D3DFMT_A2R10G10B10, 2, 136,
         d3d9::D3DFMT_X8R8G8B8, kWideModes, wide, d3d9::D3DFMT_R5G6B5, 1, sixteen, 0, 0, 0},
        {1, d3d9::D3DDEVTYPE_REF, 0, 0, 1, d3d9::D3DFMT_X1R5G5B5, 1, fifteen, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    uint32_t words[2][17];
    std::memcpy(words, memory.get(), sizeof words);
    for (int a = 0; a < 2; ++a) {
        for (int w = 0; w < 17; ++w) EXPECT_EQ(words[a][w], expected[a][w]) << "adapter " << a << " word " << w;
    }

    const D3D9AdapterInfo::Adapter& first = list->GetAdapter(0);
    const d3d9::D3DDISPLAYMODE* tenBit = list->GetModes(first.displayFormats[0]);
    EXPECT_EQ(tenBit[1].Width, 1280u);
    EXPECT_EQ(tenBit[1].RefreshRate, 75u);
    const d3d9::D3DDISPLAYMODE* thirtyTwo = list->GetModes(first.displayFormats[1]);
    for (uint32_t m = 0; m < kWideModes; ++m) {
        EXPECT_EQ(thirtyTwo[m].Width, 640 + m);
        EXPECT_EQ(thirtyTwo[m].Format, d3d9::D3DFMT_X8R8G8B8);
    }
    EXPECT_EQ(list->GetModes(list->GetAdapter(1).displayFormats[0])->Width, 320u);
}

TEST_F(AdapterListTest, ModesThatAppearBetweenTheTwoStepsAreLeftOutNotWrittenPastTheMemory) {
    const uint32_t size = D3D9AdapterInfo::GetResourceDescriptor(2).GetBaseResourceDescriptor(0).GetSize();
    // A monitor plugged in between: adapter 1 now offers four more modes.
    std::vector<d3d9::D3DDISPLAYMODE>& modes = backend.Config().adapters[1].modes;
    for (uint32_t m = 0; m < 4; ++m) modes.push_back({400 + m, 300, 60, d3d9::D3DFMT_X1R5G5B5});
    std::unique_ptr<uint8_t[]> memory(new uint8_t[size]);
    const D3D9AdapterInfo* list =
        D3D9AdapterInfo::Initialize(qv::Resource(memory.get()), qv::ResourceDescriptor(size, 1), 2);
    ASSERT_NE(list, nullptr);
    const D3D9AdapterInfo::DisplayFormat& fifteen = list->GetAdapter(1).displayFormats[0];
    EXPECT_EQ(fifteen.numModes, 1u) << "only the room the descriptor gave";
    EXPECT_LE(fifteen.firstMode + fifteen.numModes * 16, size);
}

// The list is bounded by the memory it is given, whatever was asked before:
// a descriptor asked for two adapters does not let a list of one write past
// the memory sized for one. Guard bytes behind the memory must stay.
TEST_F(AdapterListTest, WritesStayInTheMemoryGivenNotInARoomAskedEarlier) {
    const uint32_t oneAdapter = D3D9AdapterInfo::GetResourceDescriptor(1).GetSize();
    ASSERT_GT(D3D9AdapterInfo::GetResourceDescriptor(2).GetSize(), oneAdapter);
    constexpr uint32_t kGuard = 64;
    struct Case {
        const char* what;
        uint32_t size;  // what the caller gives
        bool deprecated;
    };
    const Case cases[] = {{"sized resource form, room for one adapter", oneAdapter, false},
                          {"deprecated form, room for one adapter", oneAdapter, true},
                          {"deprecated form, room for the records and one mode", 68 + 16, true}};
    for (const Case& c : cases) {
        D3D9AdapterInfo::GetResourceDescriptor(2);  // a larger room asked for before
        std::vector<uint8_t> memory(c.size + kGuard, 0xA5);
        zqtest::DispatchCapture capture;
        const D3D9AdapterInfo* list =
            c.deprecated ? D3D9AdapterInfo::Initialize(memory.data(), c.size, 1)
                         : D3D9AdapterInfo::Initialize(qv::Resource(memory.data()), qv::ResourceDescriptor(c.size, 1), 1);
        ASSERT_NE(list, nullptr) << c.what;
        for (uint32_t i = c.size; i < c.size + kGuard; ++i) ASSERT_EQ(memory[i], 0xA5) << c.what << ": byte " << i;
        uint32_t modes = 0;
        for (uint32_t f = 0; f < list->GetAdapter(0).numDisplayFormats; ++f) modes += list->GetAdapter(0).displayFormats[f].numModes;
        EXPECT_EQ(modes, (c.size - 68) / 16) << c.what;
        EXPECT_EQ(capture.NoticedDeprecation(), c.deprecated) << c.what;
    }
    zqtest::DispatchCapture capture;
    EXPECT_EQ(D3D9AdapterInfo::GetSize(2), D3D9AdapterInfo::GetResourceDescriptor(2).GetSize());
    EXPECT_TRUE(capture.NoticedDeprecation());
}

TEST_F(AdapterListTest, NameIdentifierAndMonitorComeFromDirect3DPerAdapter) {
    EXPECT_STREQ(D3D9AdapterInfo::GetAdapterString(0), "Recording Adapter 0");
    EXPECT_EQ(D3D9AdapterInfo::GetAdapterGUID(0).Data1, 0x5A51D3D9u);
    EXPECT_EQ(D3D9AdapterInfo::GetAdapterString(1), nullptr) << "an adapter Direct3D cannot identify has no name";
    const d3d9::GUID none = D3D9AdapterInfo::GetAdapterGUID(1);
    EXPECT_EQ(none.Data1 | none.Data2 | none.Data3, 0u);
    EXPECT_EQ(D3D9AdapterInfo::GetAdapterMonitor(1), backend.Config().adapters[1].monitor);

    zqtest::DispatchCapture capture;
    EXPECT_EQ(D3D9AdapterInfo::GetAdapterString(2), nullptr);
    EXPECT_EQ(D3D9AdapterInfo::GetAdapterMonitor(2), nullptr);
    ASSERT_EQ(capture.asserts.size(), 2u);
    EXPECT_EQ(capture.asserts[0].message, "Adapter index 2 is invalid on this system (2 adapters are present)");
}

}  // namespace
