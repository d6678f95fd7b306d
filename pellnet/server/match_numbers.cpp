// The numbers of pelld's matches; see match_numbers.h.
#include "pellnet/server/match_numbers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pelld {
namespace {

// The file's one line, "NEXT n"; false when it holds anything else.
bool ReadNext(const std::string& path, uint64_t* next, std::string* error) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        if (errno == ENOENT) {
            *next = 1;
            return true;
        }
        *error = path + ": " + strerror(errno);
        return false;
    }
    char line[64] = {};
    const size_t n = fread(line, 1, sizeof line - 1, file);
    fclose(file);
    line[n] = '\0';
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = strncmp(line, "NEXT ", 5) == 0 ? strtoull(line + 5, &end, 10) : 0;
    if (end == nullptr || errno != 0 || value == 0 || (*end != '\n' && *end != '\0')) {
        *error = path + ": not a file of match numbers (\"NEXT n\")";
        return false;
    }
    *next = value;
    return true;
}

}  // namespace

MatchNumbers::MatchNumbers(std::string path) : m_Path(std::move(path)) {
    if (m_Path.empty()) {
        using namespace std::chrono;
        const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        m_Next = uint64_t(ms > 0 ? ms : 1) * 1024;
        return;
    }
    uint64_t first = 0;
    if (ReadNext(m_Path, &first, &m_Error) && Lease(first + kLease)) m_Next = first;
}

// Writes the end of the lease, whole, before a number of it is given:
// through a new file renamed over the old one, so that a crash leaves one
// or the other.
bool MatchNumbers::Lease(uint64_t end) {
    const std::string temporary = m_Path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    char line[64];
    const int length = snprintf(line, sizeof line, "NEXT %llu\n", (unsigned long long)end);
    const bool written = fd >= 0 && write(fd, line, size_t(length)) == length && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    if (!written || rename(temporary.c_str(), m_Path.c_str()) != 0) {
        m_Error = m_Path + ": cannot be written: " + strerror(errno != 0 ? errno : EIO);
        unlink(temporary.c_str());
        return false;
    }
    m_End = end;
    m_Error.clear();
    return true;
}

uint64_t MatchNumbers::Next() {
    if (m_Next == 0) return 0;
    if (m_End != 0 && m_Next == m_End && !Lease(m_End + kLease)) return 0;
    return m_Next++;
}

}  // namespace pelld
