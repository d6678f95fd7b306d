// The script-visible Math object (type 15): native functions over
// single-precision floats. One instance, made at runtime start.
#pragma once

#include <cstdint>

#include "kiv/script/value/kiv_object.h"

class KivMathObj : public KivObject {
  public:
    KivMathObj() : KivObject(KivVFT_Math, 8) {}
    KivValue* GetMember(const VyStringC& name) override;
};

namespace KivMathNatives {
// The members of a Math object by exact name; a wrong-case name is reported.
KivValue* GetMember(const VyStringC& name);
// Math.random's float from one 32-bit output of the runtime's generator
// (GetRandom32; can round to exactly 1.0).
float RandomFloat(uint32_t output);
void ReleaseStatics();
}  // namespace KivMathNatives
