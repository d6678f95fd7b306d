// Shader objects, the shader manager and the shader data registry.
//
// A Shader is what the graphics device dispatches a mesh with. It holds no
// code: it names the vertex elements and shader versions it works with, the
// shader data ids it consumes, and two builder lists from which the shader
// system generates vertex and pixel shaders for the current render state.
// The device calls its dispatch callback for every mesh.
//
// The shader data registry gives every data id (1..2047) its arena callbacks
// (used by compiled states that carry shader data) and its upload callback
// (used by the state mappings to fill constant registers). Ids 1024..2047
// are named: 1024 plus the name's index in the process atom table.
//
// The record, the manager and the registry live here because compiled
// states and the device resolve through them; generating shaders, the
// default dispatch and the device start of the registry are the shader
// system's (engine/graphics/shaders), which installs itself through
// D3D9SetSystemHooks. Rendering thread only; all of it is unguarded
// process-wide data.
#pragma once

#include <cstdint>

namespace qv::core::arena {
class ArenaIterator;
class UnfixContextImpl;
}  // namespace qv::core::arena

namespace d3d9 {
class IDirect3DVertexShader9;
class IDirect3DPixelShader9;
}  // namespace d3d9

namespace qv::graphics {

class Mesh;
class Shader;

// Returns false when the mesh must not be drawn.
using ShaderDispatchCallback = bool (*)(Shader* shader, const Mesh* mesh);

// Fixed shader data ids.
enum : uint32_t {
    D3D9DATAID_VERTEXSHADER = 1,
    D3D9DATAID_PIXELSHADER = 2,
    D3D9DATAID_SKINWEIGHTS = 3,
    D3D9DATAID_SKINBONES = 4,
    D3D9DATAID_MORPHDELTA = 5,
    D3D9DATAID_WORLDVIEWPROJECTIONTRANSPOSE = 6,
    D3D9DATAID_WORLDVIEWTRANSPOSE = 7,
    D3D9DATAID_WORLDTRANSPOSE = 8,
    D3D9DATAID_WORLDVIEWPROJECTION = 9,
    D3D9DATAID_WORLDVIEW = 10,
    D3D9DATAID_WORLD = 11,
    D3D9DATAID_VIEWPROJECTIONTRANSPOSE = 12,
    D3D9DATAID_VIEWINVERSETRANSPOSE = 13,
    D3D9DATAID_VIEWTRANSPOSE = 14,
    D3D9DATAID_VIEWPROJECTION = 15,
    D3D9DATAID_VIEWINVERSE = 16,
    D3D9DATAID_VIEW = 17,
    D3D9DATAID_PROJECTIONTRANSPOSE = 18,
    D3D9DATAID_PROJECTION = 19,
    D3D9DATAID_LIGHTPOSOBJECTSPACE = 20,
    D3D9DATAID_LIGHTPOSWORLDSPACE = 21,
    D3D9DATAID_LIGHTPOSVIEWSPACE = 22,
    D3D9DATAID_LIGHTDIROBJECTSPACE = 23,
    D3D9DATAID_LIGHTDIRWORLDSPACE = 24,
    D3D9DATAID_LIGHTDIRVIEWSPACE = 25,
    D3D9DATAID_LIGHTRADIUSOBJECTSPACE = 26,
    D3D9DATAID_LIGHTRADIUSWORLDSPACE = 27,
    D3D9DATAID_LIGHTRADIUSVIEWSPACE = 28,
    D3D9DATAID_LIGHTCOLOR = 29,
    D3D9DATAID_EYEPOSOBJECTSPACE = 30,
    D3D9DATAID_EYEPOSWORLDSPACE = 31,
    D3D9DATAID_EYEDIROBJECTSPACE = 32,
    D3D9DATAID_EYEDIRWORLDSPACE = 33,
    D3D9DATAID_MATERIALCOLOR = 34,
    D3D9DATAID_AMBIENTCOLOR = 35,
    D3D9DATAID_FOGCOLOR = 36,
    D3D9DATAID_FOGPARAMETERS = 37,
    D3D9DATAID_POINTSIZESCALE = 38,
    D3D9DATAID_TIME = 39,
    D3D9DATAID_TIMEFRACTION = 40,
    D3D9DATAID_WORLDINVERSE = 41,
    D3D9DATAID_WORLDINVERSETRANSPOSE = 42,
    D3D9DATAID_SKINUSEDWEIGHTSFLOAT = 43,
    D3D9DATAID_SKINUSEDWEIGHTSBOOL = 44,
    D3D9DATAID_NAMED_FIRST = 1024,
    D3D9DATAID_MAX = 2048,
};

// Vertex element bits: what a shader consumes and what a vertex layout holds.
enum : uint32_t {
    D3D9VERTEXELEMENT_POSITION = 0x1,
    D3D9VERTEXELEMENT_TRANSFORMEDPOSITION = 0x2,
    D3D9VERTEXELEMENT_NORMAL = 0x4,
    D3D9VERTEXELEMENT_VERTEXCOLOR = 0x8,
    D3D9VERTEXELEMENT_PRELIGHT = 0x10,
    D3D9VERTEXELEMENT_SPECULAR = 0x20,
    D3D9VERTEXELEMENT_UV0 = 0x40,  // UV n is UV0 << n, n < 8
    D3D9VERTEXELEMENT_SKININDICES = 0x4000,
    D3D9VERTEXELEMENT_SKINWEIGHTS = 0x8000,
    D3D9VERTEXELEMENT_POINTSIZE = 0x10000,
    D3D9VERTEXELEMENT_POSITION2 = 0x20000,
    D3D9VERTEXELEMENT_NORMAL2 = 0x40000,
    D3D9VERTEXELEMENT_TANGENT = 0x80000,
    D3D9VERTEXELEMENT_BINORMAL = 0x100000,
    D3D9VERTEXELEMENT_FOG = 0x200000,
    D3D9VERTEXELEMENT_SKININDICES2 = 0x400000,
    D3D9VERTEXELEMENT_SKINWEIGHTS2 = 0x800000,
    D3D9VERTEXELEMENT_ALL = 0xFFFFFF,
};

// Shader feature flags.
enum : uint32_t { D3D9SHADERFEATURE_LIT = 0x2 };

// The constant registers one upload fills.
struct D3D9ShaderConstantRange {
    uint8_t firstRegister;
    uint8_t numRegisters;
    uint32_t vertexShader;  // non-zero: vertex shader registers, else pixel

    void UploadFloat(const float* data) const;
    void UploadInt(const int32_t* data) const;
    void UploadBool(const int32_t* data) const;
};

// What the upload callback of a named data id receives.
struct D3D9CustomUploadInfo {
    uint8_t firstRegister;
    uint8_t numRegisters;
    uint32_t dataSize;
    uint32_t vertexShader;  // 1 for the vertex shader
};

// Arena callbacks of shader data inside compiled states, and the upload
// callback of a data id: (first register, register count, vertex flag). A
// named id's upload callback gets a D3D9CustomUploadInfo* as its first
// argument instead (see D3D9CallUploadCallback).
using ShaderDataUnfixCallback = core::arena::UnfixContextImpl* (*)(void* data, core::arena::UnfixContextImpl* context);
using ShaderDataRefixCallback = void (*)(void* data, core::arena::ArenaIterator* iterator);
using ShaderDataFixupCallback = bool (*)(void* data, core::arena::ArenaIterator* iterator);
using ShaderDataUploadCallback = void (*)(uint32_t firstRegister, uint32_t numRegisters, uint32_t vertexShader);
using ShaderDataNamedUploadCallback = void (*)(const D3D9CustomUploadInfo* info);

class Shader {
  public:
    static constexpr uint32_t kVertexShaderDataId = D3D9DATAID_VERTEXSHADER;
    static constexpr uint32_t kPixelShaderDataId = D3D9DATAID_PIXELSHADER;
    static constexpr uint32_t kDefaultShaderId = 0x80000000u;
    static constexpr uint32_t kMaxSkinBones = 80;
    static uint32_t D3D9GetMaxShaderDataSize() { return 4096; }

    // The skinning and morphing records behind data ids 4 and 5.
    struct D3D9DataSkinBones {
        uint32_t firstBone;
        uint32_t boneCount;
        uint32_t remapLength;   // bytes, a multiple of 3: (count, destination bone, source bone)
        uint32_t remap;         // 32-bit reference to the remap bytes
        uint32_t boneMatrices;  // 32-bit reference to the bones, three float4 rows (48 bytes) each
    };
    struct D3D9DataMorphDelta {
        float delta;  // 0..1
    };
    struct D3D9DataSkinWeights {
        uint32_t numWeights;  // 1..4
    };

    // ---- lifecycle
    // A shader with one reference, registered under `id`, with `dispatch`
    // and nothing else set; the shader system's D3D9Initialize builds on it.
    void Initialize(uint32_t id, ShaderDispatchCallback dispatch);
    // Stores the description (versions as full tokens, kept as their low 16
    // bits), the default dispatch callback, no data types and no builders,
    // then registers the shader. Defined by the shader system.
    static Shader* D3D9Initialize(Shader* shader, uint32_t id, int32_t deformation, uint32_t featureFlags,
                                  uint32_t vertexElements, uint32_t minVertexShaderVersion,
                                  uint32_t maxVertexShaderVersion, uint32_t minPixelShaderVersion,
                                  uint32_t maxPixelShaderVersion);
    // False (with a message) when the device lacks the minimum versions; the
    // maximum versions are lowered to the device's.
    static bool D3D9CheckDeviceVersions(Shader* shader);
    void AddRef() { ++m_refCount; }
    // Drops a reference; the last one unregisters the shader and clears
    // every field but the deformation word.
    Shader* Release();

    // ---- description
    uint32_t GetID() const { return m_id; }
    uint32_t GetRefCount() const { return static_cast<uint32_t>(m_refCount); }
    int32_t GetDeformation() const { return m_deformation; }
    ShaderDispatchCallback GetDispatchCallback() const { return m_dispatch; }
    void SetDispatchCallback(ShaderDispatchCallback dispatch) { m_dispatch = dispatch; }
    static void D3D9SetDispatchCallback(Shader* shader, ShaderDispatchCallback dispatch);
    static ShaderDispatchCallback D3D9GetDispatchCallback(const Shader* shader) { return shader->m_dispatch; }
    uint32_t D3D9GetFeatureFlags() const { return m_featureFlags; }
    uint32_t D3D9GetVertexElements() const { return m_vertexElements; }
    // Versions as full tokens (0: none).
    uint32_t D3D9GetMinVertexShaderVersion() const { return ExpandVersion(m_minVertexShaderVersion, 0xFFFE0000u); }
    uint32_t D3D9GetMaxVertexShaderVersion() const { return ExpandVersion(m_maxVertexShaderVersion, 0xFFFE0000u); }
    uint32_t D3D9GetMinPixelShaderVersion() const { return ExpandVersion(m_minPixelShaderVersion, 0xFFFF0000u); }
    uint32_t D3D9GetMaxPixelShaderVersion() const { return ExpandVersion(m_maxPixelShaderVersion, 0xFFFF0000u); }
    // The stored low 16 bits (major << 8 | minor; 0 none).
    uint32_t GetMinVertexShaderVersion() const { return m_minVertexShaderVersion; }
    uint32_t GetMinPixelShaderVersion() const { return m_minPixelShaderVersion; }
    void SetMinShaderVersions(uint32_t vertex, uint32_t pixel) {
        m_minVertexShaderVersion = static_cast<uint16_t>(vertex);
        m_minPixelShaderVersion = static_cast<uint16_t>(pixel);
    }

    // ---- data types and builders
    static void D3D9SetDataTypes(Shader* shader, uint32_t numDataTypes, const uint16_t* dataTypes);
    static void D3D9SetVertexShaderBuilders(Shader* shader, uint32_t mask, uint32_t numBuilders,
                                            const uintptr_t* builders);
    static void D3D9SetPixelShaderBuilders(Shader* shader, uint32_t mask, uint32_t numBuilders,
                                           const uintptr_t* builders);
    static void ValidateDataTypes(const Shader* shader, uint32_t count);
    uint32_t D3D9GetNumDataTypes() const { return m_numDataTypes; }
    const uint16_t* D3D9GetDataTypes() const { return m_dataTypeList; }
    uint32_t D3D9GetVertexBuilderMask() const { return m_vertexBuilderMask; }
    uint32_t D3D9GetNumVertexBuilders() const { return m_numVertexBuilders; }
    const uintptr_t* D3D9GetVertexBuilders() const { return m_vertexBuilders; }
    uint32_t D3D9GetPixelBuilderMask() const { return m_pixelBuilderMask; }
    uint32_t D3D9GetNumPixelBuilders() const { return m_numPixelBuilders; }
    const uintptr_t* D3D9GetPixelBuilders() const { return m_pixelBuilders; }

    // ---- limits of the device and the shader
    static uint32_t D3D9GetMaxPixelShaderConstants(const Shader* shader);
    static uint32_t D3D9GetMaxVertexShaderConstants(const Shader* shader);
    static uint32_t D3D9GetMaxSkinBones(uint32_t freeConstants);
    // "Vertex elements required by shader, but missing in vertex data: ..."
    // in one static buffer that the next call overwrites.
    static const char* D3D9GetMissingVertexElementsText(uint32_t mask);

    // ---- shader data registry
    static void D3D9RegisterData(uint32_t type, ShaderDataUnfixCallback unfix, ShaderDataRefixCallback refix,
                                 ShaderDataFixupCallback fixup, ShaderDataUploadCallback upload);
    static void D3D9RegisterDataPointer(uint32_t type, const void* pointer, uint32_t size, uint8_t flagA,
                                        uint8_t flagB);
    static void D3D9RegisterNamedDataPointer(const char* name, const void* pointer, uint32_t size, uint8_t flagA,
                                             uint8_t flagB);
    static void D3D9RegisterNamedData(const char* name, ShaderDataNamedUploadCallback upload, uint32_t size,
                                      uint8_t flagA, uint8_t flagB);
    static uint32_t D3D9GetNamedDataId(const char* name);
    static uint32_t D3D9UnfixDataId(uint32_t id, core::arena::UnfixContextImpl* context);
    static uint32_t D3D9RefixDataId(uint32_t id, core::arena::ArenaIterator* iterator);
    static uint32_t D3D9FixupDataId(uint32_t id, core::arena::ArenaIterator* iterator);
    static ShaderDataUnfixCallback GetDataUnfixCallback(uint32_t id);
    static ShaderDataRefixCallback GetDataRefixCallback(uint32_t id);
    static ShaderDataFixupCallback GetDataFixupCallback(uint32_t id);
    static const void* GetDataPointer(uint32_t id);
    static ShaderDataUploadCallback D3D9GetDataUploadCallback(uint32_t id);
    static uint32_t D3D9GetDataSize(uint32_t id);
    static bool D3D9IsDataRegistered(uint32_t id);
    // Empties every entry (the device start refills it).
    static void D3D9ClearDataRegistry();

    // ---- the shader system's entry points, installed by it
    struct SystemHooks {
        void (*deviceStart)();  // fills the registry, makes the default shader
        void (*deviceStop)();   // releases the default shader
        ShaderDispatchCallback defaultDispatch;
        // The version token of the shader program a vertex (type 1) or
        // pixel (type 2) shader data item holds; 0 when it holds none.
        uint32_t (*dataProgramVersion)(uint32_t type, const void* data);
    };
    static void D3D9SetSystemHooks(const SystemHooks& hooks) { s_hooks = hooks; }
    static const SystemHooks& D3D9GetSystemHooks() { return s_hooks; }
    // Called by the graphics device's start and stop; nothing without hooks.
    static void D3D9DeviceStart();
    static void D3D9DeviceStop();

  private:
    static uint32_t ExpandVersion(uint16_t stored, uint32_t prefix) { return stored == 0 ? 0 : prefix + stored; }

    int32_t m_deformation = 0;  // first word: kept by Release
    uint32_t m_featureFlags = 0;
    uint32_t m_vertexElements = 0;
    uint16_t m_minVertexShaderVersion = 0;
    uint16_t m_maxVertexShaderVersion = 0;
    uint16_t m_minPixelShaderVersion = 0;
    uint16_t m_maxPixelShaderVersion = 0;
    ShaderDispatchCallback m_dispatch = nullptr;
    uint32_t m_numDataTypes = 0;
    const uint16_t* m_dataTypeList = nullptr;
    uint32_t m_vertexBuilderMask = 0;
    uint32_t m_numVertexBuilders = 0;
    const uintptr_t* m_vertexBuilders = nullptr;
    uint32_t m_pixelBuilderMask = 0;
    uint32_t m_numPixelBuilders = 0;
    const uintptr_t* m_pixelBuilders = nullptr;
    uint32_t m_id = 0;
    int32_t m_refCount = 0;
    Shader* m_nextInBucket = nullptr;

    static inline SystemHooks s_hooks = {};

    friend class ShaderManager;
};

// Makes a shader the active one: its feature flags go into the active state
// and the shader-changed bit is set.
void D3D9SetActiveShader(Shader* shader);
// Bind a shader object on the device unless the active state records it as
// bound already (null unbinds).
void D3D9SetDeviceVertexShader(d3d9::IDirect3DVertexShader9* shader);
void D3D9SetDevicePixelShader(d3d9::IDirect3DPixelShader9* shader);
// Whether a data id is a named one.
inline bool IsArenaIdInRange(uint32_t id) { return id >= D3D9DATAID_NAMED_FIRST && id < D3D9DATAID_MAX; }

// The registry of shaders by identifier: 128 buckets by the id's low 7 bits,
// with a one-entry cache of the last shader added or found.
class ShaderManager {
  public:
    static constexpr uint32_t kNumBuckets = 128;
    static Shader* GetShader(uint32_t id);
    static void AddShader(uint32_t id, Shader* shader);
    static void RemoveShader(uint32_t id);
    // Releases every registered shader once and empties the registry.
    static void Clear();
    // The same; kept for the device's stop.
    static void Release() { Clear(); }
    static uint32_t GetNumShaders() { return m_numShaders; }

  private:
    static inline Shader* s_buckets[kNumBuckets] = {};
    static inline uint32_t m_numShaders = 0;
    static inline Shader* s_cache = nullptr;
};

}  // namespace qv::graphics
