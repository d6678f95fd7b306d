// VyStringC buffers: allocation from the general pool, saturating atomic
// reference counts, copy on write, the case-folded hash, life and access.
#include <cstring>
#include <new>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/ferul_pool_manager.h"
#include "kiv/script/memory/pool_layout.h"
#include "kiv/script/string/vy_string.h"

namespace {

FERUL_PoolManager* sPool = nullptr;

// The shared empty buffer: length 0, capacity 0; its count never changes.
constinit VyStringStaticBuffer<8> s_EmptyInternalData("", 0, 0);

VyStringData* EmptyData() { return &s_EmptyInternalData.header; }

// Header and terminator around the text of every buffer.
constexpr int32_t kBufferOverhead = sizeof(VyStringData) + 1;

// The capacity that fills the pool block a request of `n` bytes takes: the
// block holds MemAlloc's prefix, the header, the text and the terminator.
int32_t CapacityFor(int32_t n) {
    using namespace KivPoolLayout;
    const uint32_t block = RoundUp(static_cast<uint32_t>(n + kBufferOverhead) + kMemAllocPrefix, kGranule);
    return static_cast<int32_t>(block - kMemAllocPrefix) - kBufferOverhead;
}

}  // namespace

void VyStringC::MemInitialize(FERUL_PoolManager* generalPool) { sPool = generalPool; }
void VyStringC::MemUninitialize() { sPool = nullptr; }

VyStringData* VyStringC::AllocateBuffer(int32_t capacity) {
    KIV_ASSERT(capacity > 0 && capacity <= kVyStringMaxLength);
    KIV_ASSERT(sPool != nullptr);
    if (capacity <= 0 || capacity > kVyStringMaxLength || sPool == nullptr) return nullptr;
    const int32_t fitted = CapacityFor(capacity);
    void* block = sPool->MemAlloc(static_cast<size_t>(fitted + kBufferOverhead));
    if (block == nullptr) return nullptr;
    auto* data = new (block) VyStringData(1, 0, static_cast<uint16_t>(fitted));
    data->Text()[0] = '\0';
    return data;
}

void VyStringC::DeallocateBuffer(VyStringData* data) {
    if (sPool != nullptr) sPool->MemFree(data, static_cast<size_t>(data->m_uMaxSize + kBufferOverhead));
}

void VyStringC::AddRef(VyStringData* data) {
    if (data == EmptyData()) return;
    uint32_t word = data->mCountAndSize.load(std::memory_order_relaxed);
    for (;;) {
        const uint32_t count = word & 0xFFFFu;
        if (count == kVyStringPinnedCount) return;
        // One sharer too many pins the buffer instead of carrying into the length.
        const uint32_t next = count >= kVyStringMaxRefCount ? kVyStringPinnedCount : count + 1;
        if (data->mCountAndSize.compare_exchange_weak(word, (word & 0xFFFF0000u) | next, std::memory_order_relaxed)) {
            return;
        }
    }
}

void VyStringC::ReleaseRef(VyStringData* data) {
    if (data == nullptr || data == EmptyData()) return;
    uint32_t word = data->mCountAndSize.load(std::memory_order_relaxed);
    for (;;) {
        const uint32_t count = word & 0xFFFFu;
        if (count == kVyStringPinnedCount) return;
        KIV_ASSERT_AS(count >= 1, "pData->m_uRefCount >= 1");
        if (count == 0) return;
        if (data->mCountAndSize.compare_exchange_weak(word, word - 1, std::memory_order_acq_rel)) {
            if (count == 1 && !data->IsConstant()) DeallocateBuffer(data);
            return;
        }
    }
}

VyStringC::VyStringC() : m_pData(EmptyData()) {}

VyStringC::VyStringC(EmptyString) : m_pData(EmptyData()) {}

VyStringC::VyStringC(const char* text) : m_pData(EmptyData()) {
    KIV_ASSERT_AS(text != nullptr, "pStrText != NULL");
    if (text == nullptr) return;
    const size_t length = std::strlen(text);
    if (length == 0 || !FitsLength(static_cast<int64_t>(length))) return;
    AppendBytes(text, static_cast<int32_t>(length));
}

VyStringC::VyStringC(const VyStringC& other) : m_pData(other.m_pData) { AddRef(m_pData); }

VyStringC::VyStringC(int32_t capacity) : m_pData(EmptyData()) {
    if (capacity > 0) ReserveInternal(capacity, 0, 0, true, 0);
}

VyStringC::VyStringC(char fill, int32_t count) : m_pData(EmptyData()) {
    if (count <= 0 || !ReserveInternal(count, 0, 0, false, count)) return;
    std::memset(m_pData->Text(), fill, static_cast<size_t>(count));
    m_pData->Text()[count] = '\0';
}

VyStringC::~VyStringC() { ReleaseRef(m_pData); }

VyStringC& VyStringC::operator=(const VyStringC& other) {
    VyStringData* previous = m_pData;
    AddRef(other.m_pData);
    m_pData = other.m_pData;
    ReleaseRef(previous);
    return *this;
}

void VyStringC::Clear() {
    ReleaseRef(m_pData);
    m_pData = EmptyData();
}

void VyStringC::Invalidate() {
    KIV_ASSERT(IsValid());
    ReleaseRef(m_pData);
    m_pData = nullptr;
}

void VyStringC::Validate() {
    KIV_ASSERT(IsValid() == false);
    ReleaseRef(m_pData);
    m_pData = EmptyData();
}

void VyStringC::Validate(const VyStringC& other) {
    KIV_ASSERT(IsValid() == false);
    *this = other;
}

void VyStringC::ClearConstantValue() {
    KIV_ASSERT_AS(m_pData != nullptr && m_pData->IsConstant(),
                  "m_pData->m_uSize > m_pData->m_uMaxSize && \"TRYING TO USE INCORRECT CLEAR A NON STATIC STRING IN THE STRING POOL\"");
    if (m_pData == nullptr || !m_pData->IsConstant()) return;
    m_pData = EmptyData();
}

void VyStringC::SetConstantValue(VyStringData* constant) {
    KIV_ASSERT(constant != nullptr && constant->IsConstant());
    if (constant == nullptr || !constant->IsConstant()) return;
    ReleaseRef(m_pData);
    m_pData = constant;
}

bool VyStringC::IsEmpty() const { return m_pData == EmptyData(); }

void VyStringC::SetInternalSize(int32_t size) {
    KIV_ASSERT_AS(size <= GetInternalMaxSize(), "uSize <= GetInternalMaxSize()");
    const uint32_t word = m_pData->mCountAndSize.load(std::memory_order_relaxed);
    m_pData->mCountAndSize.store((word & 0xFFFFu) | static_cast<uint32_t>(size) << 16, std::memory_order_relaxed);
}

bool VyStringC::ReserveInternal(int32_t capacity, int32_t sourceOffset, int32_t copyLength, bool terminate,
                                int32_t newLength) {
    KIV_ASSERT_AS(copyLength + sourceOffset <= GetLength(), "uSizeCopy + uOffsetCopy <= GetLength()");
    KIV_ASSERT_AS(copyLength <= capacity, "uSizeCopy <= uSizeToReserve");
    KIV_ASSERT(capacity <= kVyStringMaxLength);
    if (capacity < 0 || capacity > kVyStringMaxLength || sourceOffset < 0 || copyLength < 0 ||
        copyLength + sourceOffset > GetLength() || copyLength > capacity || newLength > capacity) {
        return false;
    }
    VyStringData* data = m_pData;
    // Constants, shared and pinned buffers are never written.
    if (data == EmptyData() || data->RefCount() != 1 || data->IsConstant() || capacity > data->m_uMaxSize) {
        if (capacity == 0) {
            ReleaseRef(data);
            m_pData = EmptyData();
            return true;
        }
        const int32_t spare = capacity / 8;
        const int32_t asked = capacity <= kVyStringMaxLength - spare ? capacity + spare : kVyStringMaxLength;
        VyStringData* fresh = AllocateBuffer(asked);
        if (fresh == nullptr) return false;
        std::memcpy(fresh->Text(), data->Text() + sourceOffset, static_cast<size_t>(copyLength));
        m_pData = fresh;
        SetInternalSize(newLength);
        if (terminate) fresh->Text()[newLength] = '\0';
        ReleaseRef(data);
        return true;
    }
    if (sourceOffset > 0) std::memmove(data->Text(), data->Text() + sourceOffset, static_cast<size_t>(copyLength));
    SetInternalSize(newLength);
    InvalidateHashValue();
    if (terminate) data->Text()[newLength] = '\0';
    return true;
}

uint16_t VyStringC::HashText(const char* text) {
    uint32_t h = 0x811C9DC5u;
    for (const char* p = text; *p != '\0'; ++p) {
        int32_t c = static_cast<signed char>(*p);  // sign-extended, as the hash was defined
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        h = (h ^ static_cast<uint32_t>(c)) * 0x01000193u;
    }
    const auto low = static_cast<uint16_t>(h);
    return low != 0 ? low : 0x4567;
}

uint16_t VyStringC::CalculateHashValue() const {
    uint16_t hash = m_pData->m_uHash.load(std::memory_order_relaxed);
    if (hash == 0) {
        hash = HashText(m_pData->Text());
        if (m_pData != EmptyData()) m_pData->m_uHash.store(hash, std::memory_order_relaxed);
    }
    return hash;
}

uint16_t VyStringC::GetHashValue() const {
    const uint16_t hash = m_pData->m_uHash.load(std::memory_order_relaxed);
    KIV_ASSERT_AS(hash != 0, "m_pData->m_uHash != 0");
    return hash != 0 ? hash : CalculateHashValue();
}

uint16_t VyStringC::UpdateHashValue() const {
    const uint16_t old = m_pData->m_uHash.load(std::memory_order_relaxed);
    const uint16_t hash = HashText(m_pData->Text());
    KIV_ASSERT_AS(old == 0 || old == hash, "m_pData->m_uHash == uOldHash");
    if (m_pData != EmptyData()) m_pData->m_uHash.store(hash, std::memory_order_relaxed);
    return hash;
}
