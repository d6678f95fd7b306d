// Addresses of the editorial server's XML feeds: the server comes from the
// option "EditorialServer" of the options file, the path from the caller.
#pragma once

#include <cstdint>

namespace Voro {

constexpr uint32_t kFeedUrlSize = 256;  // at most 255 characters
// The server when the options file names none.
constexpr const char kDefaultEditorialServer[] = "http://127.0.0.1";

// The server followed by `path` and `suffix` (which may be null), cut to
// `size` - 1 characters.
void EditorialFeedUrl(const char* path, const char* suffix, char* url, uint32_t size);

}  // namespace Voro
