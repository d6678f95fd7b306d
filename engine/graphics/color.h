// An engine colour: four bytes in memory, red first, then green, blue and
// alpha (as a little-endian word: red in the low byte).
#pragma once

#include <cstdint>
#include <type_traits>

namespace qv::graphics {

class Color {
  public:
    uint8_t GetRed() const { return m_rgba[0]; }
    uint8_t GetGreen() const { return m_rgba[1]; }
    uint8_t GetBlue() const { return m_rgba[2]; }
    uint8_t GetAlpha() const { return m_rgba[3]; }

  protected:
    uint8_t m_rgba[4];
};
static_assert(sizeof(Color) == 4 && std::is_trivially_copyable_v<Color>);

}  // namespace qv::graphics
