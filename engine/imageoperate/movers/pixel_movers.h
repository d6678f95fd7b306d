// The row functions of the pixel movers, named ImageMover_<source>_to_<dest>.
// Each converts `count` pixels from the start of a source row to the start
// of a destination row and returns 0; the two rows never overlap.
#pragma once

#include <cstdint>

namespace qv::graphics::imageoperate {

#define QV_PIXEL_MOVERS(X)                \
    X(A8R8G8B8, A16B16G16R16)             \
    X(A8R8G8B8, A16R16G16B16)             \
    X(A8R8G8B8, A1B5G5R5)                 \
    X(A8R8G8B8, A1R5G5B5)                 \
    X(A8R8G8B8, A2R10G10B10)              \
    X(A8R8G8B8, A4L4)                     \
    X(A8R8G8B8, A4R4G4B4)                 \
    X(A8R8G8B8, A8)                       \
    X(A8R8G8B8, A8B8G8R8)                 \
    X(A8R8G8B8, A8L8)                     \
    X(A8R8G8B8, A32R32G32B32F)            \
    X(A8R8G8B8, A32B32G32R32F)            \
    X(A8R8G8B8, B8G8R8)                   \
    X(A8R8G8B8, B8G8R8A8)                 \
    X(A8R8G8B8, G32R32F)                  \
    X(A8R8G8B8, L6V5U5)                   \
    X(A8R8G8B8, L4)                       \
    X(A8R8G8B8, L8)                       \
    X(A8R8G8B8, R4G4B4A4)                 \
    X(A8R8G8B8, R5G6B5)                   \
    X(A8R8G8B8, R8G8_B8G8)                \
    X(A8R8G8B8, R8G8B8)                   \
    X(A8R8G8B8, R8G8B8A8)                 \
    X(A8R8G8B8, UYVY)                     \
    X(A8R8G8B8, X8L8V8U8)                 \
    X(A8R8G8B8, X8R8G8B8)                 \
    X(A8R8G8B8, YUY2)                     \
    X(A16B16G16R16, A8R8G8B8)             \
    X(A16R16G16B16, A8R8G8B8)             \
    X(A16B16G16R16F, A8R8G8B8)            \
    X(A1B5G5R5, A8R8G8B8)                 \
    X(A1R5G5B5, A8R8G8B8)                 \
    X(A2R10G10B10, A8R8G8B8)              \
    X(A4L4, A8R8G8B8)                     \
    X(A4R4G4B4, A8R8G8B8)                 \
    X(A8, A8R8G8B8)                       \
    X(A8B8G8R8, A8R8G8B8)                 \
    X(A8L8, A8R8G8B8)                     \
    X(B8G8R8, A8R8G8B8)                   \
    X(B8G8R8A8, A8R8G8B8)                 \
    X(L4, A8R8G8B8)                       \
    X(L6V5U5, A8R8G8B8)                   \
    X(L8, A8R8G8B8)                       \
    X(R4G4B4A4, A8R8G8B8)                 \
    X(R5G6B5, A8R8G8B8)                   \
    X(R8G8B8, A8R8G8B8)                   \
    X(R8G8B8A8, A8R8G8B8)                 \
    X(R8G8_B8G8, A8R8G8B8)                \
    X(UYVY, A8R8G8B8)                     \
    X(X8L8V8U8, A8R8G8B8)                 \
    X(X8R8G8B8, A8R8G8B8)                 \
    X(YUY2, A8R8G8B8)                     \
    X(A32R32G32B32F, A1R5G5B5)            \
    X(A32R32G32B32F, A16B16G16R16F)       \
    X(A32R32G32B32F, A2R10G10B10)         \
    X(A32R32G32B32F, A32B32G32R32F)       \
    X(A32R32G32B32F, A4L4)                \
    X(A32R32G32B32F, A4R4G4B4)            \
    X(A32R32G32B32F, A8)                  \
    X(A32R32G32B32F, A8R8G8B8)            \
    X(A32R32G32B32F, A8B8G8R8)            \
    X(A32R32G32B32F, B8G8R8)              \
    X(A32R32G32B32F, B8G8R8A8)            \
    X(A32R32G32B32F, G16R16F)             \
    X(A32R32G32B32F, G32R32F)             \
    X(A32R32G32B32F, L4)                  \
    X(A32R32G32B32F, L8)                  \
    X(A32R32G32B32F, R5G6B5)              \
    X(A32R32G32B32F, R8G8_B8G8)           \
    X(A32R32G32B32F, R8G8B8)              \
    X(A32R32G32B32F, UYVY)                \
    X(A32R32G32B32F, X8R8G8B8)            \
    X(A32R32G32B32F, YUY2)                \
    X(A16B16G16R16F, A32R32G32B32F)       \
    X(A32B32G32R32F, A32R32G32B32F)       \
    X(G16R16F, A32R32G32B32F)             \
    X(A16B16G16R16, L16)                  \
    X(A16R16G16B16, L16)                  \
    X(A1B5G5R5, A4R4G4B4)                 \
    X(A1R5G5B5, A4R4G4B4)                 \
    X(A1R5G5B5, A8)                       \
    X(A1R5G5B5, R8G8B8)                   \
    X(A1R5G5B5, R5G6B5)                   \
    X(A4R4G4B4, A8)                       \
    X(A4R4G4B4, R5G6B5)                   \
    X(A4R4G4B4, R8G8B8)                   \
    X(A8, A4R4G4B4)                       \
    X(A8, B8G8R8A8)                       \
    X(A8, R5G6B5)                         \
    X(A8, R8G8B8)                         \
    X(R5G6B5, A4R4G4B4)                   \
    X(R5G6B5, A8)                         \
    X(R5G6B5, R8G8B8)                     \
    X(R8G8B8, A4R4G4B4)                   \
    X(R8G8B8, A8)                         \
    X(R8G8B8, R5G6B5)                     \
    X(INDEX32, INDEX16)                   \
    X(INDEX32, P8)                        \
    X(INDEX32, P8H)                       \
    X(INDEX32, P4HH)                      \
    X(INDEX32, P4HL)                      \
    X(INDEX32, P4)                        \
    X(P8, INDEX32)                        \
    X(P8H, INDEX32)                       \
    X(P4HH, INDEX32)                      \
    X(P4HL, INDEX32)                      \
    X(P4, INDEX32)

#define QV_DECLARE_PIXEL_MOVER(src, dst) int ImageMover_##src##_to_##dst(void* destination, const void* source, uint32_t count);
QV_PIXEL_MOVERS(QV_DECLARE_PIXEL_MOVER)
#undef QV_DECLARE_PIXEL_MOVER

}  // namespace qv::graphics::imageoperate
