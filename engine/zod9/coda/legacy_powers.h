// The legacy codec layer requantises every Huffman magnitude by table
// lookup: n^(4/3) for n = 0 to 8206, the largest magnitude a big-value pair
// can give (15 plus 13 linbits).
#pragma once

namespace Zod9 {

// 8207 single-precision values, each within a unit in the last place of
// n^(4/3); built once on first use.
const float* LegacyPowerTable();

}  // namespace Zod9
