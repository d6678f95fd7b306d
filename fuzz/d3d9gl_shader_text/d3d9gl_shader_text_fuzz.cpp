// Fuzz target for the OpenGL back end's rewriting of the GLSL that shader
// bytecode carries (bytecode may come from files). Both stages must end in
// the back end's own entry point, and text without any of the renamed names
// must come through unchanged in front of it.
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
    return 0;
}
