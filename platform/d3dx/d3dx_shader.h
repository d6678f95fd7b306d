// The D3DX 9 shader functions the shader system calls, over our own
// compiler for the shader language that the engine writes (see
// hlsl_translate.h for the subset and shader_blob.h for the bytecode).
// Results and buffers follow D3DX: a failed compile returns a failure code and
// a buffer of error lines "<source>(line,column): error X<n>: <text>".
// Not thread-safe per buffer; the compiler itself keeps no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/d3d9_types.h"

namespace d3dx {

using d3d9::BOOL;
using d3d9::DWORD;
using d3d9::HRESULT;
using d3d9::UINT;

constexpr DWORD D3DXSHADER_DEBUG = 0x1;
constexpr DWORD D3DXSHADER_SKIPVALIDATION = 0x2;
constexpr DWORD D3DXSHADER_SKIPOPTIMIZATION = 0x4;
constexpr DWORD D3DXSHADER_PACKMATRIX_ROWMAJOR = 0x8;
constexpr DWORD D3DXSHADER_USE_LEGACY_D3DX9_31_DLL = 0x10000;

constexpr HRESULT D3DXERR_INVALIDDATA = d3d9::MakeResult(0x88760B59u);

struct D3DXMACRO {
    const char* Name;
    const char* Definition;
};

struct D3DXSEMANTIC {
    UINT Usage;  // a D3DDECLUSAGE value
    UINT UsageIndex;
};

// A reference-counted byte buffer, as D3DX hands out.
class ID3DXBuffer {
  public:
    static ID3DXBuffer* Create(const void* data, size_t size);
    void* GetBufferPointer() { return m_data; }
    DWORD GetBufferSize() const { return static_cast<DWORD>(m_size); }
    d3d9::ULONG AddRef() { return ++m_refCount; }
    d3d9::ULONG Release();

  private:
    ID3DXBuffer() = default;
    ~ID3DXBuffer() = default;
    void* m_data = nullptr;
    size_t m_size = 0;
    d3d9::ULONG m_refCount = 1;
};

// Compiles `length` bytes of text. `defines` must be null or empty and
// `include` null; `constantTable` is never filled (pass null). Profiles:
// vs_1_1, vs_2_0, vs_2_a, vs_3_0, ps_1_1 to ps_1_4, ps_2_0, ps_2_a, ps_2_b, ps_3_0.
HRESULT D3DXCompileShader(const char* source, UINT length, const D3DXMACRO* defines, void* include,
                          const char* function, const char* profile, DWORD flags, ID3DXBuffer** shader,
                          ID3DXBuffer** errors, void** constantTable);
HRESULT D3DXCompileShaderFromFileA(const char* path, const D3DXMACRO* defines, void* include, const char* function,
                                   const char* profile, DWORD flags, ID3DXBuffer** shader, ID3DXBuffer** errors,
                                   void** constantTable);
// The GLSL that the bytecode carries, under a line naming its profile.
HRESULT D3DXDisassembleShader(const DWORD* shader, BOOL colorCode, const char* comments, ID3DXBuffer** disassembly);
// Size in bytes of a token stream, 0 when it is not one.
UINT D3DXGetShaderSize(const DWORD* function);
// The version token, 0 when the stream is not one.
DWORD D3DXGetShaderVersion(const DWORD* function);
// The inputs the shader reads; `semantics` may be null to ask for the count
// (at most 64 are written, as D3DX's MAXD3DDECLLENGTH).
HRESULT D3DXGetShaderInputSemantics(const DWORD* function, D3DXSEMANTIC* semantics, UINT* count);

}  // namespace d3dx
