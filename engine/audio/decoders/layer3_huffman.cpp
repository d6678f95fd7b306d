// Builds the decoding forms of the Huffman tables from their code lists,
// once, on first use (a function-local static: thread-safe construction).
#include "engine/audio/decoders/layer3_huffman.h"

#include <cstddef>
#include <vector>

namespace qv::audio::core::layer3 {
namespace {

// Each code list is turned into two lookup forms: a compact one that yields values without signs,
// and a wider 10-bit one that also applies the sign bits. The big-value form goes through a trie,
// which is serialized only below codes longer than eight bits; the other forms are filled directly
// by code prefix. Forms builds everything and points its table entries into its own vectors, and
// the accessors at the end hand out pointers into that one object. Positions in kLists matter,
// because the index map in Forms refers to them by number.
const CodeList kLists[] = {
    {kCodes1, kLengths1, 2},     {kCodes2, kLengths2, 3},     {kCodes3, kLengths3, 3},
    {kCodes5, kLengths5, 4},     {kCodes6, kLengths6, 4},     {kCodes7, kLengths7, 6},
    {kCodes8, kLengths8, 6},     {kCodes9, kLengths9, 6},     {kCodes10, kLengths10, 8},
    {kCodes11, kLengths11, 8},   {kCodes12, kLengths12, 8},   {kCodes13, kLengths13, 16},
    {kCodes15, kLengths15, 16},  {kCodes16, kLengths16, 16},  {kCodes24, kLengths24, 16},
};

// A binary trie of one code list.
struct Trie {
    struct Node {
        int child[2] = {-1, -1};
        // -1 marks an inner node; 0 cannot, since it is the valid leaf for the pair 0, 0.
        int leaf = -1;  // x * 16 + y
    };
    // Index 0 is the root. Links are indices rather than pointers because appending a node may
    // reallocate the vector.
    std::vector<Node> nodes{Node{}};
    void Add(uint32_t code, int length, int value) {
        int at = 0;
        for (int b = length - 1; b >= 0; --b) {
            const int bit = int(code >> b) & 1;
            if (nodes[size_t(at)].child[bit] < 0) {
                // The size before the append is the index the new node will get.
                nodes[size_t(at)].child[bit] = int(nodes.size());
                nodes.emplace_back();
            }
            at = nodes[size_t(at)].child[bit];
        }
        nodes[size_t(at)].leaf = value;
    }
};

// Appends the subtree at `node` in tree form. A missing child (never in a
// complete code) decodes as the leaf 0.
void Serialize(const Trie& trie, int node, std::vector<int16_t>& out) {
    if (node < 0) {
        out.push_back(0);
        return;
    }
    const Trie::Node& n = trie.nodes[size_t(node)];
    if (n.leaf >= 0) {
        out.push_back(int16_t(n.leaf));
        return;
    }
    const size_t branch = out.size();
    // Placeholder: the distance is known only once the 0 subtree has been written. If that subtree
    // is a single leaf, the entry becomes -1 and the 1 subtree starts two entries after the
    // branch.
    out.push_back(0);
    Serialize(trie, n.child[0], out);
    out[branch] = int16_t(-int(out.size() - branch - 1));
    Serialize(trie, n.child[1], out);
}

std::vector<int16_t> BuildBigValueForm(const CodeList& list) {
    Trie trie;
    for (int x = 0; x < list.dimension; ++x)
        for (int y = 0; y < list.dimension; ++y) {
            const int i = x * list.dimension + y;
            trie.Add(list.codes[i], list.lengths[i], x * 16 + y);
        }
    std::vector<int16_t> out(256, 0);
    for (int prefix = 0; prefix < 256; ++prefix) {
        int at = 0, depth = 0;
        while (depth < 8 && trie.nodes[size_t(at)].leaf < 0) {
            const int next = trie.nodes[size_t(at)].child[(prefix >> (7 - depth)) & 1];
            if (next < 0) break;
            at = next;
            ++depth;
        }
        const Trie::Node& n = trie.nodes[size_t(at)];
        // A code shorter than eight bits is reached by every prefix that starts with it. Code 001
        // for x = 1, y = 0 gives prefixes 32 to 63 the entry 3 << 8 | 16 = 784.
        if (n.leaf >= 0) {
            out[size_t(prefix)] = int16_t(depth << 8 | (n.leaf >> 4) << 4 | (n.leaf & 15));
        } else if (depth < 8) {
            out[size_t(prefix)] = int16_t(8 << 8);  // no code: consume the byte, value 0
        } else {
            // The subtree is appended at the current end, so the offset must be taken before
            // Serialize grows the vector. The first long prefix gets -256.
            out[size_t(prefix)] = int16_t(-int(out.size()));
            Serialize(trie, at, out);
        }
    }
    return out;
}

std::vector<uint16_t> BuildPairLookup(const CodeList& list) {
    std::vector<uint16_t> out(size_t(1) << kPairLookupBits, 0);
    // 15 is left out because linbits may follow it, and tables sharing this list differ in their
    // linbits. It also keeps x + 15 at 1 or more, so a filled entry is never 0.
    for (int x = 0; x < list.dimension && x < 15; ++x)
        for (int y = 0; y < list.dimension && y < 15; ++y) {
            const int i = x * list.dimension + y;
            const int signs = (x != 0) + (y != 0);
            const int length = list.lengths[i] + signs;
            if (length > kPairLookupBits) continue;
            // Sign bits follow the code, x's first; a 1 is negative.
            for (int s = 0; s < (1 << signs); ++s) {
                // With one sign bit both expressions look at bit 0, and the zero tests decide
                // whose it is. The test of x also prevents a shift by -1 when there are no signs.
                const bool negativeX = x != 0 && ((s >> (signs - 1)) & 1);
                const bool negativeY = y != 0 && (s & 1);
                const int sx = negativeX ? -x : x, sy = negativeY ? -y : y;
                const uint16_t entry = uint16_t((sx + 15) << 9 | (sy + 15) << 4 | length);
                const uint32_t prefix = uint32_t(list.codes[i]) << signs | uint32_t(s);
                const int free = kPairLookupBits - length;
                // Code 001 for x = 1, y = 0 with sign bit 1 uses 4 bits: prefix 0011 fills slots
                // 192 to 255 with 14 << 9 | 15 << 4 | 4 = 7412.
                for (uint32_t low = 0; low < (1u << free); ++low) out[size_t(prefix << free | low)] = entry;
            }
        }
    return out;
}

std::vector<int16_t> BuildCount1Form(const uint16_t* codes, const uint8_t* lengths, int bits) {
    // Slots that no code reaches consume all the index bits and decode as 0. No length may exceed
    // `bits`, or the shift below goes negative.
    std::vector<int16_t> out(size_t(1) << bits, int16_t(bits << 8));
    for (int value = 0; value < 16; ++value) {
        const int shift = bits - lengths[value];
        for (int low = 0; low < (1 << shift); ++low)
            out[size_t(codes[value] << shift | low)] = int16_t(lengths[value] << 8 | value);
    }
    return out;
}

std::vector<uint16_t> BuildQuadLookup(const uint16_t* codes, const uint8_t* lengths) {
    std::vector<uint16_t> out(size_t(1) << kPairLookupBits, 0);
    for (int value = 0; value < 16; ++value) {
        // v w x y are bits 3 to 0 of the value; each one set takes a sign
        // bit, in that order after the code.
        int signs = 0;
        for (int k = 0; k < 4; ++k) signs += (value >> (3 - k)) & 1;
        // There is no fallback for long entries here, so code and signs together must fit in 10
        // bits.
        const int length = lengths[value] + signs;
        for (int s = 0; s < (1 << signs); ++s) {
            uint16_t entry = uint16_t(length);
            int signBit = signs;
            for (int k = 0; k < 4; ++k) {
                if (!((value >> (3 - k)) & 1)) continue;
                const bool negative = (s >> --signBit) & 1;
                // Table B, value 5 (w and y set), signs 0 then 1: length 6, entry 6 | 1 << 6 | 2
                // << 10 = 2118.
                entry = uint16_t(entry | (negative ? 2 : 1) << (4 + 2 * k));
            }
            const uint32_t prefix = uint32_t(codes[value]) << signs | uint32_t(s);
            const int free = kPairLookupBits - length;
            for (uint32_t low = 0; low < (1u << free); ++low) out[size_t(prefix << free | low)] = entry;
        }
    }
    return out;
}

struct Forms {
    std::vector<int16_t> bigValues[15];
    std::vector<uint16_t> pairs[15];
    std::vector<int16_t> quadA, quadB;
    std::vector<uint16_t> quadLookupA, quadLookupB;
    HuffmanTable tables[32];
    Forms() {
        for (int i = 0; i < 15; ++i) {
            bigValues[i] = BuildBigValueForm(kLists[i]);
            pairs[i] = BuildPairLookup(kLists[i]);
        }
        uint16_t codesB[16];
        uint8_t lengthsB[16];
        for (int v = 0; v < 16; ++v) {
            // Table B's code is the 4-bit complement of its value, so value 0 has code 1111.
            codesB[v] = uint16_t(15 - v);
            lengthsB[v] = 4;
        }
        quadA = BuildCount1Form(kCodesQuadA, kLengthsQuadA, 6);
        quadB = BuildCount1Form(codesB, lengthsB, 4);
        quadLookupA = BuildQuadLookup(kCodesQuadA, kLengthsQuadA);
        quadLookupB = BuildQuadLookup(codesB, lengthsB);
        // table_select -> code list and linbits; -1: no code.
        const int list[32] = {-1, 0, 1, 2, -1, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1, 12,
                              13, 13, 13, 13, 13, 13, 13, 13, 14, 14, 14, 14, 14, 14, 14, 14};
        const int linbits[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};
        // The tables borrow the vectors' storage, so the vectors must be complete by now and must
        // not be resized afterwards.
        for (int t = 0; t < 32; ++t)
            tables[t] = list[t] < 0 ? HuffmanTable{nullptr, 0, nullptr}
                                    : HuffmanTable{bigValues[list[t]].data(), linbits[t], pairs[list[t]].data()};
    }
};

const Forms& GetForms() {
    static const Forms forms;
    return forms;
}

}  // namespace

// The mask keeps the index within the 32 tables.
const HuffmanTable& BigValueTable(int tableSelect) { return GetForms().tables[tableSelect & 31]; }
const int16_t* Count1Table(int count1TableSelect) {
    return count1TableSelect ? GetForms().quadB.data() : GetForms().quadA.data();
}
const uint16_t* Count1Lookup(int count1TableSelect) {
    return count1TableSelect ? GetForms().quadLookupB.data() : GetForms().quadLookupA.data();
}
int CodeListCount() { return int(sizeof kLists / sizeof kLists[0]); }
// The index is not checked; it must lie between 0 and CodeListCount() - 1.
const CodeList& GetCodeList(int index) { return kLists[index]; }

}  // namespace qv::audio::core::layer3
