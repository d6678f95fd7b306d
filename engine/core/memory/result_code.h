// Engine result codes: signed 32-bit, negative is failure.
#pragma once

#include <cstdint>

inline bool QV_FAILED(const int32_t& result) { return result < 0; }
inline bool QV_SUCCEEDED(const int32_t& result) { return result >= 0; }
