// Writing and adapting GLSL for the OpenGL back end.
#include "platform/d3d9gl/gl_shader_text.h"

#include <cctype>
#include <cstring>

#include "platform/d3d9/recording_device.h"

namespace d3d9 {
namespace {

// Texture stage operations and arguments (D3DTEXTUREOP, D3DTA_*).
enum : uint32_t {
    // The values count up from 1 in Direct3D's own order, because raw texture stage states are
    // compared with them: kOpModulate is 4 and kOpLerp 26. Inserting or moving a name would shift
    // all that follow.
    kOpDisable = 1, kOpSelectArg1, kOpSelectArg2, kOpModulate, kOpModulate2x, kOpModulate4x, kOpAdd, kOpAddSigned,
    kOpAddSigned2x, kOpSubtract, kOpAddSmooth, kOpBlendDiffuseAlpha, kOpBlendTextureAlpha, kOpBlendFactorAlpha,
    kOpBlendTextureAlphaPm, kOpBlendCurrentAlpha, kOpPremodulate, kOpModulateAlphaAddColor,
    kOpModulateColorAddAlpha, kOpModulateInvAlphaAddColor, kOpModulateInvColorAddAlpha, kOpBumpEnvMap,
    kOpBumpEnvMapLuminance, kOpDotProduct3, kOpMultiplyAdd, kOpLerp,
};
// The low four bits choose the source and the two flags above them modify it, so they can be
// combined freely.
enum : uint32_t {
    kArgDiffuse = 0, kArgCurrent, kArgTexture, kArgFactor, kArgSpecular, kArgTemp, kArgConstant,
    kArgSelectMask = 0xF, kArgComplement = 0x10, kArgAlphaReplicate = 0x20,
};
// Also sets the number of texture coordinate sets. The eight entries of zq_ff_constant and the
// twelve input locations in FixedVertexShader are written out as numbers and have to follow if
// this changes.
constexpr uint32_t kStages = 8;

// The cast matters: passing a negative char to isalnum is undefined.
bool IdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Replaces whole identifiers for which `rename` gives a new name.
template <class Rename>
std::string RenameIdentifiers(const std::string& text, Rename rename) {
    std::string out;
    out.reserve(text.size() + 64);
    size_t at = 0;
    while (at < text.size()) {
        // Anything that cannot begin an identifier is copied as it stands, one character at a time
        // unless it is a number. Each branch moves forward by at least one character, so the loop
        // ends.
        if (!IdentifierChar(text[at]) || std::isdigit(static_cast<unsigned char>(text[at]))) {
            // Numbers are skipped whole so that 1e5 or 0x1F stay intact.
            size_t end = at + 1;
            if (std::isdigit(static_cast<unsigned char>(text[at]))) {
                while (end < text.size() && (IdentifierChar(text[end]) || text[end] == '.')) ++end;
            }
            out.append(text, at, end - at);
            at = end;
            continue;
        }
        size_t end = at;
        while (end < text.size() && IdentifierChar(text[end])) ++end;
        // Words are compared whole, so renaming "main" leaves "main_loop" alone.
        std::string word = text.substr(at, end - at);
        std::string renamed = rename(word);
        // An empty result from the callback means "keep the word".
        out += renamed.empty() ? word : renamed;
        at = end;
    }
    return out;
}

// The entry point becomes zq_main so that a wrapper can run after it.
std::string RenameMain(const std::string& glsl) {
    return RenameIdentifiers(glsl, [](const std::string& word) {
        return word == "main" ? std::string("zq_main") : std::string();
    });
}

// Alpha is rounded to a whole number from 0 to 255 before the comparison, so zq_alphaRef must be
// on that scale too. An alpha of 0.5 becomes 128: with function 7 it passes against 128 and fails
// against 129. The cases follow Direct3D's comparison values, and any value outside 1 to 7 passes.
const char kAlphaTest[] =
    "uniform int zq_alphaFunc;\n"
    "uniform float zq_alphaRef;\n"
    "bool zq_alphaPasses(float alpha)\n{\n"
    "    float a = floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);\n"
    "    switch (zq_alphaFunc) {\n"
    "    case 1: return false;\n"
    "    case 2: return a < zq_alphaRef;\n"
    "    case 3: return a == zq_alphaRef;\n"
    "    case 4: return a <= zq_alphaRef;\n"
    "    case 5: return a > zq_alphaRef;\n"
    "    case 6: return a != zq_alphaRef;\n"
    "    case 7: return a >= zq_alphaRef;\n"
    "    default: return true;\n"
    "    }\n}\n";

// Names the usages to which FixedInputLocation can give a location. A usage added there needs a
// name here too, or FixedVertexShader will not declare it.
const char* SemanticName(uint32_t usage) {
    switch (usage) {
        case D3DDECLUSAGE_POSITION: return "POSITION";
        case D3DDECLUSAGE_NORMAL: return "NORMAL";
        case D3DDECLUSAGE_TEXCOORD: return "TEXCOORD";
        case D3DDECLUSAGE_POSITIONT: return "POSITIONT";
        case D3DDECLUSAGE_COLOR: return "COLOR";
        default: return nullptr;
    }
}

// Builds a GLSL expression for one stage argument. Each result is a name, a call, an indexed name
// or a parenthesised term, so Operation can append ".a" or put it beside any operator without
// changing its meaning.
std::string Arg(uint32_t arg, uint32_t stage) {
    std::string base;
    switch (arg & kArgSelectMask) {
        case kArgDiffuse: base = "zq_v_COLOR0"; break;
        case kArgCurrent: base = "current"; break;
        case kArgTexture: base = "texel" + std::to_string(stage); break;
        case kArgFactor: base = "zq_ff_tfactor"; break;
        case kArgSpecular: base = "zq_v_COLOR1"; break;
        case kArgTemp: base = "temp"; break;
        case kArgConstant: base = "zq_ff_constant[" + std::to_string(stage) + "]"; break;
        default: base = "vec4(1.0)"; break;
    }
    // Replication comes before the complement. For stage 0, 0x32 picks the texture, becomes
    // vec4(texel0.a) and ends as (vec4(1.0) - vec4(texel0.a)).
    if ((arg & kArgAlphaReplicate) != 0) base = "vec4(" + base + ".a)";
    if ((arg & kArgComplement) != 0) base = "(vec4(1.0) - " + base + ")";
    return base;
}

// The value of one stage operation as a vec4 expression.
std::string Operation(uint32_t op, const std::string& a0, const std::string& a1, const std::string& a2,
                      uint32_t stage) {
    const std::string texel = "texel" + std::to_string(stage);
    switch (op) {
        case kOpSelectArg1: return a1;
        case kOpSelectArg2: return a2;
        case kOpModulate: return a1 + " * " + a2;
        case kOpModulate2x: return a1 + " * " + a2 + " * 2.0";
        case kOpModulate4x: return a1 + " * " + a2 + " * 4.0";
        case kOpAdd: return a1 + " + " + a2;
        case kOpAddSigned: return a1 + " + " + a2 + " - vec4(0.5)";
        // The parentheses are needed here so that the doubling covers the whole sum; the plain
        // signed add has no factor and goes without.
        case kOpAddSigned2x: return "(" + a1 + " + " + a2 + " - vec4(0.5)) * 2.0";
        case kOpSubtract: return a1 + " - " + a2;
        case kOpAddSmooth: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
        // GLSL's mix returns its first argument at weight 0, so a2 comes first: full alpha then
        // yields a1. The other blends and kOpLerp use the same order.
        case kOpBlendDiffuseAlpha: return "mix(" + a2 + ", " + a1 + ", zq_v_COLOR0.a)";
        case kOpBlendTextureAlpha: return "mix(" + a2 + ", " + a1 + ", " + texel + ".a)";
        case kOpBlendFactorAlpha: return "mix(" + a2 + ", " + a1 + ", zq_ff_tfactor.a)";
        // The first argument is added unscaled because its colour already contains the alpha; only
        // the second is weighted.
        case kOpBlendTextureAlphaPm: return a1 + " + " + a2 + " * (1.0 - " + texel + ".a)";
        case kOpBlendCurrentAlpha: return "mix(" + a2 + ", " + a1 + ", current.a)";
        case kOpModulateAlphaAddColor: return a1 + " + " + a1 + ".a * " + a2;
        case kOpModulateColorAddAlpha: return a1 + " * " + a2 + " + vec4(" + a1 + ".a)";
        case kOpModulateInvAlphaAddColor: return "(1.0 - " + a1 + ".a) * " + a2 + " + " + a1;
        case kOpModulateInvColorAddAlpha: return "(vec4(1.0) - " + a1 + ") * " + a2 + " + vec4(" + a1 + ".a)";
        // Moves both colours from 0..1 to signed values around zero; the factor 4 makes up for
        // their half range. Two arguments of (1.0, 0.5, 0.5) give 0.25 * 4 = 1.
        case kOpDotProduct3: return "vec4(dot(" + a1 + ".rgb - 0.5, " + a2 + ".rgb - 0.5) * 4.0)";
        case kOpMultiplyAdd: return a0 + " + " + a1 + " * " + a2;
        case kOpLerp: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
        default: return a1;  // premodulate and bump mapping are not drawn: the first argument stands in
    }
}

}  // namespace

// Fixes the input locations of the fixed-function vertex stage: 0 position, 1 normal, 2 and 3
// colours, 4 to 11 texture coordinates. COLOR 1 maps to 3 and TEXCOORD 7 to 11, while TEXCOORD 8
// gives -1, which callers must treat as "not used". Both kinds of position share location 0.
int FixedInputLocation(uint32_t usage, uint32_t usageIndex) {
    switch (usage) {
        case D3DDECLUSAGE_POSITION:
        case D3DDECLUSAGE_POSITIONT: return usageIndex == 0 ? 0 : -1;
        case D3DDECLUSAGE_NORMAL: return usageIndex == 0 ? 1 : -1;
        case D3DDECLUSAGE_COLOR: return usageIndex < 2 ? int(2 + usageIndex) : -1;
        case D3DDECLUSAGE_TEXCOORD: return usageIndex < kStages ? int(4 + usageIndex) : -1;
        default: return -1;
    }
}

std::string AdaptVertexShader(const std::string& glsl) {
    // Vertex samplers are units of their own, apart from the pixel ones.
    std::string text = RenameIdentifiers(RenameMain(glsl), [](const std::string& word) {
        // The size test keeps the look at character 4 in range, and the digit test limits the
        // change to numbered samplers: zq_s3 becomes zq_vs3, while a longer name such as zq_scale
        // stays.
        bool sampler = word.size() > 4 && word.compare(0, 4, "zq_s") == 0 &&
                       std::isdigit(static_cast<unsigned char>(word[4]));
        return sampler ? "zq_vs" + word.substr(4) : std::string();
    });
    // The new main runs the original code first, because it adjusts the position that code wrote.
    // Multiplying by w cancels the later perspective divide, so the shift on screen is the same at
    // every depth.
    text += "uniform vec2 zq_pixelOffset;\n"
            "void main()\n{\n    zq_main();\n    gl_Position.xy += zq_pixelOffset * gl_Position.w;\n}\n";
    return text;
}

// The constant arrays get names of their own because uniforms with the same name in a linked
// program are one uniform; the vertex and pixel stages would otherwise share their constants.
std::string AdaptPixelShader(const std::string& glsl) {
    std::string text = RenameIdentifiers(RenameMain(glsl), [](const std::string& word) {
        if (word == "zq_c") return std::string("zq_pc");
        if (word == "zq_i") return std::string("zq_pi");
        if (word == "zq_b") return std::string("zq_pb");
        return std::string();
    });
    // Has to come before the new main, since GLSL needs the function declared before its call.
    text += kAlphaTest;
    text += "void main()\n{\n    zq_main();\n";
    // A shader that never mentions colour output 0 gets no alpha test, as the name would be
    // undeclared and the shader would not compile.
    if (text.find("zq_o_COLOR0") != std::string::npos) {
        text += "    if (!zq_alphaPasses(zq_o_COLOR0.a)) discard;\n";
    }
    text += "}\n";
    return text;
}

// Makes a pixel shader link with a vertex shader that writes fewer outputs. An input without a
// matching output turns into an ordinary global with a constant value: white for the first colour,
// zero for the rest. The vertex text has to spell its outputs exactly as "out vec4 name;" to be
// found.
std::string MatchPixelInputs(const std::string& vertex, const std::string& pixel) {
    const std::string declaration = "in vec4 zq_v_";
    std::string out;
    size_t at = 0;
    for (size_t found = pixel.find(declaration); found != std::string::npos; found = pixel.find(declaration, at)) {
        size_t end = pixel.find(';', found);
        // A declaration with no semicolon ends the search, and the remaining text is copied
        // unchanged below.
        if (end == std::string::npos) break;
        bool lineStart = found == 0 || pixel[found - 1] == '\n';
        // The 8 is the length of "in vec4 ", so the name starts at its zq_v_ prefix.
        std::string name = pixel.substr(found + 8, end - found - 8);
        out.append(pixel, at, found - at);
        // A declaration that does not start its line, for instance behind a qualifier, is copied
        // as it is. For a missing zq_v_TEXCOORD3, the line becomes "vec4 zq_v_TEXCOORD3 =
        // vec4(0.0);".
        if (lineStart && vertex.find("out vec4 " + name + ";") == std::string::npos) {
            out += "vec4 " + name + (name == "zq_v_COLOR0" ? " = vec4(1.0)" : " = vec4(0.0)");
        } else {
            out.append(pixel, found, end - found);
        }
        // Resumes at the semicolon, not after it, so the next append copies it for either branch.
        at = end;
    }
    out.append(pixel, at, std::string::npos);
    return out;
}

// Writes a vertex shader suited to one vertex declaration. A first pass records which locations
// are filled and whether positions are already transformed; the text then reads only inputs that
// exist and gives the others constants.
std::string FixedVertexShader(const RecordingVertexDeclaration& declaration) {
    bool transformed = false;
    // One flag for each location that FixedInputLocation can return, 0 to 11.
    bool present[12] = {};
    for (const D3DVERTEXELEMENT9& element : declaration.Elements()) {
        int location = FixedInputLocation(element.Usage, element.UsageIndex);
        if (location < 0 || present[location]) continue;
        present[location] = true;
        transformed |= element.Usage == D3DDECLUSAGE_POSITIONT;
    }
    std::string text = "#version 450 core\n// fixed-function vertex stage\n";
    for (const D3DVERTEXELEMENT9& element : declaration.Elements()) {
        int location = FixedInputLocation(element.Usage, element.UsageIndex);
        if (location < 0 || SemanticName(element.Usage) == nullptr) continue;
        text += "layout(location = " + std::to_string(location) + ") in vec4 zq_a_" + SemanticName(element.Usage) +
                std::to_string(element.UsageIndex) + ";\n";
    }
    text += "uniform mat4 zq_ff_worldViewProj;\nuniform vec4 zq_ff_viewport;\nuniform vec2 zq_pixelOffset;\n"
            "out vec4 zq_v_COLOR0;\nout vec4 zq_v_COLOR1;\n";
    // All eight sets are always written, so the pixel stage finds an output for whichever set it
    // reads.
    for (uint32_t i = 0; i < kStages; ++i) text += "out vec4 zq_v_TEXCOORD" + std::to_string(i) + ";\n";
    text += "void main()\n{\n";
    if (transformed) {
        // Screen coordinates with 1/w: back to clip space, so that the
        // rasteriser interpolates with perspective as Direct3D does.
        text += "    vec4 p = zq_a_POSITIONT0;\n"
                "    float w = p.w != 0.0 ? 1.0 / p.w : 1.0;\n"
                "    vec2 ndc = vec2((p.x - zq_ff_viewport.x) / zq_ff_viewport.z * 2.0 - 1.0,\n"
                "                    1.0 - (p.y - zq_ff_viewport.y) / zq_ff_viewport.w * 2.0);\n"
                "    gl_Position = vec4(ndc, p.z, 1.0) * w;\n";
    } else if (present[0]) {
        text += "    gl_Position = zq_ff_worldViewProj * vec4(zq_a_POSITION0.xyz, 1.0);\n";
    } else {
        // With no position at all, each vertex lands on the same point, so triangles cover no
        // area.
        text += "    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);\n";
    }
    text += "    gl_Position.xy += zq_pixelOffset * gl_Position.w;\n";
    // A missing first colour counts as white, so that modulating by it changes nothing; a missing
    // second colour is black and adds nothing.
    text += present[2] ? "    zq_v_COLOR0 = zq_a_COLOR0;\n" : "    zq_v_COLOR0 = vec4(1.0);\n";
    text += present[3] ? "    zq_v_COLOR1 = zq_a_COLOR1;\n" : "    zq_v_COLOR1 = vec4(0.0);\n";
    for (uint32_t i = 0; i < kStages; ++i) {
        std::string name = std::to_string(i);
        text += "    zq_v_TEXCOORD" + name + " = " +
                (present[4 + i] ? "zq_a_TEXCOORD" + name : std::string("vec4(0.0, 0.0, 0.0, 1.0)")) + ";\n";
    }
    text += "}\n";
    return text;
}

// Turns the device's texture stages into one pixel shader. Declarations and body grow side by side
// in two strings and are joined at the end, since a stage found late in the loop may still need a
// uniform or input at the top. The text depends on stage states and on the kind of texture bound,
// while factors and constants stay uniforms.
std::string FixedPixelShader(const RecordingDevice& device) {
    std::string declarations = "#version 450 core\n// fixed-function pixel stage\n"
                               "in vec4 zq_v_COLOR0;\nin vec4 zq_v_COLOR1;\n"
                               "uniform vec4 zq_ff_tfactor;\nuniform vec4 zq_ff_constant[8];\n"
                               "uniform bool zq_ff_specular;\n"
                               "layout(location = 0) out vec4 zq_o_COLOR0;\n";
    // The chain starts with the diffuse colour as "current", so with the first stage disabled the
    // pixel is simply that colour.
    std::string body = "void main()\n{\n    vec4 current = zq_v_COLOR0;\n    vec4 temp = vec4(0.0);\n";
    bool declaredCoordinates[kStages] = {};
    for (uint32_t stage = 0; stage < kStages; ++stage) {
        uint32_t colorOp = device.TextureStageState(stage, D3DTSS_COLOROP);
        // The first disabled colour operation ends the chain, even if later stages are set up.
        if (colorOp == kOpDisable) break;
        uint32_t alphaOp = device.TextureStageState(stage, D3DTSS_ALPHAOP);
        std::string s = std::to_string(stage);
        RecordingTextureBase* texture = device.BoundTexture(stage);
        if (texture != nullptr) {
            D3DRESOURCETYPE type = texture->Store().Description().type;
            // Only the low 16 bits hold the set number. A set past the last one falls back to 0: 9
            // is read as set 0.
            uint32_t set = device.TextureStageState(stage, D3DTSS_TEXCOORDINDEX) & 0xFFFF;
            if (set >= kStages) set = 0;
            std::string coordinates = "zq_v_TEXCOORD" + std::to_string(set);
            // Two stages may read the same set, and declaring an input twice would not compile.
            if (!declaredCoordinates[set]) {
                declarations += "in vec4 " + coordinates + ";\n";
                declaredCoordinates[set] = true;
            }
            const char* sampler = type == D3DRTYPE_CUBETEXTURE     ? "samplerCube"
                                  : type == D3DRTYPE_VOLUMETEXTURE ? "sampler3D"
                                                                   : "sampler2D";
            const char* swizzle = type == D3DRTYPE_TEXTURE ? ".xy" : ".xyz";
            declarations += std::string("uniform ") + sampler + " zq_s" + s + ";\n";
            body += "    vec4 texel" + s + " = texture(zq_s" + s + ", " + coordinates + swizzle + ");\n";
        } else {
            // An empty stage samples as opaque white, so modulating by its texel leaves the other
            // argument unchanged.
            body += "    vec4 texel" + s + " = vec4(1.0);\n";
        }
        std::string c = Operation(colorOp, Arg(device.TextureStageState(stage, D3DTSS_COLORARG0), stage),
                                  Arg(device.TextureStageState(stage, D3DTSS_COLORARG1), stage),
                                  Arg(device.TextureStageState(stage, D3DTSS_COLORARG2), stage), stage);
        // A disabled alpha operation passes on the alpha of "current", while the colour operation
        // of the stage still runs.
        std::string a = alphaOp == kOpDisable
                            ? std::string("current")
                            : Operation(alphaOp, Arg(device.TextureStageState(stage, D3DTSS_ALPHAARG0), stage),
                                        Arg(device.TextureStageState(stage, D3DTSS_ALPHAARG1), stage),
                                        Arg(device.TextureStageState(stage, D3DTSS_ALPHAARG2), stage), stage);
        bool toTemp = (device.TextureStageState(stage, D3DTSS_RESULTARG) & kArgSelectMask) == kArgTemp;
        const char* result = toTemp ? "temp" : "current";
        // Both parts are computed before the result is assigned, so the alpha expression still
        // sees the old "current". Clamping after each stage keeps sums such as 0.8 + 0.7 at 1.0
        // before the next stage uses them. The braces let every stage reuse the names rgb and
        // alpha.
        body += "    {\n        vec4 rgb = clamp(" + c + ", 0.0, 1.0);\n        vec4 alpha = clamp(" + a +
                ", 0.0, 1.0);\n        " + result + " = vec4(rgb.rgb, alpha.a);\n    }\n";
    }
    // The specular colour is added after the last stage and touches only rgb, so the alpha test
    // sees the alpha the stages produced.
    body += "    if (zq_ff_specular) current.rgb = clamp(current.rgb + zq_v_COLOR1.rgb, 0.0, 1.0);\n"
            "    if (!zq_alphaPasses(current.a)) discard;\n"
            "    zq_o_COLOR0 = current;\n}\n";
    // The alpha test text sits between the two parts, because it must follow the version line and
    // precede main.
    return declarations + kAlphaTest + body;
}

}  // namespace d3d9
