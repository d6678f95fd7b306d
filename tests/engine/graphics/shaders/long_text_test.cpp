// Generated shader code printed for a person: one message a line, so no
// word is split between two messages; only a line longer than a message is.
// Printed through the debug manager's own formatter and default channel, as
// the library prints it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/debug/manager/channel.h"
#include "engine/core/debug/manager/manager.h"
#include "engine/graphics/shaders/shader_text.h"
#include "tests/engine/core/debug/manager/manager_fixture.h"

namespace qv::graphics {
namespace {

TEST(LongText, EachLineIsOneMessageAndOnlyAnOverlongLineIsCut) {
    manager_test::TestAllocator allocator;
    core::debug::Manager::SetDefaultFormat({});
    core::debug::Manager* manager = core::debug::Manager::CreateInstance(&allocator);
    ASSERT_NE(manager, nullptr);
    auto* device = new manager_test::CaptureDevice();
    core::debug::Channel* system = manager->GetDefaultChannel();
    ASSERT_TRUE(system->AddDevice(device));

    const std::string overlong(600, 'x');
    const std::string text = "void main()\n{\n    _Current._position = _In._position;\n\n" + overlong + "\nend";
    D3D9DumpLongText(text.c_str(), "Shader disassembly...");

    const std::string printed = device->All();
    system->RemoveDevice(device);
    delete device;
    core::debug::Manager::DestroyInstance();
    EXPECT_EQ(allocator.live, 0);
    const std::string expected = "Shader disassembly...\n\nvoid main()\n{\n    _Current._position = _In._position;\n\n" +
                                 std::string(511, 'x') + "\n" + std::string(89, 'x') + "\nend\n";
    EXPECT_EQ(printed, expected);
}

}  // namespace
}  // namespace qv::graphics
