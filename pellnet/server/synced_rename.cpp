// A rename that is on the disk once it returns; see synced_rename.h.
#include "pellnet/server/synced_rename.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace pelld {

int RenameSynced(const std::string& from, const std::string& to) {
    if (rename(from.c_str(), to.c_str()) != 0) return errno;
    const size_t slash = to.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : to.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int why = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return why;
}

}  // namespace pelld
