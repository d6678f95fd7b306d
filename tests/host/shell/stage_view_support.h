// What the shell's stage camera and the input helper read of the device's
// picture, built without a device: a camera whose colour raster has the
// picture's size (a camera raster needs no device object). Their window is
// one of a class of its own (zqtest::OpenClassWindow).
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/raster.h"
#include "platform/d3d9/d3d9_types.h"
#include "tests/support/game_window.h"

namespace zqtest {

class PictureCamera {
 public:
  PictureCamera() = default;
  PictureCamera(const PictureCamera&) = delete;
  PictureCamera& operator=(const PictureCamera&) = delete;
  ~PictureCamera() { Release(); }
  // The device's picture is now width x height.
  void SetPicture(uint32_t width, uint32_t height) {
    Release();
    mRaster = qv::graphics::Raster::Initialize(qv::Resource(mRasterMemory), width, height, 1,
                                               qv::graphics::Raster::TYPE_CAMERA, d3d9::D3DFMT_X8R8G8B8);
    camera.SetRaster(mRaster);
  }
  qv::graphics::Camera camera;

 private:
  void Release() {
    camera.SetRaster(nullptr);
    if (mRaster != nullptr) mRaster->~Raster();
    mRaster = nullptr;
  }
  alignas(16) uint8_t mRasterMemory[sizeof(qv::graphics::Raster)];
  qv::graphics::Raster* mRaster = nullptr;
};

}  // namespace zqtest
