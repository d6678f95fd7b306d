// The compiler stand-in: what it accepts, the bytecode it produces, and the
// errors it reports with their lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/d3d9/recording_backend.h"
#include "platform/d3dx/d3dx_shader.h"
#include "platform/d3dx/shader_blob.h"

namespace d3dx {
namespace {

// What the pixel generator writes for copy-texture, modulate-vertex-colour and fog.
const char kPixelShader[] =
    "extern uniform sampler Sampler0 : register(s0);\n"
    "extern uniform float3 FogColor : register(c31);\n"
    "\nstruct PS_IN\n{\n"
    "float4 color :COLOR0;\n"
    "float4 specularAndFog :COLOR1;\n"
    "float4 texcoord0 :TEXCOORD0;\n"
    "};\n\n"
    "struct PS_CURRENT\n{\nfloat4 color;\n};\n\n"
    "struct PS_OUT\n{\nfloat4 color :COLOR0;\n};\n\n"
    "PS_OUT main( PS_IN In )\n{\nPS_CURRENT Current;\nPS_OUT Out;\n"
    "\nCurrent.color = tex2D(Sampler0, In.texcoord0);\n"
    "\nCurrent.color = Current.color * In.color;\n"
    "\nCurrent.color.xyz = lerp(FogColor, Current.color.xyz, In.specularAndFog.w);\n"
    "\nOut.color = Current.color;\n"
    "\nreturn Out;\n}\n";

// A vertex shader in the generator's style: transform, skinning rows, point lights.
const char kVertexShader[] =
    "extern uniform float4x4 WorldViewProjection : register(c0);\n"
    "extern uniform float4 SkinBones[80 * 3] : register(c4);\n"
    "extern uniform float4 PointLightsPosition[2] : register(c250);\n"
    "extern uniform float4 PointLightsRadius[1] : register(c252);\n"
    "extern uniform float4 PointLightsColor[2] : register(c253);\n"
    "struct VS_IN\n{\nfloat4 position :POSITION0;\nfloat4 normal :NORMAL0;\nint4 indices :BLENDINDICES0;\n"
    "float4 texcoord1 :TEXCOORD1;\n};\n"
    "struct VS_CURRENT\n{\nfloat4 position;\nfloat4 normal;\nfloat4 color;\nint4 indices;\nfloat2 texcoord0;\n};\n"
    "struct VS_OUT\n{\nfloat4 position :POSITION;\nfloat4 diffuse :COLOR0;\nfloat2 texcoord0 :TEXCOORD0;\n};\n"
    "VS_OUT main( VS_IN In )\n{\nVS_CURRENT Current;\nVS_OUT Out;\n"
    "Current.position = In.position;\nCurrent.normal = In.normal;\nCurrent.indices = In.indices;\n"
    "Current.color = 0;\n"
    "Current.texcoord0 = In.texcoord1;\n"
    "float4 skinTempPosition = Current.position;\n"
    "Current.position.x = mul(skinTempPosition, SkinBones[Current.indices.x + 0]);\n"
    "Current.position.y = mul(skinTempPosition, SkinBones[Current.indices.x + 1]);\n"
    "Current.position.z = mul(skinTempPosition, SkinBones[Current.indices.x + 2]);\n"
    "float3 pointDistSquare;\nfloat4 pointDistInv, pointClamp, pointAtten;\n"
    "pointDistSquare = Current.position.xyz - PointLightsPosition[0].xyz;\n"
    "pointDistInv.x = dot(pointDistSquare, pointDistSquare);\n"
    "pointDistInv.x = 1.0f / sqrt(pointDistInv.x);\n"
    "pointClamp.x = dot(Current.normal.xyz, pointDistSquare);\n"
    "pointAtten.x = max(PointLightsRadius[0].x, pointDistInv.x);\n"
    "pointClamp.x = max(PointLightsPosition[0].w, -pointClamp.x);\n"
    "pointAtten.x -= PointLightsRadius[0].x;\n"
    "pointClamp.x *= pointAtten.x;\n"
    "Current.color.xyz += pointClamp.x * PointLightsColor[1].xyz;\n"
    "float fog = dot(Current.position, WorldViewProjection._m03_m13_m23_m33);\n"
    "Current.position = mul(Current.position, WorldViewProjection);\n"
    "\nOut.position = Current.position;\nOut.diffuse = Current.color;\nOut.texcoord0 = Current.texcoord0;\n"
    "\nreturn Out;\n}\n";

// Holds the outcome of one compile and owns the bytecode buffer. It is filled through a pointer
// and not copied, since two copies would both release the same buffer.
struct Compiled {
    HRESULT result = 0;
    ID3DXBuffer* code = nullptr;
    std::string errors;
    ~Compiled() {
        // A failed compile leaves no buffer to release.
        if (code != nullptr) code->Release();
    }
    // Needs a successful compile, because code is dereferenced without a check. The pointer is
    // valid only while this object keeps the buffer alive.
    const DWORD* Tokens() const { return static_cast<const DWORD*>(code->GetBufferPointer()); }
};

// Compiles source held in memory with the entry point "main", without macros or an include
// handler. With no file name to report, errors call the source "memory".
void CompileText(const std::string& text, const char* profile, Compiled* out) {
    ID3DXBuffer* errors = nullptr;
    // The source is passed with its length, and the last argument is null because no constant
    // table is wanted.
    out->result = D3DXCompileShader(text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, "main", profile,
                                    D3DXSHADER_DEBUG, &out->code, &errors, nullptr);
    if (errors != nullptr) {
        // The message is copied into the string so that the buffer can be released here; errors
        // stays empty when the compiler returns no buffer.
        out->errors = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
}

// Gets the GLSL carried in a token stream back as text, which lets the tests look for translated
// statements instead of comparing tokens.
std::string Disassemble(const DWORD* tokens) {
    ID3DXBuffer* text = nullptr;
    // ASSERT_EQ cannot be used in a function that returns a value. A failure is recorded here, and
    // the empty string returned below makes the callers' searches fail without touching a null
    // buffer.
    EXPECT_EQ(D3DXDisassembleShader(tokens, 0, nullptr, &text), d3d9::D3D_OK);
    if (text == nullptr) return std::string();
    // The whole buffer size is taken, so a terminator counted in it would stay in the string.
    // Callers look for a prefix or a substring and are not affected.
    std::string result(static_cast<const char*>(text->GetBufferPointer()), text->GetBufferSize());
    text->Release();
    return result;
}

TEST(D3DXCompile, GeneratedPixelShaderCompilesToStreamWithItsInputs) {
    Compiled compiled;
    CompileText(kPixelShader, "ps_2_0", &compiled);
    ASSERT_EQ(compiled.result, d3d9::D3D_OK) << compiled.errors;
    // The high word 0xFFFF marks a pixel shader, and the low word holds major version 2 and minor
    // version 0.
    EXPECT_EQ(D3DXGetShaderVersion(compiled.Tokens()), 0xFFFF0200u);
    // The size function receives just the pointer, so it has to find the length in bytes from the
    // stream itself, and that must agree with the buffer.
    EXPECT_EQ(D3DXGetShaderSize(compiled.Tokens()), compiled.code->GetBufferSize());

    // The call is not told how long the array is, so the array must be large enough for whatever
    // the shader declares.
    D3DXSEMANTIC semantics[64];
    UINT count = 0;
    ASSERT_EQ(D3DXGetShaderInputSemantics(compiled.Tokens(), semantics, &count), d3d9::D3D_OK);
    // The three members of PS_IN come back in the order they are declared: COLOR0, COLOR1,
    // TEXCOORD0.
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(semantics[0].Usage, UINT(d3d9::D3DDECLUSAGE_COLOR));
    EXPECT_EQ(semantics[1].Usage, UINT(d3d9::D3DDECLUSAGE_COLOR));
    EXPECT_EQ(semantics[1].UsageIndex, 1u);
    EXPECT_EQ(semantics[2].Usage, UINT(d3d9::D3DDECLUSAGE_TEXCOORD));

    const std::string glsl = Disassemble(compiled.Tokens());
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(glsl.rfind("// ps_2_0\n#version 450 core\n", 0), 0u) << glsl;
    EXPECT_NE(glsl.find("uniform sampler2D zq_s0;"), std::string::npos) << glsl;
    // Names from the source gain a leading underscore, while registers and generated names start
    // with zq_. The float4 coordinate is cut to .xy because a sampler2D takes two components.
    EXPECT_NE(glsl.find("_Current._color = texture(zq_s0, (_In._texcoord0).xy);"), std::string::npos) << glsl;
    // float3 = lerp(float3, float3, float) broadcasts the weight; the fog colour reads c31.
    EXPECT_NE(glsl.find("_Current._color.xyz = mix(zq_c[31].xyz, _Current._color.xyz, vec3(_In._specularAndFog.w));"),
              std::string::npos)
        << glsl;
    // The value main returns is held in zq_result first, and its members are then copied to the
    // stage outputs.
    EXPECT_NE(glsl.find("zq_o_COLOR0 = zq_result._color;"), std::string::npos) << glsl;
}

TEST(D3DXCompile, VertexShaderMapsRegistersMatricesAndTruncations) {
    Compiled compiled;
    CompileText(kVertexShader, "vs_2_0", &compiled);
    ASSERT_EQ(compiled.result, d3d9::D3D_OK) << compiled.errors;
    // Vertex shaders carry 0xFFFE in the high word where pixel shaders carry 0xFFFF.
    EXPECT_EQ(D3DXGetShaderVersion(compiled.Tokens()), 0xFFFE0200u);
    UINT count = 0;
    // A null array asks for the count alone; VS_IN has four members.
    ASSERT_EQ(D3DXGetShaderInputSemantics(compiled.Tokens(), nullptr, &count), d3d9::D3D_OK);
    EXPECT_EQ(count, 4u);

    const std::string glsl = Disassemble(compiled.Tokens());
    // A bone row indexed by an int: the array's first register plus the index.
    EXPECT_NE(glsl.find("_Current._position.x = dot(_skinTempPosition, zq_c[4 + ((_Current._indices.x + 0))]);"),
              std::string::npos)
        << glsl;
    // A column-major float4x4 at c0 is four column registers; mul(v, M) is v * M.
    EXPECT_NE(glsl.find("(_Current._position * mat4(zq_c[0], zq_c[1], zq_c[2], zq_c[3]))"), std::string::npos) << glsl;
    // A matrix's fourth column by element positions.
    EXPECT_NE(glsl.find("float _fog = dot(_Current._position, vec4((mat4(zq_c[0], zq_c[1], zq_c[2], zq_c[3]))[3][0]"),
              std::string::npos)
        << glsl;
    // float4 into float2 truncates; a scalar into float4 broadcasts.
    EXPECT_NE(glsl.find("_Current._texcoord0 = (_In._texcoord1).xy;"), std::string::npos) << glsl;
    EXPECT_NE(glsl.find("_Current._color = vec4(0);"), std::string::npos) << glsl;
    // The attribute is converted explicitly, since the source declares int4 and the generated
    // member is an ivec4.
    EXPECT_NE(glsl.find("_In._indices = ivec4(zq_a_BLENDINDICES0);"), std::string::npos) << glsl;
    // The POSITION output goes to the built-in gl_Position and not to a zq_v_ variable.
    EXPECT_NE(glsl.find("gl_Position = zq_result._position;"), std::string::npos) << glsl;
    // A float2 output is padded to a vec4 with 0 and 1. The stage variable is then a vec4 whatever
    // width the source gave it, which suits kPixelShader, where TEXCOORD0 is read as a float4.
    EXPECT_NE(glsl.find("zq_v_TEXCOORD0 = vec4(zq_result._texcoord0, 0.0, 1.0);"), std::string::npos) << glsl;
}

// Covers statements the two larger shaders do not use. In the matrix case float2x2(1, 2, 3, 4) has
// the rows (1, 2) and (3, 4), while a GLSL mat2 takes the same numbers as columns, so without the
// transpose mul would give other results.
TEST(D3DXCompile, ControlFlowConstructorsAndMatrixBuildsTranslate) {
    const char text[] =
        "extern uniform float4 Rows[2] : register(c250);\n"
        "struct VS_IN { float4 position : POSITION0; float4 weights : BLENDWEIGHT0; };\n"
        "struct VS_OUT { float4 position : POSITION; float fog : FOG; };\n"
        "VS_OUT main( VS_IN In )\n{\nVS_OUT Out;\n"
        "float4 clampValue = 0;\n"
        "if (In.weights.x > 0.5f) { Out.fog = 1.0f; } else Out.fog = 0;\n"
        "for (int i = 0; i < 2; i += 1) clampValue.xy += Rows[i].xy * 0.5h;\n"
        "float2x2 m = float2x2(1, 2, 3, 4);\n"
        "clampValue.zw = mul(clampValue.xy, m);\n"
        "Out.position = float4(clampValue.xyz, 1);\n"
        "return Out;\n}\n";
    Compiled compiled;
    // The branch and the loop are accepted even under the vs_1_1 profile.
    CompileText(text, "vs_1_1", &compiled);
    ASSERT_EQ(compiled.result, d3d9::D3D_OK) << compiled.errors;
    const std::string glsl = Disassemble(compiled.Tokens());
    EXPECT_NE(glsl.find("if ((_In._weights.x > 0.5))"), std::string::npos) << glsl;
    // The array starts at c250, so the second pass, with i = 1, reads c251. The scalar 0.5h loses
    // its suffix and is widened to a vec2 to match the .xy operand.
    EXPECT_NE(glsl.find("_clampValue.xy += ((zq_c[250 + (_i)]).xy * vec2(0.5));"), std::string::npos) << glsl;
    // Rows given row by row become a GLSL matrix filled by columns, turned.
    EXPECT_NE(glsl.find("mat2 _m = transpose(mat2(float(1), float(2), float(3), float(4)));"), std::string::npos) << glsl;
    // The fog output is a scalar widened to its vec4 stage value.
    EXPECT_NE(glsl.find("zq_v_FOG0 = vec4(zq_result._fog, 0.0, 0.0, 1.0);"), std::string::npos) << glsl;
}

TEST(D3DXCompile, EveryProfileGivesItsVersionToken) {
    // The low word is the major version followed by the minor: ps_1_4 gives 0x0104. ps_2_a has a
    // letter in place of a minor number and is given 1.
    const struct {
        const char* profile;
        uint32_t version;
    } cases[] = {{"ps_1_1", 0xFFFF0101}, {"ps_1_4", 0xFFFF0104}, {"ps_2_a", 0xFFFF0201}, {"ps_3_0", 0xFFFF0300}};
    for (const auto& c : cases) {
        // Declared inside the loop so that each pass starts empty and releases its own buffer.
        Compiled compiled;
        CompileText(kPixelShader, c.profile, &compiled);
        ASSERT_EQ(compiled.result, d3d9::D3D_OK) << c.profile << compiled.errors;
        EXPECT_EQ(D3DXGetShaderVersion(compiled.Tokens()), c.version) << c.profile;
    }
    Compiled vertex;
    CompileText(kVertexShader, "vs_3_0", &vertex);
    ASSERT_EQ(vertex.result, d3d9::D3D_OK);
    EXPECT_EQ(D3DXGetShaderVersion(vertex.Tokens()), 0xFFFE0300u);
}

// Each faulty program names the line (and column) of its fault.
TEST(D3DXCompile, ErrorsNameTheirLine) {
    const std::string header = "struct PS_OUT\n{\nfloat4 color :COLOR0;\n};\nPS_OUT main()\n{\nPS_OUT Out;\n";
    const struct {
        std::string text;
        const char* where;
        const char* what;
    } cases[] = {
        {header + "Out.color = missing;\nreturn Out;\n}\n", "memory(8,13)", "undeclared identifier 'missing'"},
        {header + "float3 v = 1;\nOut.color = v;\nreturn Out;\n}\n", "memory(9,11)",
         "cannot implicitly convert from 'float3' to 'float4'"},
        {header + "Out.color = 1\nreturn Out;\n}\n", "memory(9,1)", "unexpected token 'return', expected ';'"},
        {header + "Out.color.xq = 1;\nreturn Out;\n}\n", "memory(8,1)", "invalid subscript 'xq'"},
        {header + "Out.color = 1;\n}\n", "memory(5,8)", "function must return a value"},
        {header + "Out.color.xx = 1;\nreturn Out;\n}\n", "memory(8,14)", "l-value specifies const object"},
        {header + "Out.color = 1;\nreturn Out;\n", "memory(10,1)", "unexpected end of file"},
        {"extern uniform float4 A : register(c3);\nextern uniform float4x4 B : register(c0);\n" + header +
             "Out.color = A;\nreturn Out;\n}\n",
         "memory(2,38)", "register 'c0' is already in use"},
        {"extern uniform float4 A : register(c2);\n" + header + "A = 1;\nOut.color = A;\nreturn Out;\n}\n",
         "memory(9,3)", "l-value specifies const object"},
        {"#define X 1\n" + header, "memory(1,1)", "preprocessor"},
        {header + "Out.color = tex2D(Out.color, 0);\nreturn Out;\n}\n", "memory(8,19)",
         "first argument must be a sampler"},
        {header + "Out.color = mul(float3(1, 2, 3), float4x4(1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1));\nreturn Out;\n}\n",
         "memory(8,13)", "no matching overload"},
    };
    for (const auto& c : cases) {
        Compiled compiled;
        CompileText(c.text, "ps_2_0", &compiled);
        // Failure codes are negative HRESULTs, so the test does not depend on which one is
        // returned.
        EXPECT_LT(compiled.result, 0) << c.text;
        EXPECT_EQ(compiled.code, nullptr);
        // Position and message are searched for separately, so the text around them may change
        // without breaking the test.
        EXPECT_NE(compiled.errors.find(c.where), std::string::npos) << compiled.errors;
        EXPECT_NE(compiled.errors.find(c.what), std::string::npos) << compiled.errors;
    }
}

TEST(D3DXCompile, VertexShaderWithoutPositionAndUnknownProfileFail) {
    const char text[] =
        "struct VS_OUT\n{\nfloat4 diffuse :COLOR0;\n};\nVS_OUT main()\n{\nVS_OUT Out;\nOut.diffuse = 1;\nreturn "
        "Out;\n}\n";
    Compiled compiled;
    // The source is well formed but has COLOR0 as its sole output, and a vertex shader must also
    // give a POSITION.
    CompileText(text, "vs_2_0", &compiled);
    EXPECT_LT(compiled.result, 0);
    EXPECT_NE(compiled.errors.find("POSITION"), std::string::npos) << compiled.errors;

    Compiled unknown;
    // The same source compiles under other profiles in the tests above, so the profile name is
    // what fails here.
    CompileText(kPixelShader, "ps_4_0", &unknown);
    EXPECT_LT(unknown.result, 0);
    EXPECT_NE(unknown.errors.find("unknown profile 'ps_4_0'"), std::string::npos);

    Compiled missingEntry;
    // The text parses but declares no function, so the lookup of "main" is what fails.
    CompileText("struct A { float4 c : COLOR0; };\n", "ps_2_0", &missingEntry);
    EXPECT_NE(missingEntry.errors.find("'main': entrypoint not found"), std::string::npos) << missingEntry.errors;
}

TEST(D3DXCompile, FromFileNamesThePathInErrors) {
    // mkstemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/zq_d3dx_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The stream takes over the descriptor, and fclose below closes both.
    FILE* file = fdopen(fd, "w");
    std::fputs("struct PS_OUT { float4 c : COLOR0; };\nPS_OUT main()\n{\nPS_OUT o;\no.c = nothing;\nreturn o;\n}\n",
               file);
    // Closing flushes the text to disk before the compiler opens the file by its path.
    std::fclose(file);
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_LT(D3DXCompileShaderFromFileA(path, nullptr, nullptr, "main", "ps_2_0",
                                         D3DXSHADER_DEBUG | D3DXSHADER_SKIPOPTIMIZATION, &code, &errors, nullptr),
              0);
    ASSERT_NE(errors, nullptr);
    const std::string text = static_cast<const char*>(errors->GetBufferPointer());
    errors->Release();
    EXPECT_NE(text.find(std::string(path) + "(5,7): error"), std::string::npos) << text;
    std::remove(path);

    // A file that cannot be opened must fail cleanly even when the caller passes no error buffer,
    // and must leave code null.
    EXPECT_LT(D3DXCompileShaderFromFileA("/nonexistent/zq.psh", nullptr, nullptr, "main", "ps_2_0", 0, &code,
                                         nullptr, nullptr),
              0);
    EXPECT_EQ(code, nullptr);
}

// Takes the compiler's output on to the device: both streams must be accepted by the shader
// creation calls of a recording backend set up with full capabilities.
TEST(D3DXCompile, RecordingDeviceAcceptsTheBytecode) {
    d3d9::RecordingBackend backend(d3d9::MakeRecordingConfig(d3d9::CapsPreset::Full));
    d3d9::IDirect3D9* d3d = backend.CreateDirect3D9();
    d3d9::D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 64;
    p.BackBufferFormat = d3d9::D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = d3d9::D3DSWAPEFFECT_COPY;
    // An arbitrary non-null handle; this test creates no window.
    p.hDeviceWindow = reinterpret_cast<d3d9::HWND>(uintptr_t(0x10));
    p.Windowed = 1;
    d3d9::IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, d3d9::D3DDEVTYPE_HAL, p.hDeviceWindow, d3d9::D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &p, &device),
              d3d9::D3D_OK);
    Compiled vertex, pixel;
    CompileText(kVertexShader, "vs_2_0", &vertex);
    CompileText(kPixelShader, "ps_2_0", &pixel);
    d3d9::IDirect3DVertexShader9* vs = nullptr;
    d3d9::IDirect3DPixelShader9* ps = nullptr;
    ASSERT_EQ(device->CreateVertexShader(vertex.Tokens(), &vs), d3d9::D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(pixel.Tokens(), &ps), d3d9::D3D_OK);
    // The device hands the same stream back.
    d3d9::UINT size = 0;
    // A null destination asks GetFunction for the size alone, so the comparison below is of byte
    // lengths and not of contents.
    ASSERT_EQ(vs->GetFunction(nullptr, &size), d3d9::D3D_OK);
    EXPECT_EQ(size, vertex.code->GetBufferSize());
    // The shaders are released before the device that made them, and the device before the
    // Direct3D object.
    vs->Release();
    ps->Release();
    device->Release();
    d3d->Release();
}

// Writes a valid blob and reads it back first, so the refusals that follow can be put down to the
// one thing changed in each stream.
TEST(D3DXBlob, HostileStreamsAreRefused) {
    ShaderBlob blob;
    blob.version = 0xFFFF0200;
    blob.inputs = {{10, 0}, {5, 3}};
    // A Direct3D 9 comment token stores its length in 15 bits, counted in DWORDs, so one comment
    // holds at most 32767 * 4 = 131068 bytes. These 300000 characters need at least three
    // comments, which the reader must join again.
    blob.glsl = std::string(300000, 'x');  // longer than one comment holds
    std::vector<uint32_t> tokens = WriteShaderBlob(blob);
    ShaderBlob read;
    // The length is given in tokens, not bytes.
    ASSERT_TRUE(ReadShaderBlob(tokens.data(), tokens.size(), &read));
    EXPECT_EQ(read.glsl, blob.glsl);
    ASSERT_EQ(read.inputs.size(), 2u);
    EXPECT_EQ(read.inputs[1].usageIndex, 3u);

    // Truncated before the end token, a wrong version, an input count that
    // disagrees with its comment, an instruction token inside the wrapper.
    EXPECT_FALSE(ReadShaderBlob(tokens.data(), tokens.size() - 1, &read));
    // Each damaged stream starts as a fresh copy of the good one, so the faults do not add up.
    std::vector<uint32_t> wrongVersion = tokens;
    wrongVersion[0] = 0x12345678;
    EXPECT_FALSE(ReadShaderBlob(wrongVersion.data(), wrongVersion.size(), &read));
    // The size function has no error code to return, so a version it does not recognise gives 0
    // bytes.
    EXPECT_EQ(D3DXGetShaderSize(wrongVersion.data()), 0u);
    std::vector<uint32_t> badCount = tokens;
    // Token 3 holds the number of inputs, which is 2 in the blob written above.
    badCount[3] = 7;
    EXPECT_FALSE(ReadShaderBlob(badCount.data(), badCount.size(), &read));
    // A pixel shader version, one ordinary instruction token and the end token: framed like a
    // shader stream, but with no GLSL inside.
    const uint32_t instruction[] = {0xFFFF0200, 0x00000001, 0x0000FFFF};
    EXPECT_FALSE(ReadShaderBlob(instruction, 3, &read));
    D3DXSEMANTIC semantics[64];
    UINT count = 99;
    // The public entry point must refuse the same stream with a failure code.
    EXPECT_LT(D3DXGetShaderInputSemantics(instruction, semantics, &count), 0);
}

}  // namespace
}  // namespace d3dx
