// The numbers of pelld's matches; see match_numbers.h.
#include "pellnet/server/match_numbers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "pellnet/server/synced_rename.h"

namespace pelld {
namespace {

// The longest file taken: "NEXT " and 19 digits and a line end.
constexpr size_t kMaxFileBytes = 25;

// The file's text, whole; a missing file reads as "NEXT 1".
bool ReadFile(const std::string& path, std::string* text, std::string* error) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        if (errno == ENOENT) {
            *text = "NEXT 1";
            return true;
        }
        *error = path + ": " + strerror(errno);
        return false;
    }
    char bytes[kMaxFileBytes + 1];
    const size_t n = fread(bytes, 1, sizeof bytes, file);
    const bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        *error = path + ": a read failed";
        return false;
    }
    text->assign(bytes, n);
    return true;
}

}  // namespace

bool ParseMatchNumbersFile(const std::string& text, uint64_t* next) {
    std::string digits = text;
    if (!digits.empty() && digits.back() == '\n') digits.pop_back();
    if (digits.size() > kMaxFileBytes - 1 || digits.compare(0, 5, "NEXT ") != 0) return false;
    digits.erase(0, 5);
    if (digits.empty() || digits.size() > 19 || digits[0] == '0') return false;
    uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');  // 19 digits cannot wrap
    }
    if (value > MatchNumbers::kMaxNext) return false;
    *next = value;
    return true;
}

MatchNumbers::MatchNumbers(std::string path) : m_Path(std::move(path)) {
    if (m_Path.empty()) {
        using namespace std::chrono;
        const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        m_Next = uint64_t(ms > 0 ? ms : 1) * 1024;
        return;
    }
    std::string text;
    uint64_t first = 0;
    if (!ReadFile(m_Path, &text, &m_StartError)) return;
    if (!ParseMatchNumbersFile(text, &first)) {
        m_StartError = m_Path + ": not a file of match numbers (\"NEXT n\", n from 1 to " +
                       std::to_string(kMaxNext) + ")";
        return;
    }
    if (!Lease(first + kLease)) {
        m_StartError = m_WriteError;
        return;
    }
    m_Next = first;
}

// Writes the end of the lease, whole, before a number of it is given:
// through a new file renamed over the old one, so that a crash leaves one
// or the other.
bool MatchNumbers::Lease(uint64_t end) {
    // The file never holds what its reader refuses: past kMaxNext no number
    // is given.
    end = std::min(end, kMaxNext);
    if (end <= m_Next) {
        m_WriteError = m_Path + ": every match number up to " + std::to_string(kMaxNext) + " is given";
        return false;
    }
    const std::string temporary = m_Path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    char line[64];
    const int length = snprintf(line, sizeof line, "NEXT %llu\n", (unsigned long long)end);
    const bool written = fd >= 0 && write(fd, line, size_t(length)) == length && fsync(fd) == 0;
    const int why = errno != 0 ? errno : EIO;
    if (fd >= 0) close(fd);
    const int renamed = written ? RenameSynced(temporary, m_Path) : 0;
    if (!written || renamed != 0) {
        m_WriteError = m_Path + ": cannot be written: " + strerror(written ? renamed : why);
        if (fd >= 0) unlink(temporary.c_str());
        return false;
    }
    m_End = end;
    m_WriteError.clear();
    return true;
}

bool MatchNumbers::Ready() {
    if (m_Next == 0) return false;
    if (m_End == 0) return true;
    // Half the lease given: the next one is written now, and a failed write
    // is tried again at the next number while this lease still serves.
    if (m_End - m_Next <= kLease / 2) Lease(m_End + kLease);
    return m_Next < m_End;
}

void MatchNumbers::GoPast(uint64_t first) {
    first = std::min(first, kMaxNext);
    if (m_Next == 0 || first <= m_Next) return;
    m_Next = first;
    // A lease that fails leaves none: Ready tries it again before a number goes.
    if (m_End != 0 && m_End < first + kLease / 2 && !Lease(first + kLease)) m_End = first;
}

uint64_t MatchNumbers::Next() { return Ready() ? m_Next++ : 0; }

}  // namespace pelld
