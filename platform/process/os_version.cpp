#include "platform/process/os_version.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

bool GetOsVersion(OsVersion* out) {
    if (out == nullptr) return false;
    *out = OsVersion();
    struct utsname name;
    if (uname(&name) != 0) return false;
    // "6.1.0-18-amd64": numbers up to the first character that is neither a
    // digit nor a dot.
    uint32_t* parts[3] = {&out->major, &out->minor, &out->build};
    const char* at = name.release;
    for (uint32_t i = 0; i < 3 && *at >= '0' && *at <= '9'; ++i) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(at, &end, 10);
        *parts[i] = value > 0xFFFFFFFFul ? 0xFFFFFFFFu : uint32_t(value);
        at = end;
        if (*at != '.') break;
        ++at;
    }
    std::snprintf(out->text, sizeof out->text, "%s %s %s", name.sysname, name.release, name.version);
    return true;
}

}  // namespace platform
