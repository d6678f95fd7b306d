// Scanning shader token streams: version, length, comments, bounds.
#include <gtest/gtest.h>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/shader_bytecode.h"

namespace d3d9 {
namespace {

TEST(ShaderBytecode, FindsVersionKindAndLength) {
    struct Case {
        const char* name;
        std::vector<uint32_t> tokens;
        bool valid;
        ShaderKind kind;
        uint32_t length;
    };
    const Case cases[] = {
        {"empty vertex shader", {D3DVS_VERSION(1, 1), 0x0000FFFF}, true, ShaderKind::Vertex, 2},
        {"pixel shader 3.0", {D3DPS_VERSION(3, 0), 0x0000FFFF}, true, ShaderKind::Pixel, 2},
        // A comment may carry the end token in its payload.
        {"end token inside a comment", {D3DPS_VERSION(2, 0), 0x0001FFFE, 0x0000FFFF, 0x0000FFFF}, true,
         ShaderKind::Pixel, 4},
        // Shader model 2 instructions carry their operand count: a literal that
        // looks like the end token is skipped.
        {"literal that looks like the end", {D3DVS_VERSION(2, 0), 0x05000051, 0xA0E40000, 0x0000FFFF, 0, 0, 0,
                                             0x0000FFFF},
         true, ShaderKind::Vertex, 8},
        {"no version token", {0x12345678, 0x0000FFFF}, false, ShaderKind::Vertex, 0},
        {"shader model 4", {D3DPS_VERSION(4, 0), 0x0000FFFF}, false, ShaderKind::Pixel, 0},
        {"no end token", {D3DVS_VERSION(2, 0), 0x02000001, 0, 0}, false, ShaderKind::Vertex, 0},
        {"comment longer than the stream", {D3DVS_VERSION(2, 0), 0x7FFFFFFE, 0x0000FFFF}, false, ShaderKind::Vertex,
         0},
    };
    for (const Case& c : cases) {
        ShaderBytecodeInfo info{};
        bool valid = ScanShaderBytecode(c.tokens.data(), c.tokens.size(), &info);
        EXPECT_EQ(valid, c.valid) << c.name;
        if (valid && c.valid) {
            EXPECT_EQ(info.kind, c.kind) << c.name;
            EXPECT_EQ(info.version, c.tokens[0]) << c.name;
            EXPECT_EQ(info.tokenCount, c.length) << c.name;
        }
    }
    ShaderBytecodeInfo info{};
    EXPECT_FALSE(ScanShaderBytecode(nullptr, 10, &info));
}

}  // namespace
}  // namespace d3d9
