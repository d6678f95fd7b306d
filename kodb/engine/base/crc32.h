// The checksum of database files and database comparisons: CRC-32/MPEG-2
// (polynomial 0x04C11DB7, most significant bit first, no reflection, no
// final exclusive-or). Each call continues from the value given.
#pragma once

#include <cstdint>

namespace Vy::Kodb {

constexpr uint32_t kCrcSeed = 0xFFFFFFFFu;

uint32_t KDbCrc32(uint32_t crc, const void* data, uint32_t size);

}  // namespace Vy::Kodb
