// The rewriting of compiled GLSL for the OpenGL back end.
#include <gtest/gtest.h>

#include "platform/d3d9gl/gl_shader_text.h"

namespace d3d9 {
namespace {

// Runs short GLSL strings through the two stage adapters and the input matcher and inspects the
// text they return, so no device is needed. Pixel constants move to names of their own while the
// vertex stage keeps its constant names and renames its samplers. MatchPixelInputs then compares
// the two stages' declarations by name.
TEST(ShaderText, RenamesWholeIdentifiersOnly) {
    struct Case {
        const char* glsl;
        const char* expectedPixel;  // the rewritten text before the appended wrapper
    };
    const Case cases[] = {
        {"vec4 a = zq_c[2];", "vec4 a = zq_pc[2];"},
        {"ivec4 n = zq_i[0]; bool b = zq_b[1];", "ivec4 n = zq_pi[0]; bool b = zq_pb[1];"},
        {"vec4 zq_color; float domain; x.zq_c", "vec4 zq_color; float domain; x.zq_pc"},
        {"float f = 1e5 + 0x1Fu + 2.5;", "float f = 1e5 + 0x1Fu + 2.5;"},
        {"void main()\n{\n}\n", "void zq_main()\n{\n}\n"},
    };
    for (const Case& c : cases) {
        std::string pixel = AdaptPixelShader(c.glsl);
        // The comparison stops at the length of the expected text, because the adapter appends
        // more after it.
        EXPECT_EQ(pixel.substr(0, std::string(c.expectedPixel).size()), c.expectedPixel) << c.glsl;
    }
}

TEST(ShaderText, VertexStageKeepsItsBanksAndMovesItsSamplers) {
    std::string vertex = AdaptVertexShader("uniform vec4 zq_c[256];\nuniform sampler2D zq_s1;\nvoid main()\n{\n}\n");
    EXPECT_NE(vertex.find("uniform vec4 zq_c[256];"), std::string::npos);
    EXPECT_NE(vertex.find("uniform sampler2D zq_vs1;"), std::string::npos);
    // The offset is scaled by w because the later perspective divide takes w out again.
    EXPECT_NE(vertex.find("gl_Position.xy += zq_pixelOffset * gl_Position.w;"), std::string::npos);
}

TEST(ShaderText, AlphaTestOnlyWhereTheStageWritesColour) {
    EXPECT_NE(AdaptPixelShader("out vec4 zq_o_COLOR0;\nvoid main() {}\n").find("discard"), std::string::npos);
    EXPECT_EQ(AdaptPixelShader("void main() { gl_FragDepth = 0.5; }\n").find("discard"), std::string::npos);
}

TEST(ShaderText, PixelInputsWithoutAVertexOutputBecomeConstants) {
    const std::string pixel = "in vec4 zq_v_COLOR0;\nin vec4 zq_v_TEXCOORD0;\nin vec4 zq_v_COLOR1;\nvoid main() {}\n";
    const std::string matched = MatchPixelInputs("out vec4 zq_v_TEXCOORD0;\n", pixel);
    // With no vertex output to read, COLOR0 falls back to ones and COLOR1 to zeros; TEXCOORD0 has
    // a partner and stays an input.
    EXPECT_EQ(matched,
              "vec4 zq_v_COLOR0 = vec4(1.0);\nin vec4 zq_v_TEXCOORD0;\nvec4 zq_v_COLOR1 = vec4(0.0);\nvoid main() {}\n");
    EXPECT_EQ(MatchPixelInputs("out vec4 zq_v_COLOR0;\nout vec4 zq_v_TEXCOORD0;\nout vec4 zq_v_COLOR1;\n", pixel), pixel);
}

}  // namespace
}  // namespace d3d9
