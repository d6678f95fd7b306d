// Fuzz target for the OpenGL back end's rewriting of the GLSL that shader
// bytecode carries (bytecode may come from files). Both stages must end in
// the back end's own entry point, and text without any of the renamed names
// must come through unchanged in front of it. Matching a pixel stage's
// inputs to a vertex stage leaves text without input declarations alone.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/d3d9gl/gl_shader_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string glsl(reinterpret_cast<const char*>(data), size);
    std::string pixel = d3d9::AdaptPixelShader(glsl);
    std::string vertex = d3d9::AdaptVertexShader(glsl);
    const std::string wrapper = "void main()\n{\n    zq_main();\n";
    if (pixel.rfind(wrapper) == std::string::npos || vertex.rfind(wrapper) == std::string::npos) std::abort();
    bool renames = false;
    for (const char* name : {"main", "zq_c", "zq_i", "zq_b", "zq_s"}) renames |= glsl.find(name) != std::string::npos;
    if (!renames && (pixel.compare(0, glsl.size(), glsl) != 0 || vertex.compare(0, glsl.size(), glsl) != 0)) {
        std::abort();
    }
    std::string vertexPart = glsl.substr(0, glsl.size() / 2), pixelPart = glsl.substr(glsl.size() / 2);
    std::string matched = d3d9::MatchPixelInputs(vertexPart, pixelPart);
    if (pixelPart.find("in vec4 zq_v_") == std::string::npos && matched != pixelPart) std::abort();
    return 0;
}
