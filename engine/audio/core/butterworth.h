// Butterworth design (orders 1 to 4, low- or high-pass, bilinear transform)
// and the fourth-order direct-form filter that runs the designed
// coefficients; also the declick ramp of the routing plug-ins.
#pragma once

#include <cstdint>

namespace qv::audio::core {

class System;
class Mixer;
class SampleBuffer;

struct ButterworthCoefficients {
    float b[5];  // feed-forward
    float a[5];  // feedback, a[0] = 1 after design
};

// The filter and, behind it in the same memory, numChannels input and output
// histories of five floats each.
struct ButterworthFilter {
    ButterworthCoefficients coefficients;
    int32_t numChannels;
    float* InputHistory(int channel) { return reinterpret_cast<float*>(this + 1) + channel * 5; }
    float* OutputHistory(int channel) { return reinterpret_cast<float*>(this + 1) + (numChannels + channel) * 5; }
    static int GetSize(int numChannels) { return int(sizeof(ButterworthFilter)) + numChannels * 10 * int(sizeof(float)); }
};

enum ButterworthType { BUTTERWORTH_LOWPASS = 0, BUTTERWORTH_HIGHPASS = 1 };

void ButterworthDesign(ButterworthCoefficients* out, float cutoffHz, unsigned order, float sampleRate, int type,
                       System* system);
void ButterworthReset(ButterworthFilter* filter);
void ButterworthProcess(ButterworthFilter* filter, Mixer* mixer);

// Fades the jump left by a signal that stopped: adds values[c] x (16 - i) / 17
// to the first 16 samples of each channel and clears values.
void Declick(SampleBuffer* buffer, float* values, unsigned numChannels, unsigned destBufferSamples, System* system);

}  // namespace qv::audio::core
