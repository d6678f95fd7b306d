// Generated shader code printed for a person: one message a line, so no
// word is split between two messages; only a line longer than a message is.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/debug/assert.h"
#include "engine/graphics/shaders/shader_text.h"

namespace qv::graphics {
namespace {

std::vector<std::string> gMessages;

void Collect(core::debug::Channel*, const char*, int, const char* format, va_list args) {
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    gMessages.push_back(text);
}

TEST(LongText, EachLineIsOneMessageAndOnlyAnOverlongLineIsCut) {
    const std::string overlong(600, 'x');
    const std::string text = "void main()\n{\n    _Current._position = _In._position;\n\n" + overlong + "\nend";
    gMessages.clear();
    const core::debug::MessageHook before = core::debug::GetMessageHook();
    core::debug::SetMessageHook(Collect);
    D3D9DumpLongText(text.c_str(), "Shader disassembly...");
    core::debug::SetMessageHook(before);
    const std::vector<std::string> expected = {"Shader disassembly...\n",
                                               "void main()",
                                               "{",
                                               "    _Current._position = _In._position;",
                                               "",
                                               std::string(511, 'x'),
                                               std::string(89, 'x'),
                                               "end"};
    EXPECT_EQ(gMessages, expected);
}

}  // namespace
}  // namespace qv::graphics
