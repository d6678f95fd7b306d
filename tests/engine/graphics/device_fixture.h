// A started graphics device on the recording back end, for the tests of the
// parts that talk to the device. Each test gets a fresh back end; at the end
// the device must stop with no object left alive and no broken rule.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/compiled_state.h"
#include "engine/graphics/device.h"
#include "platform/d3d9/recording_backend.h"
#include "platform/d3d9/recording_device.h"

namespace zqtest {

constexpr uint32_t kTestWindow = 0x10;

class GraphicsDeviceTest : public ::testing::Test {
  protected:
    explicit GraphicsDeviceTest(d3d9::CapsPreset preset = d3d9::CapsPreset::Full)
        : backend(std::make_unique<d3d9::RecordingBackend>(d3d9::MakeRecordingConfig(preset))) {}

    void SetUp() override {
        backend->InstallAsFactory();
        qv::graphics::Device::D3D9SetOutputD3DDeviceCapsInfo(false);
        qv::graphics::Device::D3D9SetWindowHandle(kTestWindow);
        ASSERT_EQ(qv::graphics::Device::Initialize(), 1);
        qv::graphics::Device::Parameters parameters(qv::graphics::Device::SIZE_640x480);
        ASSERT_EQ(qv::graphics::Device::Start(parameters), 1);
        recording = d3d9::RecordingBackend::Inspect(qv::graphics::Device::D3D9GetDevice());
        ASSERT_NE(recording, nullptr);
    }

    void TearDown() override {
        EXPECT_EQ(qv::graphics::Device::Stop(), 0u) << "objects still hold the device";
        EXPECT_EQ(qv::graphics::Device::Release(), 0u);
        EXPECT_EQ(backend->LiveObjects(), 0);
        EXPECT_TRUE(backend->Violations().empty()) << ViolationText();
        qv::graphics::Device::D3D9SetOutputD3DDeviceCapsInfo(true);
    }

    std::string ViolationText() const {
        std::string text;
        for (const d3d9::Violation& v : backend->Violations())
            text += std::string(d3d9::RuleName(v.rule)) + ": " + v.detail + "\n";
        return text;
    }
    uint32_t Count(d3d9::Call call) const { return backend->Log().Count(call); }

    std::unique_ptr<d3d9::RecordingBackend> backend;
    d3d9::RecordingDevice* recording = nullptr;
};

// Writes a compiled state's header and stream word by word, for tests that
// need a block of an exact layout.
class StreamBuilder {
  public:
    StreamBuilder& Header(int32_t primitiveType, uint32_t softDirty, uint32_t hardDirty, uint32_t hardDelta = 0) {
        m_primitiveType = primitiveType;
        m_softDirty = softDirty;
        m_hardDirty = hardDirty;
        m_hardDelta = hardDelta;
        return *this;
    }
    StreamBuilder& Word(uint32_t w) {
        m_words.push_back(w);
        return *this;
    }
    StreamBuilder& Words(std::initializer_list<uint32_t> words) {
        for (uint32_t w : words) m_words.push_back(w);
        return *this;
    }
    uint32_t Size() const { return 32 + uint32_t(m_words.size()) * 4; }
    // Writes the block into `memory` (16-byte aligned, at least Size()).
    qv::graphics::CompiledState* Build(void* memory) const {
        uint32_t header[8] = {Size(), uint32_t(m_primitiveType), m_softDirty, 0, m_hardDirty, m_hardDelta, 0, 0};
        std::memcpy(memory, header, sizeof header);
        std::memcpy(static_cast<uint8_t*>(memory) + 32, m_words.data(), m_words.size() * 4);
        return static_cast<qv::graphics::CompiledState*>(memory);
    }

  private:
    int32_t m_primitiveType = 4;
    uint32_t m_softDirty = 0, m_hardDirty = 0, m_hardDelta = 0;
    std::vector<uint32_t> m_words;
};

}  // namespace zqtest
