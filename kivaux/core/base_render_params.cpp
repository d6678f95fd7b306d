#include "kivaux/core/base_render_params.h"

namespace Vy::kivaux::runtime {

void BaseRenderParams::ApplyColourTransform(uint32_t& colour) const {
    if (mpTransform == nullptr) return;
    const KivCXForm& cx = mpTransform->colour;
    // Engine byte i pairs with transform channel kChannel[i]: red and blue
    // sit at opposite ends in the two packings.
    static constexpr int kChannel[4] = {1, 2, 3, 0};
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i) {
        const float old = static_cast<float>((colour >> (8 * i)) & 0xFF);
        const float mul = static_cast<float>(cx.mMultiply.GetChannel(kChannel[i]));
        const float add = static_cast<float>(cx.mAdd.GetChannel(kChannel[i]));
        float value = add + old * mul / 255.0f;
        if (value < 0.0f) value = 0.0f;
        if (value > 255.0f) value = 255.0f;
        result |= static_cast<uint32_t>(value) << (8 * i);
    }
    colour = result;
}

}  // namespace Vy::kivaux::runtime
