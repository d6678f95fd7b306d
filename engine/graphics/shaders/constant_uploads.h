// Upload callbacks of the engine's shader data ids 4 to 44: each computes its
// value from the active state when it is needed and writes it straight into
// the vertex (flag set) or pixel shader's float registers. Also the fog
// factors and the matrix products the shader library uses. Rendering thread
// only; values are built on the stack.
#pragma once

#include <cstdint>

#include "engine/math/matrix.h"
#include "platform/d3dx/d3dx_math.h"

namespace qv::graphics {

struct ShaderUploads {
    static void SkinBonesUpload(uint32_t first, uint32_t count, uint32_t vertexShader);         // 4
    static void MorphDeltaUpload(uint32_t first, uint32_t count, uint32_t vertexShader);        // 5
    static void D3D9WorldViewProjectionTransposedMatrixUpload(uint32_t, uint32_t, uint32_t);   // 6
    static void D3D9WorldViewTransposedMatrixUpload(uint32_t, uint32_t, uint32_t);             // 7
    static void D3D9WorldTransposedMatrixUpload(uint32_t, uint32_t, uint32_t);                 // 8
    static void D3D9WorldViewProjectionMatrixUpload(uint32_t, uint32_t, uint32_t);             // 9
    static void D3D9WorldViewMatrixUpload(uint32_t, uint32_t, uint32_t);                       // 10
    static void D3D9WorldMatrixUpload(uint32_t, uint32_t, uint32_t);                           // 11
    static void D3D9ViewProjectionTransposedMatrixUpload(uint32_t, uint32_t, uint32_t);        // 12
    static void D3D9ViewInverseTransposedMatrixUpload(uint32_t, uint32_t, uint32_t);           // 13
    static void D3D9ViewTransposedMatrixUpload(uint32_t, uint32_t, uint32_t);                 // 14
    static void D3D9ViewProjectionMatrixUpload(uint32_t, uint32_t, uint32_t);                  // 15
    static void D3D9ViewInverseMatrixUpload(uint32_t, uint32_t, uint32_t);                     // 16
    static void D3D9ViewMatrixUpload(uint32_t, uint32_t, uint32_t);                            // 17
    static void D3D9ProjectionTransposedMatrixUpload(uint32_t, uint32_t, uint32_t);            // 18
    static void D3D9ProjectionMatrixUpload(uint32_t, uint32_t, uint32_t);                      // 19
    static void D3D9LightPosObjectSpaceUpload(uint32_t, uint32_t, uint32_t);                   // 20
    static void D3D9LightPosWorldSpaceUpload(uint32_t, uint32_t, uint32_t);                    // 21
    static void D3D9LightPosViewSpaceUpload(uint32_t, uint32_t, uint32_t);                     // 22
    static void D3D9LightDirObjectSpaceUpload(uint32_t, uint32_t, uint32_t);                   // 23
    static void D3D9LightDirWorldSpaceUpload(uint32_t, uint32_t, uint32_t);                    // 24
    static void D3D9LightDirViewSpaceUpload(uint32_t, uint32_t, uint32_t);                     // 25
    static void D3D9LightRadiusObjectSpaceUpload(uint32_t, uint32_t, uint32_t);                // 26
    static void D3D9LightRadiusWorldSpaceUpload(uint32_t, uint32_t, uint32_t);                 // 27
    static void D3D9LightRadiusViewSpaceUpload(uint32_t, uint32_t, uint32_t);                  // 28
    static void D3D9LightColorUpload(uint32_t, uint32_t, uint32_t);                            // 29
    static void D3D9EyePosObjectSpaceUpload(uint32_t, uint32_t, uint32_t);                     // 30
    static void D3D9EyePosWorldSpaceUpload(uint32_t, uint32_t, uint32_t);                      // 31
    static void D3D9EyeDirObjectSpaceUpload(uint32_t, uint32_t, uint32_t);                     // 32
    static void D3D9EyeDirWorldSpaceUpload(uint32_t, uint32_t, uint32_t);                      // 33
    static void D3D9MaterialColorUpload(uint32_t, uint32_t, uint32_t);                         // 34
    static void D3D9AmbientColorUpload(uint32_t, uint32_t, uint32_t);                          // 35
    static void D3D9FogColorUpload(uint32_t, uint32_t, uint32_t);                              // 36
    static void D3D9FogParametersUpload(uint32_t, uint32_t, uint32_t);                         // 37
    static void D3D9PointSizeScaleUpload(uint32_t, uint32_t, uint32_t);                        // 38
    static void D3D9TimeUpload(uint32_t, uint32_t, uint32_t);                                  // 39
    static void D3D9TimeFractionUpload(uint32_t, uint32_t, uint32_t);                          // 40
    static void D3D9WorldInverseMatrixUpload(uint32_t, uint32_t, uint32_t);                    // 41
    static void D3D9WorldInverseTransposedMatrixUpload(uint32_t, uint32_t, uint32_t);          // 42
    static void D3D9SkinUsedWeightsFloat(uint32_t, uint32_t, uint32_t);                        // 43
    static void D3D9SkinUsedWeightsBool(uint32_t, uint32_t, uint32_t);                         // 44

    // Registers ids 3, 4 and 5 with their arena callbacks (4 and 5 with
    // their uploads too), then ids 6 to 44 with their uploads, in order.
    static void RegisterEngineData();
};

// Fog factors of the active fog mode in x and y; z = 0, w = 1.
void qvgD3D9CalculateFogParameters(float out[4]);
// out = transpose(W·V·M).
void qvgD3D9MultiplyWorldViewTransposed(d3dx::D3DXMATRIX* out, const d3dx::D3DXMATRIX* m);
void qvgD3D9MatrixTranspose(d3dx::D3DXMATRIX* out, const d3dx::D3DXMATRIX* in);
// out = transpose of the affine product a·b as a 4x4 matrix.
void qvgD3D9MultiplyAffineTransposed(d3dx::D3DXMATRIX* out, const math::Matrix44Affine& a,
                                     const math::Matrix44Affine& b);
// The same with the world matrix, orthonormalised when it scales or shears.
void qvgD3D9MultiplyOrthoNormalWorldTransposed(d3dx::D3DXMATRIX* out, const math::Matrix44Affine& m);

// The active state's matrices as D3DX ones.
d3dx::D3DXMATRIX D3D9WorldMatrix();
d3dx::D3DXMATRIX D3D9ToD3DXMatrix(const math::Matrix44& m);
d3dx::D3DXMATRIX D3D9ToD3DXMatrix(const math::Matrix44Affine& m);

}  // namespace qv::graphics
