// Packed colours of the UI runtime: four 8-bit channels in one 32-bit value,
// channel 0 in the most significant byte. A colour transform is a multiply
// colour followed by an add colour. Float channels scale by 255.
#pragma once

#include <cstdint>

class KivPackedColour {
  public:
    KivPackedColour() = default;
    explicit KivPackedColour(uint32_t value) : mValue(value) {}
    KivPackedColour(const KivPackedColour&) = default;
    KivPackedColour& operator=(const KivPackedColour&) = default;
    virtual ~KivPackedColour() = default;

    // Channel i in 0..3 (other indexes are reported and read as 0).
    uint32_t GetChannel(int i) const;
    float GetChannelFloat(int i) const;
    void GetFloats(float* out) const;
    // Each channel takes f x 255 truncated toward zero, keeping its low 8
    // bits (so 2.0 stores 254 and -0.5 stores 0x81); a NaN stores 0.
    void SetFloats(const float* in);
    void SetValue(uint32_t value) { mValue = value; }
    uint32_t GetValue() const { return mValue; }

  private:
    uint32_t mValue = 0;
};

// The two colours of a transform.
class KivCXFormMultiplyColour : public KivPackedColour {};
class KivCXFormAddColour : public KivPackedColour {};

class KivCXForm {
  public:
    KivCXForm() = default;
    KivCXForm(const KivCXForm&) = default;
    KivCXForm& operator=(const KivCXForm&) = default;
    // From another transform; null leaves both colours 0.
    explicit KivCXForm(const KivCXForm* other);
    // From eight floats (multiply then add); null leaves both 0.
    explicit KivCXForm(const float* floats);
    // From two packed values (multiply then add); null leaves both 0.
    explicit KivCXForm(const uint32_t* values);

    // The same on an existing transform; null changes nothing.
    void SetFloats(const float* floats);
    void SetValues(const uint32_t* values);

    KivCXFormMultiplyColour mMultiply;
    KivCXFormAddColour mAdd;
};
