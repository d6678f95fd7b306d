// What the device and the camera do to rasters they own (the back-buffer
// and depth rasters, camera rasters with their own window) and the walk of
// the restore list around a device reset.
#pragma once

#include <cstdint>

#include "engine/graphics/raster.h"

namespace qv::graphics {

class RasterAccess {
  public:
    // Fills the record of a device raster; no device object is made.
    static bool InitializeDeviceRaster(Raster& raster, uint16_t width, uint16_t height, uint32_t type,
                                       uint32_t format);
    // Releases the raster's surface and empties the record.
    static void DestroyDeviceRaster(Raster& raster);
    // Releases the raster's surface; the record stays.
    static void ReleaseDeviceSurface(Raster& raster);
    static void SetSize(Raster& raster, uint16_t width, uint16_t height);
    // The additional swap chain of a camera raster, or null.
    static d3d9::IDirect3DSwapChain9* GetSwapChain(const Raster& raster);
    // Gives a camera raster its window's swap chain (it keeps the reference).
    static void SetSwapChain(Raster& raster, d3d9::IDirect3DSwapChain9* swapChain, uint32_t window);

    // Default-pool objects of every raster on the restore list.
    static void ReleaseRestoreList();
    static void RestoreRestoreList();
    static void AddToRestoreList(Raster& raster);
    static void RemoveFromRestoreList(Raster& raster);
    static bool IsOnRestoreList(const Raster& raster);

  private:
    static inline core::ref::Ref32<Raster> s_restoreHead;
};

}  // namespace qv::graphics
