/*
 * The numbers pelld gives its matches, with WHEN the name their reports
 * repeat ("AUTH" pelld:N): each number is given once, across restarts of
 * the server. With a file, the numbers are leased from it a block at a
 * time (the file holds the first number no run has leased), so a restart,
 * or a crash, goes on past every number given before, and the file is
 * written once a block. Without one, the first number is the start-up
 * time in milliseconds times 1024, which a later run passes unless a run
 * gave more than 1024 numbers a millisecond. Server thread only.
 */
#ifndef PELLNET_SERVER_MATCH_NUMBERS_H
#define PELLNET_SERVER_MATCH_NUMBERS_H

#include <cstdint>
#include <string>

namespace pelld {

class MatchNumbers {
public:
    static constexpr uint64_t kLease = 1024;

    explicit MatchNumbers(std::string path);
    // The next number (never 0); 0 when the file cannot take the next
    // lease, and then no match starts (a number could come again).
    uint64_t Next();
    // Why the file could not be read or written, empty when it could.
    const std::string& Error() const { return m_Error; }

private:
    bool Lease(uint64_t end);

    std::string m_Path;
    std::string m_Error;
    uint64_t m_Next = 0;
    uint64_t m_End = 0;  // the first number past the lease; 0 without a file
};

}  // namespace pelld

#endif
