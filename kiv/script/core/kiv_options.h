// Process-wide switches of the runtime that its host sets before rendering.
#pragma once

#include <cstdint>

// Rendering contexts made from now on draw through the transform stack.
constexpr uint32_t KIV_OPT_TRANSFORMSTACK = 1u << 2;

void KivSetOptions(uint32_t bits);    // sets the given bits
void KivClearOptions(uint32_t bits);  // clears them
uint32_t KivGetOptions();
