// Bit masks as text, written from the last digit towards the front.
#include "quib/core/util/bitmask.h"

#include "quib/core/base/debug_report.h"

namespace Quib {

// Fills the buffer backwards from the terminator, lowest bit first, so the highest bit lands at
// the front without reversing anything. The fixed-width functions all delegate here, and the
// checks run before the first digit is written.
void PrintBitmask(uint64_t value, uint32_t uNumBits, char* pDest, size_t uDestSize) {
    if (!QUIB_CHECK(pDest != NULL, kNullObjectMessage)) return;
    if (!QUIB_CHECK(uDestSize > 0, "Attempt to print a bitmask to a zero-length buffer.")) return;
    // N digits, N / 8 - 1 blanks and the terminator add up to N + N / 8: 16 bits need 16 + 1 + 1 =
    // 18 bytes. Widening first keeps the sum from wrapping.
    const uint64_t iNumRequiredChars = static_cast<uint64_t>(uNumBits) + uNumBits / 8;
    if (uDestSize < iNumRequiredChars) {
        PrintText("Bitmask of length [%u] will not fit into provided print buffer of length [%d]",
                  static_cast<unsigned>(iNumRequiredChars), static_cast<int>(uDestSize));
        QUIB_FAIL("uDestSize >= static_cast<uint32_t>(iNumRequiredChars)",
                  "Bitmask of length [%u] will not fit into provided print buffer of length [%d]",
                  static_cast<unsigned>(iNumRequiredChars), static_cast<int>(uDestSize));
        pDest[0] = '\0';
        return;
    }
    // A partial byte would need one blank more than the length allows.
    if (!QUIB_CHECK(uNumBits % 8 == 0, "Attempt to print bitmask with non-byte aligned number of bits.") ||
        uNumBits == 0) {
        pDest[0] = '\0';
        return;
    }
    // Zero bits were turned away above; here they would make this subtraction wrap.
    size_t position = iNumRequiredChars - 1;
    pDest[position] = '\0';
    for (uint32_t bit = 0; bit < uNumBits; ++bit) {
        if (bit > 0 && bit % 8 == 0) pDest[--position] = ' ';
        // Shifting a 64-bit value by 64 or more is undefined, so higher digits print as 0.
        const bool set = bit < 64 && ((value >> bit) & 1u) != 0;
        pDest[--position] = set ? '1' : '0';
    }
}

void PrintBitmask8(uint8_t value, char* pDest, size_t uDestSize) { PrintBitmask(value, 8, pDest, uDestSize); }
void PrintBitmask16(uint16_t value, char* pDest, size_t uDestSize) { PrintBitmask(value, 16, pDest, uDestSize); }
void PrintBitmask32(uint32_t value, char* pDest, size_t uDestSize) { PrintBitmask(value, 32, pDest, uDestSize); }

void PrintBitmask64(uint32_t low, uint32_t high, char* pDest, size_t uDestSize) {
    // The cast comes before the shift because a 32-bit value cannot be shifted by 32.
    PrintBitmask((static_cast<uint64_t>(high) << 32) | low, 64, pDest, uDestSize);
}

}  // namespace Quib
