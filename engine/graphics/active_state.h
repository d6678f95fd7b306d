// The engine's record of what the Direct3D 9 device holds right now: the
// device, its window and present parameters, bound targets, textures,
// shaders and buffers, the last value sent for every render, texture-stage
// and sampler state, and the soft values the shaders read (transform,
// colours, lights, UV mapping, fog, camera matrices) with their change bits.
// Everything that talks to the device compares against it first. One
// process-wide record; rendering thread only, no locks.
#pragma once

#include <cstdint>

#include "engine/math/matrix.h"
#include "platform/d3d9/d3d9_interfaces.h"
#include "platform/d3d9/d3d9_types.h"

namespace qv::graphics {

class Camera;
class Light;
class Palette;
class Raster;
class Shader;
class VertexDescriptor;

constexpr uint32_t QVGDRIVER_MAX_TEXTURES = 17;
constexpr uint32_t QVGDRIVER_MAX_LIGHTS = 8;
constexpr uint32_t QVGDRIVER_MAX_STREAMS = 4;
// UV mappings the build and pixel-shader states select: none up to the last.
constexpr uint32_t D3D9UVMAPPING_NA = 0;
constexpr uint32_t D3D9UVMAPPING_MAX = 9;

// Soft-state bits: one numbering for the global, build, compiled and active
// states.
enum : uint32_t {
    qvgD3D9SOFTSTATE_TRANSFORM = 1u << 0,
    qvgD3D9SOFTSTATE_TRANSFORM_REFERENCE = 1u << 1,
    qvgD3D9SOFTSTATE_SHADER = 1u << 2,
    qvgD3D9SOFTSTATE_SHADERDATA = 1u << 3,
    qvgD3D9SOFTSTATE_MATERIALCOLOR = 1u << 4,
    qvgD3D9SOFTSTATE_AMBIENTCOLOR = 1u << 5,
    qvgD3D9SOFTSTATE_LIGHT0 = 1u << 6,
    qvgD3D9SOFTSTATE_LIGHTS = 0xFFu << 6,
    qvgD3D9SOFTSTATE_CAMERA = 1u << 14,
    qvgD3D9SOFTSTATE_UVMAPPING = 1u << 15,
    qvgD3D9SOFTSTATE_FOGTYPE = 1u << 16,
    qvgD3D9SOFTSTATE_FOGCOLOR = 1u << 17,
    qvgD3D9SOFTSTATE_FOGSTART = 1u << 18,
    qvgD3D9SOFTSTATE_FOGEND = 1u << 19,
    qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR = 1u << 20,
    qvgD3D9SOFTSTATE_ALL = 0x1FFFFF,
    // Change bits of the active state beyond the soft states.
    qvgD3D9CHANGE_RASTER = 1u << 22,
    qvgD3D9CHANGE_RENDERSTATES = 1u << 23,
    qvgD3D9CHANGE_TEXTURESTAGESTATES = 1u << 24,
    qvgD3D9CHANGE_SAMPLERSTATES = 1u << 25,
};

// Identifier ranges of the three state groups.
constexpr uint32_t qvgD3D9TSS_MIN = 1;
constexpr uint32_t qvgD3D9TSS_MAX = 32;
constexpr uint32_t qvgD3D9SAMP_MIN = 1;
constexpr uint32_t qvgD3D9SAMP_MAX = 13;
constexpr uint32_t kNumShadowRenderStates = 210;
constexpr uint32_t kNumShadowTextureStageStates = 33;
constexpr uint32_t kNumShadowSamplerStates = 14;
constexpr uint32_t kNumRenderStateWords = 7;
constexpr uint32_t kNumShaderDataTypes = 2048;

struct D3D9ActiveState {
    struct Stream {
        d3d9::IDirect3DVertexBuffer9* buffer;
        uint32_t offset;
        uint32_t stride;
    };
    struct RenderTarget {
        uint32_t type;  // raster type word of the bound surface
        d3d9::IDirect3DSurface9* surface;
    };
    struct LightsArray {
        uint32_t numLights;
        uint32_t numDirectional;
        uint32_t numPoint;
        uint32_t numSpot;
        uint32_t numArea;
        uint32_t numHemispherical;
        const Light* lights[5][QVGDRIVER_MAX_LIGHTS];
        uint32_t& CountOf(uint32_t type) { return (&numDirectional)[type]; }
    };
    struct ShaderData {
        const void* data[kNumShaderDataTypes];
        uint32_t changed[kNumShaderDataTypes / 32];
    };

    // Device and window.
    static inline d3d9::IDirect3D9* m_d3d9 = nullptr;
    static inline d3d9::IDirect3DDevice9* m_d3d9Device = nullptr;
    static inline uint32_t m_windowHandle = 0;
    static inline d3d9::D3DPRESENT_PARAMETERS m_presentParams = {};
    static inline d3d9::IDirect3DQuery9* m_previousFramesEvents[2] = {};
    static inline uint32_t m_frameCounter = 0;

    // Bound objects.
    static inline d3d9::IDirect3DIndexBuffer9* m_indexBuffer = nullptr;
    static inline Stream m_streams[QVGDRIVER_MAX_STREAMS] = {};
    static inline uint32_t m_numStreams = 0;
    static inline const VertexDescriptor* m_vertexDescriptor = nullptr;
    static inline d3d9::IDirect3DVertexDeclaration9* m_vertexDeclaration = nullptr;
    static inline int32_t m_vertexDeclarationFormat = -1;
    static inline Shader* m_shader = nullptr;
    static inline d3d9::IDirect3DVertexShader9* m_vertexShader = nullptr;
    static inline d3d9::IDirect3DPixelShader9* m_pixelShader = nullptr;
    static inline RenderTarget m_renderTarget[4] = {};
    static inline d3d9::IDirect3DSurface9* m_depthStencilSurface = nullptr;
    static inline d3d9::D3DVIEWPORT9 m_viewport = {};
    static inline Camera* m_currentCamera = nullptr;
    static inline Raster* m_raster[QVGDRIVER_MAX_TEXTURES] = {};
    static inline const Palette* m_palette = nullptr;
    static inline int32_t m_primitiveType = -1;

    // Shadow values: what was last sent.
    static inline uint32_t m_renderStates[kNumShadowRenderStates] = {};
    static inline uint32_t m_textureStageStates[QVGDRIVER_MAX_TEXTURES][kNumShadowTextureStageStates] = {};
    static inline uint32_t m_samplerStates[QVGDRIVER_MAX_TEXTURES][kNumShadowSamplerStates] = {};

    // Soft values and their change bits.
    static inline uint32_t m_softStateChanged = 0;
    static inline float* m_transform = nullptr;  // 16 floats, 16-byte aligned
    static inline uint32_t m_matrixType = 0;
    static inline bool m_inverseTransformValid = false;
    static inline bool m_transformDerivedValid[2] = {};
    static inline math::Matrix44 m_inverseTransform;
    static inline math::Matrix44 m_viewMatrix;
    static inline math::Matrix44 m_projectionMatrix;
    static inline math::Matrix44 m_viewProjectionMatrix;
    static inline math::Matrix44 m_viewProjectionTransposeMatrix;
    static inline float m_materialColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static inline bool m_materialIsWhite = true;
    static inline float m_ambientColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    static inline bool m_ambientIsBlack = true;
    static inline const Light* m_light[QVGDRIVER_MAX_LIGHTS] = {};
    static inline LightsArray m_lightsArray = {};
    static inline uint8_t m_uvMapping[QVGDRIVER_MAX_TEXTURES] = {};
    static inline uint32_t m_uvMappingHighest = 0;
    static inline uint32_t m_uvMappingMask = 0;
    static inline uint32_t m_fogType = 0;
    static inline float m_fogColor[3] = {1.0f, 1.0f, 1.0f};
    static inline float m_fogStart = 0.0f;
    static inline float m_fogEnd = 1.0f;
    static inline ShaderData m_shaderData = {};

    // What the last compiled-state dispatch touched.
    static inline uint32_t m_touchedSoftStates = 0;
    static inline uint32_t m_touchedRenderStates[kNumRenderStateWords] = {};
    static inline uint32_t m_touchedRasters = 0;
    static inline bool m_touchedPalette = false;
    static inline uint32_t m_touchedTextureStageStates[QVGDRIVER_MAX_TEXTURES] = {};
    static inline uint32_t m_touchedSamplerStates[QVGDRIVER_MAX_TEXTURES] = {};
};

class ActiveState {
  public:
    // Everything empty, before any device exists.
    static int Initialize();
    static void Release() {}
    // Forgets what the device holds so that every pending value is sent again.
    static void D3D9Invalidate();
    // Sorts the eight active lights into the per-type lists.
    static void FindLights();
    // Recomputes the highest UV-mapping code and the mask of sets in use.
    static void D3D9UpdateUVMapping();
    // Binds a raster's texture to a stage unless already bound there (null
    // unbinds); Force binds without comparing. Both set the raster change bit.
    static void D3D9SetRaster(uint32_t stage, Raster* raster);
    static void D3D9ForceRaster(uint32_t stage, Raster* raster);
    static void SetCurrentCamera(Camera* camera) { D3D9ActiveState::m_currentCamera = camera; }
    static Camera* GetCurrentCamera() { return D3D9ActiveState::m_currentCamera; }
    // Makes a new transform active: the cached values derived from it go.
    static void D3D9SetTransform(float* matrix, uint32_t matrixType);
    // Makes a descriptor the active one: change bit 20 when its layout
    // differs from the last, and its declaration set when that differs.
    static void SetVertexDescriptor(const VertexDescriptor* vdesc);
    // Makes a shader the active one (change bit 2).
    static void SetShader(Shader* shader) {
        D3D9ActiveState::m_shader = shader;
        D3D9ActiveState::m_softStateChanged |= qvgD3D9SOFTSTATE_SHADER;
    }
    // Marks one shader-data type changed.
    static void D3D9MarkShaderDataChanged(uint32_t type) {
        D3D9ActiveState::m_shaderData.changed[type >> 5] |= 1u << (type & 31);
    }
};

}  // namespace qv::graphics
