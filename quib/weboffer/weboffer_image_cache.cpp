// The offer's image cache: 32 images found by name (compared over at most 32
// characters), filled from the library's resources and decoded header first.
#include <cstring>

#include "pellnet/memgroup.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/netlib/network_library.h"
#include "quib/weboffer/weboffer_concrete.h"

namespace Quib {

namespace {

constexpr uint32_t kJPEG = 0x4A504547, kGIF8 = 0x47494638, kPNG0 = 0x504E4730;
constexpr size_t kNameCompare = 32;

bool IsPicture(uint32_t type) { return type == kJPEG || type == kGIF8 || type == kPNG0; }

}  // namespace

Image* WebOfferConcrete::ResourceFindOrCreate(const char* name) {
    if (!QUIB_CHECK_AS(NULL != name, "(NULL != strName)",
                       "WebOfferConcrete::ResourceFindOrCreate - Invalid parameter supplied"))
        return nullptr;
    if (name[0] == '\0') return nullptr;
    for (ImageConcrete* image : m_apImages) {
        if (image == nullptr) continue;
        const char* held = image->GetName();
        if (strncmp(held, name, kNameCompare) == 0) return image;
        if (held[0] == '\0') return ResourceCreate(image, name);
    }
    QUIB_FAIL("false",
              "WebOfferConcrete::ResourceFindOrCreate(%s) - The requested resource name is not in the list, and the list "
              "is full",
              name);
    return nullptr;
}

Image* WebOfferConcrete::ResourceCreate(ImageConcrete* image, const char* name) {
    if (!QUIB_CHECK(m_pOffer != NULL, "WebOfferConcrete::ResourceCreate - Web Offer System is not active at present."))
        return nullptr;
    if (!QUIB_CHECK(image != NULL && name != NULL, "WebOfferConcrete::ResourceCreate - Invalid parameter supplied"))
        return nullptr;
    image->SetName(name);
    WebOfferResourceT resource;
    const int32_t type = WebOfferResource(m_pOffer, &resource, name);
    if (resource.pData == nullptr) {
        m_Debug.Print(2, "WebOfferConcrete: ResourceGetSize: Could not get image [%s] from pellnet", name);
        return nullptr;
    }
    if (IsPicture(static_cast<uint32_t>(type))) {
        image->SetBuffer(resource.pData, resource.uSize);
        return image;
    }
    QUIB_CHECK(type != 0, "WebOfferConcrete: Image type [0] recieved.  Unknown image type.");
    m_Debug.Print(1, "WebOfferConcrete::ResourceFetch - Resource type not supported");
    return nullptr;
}

Image* WebOfferConcrete::ResourceFetch(const char* name) {
    if (!QUIB_CHECK_AS(NULL != name, "(NULL != strName)", "WebOfferConcrete::ResourceFetch - Invalid parameter supplied"))
        return nullptr;
    if (m_pOffer == nullptr) return nullptr;
    Image* image = ResourceFindOrCreate(name);
    if (image == nullptr) {
        m_Debug.Print(2, "WebOfferConcrete: ResourceGetSize: Could not find or create image [%s]", name);
        return nullptr;
    }
    if (image->GetWidth() > 0 && image->GetHeight() > 0) return image;
    WebOfferResourceT resource;
    const int32_t type = WebOfferResource(m_pOffer, &resource, name);
    if (resource.pData == nullptr) {
        m_Debug.Print(2, "WebOfferConcrete: ResourceGetSize: Could not get image [%s] from pellnet", name);
        return nullptr;
    }
    if (IsPicture(static_cast<uint32_t>(type))) {
        PellMemGroupEnter(kNetMemGroupWebOffer);
        const bool decoded = image->DecodeHeaderFromBuffer(resource.pData, resource.uSize);
        PellMemGroupLeave();
        if (decoded) return image;
        QUIB_FAIL("bDecoded", "WebOfferConcrete: Resource Get Size: [%s][%d] Could not get size from buffer.", name, type);
        return nullptr;
    }
    if (type == 0) QUIB_FAIL("false", "WebOfferConcrete: Image type [0] recieved.  Unknown image type.");
    m_Debug.Print(2, "WebOfferConcrete::ResourceFetch - Resource [%s] type [0x%08X] not supported", name,
                  static_cast<unsigned>(type));
    return nullptr;
}

void WebOfferConcrete::ResourceCleanup() {
    for (ImageConcrete* image : m_apImages) {
        if (image == nullptr) continue;
        image->Release();
        image->Initialize(nullptr);
    }
}

}  // namespace Quib
