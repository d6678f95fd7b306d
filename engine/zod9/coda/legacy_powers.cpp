/*
 * A function-local static fills the power table in its constructor, so the computation runs once
 * even if first calls overlap.
 */
#include "engine/zod9/coda/legacy_powers.h"

#include <cmath>

#include "engine/audio/decoders/layer3_core.h"

namespace Zod9 {

using qv::audio::core::layer3::kLargestMagnitude;

const float* LegacyPowerTable() {
    struct Table {
        float value[kLargestMagnitude + 1];
        Table() {
            // In long double, then rounded once to float.
            for (int n = 0; n <= kLargestMagnitude; ++n) {
                // The fourth power of the cube root is n^(4/3): 8 has root 2 and is stored as 16.
                const long double root = std::cbrt(static_cast<long double>(n));
                value[n] = static_cast<float>(root * root * root * root);
            }
        }
    };
    static const Table table;
    return table.value;
}

}  // namespace Zod9
