// The lobby server's hashing threads. Each takes one job at a time; results
// go back through a locked list and an eventfd the server loop polls.
#include "pellnet/server/password_hasher.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include "pellnet/server/account_store.h"

namespace pelld {

PasswordHasher::PasswordHasher(int32_t threads, int32_t iterations, std::function<void()> beforeHash)
    : m_iIterations(iterations), m_BeforeHash(std::move(beforeHash)) {
    m_iWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Without a descriptor no thread starts, so Started() is false and the destructor has nothing
    // to join or close.
    if (m_iWake < 0) return;
    for (int32_t i = 0; i < std::max(threads, 1); ++i) m_Threads.emplace_back([this] { Work(); });
}

PasswordHasher::~PasswordHasher() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Set under the mutex, so a thread that has just tested the wait's condition cannot go to
        // sleep past the notify.
        m_bStop = true;
        m_Jobs.clear();
    }
    m_JobReady.notify_all();
    for (std::thread& thread : m_Threads) thread.join();
    // Closed only after the joins, as a thread that posted a result just before the stop may still
    // be writing to it.
    if (m_iWake >= 0) close(m_iWake);
}

void PasswordHasher::Submit(uint64_t ticket, std::string password, const uint8_t* salt) {
    Job job{ticket, std::move(password), {}};
    // Copies 16 bytes, so the caller's salt need not outlive the call.
    std::copy(salt, salt + sizeof(job.salt), job.salt);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Jobs.push_back(std::move(job));
    }
    m_JobReady.notify_one();
}

// A job already taken is no longer in m_Jobs: its result still comes out of TakeResults under the
// cancelled ticket.
void PasswordHasher::Cancel(uint64_t ticket) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Jobs.erase(std::remove_if(m_Jobs.begin(), m_Jobs.end(), [&](const Job& job) { return job.ticket == ticket; }),
                 m_Jobs.end());
}

void PasswordHasher::TakeResults(std::vector<Result>* pResults) {
    uint64_t posted = 0;
    // Read before the list is taken: a result posted in between writes again and at worst causes
    // one empty wake-up, while the reverse order could clear the wake-up of a result still
    // waiting. One read resets the count of several posts.
    [[maybe_unused]] const ssize_t n = read(m_iWake, &posted, sizeof(posted));
    std::lock_guard<std::mutex> lock(m_Mutex);
    pResults->insert(pResults->end(), m_Results.begin(), m_Results.end());
    m_Results.clear();
}

void PasswordHasher::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_JobReady.wait(lock, [this] { return m_bStop || !m_Jobs.empty(); });
            if (m_bStop) return;
            job = std::move(m_Jobs.front());
            m_Jobs.pop_front();
        }
        // Runs with the mutex released, so a slow hash does not hold up Submit, Cancel or
        // TakeResults.
        if (m_BeforeHash) m_BeforeHash();
        Result result;
        result.ticket = job.ticket;
        result.ok = HashPassword(job.password, job.salt, m_iIterations, result.hash);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_bStop) return;  // the server no longer listens
            m_Results.push_back(result);
        }
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(m_iWake, &one, sizeof(one));
    }
}

}  // namespace pelld
