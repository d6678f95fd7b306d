// Registration of the encoders.
#include "engine/audio/encoders/encoder_registration.h"

#include "engine/audio/core/encoder.h"
#include "engine/audio/core/system.h"
#include "engine/audio/encoders/pcm16_encoder.h"
#include "engine/audio/encoders/xas_encoders.h"

namespace qv::audio::encoders {

// Hands the descriptors of two encoders, the 128-sample XAS one and the big-endian PCM16 one, to
// the System's registry; without a registry it returns quietly and registers nothing.
void RegisterEncoders(qv::audio::core::System* system) {
    qv::audio::core::EncoderRegistry* registry = system->GetEncoderRegistry();
    if (registry == nullptr) return;
    registry->RegisterEncoder(qv::audio::core::Xas1Enc::GetEncoderDesc());
    registry->RegisterEncoder(qv::audio::core::Pcm16BigEnc::GetEncoderDesc());
}

}  // namespace qv::audio::encoders
