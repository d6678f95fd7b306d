// Both shader generators open on a started device, with a shader that takes
// position, normal and UV0 and a vertex descriptor that gives them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/graphics/active_state.h"
#include "engine/graphics/device.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shaders/pixel_shader.h"
#include "engine/graphics/shaders/vertex_shader.h"
#include "engine/graphics/vertex_descriptor.h"
#include "tests/engine/graphics/device_fixture.h"

namespace zqtest {

// Prepares a started device for tests that drive the shader generators. SetUp starts the base
// fixture, opens both generators, then publishes a shader and a vertex descriptor through the
// static pointers in D3D9ActiveState. TearDown closes the generators and takes those pointers back
// before releasing the objects they name, with the base fixture's shutdown last. Derived fixtures
// can pass another caps preset.
class ShaderGeneratorTest : public GraphicsDeviceTest {
  protected:
    explicit ShaderGeneratorTest(d3d9::CapsPreset preset = d3d9::CapsPreset::Full) : GraphicsDeviceTest(preset) {}

    void SetUp() override {
        using namespace qv::graphics;
        GraphicsDeviceTest::SetUp();
        Device::D3D9SetOutputGeneratedShaderCode(false);
        ASSERT_TRUE(D3D9VertexShaderOpen());
        ASSERT_TRUE(D3D9PixelShaderOpen());
        Shader::D3D9Initialize(&m_shader, 0x80000090, 0, 0,
                               D3D9VERTEXELEMENT_POSITION | D3D9VERTEXELEMENT_NORMAL | D3D9VERTEXELEMENT_UV0,
                               0xFFFE0101, 0xFFFE0300, 0, 0xFFFF0300);
        D3D9ActiveState::m_shader = &m_shader;
        const VertexDescriptor::BuildElement elements[] = {{VertexDescriptor::USAGE_POSITION, 2, 0, 0},
                                                           {VertexDescriptor::USAGE_NORMAL, 2, 0, 0},
                                                           {VertexDescriptor::USAGE_TEXCOORD, 1, 0, 0}};
        m_vdesc = VertexDescriptor::Initialize(qv::Resource(m_vdMemory), 3, elements);
        ASSERT_NE(m_vdesc, nullptr);
        D3D9ActiveState::m_vertexDescriptor = m_vdesc;
    }
    void TearDown() override {
        using namespace qv::graphics;
        D3D9VertexShaderRelease();
        D3D9PixelShaderRelease();
        D3D9ActiveState::m_vertexDescriptor = nullptr;
        // A failed ASSERT in SetUp can leave the descriptor unset, and gtest still calls TearDown,
        // so null has to be accepted here.
        if (m_vdesc != nullptr) m_vdesc->Release();
        D3D9ActiveState::m_shader = nullptr;
        m_shader.Release();
        GraphicsDeviceTest::TearDown();
    }

    qv::graphics::Shader m_shader;
    // Backs the descriptor that Initialize returns, so it has to stay alive until TearDown has
    // released m_vdesc.
    alignas(16) uint8_t m_vdMemory[96];
    qv::graphics::VertexDescriptor* m_vdesc = nullptr;
};

}  // namespace zqtest
