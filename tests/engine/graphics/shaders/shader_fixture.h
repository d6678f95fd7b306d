// Helpers for the shader system's tests: compiling small shaders with the
// compiler stand-in and reading the recording device's constant calls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d9/recording_log.h"
#include "platform/d3dx/d3dx_shader.h"
#include "tests/engine/graphics/device_fixture.h"

namespace zqtest {

// Compiled token stream of `text` for `profile` (empty on failure, reported).
inline std::vector<uint32_t> CompileShader(const std::string& text, const char* profile) {
    d3dx::ID3DXBuffer* code = nullptr;
    d3dx::ID3DXBuffer* errors = nullptr;
    const d3dx::HRESULT hr = d3dx::D3DXCompileShader(text.data(), static_cast<d3dx::UINT>(text.size()), nullptr,
                                                     nullptr, "main", profile, 0, &code, &errors, nullptr);
    std::vector<uint32_t> tokens;
    if (hr < 0 || code == nullptr) {
        ADD_FAILURE() << (errors != nullptr ? static_cast<const char*>(errors->GetBufferPointer()) : "no errors");
    } else {
        const auto* begin = static_cast<const uint32_t*>(code->GetBufferPointer());
        tokens.assign(begin, begin + code->GetBufferSize() / 4);
        code->Release();
    }
    if (errors != nullptr) errors->Release();
    return tokens;
}

// A vertex shader reading POSITION0, NORMAL0 and TEXCOORD1.
inline const char* VertexShaderText() {
    return "struct VS_IN { float4 position : POSITION0; float4 normal : NORMAL0; float4 uv : TEXCOORD1; };\n"
           "struct VS_OUT { float4 position : POSITION; float4 uv : TEXCOORD0; };\n"
           "VS_OUT main( VS_IN In )\n{\nVS_OUT Out;\nOut.position = In.position + In.normal;\n"
           "Out.uv = In.uv;\nreturn Out;\n}\n";
}

// A vertex shader that reads no vertex input.
inline const char* InputlessVertexShaderText() {
    return "struct VS_OUT { float4 position : POSITION; };\n"
           "VS_OUT main()\n{\nVS_OUT Out;\nOut.position = 0;\nreturn Out;\n}\n";
}

inline const char* PixelShaderText() {
    return "struct PS_OUT { float4 color : COLOR0; };\nPS_OUT main()\n{\nPS_OUT Out;\nOut.color = 1;\nreturn Out;\n}\n";
}

// The (first register, count) of every recorded call of one kind.
inline std::vector<std::pair<uint32_t, uint32_t>> ConstantCalls(d3d9::RecordingBackend& backend,
                                                                d3d9::Call call) {
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    for (const d3d9::CallRecord& record : backend.Log().Records()) {
        if (record.call == call) calls.emplace_back(record.args[0], record.args[1]);
    }
    return calls;
}

// One four-float shader register against its expected values.
inline void ExpectRegister(const float* r, float x, float y, float z, float w, const char* what) {
    EXPECT_NEAR(r[0], x, 1e-4f) << what;
    EXPECT_NEAR(r[1], y, 1e-4f) << what;
    EXPECT_NEAR(r[2], z, 1e-4f) << what;
    EXPECT_NEAR(r[3], w, 1e-4f) << what;
}

}  // namespace zqtest
