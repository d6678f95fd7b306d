// Compiling generated shader texts.
#include "engine/graphics/shaders/generated_shader_compile.h"

#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/graphics/device.h"
#include "engine/graphics/shaders/shader_text.h"
#include "platform/file/native_file.h"

namespace qv::graphics {

// Turns shader text into bytecode, either straight from memory or, with a dump path, by writing
// the text to that file and compiling the file without optimization. Both ways meet in one error
// check, after which the code may also be disassembled for output. Each buffer obtained on the way
// is released here, except the code on success, which passes to the caller.
d3dx::ID3DXBuffer* D3D9CompileGeneratedShader(const char* text, const char* profile, uint32_t flags,
                                              const char* dumpPath, const char* kind) {
    d3dx::ID3DXBuffer* code = nullptr;
    d3dx::ID3DXBuffer* errors = nullptr;
    d3dx::HRESULT hr;
    if (dumpPath != nullptr) {
        platform::MakeNativeDirectory("./shaderdump");  // an existing one is fine
        D3D9DumpShaderToFile(text, dumpPath);
        hr = d3dx::D3DXCompileShaderFromFileA(dumpPath, nullptr, nullptr, "main", profile,
                                              flags | d3dx::D3DXSHADER_SKIPOPTIMIZATION, &code, &errors, nullptr);
    } else {
        hr = d3dx::D3DXCompileShader(text, static_cast<d3dx::UINT>(std::strlen(text)), nullptr, nullptr, "main",
                                     profile, flags, &code, &errors, nullptr);
    }
    if (hr < 0 || code == nullptr) {
        QV_PRINT(nullptr, "D3DXCompileShader failed for %s shader. Error message: %s", kind,
                 errors != nullptr ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        if (errors != nullptr) errors->Release();
        if (code != nullptr) code->Release();
        return nullptr;
    }
    // A successful compile can still return a buffer, holding warnings, so it is released on this
    // path too.
    if (errors != nullptr) errors->Release();
    if (Device::D3D9GetOutputGeneratedShaderCode()) {
        d3dx::ID3DXBuffer* disassembly = nullptr;
        // With the output option on, the caller gets the code only if it could also be
        // disassembled; otherwise the code is released here, because nobody else will own it.
        if (d3dx::D3DXDisassembleShader(static_cast<const d3dx::DWORD*>(code->GetBufferPointer()), 0, nullptr,
                                        &disassembly) < 0 ||
            disassembly == nullptr) {
            code->Release();
            return nullptr;
        }
        D3D9DumpLongText(static_cast<const char*>(disassembly->GetBufferPointer()), "Shader disassembly...");
        disassembly->Release();
    }
    return code;
}

}  // namespace qv::graphics
