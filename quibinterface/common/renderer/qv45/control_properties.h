// Reading a custom control's properties (tab-separated KEY=value fields)
// and turning a named network resource into the image a renderer draws.
#pragma once

#include <cstdint>

#include "quib/content/image/image.h"
#include "quib/core/base/ref_ptr.h"

namespace Quib {
class MemoryStrategy;
}

inline constexpr const char kUndefinedProperty[] = "undefined";

// The field's text, or "undefined" when the control has no such field.
void GetControlProperty(const char* properties, const char* key, char* buffer, uint32_t size);
int32_t GetControlNumber(const char* properties, const char* key, int32_t fallback);

// The image a renderer holds for the resource its control names: an empty
// name drops it, "undefined" leaves it (or drops it when asked to), the
// same name keeps it, and any other name decodes the resource from the SDK's
// resource manager when it holds it (dropping the image when not).
class ResourceImage {
  public:
    void Update(const char* name, Quib::MemoryStrategy* memory, bool undefinedReleases);
    void Drop();
    Quib::Image* Get() const { return m_pImage.Get(); }

  private:
    Quib::RefPtr<Quib::Image> m_pImage;
    char m_strName[256] = {};
};
