/*
 * Password hashing away from the lobby server's thread: a small fixed pool
 * of threads takes (ticket, password, salt) jobs and hashes them with the
 * account store's hash; the server thread polls WakeFd() and takes the
 * results. Jobs and results are guarded by one mutex.
 * The destructor drops queued jobs and waits only for the hashes running.
 */
#ifndef PELLNET_SERVER_PASSWORD_HASHER_H
#define PELLNET_SERVER_PASSWORD_HASHER_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelld {

class PasswordHasher {
public:
    struct Result {
        uint64_t ticket = 0;
        bool ok = false;  // false: the hash could not be computed
        uint8_t hash[32] = {};
    };

    // beforeHash, when set, runs on a hashing thread before every hash
    // (tests make a hash slow with it).
    PasswordHasher(int32_t threads, int32_t iterations, std::function<void()> beforeHash);
    ~PasswordHasher();
    PasswordHasher(const PasswordHasher&) = delete;
    PasswordHasher& operator=(const PasswordHasher&) = delete;

    // False when the pool could not start (no thread or no wake-up descriptor).
    bool Started() const { return m_iWake >= 0 && !m_Threads.empty(); }
    void Submit(uint64_t ticket, std::string password, const uint8_t* salt);
    // Drops the ticket's job if no thread took it yet (its session closed).
    void Cancel(uint64_t ticket);
    // Readable while results wait.
    int WakeFd() const { return m_iWake; }
    // Appends the finished results and clears WakeFd's readiness.
    void TakeResults(std::vector<Result>* pResults);

private:
    struct Job {
        uint64_t ticket = 0;
        std::string password;
        uint8_t salt[16] = {};
    };
    void Work();

    const int32_t m_iIterations;
    const std::function<void()> m_BeforeHash;
    int m_iWake = -1;  // an eventfd, written once per posted result
    std::mutex m_Mutex;  // guards m_Jobs, m_Results and m_bStop
    std::condition_variable m_JobReady;
    std::deque<Job> m_Jobs;
    std::vector<Result> m_Results;
    bool m_bStop = false;
    std::vector<std::thread> m_Threads;
};

}  // namespace pelld

#endif
