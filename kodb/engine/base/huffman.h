// Decoding of Huffman-coded strings of loaded tables. The tree is an array of
// 4-byte nodes (two little-endian 16-bit legs: bit 0, bit 1) at the start of
// the blob area; a leg of 256 or more is a leaf whose high byte is the
// character. Coded bits run most significant bit first.
#pragma once

#include <cstdint>

namespace Vy::Kodb {

struct HuffNode {
    uint8_t mLegs[4];
};

class Huffman {
  public:
    // Writes exactly `count` characters, no terminator. `treeSize` and
    // `dataSize` bound every read: a walk that leaves the tree or the data
    // ends the string early, padding the rest with nothing (the output then
    // holds fewer characters; the return value says how many).
    static uint32_t Decode(const HuffNode* tree, uint32_t treeSize, const uint8_t* data, uint32_t dataSize,
                           uint32_t count, char* output);
};

}  // namespace Vy::Kodb
