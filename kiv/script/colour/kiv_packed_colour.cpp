// Packed colour channels and colour transforms.
#include "kiv/script/colour/kiv_packed_colour.h"

#include <cmath>

#include "kiv/script/core/kiv_assert.h"

namespace {

// The low 8 bits of f x 255 truncated toward zero, for every float: values
// beyond the integer range keep the bits a wide integer would have, instead
// of an undefined conversion.
uint32_t ChannelByte(float f) {
    const double scaled = std::trunc(static_cast<double>(f) * 255.0);
    if (!std::isfinite(scaled)) return 0;
    double low = std::fmod(scaled, 256.0);
    if (low < 0) low += 256.0;
    return static_cast<uint32_t>(low) & 0xFFu;
}

int Shift(int i) { return (3 - i) * 8; }

}  // namespace

uint32_t KivPackedColour::GetChannel(int i) const {
    KIV_ASSERT(i >= 0 && i <= 3);
    if (i < 0 || i > 3) return 0;
    return mValue >> Shift(i) & 0xFFu;
}

float KivPackedColour::GetChannelFloat(int i) const { return static_cast<float>(GetChannel(i)) / 255.0f; }

void KivPackedColour::GetFloats(float* out) const {
    for (int i = 0; i < 4; ++i) out[i] = GetChannelFloat(i);
}

void KivPackedColour::SetFloats(const float* in) {
    for (int i = 0; i < 4; ++i) {
        mValue = (mValue & ~(0xFFu << Shift(i))) | ChannelByte(in[i]) << Shift(i);
    }
}

KivCXForm::KivCXForm(const KivCXForm* other) {
    if (other != nullptr) *this = *other;
}

KivCXForm::KivCXForm(const float* floats) { SetFloats(floats); }

KivCXForm::KivCXForm(const uint32_t* values) { SetValues(values); }

void KivCXForm::SetFloats(const float* floats) {
    if (floats == nullptr) return;
    mMultiply.SetFloats(floats);
    mAdd.SetFloats(floats + 4);
}

void KivCXForm::SetValues(const uint32_t* values) {
    if (values == nullptr) return;
    mMultiply.SetValue(values[0]);
    mAdd.SetValue(values[1]);
}
