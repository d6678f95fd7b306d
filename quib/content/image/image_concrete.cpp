// Pictures; see image_concrete.h.
#include "quib/content/image/image_concrete.h"

#include "pellnet/memgroup.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

// Log lines name the object by the low word of its address.
uint32_t Tag(const void* object) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object)); }

// Enters the strategy's network memory group unless it is current already.
class GroupScope {
  public:
    // Group 0 counts as no group. When the group is already current nothing is entered, so a
    // nested scope, such as the one in DecodeHeaderFromBuffer() under CreateFromBuffer(), leaves
    // nothing and the outer one stays in force.
    explicit GroupScope(MemoryStrategy* memory) {
        const uint32_t group = memory != nullptr ? static_cast<uint32_t>(memory->GetMemGroup()) : 0;
        if (group != 0 && group != PellMemGroupQuery(nullptr)) {
            PellMemGroupEnter(group);
            m_bEntered = true;
        }
    }
    ~GroupScope() {
        if (m_bEntered) PellMemGroupLeave();
    }
    GroupScope(const GroupScope&) = delete;
    GroupScope& operator=(const GroupScope&) = delete;

  private:
    bool m_bEntered = false;
};

}  // namespace

void ImageConcrete::CreateFromResource(Resource* resource, MemoryStrategy* memory, RefPtr<Image>& out) {
    out = nullptr;
    if (!QUIB_CHECK(resource != NULL, kNullObjectMessage)) return;
    RefPtr<Image> image = AutoRelease(new (__FILE__, __LINE__, 0, memory) ImageConcrete(resource, memory));
    if (image.Get() != nullptr && image->Decode()) out = image;
}

void ImageConcrete::CreateFromBuffer(const void* buffer, uint32_t length, MemoryStrategy* memory,
                                     RefPtr<Image>& out) {
    out = nullptr;
    RefPtr<Image> image = AutoRelease(new (__FILE__, __LINE__, 0, memory) ImageConcrete(memory));
    if (image.Get() == nullptr) return;
    bool decoded;
    {
        // DecodeHeaderFromBuffer() enters the group by itself, but the pixel decoding in
        // DecodeFromBuffer() does not, so this scope covers both.
        GroupScope group(memory);
        decoded = image->DecodeFromBuffer(buffer, length);
    }
    if (decoded) out = image;
}

void ImageConcrete::Create(MemoryStrategy* memory, RefPtr<Image>& out) {
    out = AutoRelease(new (__FILE__, __LINE__, 0, memory) ImageConcrete(memory));
}

ImageConcrete::ImageConcrete(MemoryStrategy* memory) { Initialize(memory); }

ImageConcrete::ImageConcrete(const char* name, MemoryStrategy* memory) {
    Initialize(memory);
    SetName(name);
}

ImageConcrete::ImageConcrete(Resource* resource, MemoryStrategy* memory) : m_pResource(resource) {
    // Initialize() clears the name and the buffer, so it must come before SetName() and
    // SetBuffer(). When the resource has no data, the buffer stays null with length 0, and
    // Decode() passes on just that.
    Initialize(memory);
    SetName(resource->GetURL());
    uint32_t length = 0;
    const void* data = resource->GetData(resource->GetURL(), &length);
    if (data != nullptr) SetBuffer(data, length);
}

ImageConcrete::~ImageConcrete() {
    m_DebugClient.Print(2, "ImageConcrete: [0x%08X][%s] Destructor", Tag(this), m_strName);
    Release();
    m_pResource = nullptr;
}

// Brings the object back to an undecoded state. The failure flags are cleared only here, so a
// picture that failed can be tried again only after this call. A null `memory` keeps the strategy
// already in place, and the release hook is dropped without being called.
void ImageConcrete::Initialize(MemoryStrategy* memory) {
    m_strName[0] = '\0';
    // The old pixels go while m_pMemoryStrategy still names the strategy they came from; after the
    // switch below they would be handed to the wrong one.
    ReleaseData();
    m_uUserValue = 0;
    m_uUserValue2 = 0;
    m_pBuffer = nullptr;
    m_uLength = 0;
    if (memory != nullptr) m_pMemoryStrategy = memory;
    if (m_pPellGraph != nullptr) {
        PellGraphDestroy(m_pPellGraph);
        m_pPellGraph = nullptr;
    }
    m_pDecoderBuffer = nullptr;
    m_pReleaseHook = nullptr;
    m_bHeaderFailed = false;
    m_bDataFailed = false;
    m_Info = PellGraphInfoT{};
    m_DebugClient.Print(2, "ImageConcrete: [0x%08X][%s] Initialize", Tag(this), m_strName);
}

void ImageConcrete::SetBuffer(const void* buffer, uint32_t length) {
    if (!QUIB_CHECK(buffer != NULL, "Image buffer is null")) return;
    m_DebugClient.Print(2, "ImageConcrete: [0x%08X][%s] Setting buffer to [0x%08X][len=%u]", Tag(this), m_strName,
                        Tag(buffer), length);
    m_pBuffer = buffer;
    m_uLength = length;
}

void ImageConcrete::SetName(const char* name) {
    m_DebugClient.Print(2, "ImageConcrete: [0x%08X][%s] New Image Name", Tag(this), name != nullptr ? name : "");
    StringnCopyTerminated(m_strName, name != nullptr ? name : "", kNameSize);
}

void ImageConcrete::ReleaseData() {
    if (m_pPixels == nullptr) return;
    m_DebugClient.Print(2, "ImageConcrete: [0x%08X][%s] Releasing Data", Tag(this), m_strName);
    m_pMemoryStrategy->MemoryDeallocate(m_pPixels);
    m_pPixels = nullptr;
}

void ImageConcrete::Release() {
    ReleaseData();
    // The pixels are already gone when the hook runs. The hook stays set, so it runs on each
    // Release(), the destructor's included, and must not hold on to the pointer of a dying image.
    if (m_pReleaseHook != nullptr) m_pReleaseHook(this);
    if (m_pPellGraph != nullptr) {
        m_DebugClient.Print(2, "ImageConcrete: [0x%08X][%s] Destroying PellGraph", Tag(this), m_strName);
        // m_Info and the failure flags survive this, so the size can still be read, and a later
        // decode creates a fresh decoder unless an earlier one failed.
        PellGraphDestroy(m_pPellGraph);
        m_pPellGraph = nullptr;
    }
}

bool ImageConcrete::Decode() { return DecodeFromBuffer(m_pBuffer, m_uLength); }

bool ImageConcrete::DecodeHeader() { return DecodeHeaderFromBuffer(m_pBuffer, m_uLength); }

bool ImageConcrete::DecodeHeaderFromBuffer(const void* buffer, uint32_t length) {
    GroupScope group(m_pMemoryStrategy);
    // The header is read here once per decoder: while one exists, or after a failure, the stored
    // result is returned and the arguments are not looked at.
    if (m_pPellGraph == nullptr && !m_bHeaderFailed) {
        m_pPellGraph = PellGraphCreate();
        m_pDecoderBuffer = buffer;
        const int32_t iResult = m_pPellGraph != nullptr ? PellGraphDecodeHeader(m_pPellGraph, &m_Info, buffer, length)
                                                        : PELLGRAPH_ERR_BADARG;
        if (!QUIB_WARN_CHECK(iResult >= 0, "ImageConcrete: Failed to decode header for image [%s], rc=[%d]",
                             m_strName, iResult)) {
            m_bHeaderFailed = true;
            m_Info = PellGraphInfoT{};
        }
        m_DebugClient.Print(1, "ImageConcrete: [0x%08X][%s] Decoding image header [ %s ] to get size [ %d x %d ]",
                            Tag(this), m_strName, m_bHeaderFailed ? "FAILURE" : "SUCCESS", m_Info.iWidth,
                            m_Info.iHeight);
    }
    return !m_bHeaderFailed;
}

// Acts on what earlier calls left behind. With no decoder, the header is read first; with a
// decoder on the same bytes, its header is reused. With other bytes the new header is read: after
// a header decode of A, a call with B sizes the pixels from B. A failure sets m_bDataFailed, and
// later calls then return false at once.
bool ImageConcrete::DecodeFromBuffer(const void* buffer, uint32_t length) {
    if (m_bDataFailed) {
        m_DebugClient.Print(1, "ImageConcrete: [0x%08X][%s] GetImageFromBuffer: Failed Data Decode Previously.",
                            Tag(this), m_strName);
        return false;
    }
    if (m_bHeaderFailed) {
        m_DebugClient.Print(1, "ImageConcrete: [0x%08X][%s] GetImageFromBuffer: Failed Header Decode Previously.",
                            Tag(this), m_strName);
        m_bDataFailed = true;
    } else if (m_pPellGraph != nullptr && buffer != m_pDecoderBuffer &&
               PellGraphDecodeHeader(m_pPellGraph, &m_Info, buffer, length) < 0) {
        m_DebugClient.Print(1, "ImageConcrete: [0x%08X][%s] GetImageFromBuffer: Failed Header Decode.", Tag(this),
                            m_strName);
        m_Info = PellGraphInfoT{};
        m_bDataFailed = true;
    } else if (m_pPellGraph != nullptr || DecodeHeaderFromBuffer(buffer, length)) {
        m_pDecoderBuffer = buffer;
        const int32_t width = m_Info.iWidth;
        const int32_t height = m_Info.iHeight;
        // Widening before the multiplication matters for large sizes: 30000 x 30000 x 4 is
        // 3,600,000,000, beyond a signed 32-bit integer, while 640 x 480 needs 1,228,800 bytes. A
        // size of zero or less, or a missing strategy, gives null and counts as a failed decode
        // below.
        void* pixels = m_pMemoryStrategy != nullptr && width > 0 && height > 0
                           ? m_pMemoryStrategy->MemoryAllocate(size_t(width) * size_t(height) * 4, __FILE__, __LINE__, 0)
                           : nullptr;
        // The null test comes first, so the decoder is not called without a block. Decoding goes
        // into a new block, so when it fails the pixels of an earlier decode stay in place and
        // GetPixels() still returns them.
        if (pixels == nullptr || PellGraphDecodeImage(m_pPellGraph, &m_Info, pixels, width, height) < 0) {
            m_DebugClient.Print(1, "ImageConcrete: [0x%08X][%s] GetImageFromBuffer: Error decoding image.", Tag(this),
                                m_strName);
            if (pixels != nullptr) m_pMemoryStrategy->MemoryDeallocate(pixels);
            m_bDataFailed = true;
            QUIB_FAIL("iResult >= 0", "PellGraphDecodeImage failed.");
        } else {
            // A second decode replaces the pixels of the first.
            ReleaseData();
            m_pPixels = pixels;
            m_DebugClient.Print(1, "ImageConcrete: [0x%08X][%s] Image Data Decode [ %s ]", Tag(this), m_strName,
                                "SUCCESS");
        }
    } else {
        m_DebugClient.Print(1, "ImageConcrete: [0x%08X][%s] GetImageFromBuffer: Failed Header Decode.", Tag(this),
                            m_strName);
        m_bDataFailed = true;
    }
    return !m_bDataFailed;
}

}  // namespace Quib
