// The PCM16 big-endian encoder.
#include "engine/audio/encoders/pcm16_encoder.h"

#include <new>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/system.h"
#include "engine/audio/encoders/encoder_checks.h"

namespace qv::audio::core {

// Converts interleaved float frames to big-endian 16-bit PCM, value by value and without holding
// any frame back. The static descriptor leads to Create, which builds the encoder in memory taken
// from the System; Encode then passes each float through EncodeSample16 and splits the result into
// two bytes. As no frame waits between calls, Flush just reports zero bytes.
int16_t EncodeSample16(float x) {
    const float v = x * 32767.0f;
    // Out-of-range input keeps its low 16 bits; the int32 limits only keep
    // the conversion defined.
    const int32_t i = v >= 2147483520.0f ? INT32_MAX : v <= -2147483648.0f ? INT32_MIN : int32_t(v);
    // Going through unsigned types keeps the low 16 bits: an input of 2.0 gives 65534, or 0xFFFE,
    // which is stored as -2.
    return int16_t(uint16_t(uint32_t(i)));
}

Encoder* Pcm16BigEnc::Create(int numChannels, int sampleRate, System* system) {
    void* memory = system->Alloc(int(sizeof(Pcm16BigEnc)), "qv::audio::core::Pcm16BigEnc", 16);
    if (memory == nullptr) return nullptr;
    auto* encoder = new (memory) Pcm16BigEnc();
    // Two bytes per value: stereo at 48000 Hz gives 192000.
    encoder->bytesPerSecond = float(numChannels) * float(sampleRate) * 2.0f;
    encoder->quality = 0.0f;
    encoder->targetValue = 4000;
    return encoder;
}

int Pcm16BigEnc::Encode(const float* pSrc, void* pDst, int samples, int* bytesEncoded, void*, int* secondCount) {
    if (!CheckEncodeArguments(system, pSrc, pDst, samples, bytesEncoded)) return 0;
    if (secondCount != nullptr) *secondCount = 0;
    auto* out = static_cast<uint8_t*>(pDst);
    const int values = samples * numChannels;
    for (int i = 0; i < values; ++i) {
        const uint16_t v = uint16_t(EncodeSample16(pSrc[i]));
        // The high byte goes first whatever the byte order of the machine.
        out[2 * i] = uint8_t(v >> 8);
        out[2 * i + 1] = uint8_t(v);
    }
    *bytesEncoded = values * 2;
    return samples;
}

int Pcm16BigEnc::Flush(void*, int* bytesEncoded, void*, int* secondCount) {
    if (bytesEncoded == nullptr) system->Assert("bytesEncoded", nullptr, __FILE__, __LINE__);
    if (bytesEncoded != nullptr) *bytesEncoded = 0;
    if (secondCount != nullptr) *secondCount = 0;
    return 0;
}

EncoderDesc* Pcm16BigEnc::GetEncoderDesc() {
    static EncoderDesc desc = {MakeId('P', '6', 'B', '0'), &Pcm16BigEnc::Create, nullptr, {0, 0, 0, 1}};
    return &desc;
}

}  // namespace qv::audio::core
