// Planar sample buffer.
#include "engine/audio/core/sample_buffer.h"

#include <new>

#include "engine/audio/core/kernels.h"

namespace qv::audio::core {

// Provides a small header over sample memory that the caller supplies: GetSize gives the bytes for
// the header alone, Construct builds it in place, and GetChannel finds each channel at a fixed
// stride.
int SampleBuffer::GetSize(int numChannels, System* system) {
    QVA_CHECK(system, numChannels <= MAX_ROUTE_CHANNELS, "numChannels <= MAX_ROUTE_CHANNELS", "Too many channels in SampleBuffer!\n");
    return int(sizeof(SampleBuffer));
}

SampleBuffer* SampleBuffer::Construct(void* memory, int numChannels, int maxSamples, float* data, System* system) {
    QVA_CHECK(system, numChannels <= MAX_ROUTE_CHANNELS, "numChannels <= MAX_ROUTE_CHANNELS", "Too many channels in SampleBuffer!\n");
    auto* buffer = new (memory) SampleBuffer();
    buffer->mpSystem = system;
    // The data is neither allocated nor cleared here; it must hold numChannels * maxSamples floats
    // and outlive the buffer.
    buffer->mpData = data;
    buffer->mMaxSamples = uint16_t(maxSamples);
    buffer->mNumChannels = uint8_t(numChannels > MAX_ROUTE_CHANNELS ? MAX_ROUTE_CHANNELS : numChannels);
    return buffer;
}

float* SampleBuffer::GetChannel(int channel) const {
    QVA_CHECK(mpSystem, channel >= 0 && channel < mNumChannels, "channel < mNumChannels", "qv::audio::core::SampleBuffer::GetChannel() - invalid channel");
    // A bad index falls back to channel 0.
    if (channel < 0 || channel >= mNumChannels) channel = 0;
    // The stride is the capacity, not the current sample count: with 256, channel 2 starts at
    // float 512.
    return mpData + channel * mMaxSamples;
}

void SampleBuffer::SetNumSamples(int numSamples) {
    QVA_CHECK(mpSystem, numSamples <= mMaxSamples, "numSamples <= mMaxSamples", "qv::audio::core::SampleBuffer::SetNumSamples() - too many samples");
    mNumSamples = uint16_t(numSamples > mMaxSamples ? mMaxSamples : numSamples);
}

void ScaleInPlace(float* data, float gain, int count) {
    // The kernel sees only positive counts.
    if (count <= 0) return;
    ScaleKernel(data, gain, count);
}

}  // namespace qv::audio::core
