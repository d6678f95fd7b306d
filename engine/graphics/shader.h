// The graphics side of shader objects: the fields that render states and
// draws read (identifier, reference count, dispatch callback), the release
// every owner calls, and the registry by identifier that compiled states
// resolve their stored shader identifiers through. Generating, compiling
// and uploading shaders is the shader system's and builds on this record.
// Rendering thread only.
#pragma once

#include <cstdint>

namespace qv::graphics {

class Mesh;
class Shader;

using ShaderDispatchCallback = bool (*)(Shader* shader, const Mesh* mesh);

class Shader {
  public:
    static constexpr uint32_t D3D9DATAID_MAX = 2048;
    static constexpr uint32_t kVertexShaderDataId = 1;
    static constexpr uint32_t kPixelShaderDataId = 2;
    static uint32_t D3D9GetMaxShaderDataSize() { return 4096; }

    // A shader with one reference, registered under `id`.
    void Initialize(uint32_t id, ShaderDispatchCallback dispatch);
    void AddRef() { ++m_refCount; }
    // Drops a reference; the last one unregisters the shader and clears it
    // (all but its first word).
    Shader* Release();

    uint32_t GetID() const { return m_id; }
    uint32_t GetRefCount() const { return m_refCount; }
    ShaderDispatchCallback GetDispatchCallback() const { return m_dispatch; }
    void SetDispatchCallback(ShaderDispatchCallback dispatch) { m_dispatch = dispatch; }
    // Lowest vertex and pixel shader versions the shader needs (major << 8 | minor; 0 none).
    uint32_t GetMinVertexShaderVersion() const { return m_minVertexShaderVersion; }
    uint32_t GetMinPixelShaderVersion() const { return m_minPixelShaderVersion; }
    void SetMinShaderVersions(uint32_t vertex, uint32_t pixel) {
        m_minVertexShaderVersion = vertex;
        m_minPixelShaderVersion = pixel;
    }

  private:
    uint32_t m_flags = 0;  // first word: kept by Release
    uint32_t m_refCount = 0;
    uint32_t m_id = 0;
    ShaderDispatchCallback m_dispatch = nullptr;
    uint32_t m_minVertexShaderVersion = 0;
    uint32_t m_minPixelShaderVersion = 0;
    Shader* m_nextInBucket = nullptr;

    friend class ShaderManager;
};

// The registry of shaders by identifier: 128 buckets with a last-found cache.
class ShaderManager {
  public:
    static constexpr uint32_t kNumBuckets = 128;
    static Shader* GetShader(uint32_t id);
    static void AddShader(Shader* shader);
    static void RemoveShader(uint32_t id);
    // Forgets every registered shader without releasing it.
    static void Clear();
    // Releases every registered shader and empties the registry.
    static void Release();
    static uint32_t GetNumShaders() { return s_count; }

  private:
    static inline Shader* s_buckets[kNumBuckets] = {};
    static inline uint32_t s_count = 0;
    static inline Shader* s_lastFound = nullptr;
};

}  // namespace qv::graphics
