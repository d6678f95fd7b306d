// Fuzz target for the shader compiler stand-in: any text either compiles to
// a stream whose size, version and inputs read back, or fails with an error
// text that names a place; never both, never neither. The first byte picks
// the profile.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/d3dx/d3dx_shader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const kProfiles[] = {"vs_1_1", "vs_2_0", "vs_3_0", "ps_1_1", "ps_1_4", "ps_2_0", "ps_3_0"};
    const char* profile = kProfiles[data[0] % (sizeof(kProfiles) / sizeof(kProfiles[0]))];
    const char* text = reinterpret_cast<const char*>(data + 1);
    d3dx::ID3DXBuffer* code = nullptr;
    d3dx::ID3DXBuffer* errors = nullptr;
    const d3dx::HRESULT result = d3dx::D3DXCompileShader(text, static_cast<d3dx::UINT>(size - 1), nullptr, nullptr,
                                                         "main", profile, 0, &code, &errors, nullptr);
    if (result >= 0) {
        if (code == nullptr || errors != nullptr) std::abort();
        const auto* tokens = static_cast<const d3dx::DWORD*>(code->GetBufferPointer());
        if (d3dx::D3DXGetShaderSize(tokens) != code->GetBufferSize()) std::abort();
        if ((d3dx::D3DXGetShaderVersion(tokens) & 0xFF00u) == 0) std::abort();
        d3dx::UINT count = 0;
        if (d3dx::D3DXGetShaderInputSemantics(tokens, nullptr, &count) < 0) std::abort();
        d3dx::ID3DXBuffer* listing = nullptr;
        if (d3dx::D3DXDisassembleShader(tokens, 0, nullptr, &listing) < 0 || listing == nullptr) std::abort();
        listing->Release();
        code->Release();
    } else {
        if (code != nullptr || errors == nullptr) std::abort();
        const std::string message(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
        if (message.find("error X") == std::string::npos) std::abort();
        errors->Release();
    }
    return 0;
}
