// The Huffman decoder: one tree step per bit, no allocation. The data comes
// from files, so the walk is bounded by the tree's and the data's sizes.
#include "kodb/engine/base/huffman.h"

#include "kodb/engine/base/kdb_assert.h"

namespace Vy::Kodb {

uint32_t Huffman::Decode(const HuffNode* tree, uint32_t treeSize, const uint8_t* data, uint32_t dataSize,
                         uint32_t count, char* output) {
    const uint32_t nodeCount = treeSize / 4 < 256 ? treeSize / 4 : 256;
    uint32_t byteIndex = 0;
    int bitsLeft = 8;
    for (uint32_t written = 0; written < count; ++written) {
        uint32_t node = 0;
        uint32_t bitCount = 0;
        for (;;) {
            if (bitsLeft == 0) {
                ++byteIndex;
                bitsLeft = 8;
            }
            if (byteIndex >= dataSize || node >= nodeCount) return written;
            ++bitCount;
            KDB_ASSERT(bitCount <= 16, "16 >= ++uBitCount");
            if (bitCount > 16) return written;
            --bitsLeft;
            const int bit = (data[byteIndex] >> bitsLeft) & 1;
            const uint8_t* leg = tree[node].mLegs + 2 * bit;
            const uint32_t next = uint32_t(leg[0]) | (uint32_t(leg[1]) << 8);
            if (next < 256) {
                node = next;
                continue;
            }
            KDB_ASSERT((next & 0xFF) == 0, "0 == (uNextLeg & 0xFF)");
            output[written] = char(next >> 8);
            break;
        }
    }
    return count;
}

}  // namespace Vy::Kodb
