// The recording back end's account of what its callers did: one log entry
// and one counter per call, the broken device rules, and the faults that a
// test asks it to inject.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_types.h"

namespace d3d9 {

#define ZQ_RECORDED_CALLS(X)                                                                                  \
    X(GetAdapterCount) X(GetAdapterIdentifier) X(GetAdapterModeCount) X(EnumAdapterModes)                     \
    X(GetAdapterDisplayMode) X(CheckDeviceType) X(CheckDeviceFormat) X(CheckDeviceFormatConversion)            \
    X(CheckDepthStencilMatch) X(GetDeviceCaps) X(GetAdapterMonitor) X(CreateDevice)                           \
    X(TestCooperativeLevel) X(EvictManagedResources) X(GetDirect3D) X(GetDeviceCapsOfDevice) X(GetDisplayMode) \
    X(GetCreationParameters) X(CreateAdditionalSwapChain) X(Reset) X(Present) X(SetSoftwareVertexProcessing)  \
    X(CreateTexture) X(CreateVolumeTexture) X(CreateCubeTexture) X(CreateVertexBuffer) X(CreateIndexBuffer)   \
    X(CreateDepthStencilSurface) X(CreateOffscreenPlainSurface) X(GetRenderTargetData)                        \
    X(CreateVertexDeclaration) X(CreateVertexShader) X(CreatePixelShader) X(CreateQuery)                      \
    X(SetRenderTarget) X(GetRenderTarget) X(SetDepthStencilSurface) X(GetDepthStencilSurface)                 \
    X(BeginScene) X(EndScene) X(Clear) X(SetViewport) X(SetTransform) X(DrawPrimitive)                        \
    X(DrawIndexedPrimitive) X(SetRenderState) X(SetTexture) X(SetTextureStageState) X(SetSamplerState)        \
    X(SetPaletteEntries) X(SetCurrentTexturePalette) X(SetVertexDeclaration) X(SetStreamSource)               \
    X(SetIndices) X(SetVertexShader) X(SetPixelShader) X(SetVertexShaderConstantF)                            \
    X(SetVertexShaderConstantI) X(SetVertexShaderConstantB) X(SetPixelShaderConstantF)                        \
    X(SetPixelShaderConstantI) X(SetPixelShaderConstantB) X(GetSurfaceLevel) X(GetCubeMapSurface)             \
    X(LockRect) X(UnlockRect) X(LockBox) X(UnlockBox) X(LockBuffer) X(UnlockBuffer) X(GetFunction)            \
    X(Issue) X(GetData) X(SwapChainPresent) X(GetBackBuffer) X(Release) X(ValidateDevice)

enum class Call : uint16_t {
#define ZQ_CALL_ENUM(name) name,
    ZQ_RECORDED_CALLS(ZQ_CALL_ENUM)
#undef ZQ_CALL_ENUM
        Count
};

const char* CallName(Call call);

// One call: what, on which object (its handle, 0 for none), its first
// arguments as 32-bit words (by call: state id and value, stage, flags, ...),
// and what it returned.
struct CallRecord {
    Call call;
    HRESULT result;
    uint32_t handle;
    uint32_t args[4];
};

// The device rules that the recording back end enforces. A broken rule is
// recorded and the call fails with D3DERR_INVALIDCALL.
enum class Rule : uint8_t {
    ResetWithDefaultPoolResource,  // a default-pool object, swap chain, query or device surface held at Reset
    LockWhileLocked,               // a second lock without an unlock between
    UnlockWithoutLock,
    DiscardOnStaticResource,       // D3DLOCK_DISCARD on a resource without D3DUSAGE_DYNAMIC
    NoOverwriteOnStaticResource,   // D3DLOCK_NOOVERWRITE on a buffer without D3DUSAGE_DYNAMIC
    ReleasedWhileLocked,           // the last reference went while a lock was open
    SceneNesting,                  // BeginScene inside a scene, EndScene outside one
    DrawOutsideScene,
    DrawWithoutInput,              // no declaration, stream or index buffer to draw from
    DrawOutOfRange,                // vertices or indices beyond the bound buffers
    DrawFromLockedBuffer,
    StageOutOfRange,               // a sampler or texture stage beyond the caps
    ConstantOutOfRange,            // shader constants beyond the registers of the caps
    BeyondCaps,                    // a resource the caps do not allow
    InvalidArgument,               // any other argument that Direct3D refuses
    Count
};

const char* RuleName(Rule rule);

struct Violation {
    Rule rule;
    Call call;
    std::string detail;
};

class CallLog {
public:
    explicit CallLog(size_t capacity) : m_capacity(capacity) {}

    void Add(const CallRecord& record);
    void Clear();

    const std::vector<CallRecord>& Records() const { return m_records; }
    // Calls of this kind since the last Clear, including those beyond the log.
    uint32_t Count(Call call) const { return m_counts[static_cast<size_t>(call)]; }
    // The newest logged record of this kind, or null.
    const CallRecord* Last(Call call) const;

private:
    size_t m_capacity;
    std::vector<CallRecord> m_records;
    uint32_t m_counts[static_cast<size_t>(Call::Count)] = {};
};

// Faults to inject: a call fails with a chosen result after some successes.
class FaultPlan {
public:
    // The next `times` calls of `call`, after `skip` more calls that succeed,
    // return `result` instead of doing anything.
    void FailCall(Call call, HRESULT result, uint32_t times = 1, uint32_t skip = 0);
    // The device becomes lost (at its next call that looks): TestCooperativeLevel answers
    // D3DERR_DEVICELOST `lostPolls` times, then D3DERR_DEVICENOTRESET until a
    // Reset succeeds.
    void LoseDevice(uint32_t lostPolls);
    void Clear();

    // For the back end: true (and the result) when this call must fail now.
    bool TakeFailure(Call call, HRESULT* result);
    // For the back end: the pending loss request, consumed once.
    bool TakeLoss(uint32_t* lostPolls);

private:
    struct Entry {
        Call call;
        HRESULT result;
        uint32_t times;
        uint32_t skip;
    };
    std::vector<Entry> m_entries;
    bool m_lossPending = false;
    uint32_t m_lostPolls = 0;
};

}  // namespace d3d9
