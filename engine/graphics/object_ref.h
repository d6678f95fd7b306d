// 32-bit references to graphics objects for packed records that name them
// (compiled states name rasters, palettes, lights, shaders and referenced
// data; the raster restore list links rasters). A handle is taken from the
// reference table the first time an object is named and kept until the
// object forgets it (its destructor); the address-to-handle lookup is an
// open-addressed table in static storage. Rendering thread only.
#pragma once

#include <cstdint>

#include "engine/core/ref/ref32.h"

namespace qv::graphics {

class ObjectRef {
  public:
    // The object's handle, taken on first use; kNullRef for null or when the
    // table is full (reported).
    static core::ref::RefHandle HandleOf(const void* object);
    template <class T>
    static core::ref::Ref32<T> Of(const T* object) {
        return core::ref::Ref32<T>::FromHandle(HandleOf(object));
    }
    // Gives the object's handle back (nothing when it has none). Records
    // that still hold it then resolve to null.
    static void Forget(const void* object);
    // Handles held now (for leak checks in tests).
    static uint32_t NumHeld();
};

}  // namespace qv::graphics
