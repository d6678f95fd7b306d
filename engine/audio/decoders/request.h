// Request handling shared by the codecs: the codec state lies behind the
// framework's decoder record, and every codec takes its requests through
// the decoder's own fetch index.
#pragma once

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

}  // namespace qv::audio::core
