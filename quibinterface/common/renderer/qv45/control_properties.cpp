/*
 * Reads single values out of a control's property text and keeps one decoded image in step with
 * the resource name a control gives. A renderer passes the name it read to ResourceImage::Update
 * on every draw; the decoding is done when the name changes or no image is held.
 */
#include "quibinterface/common/renderer/qv45/control_properties.h"

#include <cstring>

#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/content/image/image_concrete.h"
#include "quib/content/resource/resource_manager.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/safe_string.h"

void GetControlProperty(const char* properties, const char* key, char* buffer, uint32_t size) {
    TagFieldGetString(TagFieldFind(properties, key), buffer, int32_t(size), kUndefinedProperty);
}

int32_t GetControlNumber(const char* properties, const char* key, int32_t fallback) {
    return pellnet::ReadWireValue(TagFieldFind(properties, key), fallback);
}

void ResourceImage::Drop() {
    m_pImage = nullptr;
    m_strName[0] = '\0';
}

void ResourceImage::Update(const char* name, Quib::MemoryStrategy* memory, bool undefinedReleases) {
    if (name[0] == '\0') {
        Drop();
        return;
    }
    // GetControlProperty writes this word for an absent field, so a control without the field ends
    // up here and not in a resource lookup.
    if (std::strcmp(name, kUndefinedProperty) == 0) {
        if (undefinedReleases) Drop();
        return;
    }
    if (m_pImage != nullptr && std::strcmp(m_strName, name) == 0) return;
    // The old image goes before the lookup, so any failure below leaves no image and an empty
    // name.
    Drop();
    Quib::Facade* facade = Quib::Facade::GetInstance();
    if (facade == nullptr || !facade->IsResourceManagerAvailable()) return;
    auto* resources = static_cast<Quib::ResourceManager*>(facade->GetResourceManager());
    if (resources == nullptr || !resources->IsResourceAvailable(name)) return;
    Quib::Resource* resource = resources->GetResource(name, memory);
    if (resource == nullptr) return;
    Quib::ImageConcrete::CreateFromResource(resource, memory, m_pImage);
    // The name is stored only on success, so a resource that is not there yet is looked up again
    // on the next call.
    if (m_pImage != nullptr) Quib::StringnCopyTerminated(m_strName, name, sizeof m_strName);
}
