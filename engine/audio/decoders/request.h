// Request handling shared by the codecs: the codec state lies behind the
// framework's decoder record, and every codec takes its requests through
// the decoder's own fetch index.
#pragma once

#include <cstdint>

#include "engine/audio/core/decoder.h"

namespace qv::audio::core {

template <typename State>
inline State* CodecState(Decoder* decoder) {
    return static_cast<State*>(decoder->GetCodecState());
}

// The byte size a codec reports: the base record and its state behind it.
template <typename State>
constexpr int CodecSize() {
    return int(sizeof(Decoder) + sizeof(State));
}

// The end of a request's bytes: its stated size, or no bound.
inline const uint8_t* RequestDataEnd(const Decoder::RequestDesc* r) {
    const auto* p = static_cast<const uint8_t*>(r->pSrc);
    if (r->srcBytes != 0 && p != nullptr) return p + r->srcBytes;
    return reinterpret_cast<const uint8_t*>(~uintptr_t(0));
}

// Whether `bytes` bytes from `p` lie before `end`.
inline bool BytesInside(const uint8_t* p, size_t bytes, const uint8_t* end) {
    return uintptr_t(p) <= uintptr_t(end) && uintptr_t(end) - uintptr_t(p) >= bytes;
}

// Bounded reads of stored fields: bytes past the end read as zero.
struct ByteBounds {
    const uint8_t* end;
    uint8_t At(const uint8_t* p) const { return p < end ? *p : 0; }
    uint16_t BigEndian16(const uint8_t* p) const { return uint16_t(At(p) << 8 | At(p + 1)); }
    uint32_t BigEndian32(const uint8_t* p) const {
        return uint32_t(At(p)) << 24 | uint32_t(At(p + 1)) << 16 | uint32_t(At(p + 2)) << 8 | At(p + 3);
    }
};

}  // namespace qv::audio::core
