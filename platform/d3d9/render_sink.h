// What a drawing back end learns from the recording device.
//
// The recording device checks every call against the Direct3D rules and keeps
// the state and a CPU copy of every resource. A back end that really draws
// (the OpenGL one) attaches a RenderSink to the RecordingBackend and is told
// of the calls that passed: contents changed by an unlock, clears, draws,
// presents, queries and destroyed objects. It reads everything else from the
// device's readers when it needs it. Without a sink nothing changes.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_types.h"

namespace d3d9 {

class RecordingDevice;
class RecordingSurfaceBase;

class RenderSink {
public:
    // The CPU copy of an image resource (texture, surface) changed.
    virtual void ImageChanged(uint32_t handle) = 0;
    // Bytes [offset, offset + size) of a vertex or index buffer changed.
    virtual void BufferChanged(uint32_t handle, uint32_t offset, uint32_t size) = 0;
    // An object of the device died; its handle is never seen again.
    virtual void ObjectDestroyed(uint32_t handle) = 0;
    virtual void DeviceDestroyed(RecordingDevice& device) = 0;

    virtual void Clear(RecordingDevice& device, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                       float z, DWORD stencil) = 0;
    virtual void DrawPrimitive(RecordingDevice& device, D3DPRIMITIVETYPE type, UINT startVertex,
                               UINT primitiveCount) = 0;
    virtual void DrawIndexedPrimitive(RecordingDevice& device, D3DPRIMITIVETYPE type, INT baseVertexIndex,
                                      UINT startIndex, UINT primitiveCount) = 0;
    // `surface` is the back buffer shown in `window` (null when there is none).
    virtual void Present(RecordingDevice& device, RecordingSurfaceBase& surface, HWND window) = 0;
    // Fills the CPU copy of a render target with what was drawn into it.
    virtual void ReadBack(RecordingDevice& device, RecordingSurfaceBase& surface) = 0;

    // Event queries: Issue marks the point in the command stream; Done says
    // whether the GPU has passed it.
    virtual void QueryIssued(uint32_t handle) = 0;
    virtual bool QueryDone(uint32_t handle) = 0;

protected:
    ~RenderSink() = default;
};

}  // namespace d3d9
