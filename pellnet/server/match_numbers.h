/*
 * The numbers pelld gives its matches, with WHEN the name their reports
 * repeat ("AUTH" pelld:N): each number is given once, across restarts of
 * the server. With a file, the numbers are leased from it a block at a
 * time (the file holds the first number no run has leased), so a restart,
 * or a crash, goes on past every number given before. The next block is
 * written when half of the current one is given, so a write that fails is
 * tried again at each later number while the rest of the block still
 * serves: a start waits for the file only when a whole block went by
 * without a write. Without a file, the first number is the start-up time
 * in milliseconds times 1024, which a later run passes unless a run gave
 * more than 1024 numbers a millisecond. Server thread only.
 */
#ifndef PELLNET_SERVER_MATCH_NUMBERS_H
#define PELLNET_SERVER_MATCH_NUMBERS_H

#include <cstdint>
#include <string>

namespace pelld {

class MatchNumbers {
public:
    static constexpr uint64_t kLease = 1024;
    // The largest number a file may hold: far below the point where a
    // lease would wrap, and a whole decimal of at most 19 digits.
    static constexpr uint64_t kMaxNext = uint64_t(1) << 62;

    explicit MatchNumbers(std::string path);
    // Whether Next gives a number now (trying the file's write again when
    // the lease is used up).
    bool Ready();
    // The next number (never 0); 0 when none can be given (see Ready).
    uint64_t Next();
    // The first number no run has given or leased: every number given lies
    // below it.
    uint64_t Passed() const { return m_End != 0 ? m_End : m_Next; }
    // Numbers go on from `first` at least (a kept match had the one before,
    // the file of numbers may be lost); with a file, the lease from it is
    // written before any of it is given.
    void GoPast(uint64_t first);
    // Why the file could not be read at start; a file read whole as
    // "NEXT n\n" with 1 <= n <= kMaxNext is the only one taken.
    const std::string& StartError() const { return m_StartError; }
    // Why the last write failed, empty once one succeeded.
    const std::string& WriteError() const { return m_WriteError; }

private:
    bool Lease(uint64_t end);

    std::string m_Path;
    std::string m_StartError;
    std::string m_WriteError;
    uint64_t m_Next = 0;
    uint64_t m_End = 0;  // the first number past what the file leased; 0 without a file
};

// The number of a file of match numbers: its whole text is "NEXT n" with a
// line end or none, n a decimal of 1 to MatchNumbers::kMaxNext without sign,
// blank or leading zero; false otherwise.
bool ParseMatchNumbersFile(const std::string& text, uint64_t* next);

}  // namespace pelld

#endif
