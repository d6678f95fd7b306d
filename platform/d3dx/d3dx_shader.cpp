// D3DX shader functions over the stand-in compiler.
#include "platform/d3dx/d3dx_shader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/d3d9/shader_bytecode.h"
#include "platform/d3dx/hlsl_parser.h"
#include "platform/d3dx/hlsl_translate.h"
#include "platform/d3dx/shader_blob.h"

namespace d3dx {

// Turns shader source into a token stream that carries GLSL, and reads such streams back. Both
// compile entry points end in Compile, which picks a profile, parses, translates and packs the
// GLSL with its version and input list into a blob. Disassembly and the semantics query unpack
// that blob, while the size and version queries only scan the tokens. Results and error texts
// leave in reference-counted buffers that the caller must release.
ID3DXBuffer* ID3DXBuffer::Create(const void* data, size_t size) {
    auto* buffer = new ID3DXBuffer();
    buffer->m_data = std::calloc(size + 1, 1);  // one spare zero so texts end
    // The spare byte is not counted, so GetBufferSize gives the caller's size exactly.
    buffer->m_size = size;
    if (buffer->m_data == nullptr) {
        delete buffer;
        return nullptr;
    }
    if (data != nullptr && size > 0) std::memcpy(buffer->m_data, data, size);
    return buffer;
}

// A new buffer starts with one reference, so its creator's single Release frees it unless AddRef
// was called. The count is kept in a local because the member is gone after the delete.
d3d9::ULONG ID3DXBuffer::Release() {
    const d3d9::ULONG left = --m_refCount;
    if (left == 0) {
        std::free(m_data);
        delete this;
    }
    return left;
}

namespace {

struct Profile {
    const char* name;
    uint32_t version;
};

// The high half tells the stage, 0xFFFE for vertex and 0xFFFF for pixel; the low two bytes are
// major and minor. ps_2_a and ps_2_b share one version, so the tokens cannot tell them apart.
constexpr Profile kProfiles[] = {
    {"vs_1_1", 0xFFFE0101}, {"vs_2_0", 0xFFFE0200}, {"vs_2_a", 0xFFFE0201}, {"vs_3_0", 0xFFFE0300},
    {"ps_1_1", 0xFFFF0101}, {"ps_1_2", 0xFFFF0102}, {"ps_1_3", 0xFFFF0103}, {"ps_1_4", 0xFFFF0104},
    {"ps_2_0", 0xFFFF0200}, {"ps_2_a", 0xFFFF0201}, {"ps_2_b", 0xFFFF0201}, {"ps_3_0", 0xFFFF0300},
};

// Overwrites the pointer without releasing what it held, so callers clear it first.
void SetErrors(ID3DXBuffer** errors, const std::string& text) {
    if (errors != nullptr) *errors = ID3DXBuffer::Create(text.data(), text.size());
}

HRESULT Compile(const char* sourceName, const char* source, size_t length, const D3DXMACRO* defines, void* include,
                const char* function, const char* profile, ID3DXBuffer** shader, ID3DXBuffer** errors) {
    // Cleared before any check, so every early return leaves null outputs rather than stale
    // pointers.
    if (shader != nullptr) *shader = nullptr;
    if (errors != nullptr) *errors = nullptr;
    if (source == nullptr || function == nullptr || profile == nullptr || shader == nullptr) {
        return d3d9::D3DERR_INVALIDCALL;
    }
    // A macro list whose first Name is null counts as empty and passes.
    if ((defines != nullptr && defines[0].Name != nullptr) || include != nullptr) {
        SetErrors(errors, "error X3000: macros and include handlers are not supported\n");
        return d3d9::E_FAIL;
    }
    const Profile* selected = nullptr;
    for (const Profile& candidate : kProfiles) {
        if (std::strcmp(candidate.name, profile) == 0) selected = &candidate;
    }
    hlsl::Diagnostics diagnostics;
    diagnostics.sourceName = sourceName;
    if (selected == nullptr) {
        SetErrors(errors, std::string("error X3000: unknown profile '") + profile + "'\n");
        return d3d9::E_FAIL;
    }
    hlsl::Program program;
    hlsl::Translation translation;
    const hlsl::Stage stage = (selected->version >> 16) == 0xFFFE ? hlsl::Stage::Vertex : hlsl::Stage::Pixel;
    // Translate runs only on a program that parsed; a failure in either step reports the text
    // gathered in the shared diagnostics.
    if (!hlsl::Parse(source, length, &program, &diagnostics) ||
        !hlsl::Translate(program, function, stage, &translation, &diagnostics)) {
        SetErrors(errors, diagnostics.text);
        return d3d9::E_FAIL;
    }
    ShaderBlob blob;
    blob.version = selected->version;
    for (const hlsl::InputSemantic& input : translation.inputs) blob.inputs.push_back({input.usage, input.usageIndex});
    blob.glsl = std::move(translation.glsl);
    // The blob's tokens are 32-bit words but the buffer is sized in bytes: 10 tokens make 40
    // bytes.
    const std::vector<uint32_t> tokens = WriteShaderBlob(blob);
    *shader = ID3DXBuffer::Create(tokens.data(), tokens.size() * sizeof(uint32_t));
    return *shader != nullptr ? d3d9::D3D_OK : d3d9::E_OUTOFMEMORY;
}

// The caller gives no length, so kMaxShaderTokens is passed as the bound on the read.
bool ReadBlob(const DWORD* function, ShaderBlob* blob) {
    return function != nullptr && ReadShaderBlob(function, d3d9::kMaxShaderTokens, blob);
}

}  // namespace

HRESULT D3DXCompileShader(const char* source, UINT length, const D3DXMACRO* defines, void* include,
                          const char* function, const char* profile, DWORD flags, ID3DXBuffer** shader,
                          ID3DXBuffer** errors, void** constantTable) {
    if (constantTable != nullptr) *constantTable = nullptr;
    return Compile("memory", source, length, defines, include, function, profile, shader, errors);
}

HRESULT D3DXCompileShaderFromFileA(const char* path, const D3DXMACRO* defines, void* include, const char* function,
                                   const char* profile, DWORD flags, ID3DXBuffer** shader, ID3DXBuffer** errors,
                                   void** constantTable) {
    // Cleared here as well as in Compile, because a null path or a failed open returns before
    // Compile runs.
    if (constantTable != nullptr) *constantTable = nullptr;
    if (shader != nullptr) *shader = nullptr;
    if (errors != nullptr) *errors = nullptr;
    if (path == nullptr) return d3d9::D3DERR_INVALIDCALL;
    // Binary mode keeps the bytes as stored, with no line-end conversion before the parser counts
    // lines and columns.
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        SetErrors(errors, std::string(path) + ": error X3501: cannot open the file\n");
        return d3d9::E_FAIL;
    }
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) text.append(chunk, got);
    std::fclose(file);
    // The path serves as the source name in diagnostics. An empty file still passes Compile's null
    // check, since data() of an empty string is not null.
    return Compile(path, text.data(), text.size(), defines, include, function, profile, shader, errors);
}

HRESULT D3DXDisassembleShader(const DWORD* shader, BOOL colorCode, const char* comments, ID3DXBuffer** disassembly) {
    if (disassembly == nullptr) return d3d9::D3DERR_INVALIDCALL;
    *disassembly = nullptr;
    ShaderBlob blob;
    if (!ReadBlob(shader, &blob)) return D3DXERR_INVALIDDATA;
    const bool vertex = (blob.version >> 16) == 0xFFFE;
    char header[64];
    // Built from the version number, not the profile string: 0xFFFF0300 prints ps_3_0, but
    // 0xFFFE0201, compiled as vs_2_a, prints vs_2_1.
    snprintf(header, sizeof(header), "// %s_%u_%u\n", vertex ? "vs" : "ps", (blob.version >> 8) & 0xFF,
             blob.version & 0xFF);
    std::string text = header;
    if (comments != nullptr) text += std::string("// ") + comments + "\n";
    text += blob.glsl;
    *disassembly = ID3DXBuffer::Create(text.data(), text.size());
    return *disassembly != nullptr ? d3d9::D3D_OK : d3d9::E_OUTOFMEMORY;
}

UINT D3DXGetShaderSize(const DWORD* function) {
    d3d9::ShaderBytecodeInfo info{};
    if (function == nullptr || !d3d9::ScanShaderBytecode(function, d3d9::kMaxShaderTokens, &info)) return 0;
    // Tokens are four bytes each, so a stream of 5 tokens reports 20.
    return info.tokenCount * 4;
}

DWORD D3DXGetShaderVersion(const DWORD* function) {
    d3d9::ShaderBytecodeInfo info{};
    if (function == nullptr || !d3d9::ScanShaderBytecode(function, d3d9::kMaxShaderTokens, &info)) return 0;
    return info.version;
}

// `count` is only written, never read as a capacity, so a non-null `semantics` must have room for
// every entry, up to 64.
HRESULT D3DXGetShaderInputSemantics(const DWORD* function, D3DXSEMANTIC* semantics, UINT* count) {
    ShaderBlob blob;
    if (!ReadBlob(function, &blob)) return D3DXERR_INVALIDDATA;
    constexpr size_t kMaxSemantics = 64;
    // The clamp also applies to the reported count: 70 inputs would give 64.
    const size_t n = blob.inputs.size() < kMaxSemantics ? blob.inputs.size() : kMaxSemantics;
    if (semantics != nullptr) {
        for (size_t i = 0; i < n; ++i) semantics[i] = {blob.inputs[i].usage, blob.inputs[i].usageIndex};
    }
    if (count != nullptr) *count = static_cast<UINT>(n);
    return d3d9::D3D_OK;
}

}  // namespace d3dx
