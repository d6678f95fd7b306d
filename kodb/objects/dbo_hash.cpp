#include "kodb/objects/dbo_hash.h"

#include <array>
#include <cstdint>

namespace Vy::Kodb {
namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

unsigned DBoHashStringContinue(unsigned start, const char* text) {
    uint32_t hash = start;
    if (text == nullptr) return hash;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        hash = (hash >> 8) ^ kTable[((*p & 0xDFu) ^ hash) & 0xFFu];
    return hash;
}

unsigned DBoHashString(const char* text) { return DBoHashStringContinue(0, text); }

}  // namespace Vy::Kodb
