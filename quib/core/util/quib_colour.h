// QuibColour, the SDK's reference-counted colour: four 8-bit channels packed
// into one 32-bit value, the first channel in the top byte.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"

namespace Quib {

// The colour interface that ticker messages and users hand out.
class Colour {
  public:
    virtual ~Colour() = default;
    virtual uint32_t GetChannel1() const = 0;
    virtual uint32_t GetChannel2() const = 0;
    virtual uint32_t GetChannel3() const = 0;
    virtual uint32_t GetChannel4() const = 0;
    virtual uint32_t GetValue() const = 0;
};

// c1 * 2^24 + c2 * 2^16 + c3 * 2^8 + c4, each channel cut to 8 bits.
constexpr uint32_t PackColour(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4) {
    return ((c1 & 0xFFu) << 24) | ((c2 & 0xFFu) << 16) | ((c3 & 0xFFu) << 8) | (c4 & 0xFFu);
}

class QuibColour final : public Colour, public Base {
  public:
    QuibColour(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4) : m_uValue(PackColour(c1, c2, c3, c4)) {}
    explicit QuibColour(uint32_t value) : m_uValue(value) {}
    // 0 for a null colour.
    explicit QuibColour(const Colour* other) : m_uValue(other != nullptr ? other->GetValue() : 0) {}
    ~QuibColour() override = default;

    uint32_t GetChannel1() const override { return m_uValue >> 24; }
    uint32_t GetChannel2() const override { return (m_uValue >> 16) & 0xFFu; }
    uint32_t GetChannel3() const override { return (m_uValue >> 8) & 0xFFu; }
    uint32_t GetChannel4() const override { return m_uValue & 0xFFu; }
    uint32_t GetValue() const override { return m_uValue; }

  private:
    uint32_t m_uValue;
};

}  // namespace Quib
