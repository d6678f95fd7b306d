// How the lobby server's fuzz targets read a request out of their input:
// a command, from their table or as four raw bytes, then its body, the
// bytes up to the next newline.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "pellnet/pellnet_api.h"

namespace zqfuzz {

// Four raw bytes at `*at` as a command; false when fewer are left.
inline bool ReadRawCommand(const uint8_t* data, size_t size, size_t* at, uint32_t* command) {
    if (*at + 4 > size) return false;
    *command = PELL_FOURCC(data[*at], data[*at + 1], data[*at + 2], data[*at + 3]);
    *at += 4;
    return true;
}

// The bytes from `*at` up to the next newline (or the end), past which
// `*at` moves.
inline std::string ReadRequestBody(const uint8_t* data, size_t size, size_t* at) {
    const uint8_t* end = static_cast<const uint8_t*>(memchr(data + *at, '\n', size - *at));
    const size_t length = end != nullptr ? size_t(end - (data + *at)) : size - *at;
    std::string body(reinterpret_cast<const char*>(data + *at), length);
    *at += length + (end != nullptr ? 1 : 0);
    return body;
}

}  // namespace zqfuzz
