// The built-in blend row functions: one table for 32-bit rows laid out as
// A8R8G8B8 (bytes blue, green, red, alpha) and one for rows of four floats
// (lanes 0-2 colour, lane 3 alpha), indexed by mode; entry 7 is empty.
#pragma once

#include "engine/imageoperate/filters/blend/blend.h"

namespace qv::graphics::imageoperate {

extern const BlendFunction kBlendRows32[Blend::BLENDMODE_INTERNALNUMMODES];
extern const BlendFunction kBlendRows128[Blend::BLENDMODE_INTERNALNUMMODES];

}  // namespace qv::graphics::imageoperate
