// The running operating system's version, in the shape of the version
// record the graphics capabilities keep: the kernel release's first three
// numbers, and its name, release and version as the descriptive text.
#pragma once

#include <cstdint>

namespace platform {

struct OsVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;  // the release's third number
    char text[128] = {};  // "<system> <release> <version>", cut to fit
};

// False (the record left empty) when the system does not say.
bool GetOsVersion(OsVersion* out);

}  // namespace platform
