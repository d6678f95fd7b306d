// A recording back end with one started device, for the device layer tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/d3d9/recording_backend.h"
#include "platform/d3d9/recording_device.h"

namespace d3d9::testing {

// The handle is just the number 0x10 with no window created for it, so it can be passed along and
// compared but not used for real window calls.
inline HWND TestWindow() { return reinterpret_cast<HWND>(uintptr_t(0x10)); }

inline D3DPRESENT_PARAMETERS WindowedParameters(UINT width = 640, UINT height = 480) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.hDeviceWindow = TestWindow();
    p.Windowed = 1;
    p.EnableAutoDepthStencil = 1;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}

class RecordingTest : public ::testing::Test {
protected:
    explicit RecordingTest(CapsPreset preset = CapsPreset::Full)
        : backend(std::make_unique<RecordingBackend>(MakeRecordingConfig(preset))) {}

    // A failed ASSERT leaves this method early with the later pointers still null. GoogleTest runs
    // TearDown even then, which is why TearDown checks device and d3d before releasing them.
    void SetUp() override {
        d3d = backend->CreateDirect3D9();
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS p = WindowedParameters();
        ASSERT_EQ(d3d->CreateDevice(0, DeviceType(), TestWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
                  D3D_OK);
        recording = RecordingBackend::Inspect(device);
        ASSERT_NE(recording, nullptr);
    }

    void TearDown() override {
        // The device goes before d3d, because a Direct3D 9 device holds a reference to the object
        // that created it, and d3d could not reach 0 first.
        if (device != nullptr) {
            EXPECT_EQ(device->Release(), 0u) << "objects still hold the device";
        }
        if (d3d != nullptr) {
            EXPECT_EQ(d3d->Release(), 0u);
        }
        EXPECT_EQ(backend->LiveObjects(), 0);
    }

    // SetUp calls this, not the constructor, so an override in a derived fixture takes effect.
    virtual D3DDEVTYPE DeviceType() const { return D3DDEVTYPE_HAL; }

    // The rules broken so far, as text for failure messages.
    std::string ViolationText() const {
        std::string text;
        for (const Violation& v : backend->Violations()) text += std::string(RuleName(v.rule)) + ": " + v.detail + "\n";
        return text;
    }

    std::unique_ptr<RecordingBackend> backend;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    // Set by SetUp from device and not released in TearDown, where device must still drop to 0.
    RecordingDevice* recording = nullptr;
};

}  // namespace d3d9::testing
