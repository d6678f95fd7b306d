// Table-driven CRC-16 and CRC-32 checksums.
//
// CalcCrc16 is CRC-16/ARC (reflected polynomial 0xA001) with a caller-given
// start value and no final complement, so a checksum can be continued over
// several blocks. CalcCrc32 runs polynomial 0x04C11DB7 most significant bit
// first over the data without appending zero bytes: "123456789" gives
// 0x74527081, and the same text followed by four zero bytes gives its
// CRC-32/BZIP2 value 0xFC891918. Stored values depend on this exact form.
#pragma once

#include <cstdint>

namespace qv::core::stdc {

// n of 0 or below returns `initial`. The result sits in the low 16 bits.
uint32_t CalcCrc16(const void* data, int32_t n, uint16_t initial);
// Blocks shorter than 4 bytes use the short form of the register; an empty
// block is not read and gives 0.
uint32_t CalcCrc32(const void* data, uint32_t n);

}  // namespace qv::core::stdc
