// The writer of pelld's data file; see kept_file_writer.h.
#include "pellnet/server/kept_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "pellnet/server/synced_rename.h"

namespace pelld {
namespace {

// Keeps the data file up to date from a thread of its own, so that whoever hands in changes does
// not wait for the disk. Hand queues changes, and Work takes the queue, applies it to its private
// copy and writes the whole file anew through a temporary one. A failed write leaves the copy
// marked dirty, to be tried again. The mutex guards the queue, the finishing flag, the status and
// the time of the last write; the copy, its accounts and the dirty mark belong to the worker
// alone. Finish ends the thread after a last try.
constexpr size_t kWriteChunk = 1u << 20;  // the file goes out in writes of about this much
constexpr auto kRetryAfter = std::chrono::seconds(1);

// The system clock, because Finish shows this time as a date.
int64_t WallNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The file's bytes through one descriptor, a chunk at a time.
class ChunkedFile {
public:
    // Borrows the descriptor; the caller closes it.
    explicit ChunkedFile(int fd) : m_Fd(fd) {}
    // The result of Flush can be passed over here: the error stays in m_Error, and the caller's
    // last Flush reports it.
    void Add(const std::string& line) {
        m_Buffer += line;
        if (m_Buffer.size() >= kWriteChunk) Flush();
    }
    bool Flush() {
        // A write may take only part: of 1000 bytes, 600 may go first, and the next turn sends the
        // other 400. After an error nothing more is written, and a write that takes nothing counts
        // as a full disk so that the loop ends.
        for (size_t done = 0; m_Error == 0 && done < m_Buffer.size();) {
            const ssize_t n = write(m_Fd, m_Buffer.data() + done, m_Buffer.size() - done);
            if (n > 0) done += size_t(n);
            else if (n < 0 && errno == EINTR) continue;
            else m_Error = n < 0 ? errno : ENOSPC;
        }
        // Emptied after an error too, so the remaining lines do not pile up in memory.
        m_Buffer.clear();
        return m_Error == 0;
    }
    int Error() const { return m_Error; }

private:
    int m_Fd;
    std::string m_Buffer;
    int m_Error = 0;
};

bool Fail(std::string* error, const std::string& path, int why) {
    *error = path + ": cannot be written: " + strerror(why);
    return false;
}

std::string UtcTime(int64_t wallMs) {
    // Whole seconds: 1999 ms shows as second 1. The text takes 23 characters for a year of four
    // digits.
    const time_t seconds = time_t(wallMs / 1000);
    tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

}  // namespace

bool WriteKeptFileOf(const std::string& path, const KeptData& data, std::string* error) {
    // Beside the target, so the rename stays within one folder.
    const std::string temporary = path + ".new";
    // Created for the owner alone, since the file holds password hashes and addresses. A leftover
    // from an earlier try is emptied.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return Fail(error, path, errno);
    ChunkedFile file(fd);
    EachKeptLine(data, [&](const std::string& line) { file.Add(line); });
    int why = file.Flush() ? 0 : file.Error();
    // The bytes must reach the disk before the rename, or a crash could leave the file's name on
    // incomplete content.
    if (why == 0 && fsync(fd) != 0) why = errno;
    // Closed whatever happened before; the first error is the one reported.
    if (close(fd) != 0 && why == 0) why = errno;
    if (why != 0) {
        // The file at `path` has not been touched yet, so the earlier data stays.
        unlink(temporary.c_str());
        return Fail(error, path, why);
    }
    if (const int renamed = RenameSynced(temporary, path); renamed != 0) {
        unlink(temporary.c_str());
        return Fail(error, path, renamed);
    }
    return true;
}

KeptFileWriter::KeptFileWriter(std::string path) : m_Path(std::move(path)) {
    // Started in the body, when every member is built, because Work uses them at once.
    m_Thread = std::thread([this] { Work(); });
}

KeptFileWriter::~KeptFileWriter() {
    std::string lost;
    // Joins the thread, since destroying one that can still be joined ends the program. After an
    // earlier call to Finish this does nothing more.
    Finish(&lost);
}

void KeptFileWriter::Hand(KeptChanges changes) {
    if (changes.Empty()) return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A whole state replaces everything before it, so the changes still waiting would be
        // applied for nothing.
        if (changes.whole) m_Handed.clear();
        m_Handed.push_back(std::move(changes));
    }
    m_Wake.notify_one();
}

bool KeptFileWriter::Finish(std::string* lost) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Finishing = true;
    }
    m_Wake.notify_one();
    // Once joined, the thread is skipped, so Finish may be called again.
    if (m_Thread.joinable()) m_Thread.join();
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Each successful write clears the failure, so a text here means that the last try failed.
    // `lost` is set only then.
    if (m_Status.failure.empty()) return true;
    *lost = m_Status.failure + "; what changed since " +
            (m_WrittenWallMs != 0 ? UtcTime(m_WrittenWallMs) : std::string("the start")) + " is lost";
    return false;
}

KeptFileWriter::Status KeptFileWriter::Look() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Status;
}

void KeptFileWriter::Apply(KeptChanges& changes) {
    // Must come first: the other parts of the same change then fill the emptied copy.
    if (changes.whole) {
        m_Copy = KeptData{};
        m_Accounts.clear();
    }
    if (changes.rounds != 0) m_Copy.rounds = changes.rounds;
    for (auto& [name, account] : changes.accounts) {
        if (account) {
            m_Accounts[name] = std::move(*account);
        } else {
            m_Accounts.erase(name);
            // An account's standing goes with it, so a later account of that name does not inherit
            // it.
            m_Copy.standing.erase(name);
        }
    }
    for (auto& [name, tags] : changes.lists) {
        // The tags given replace all the account's lists; none at all removes its entry.
        if (tags.empty()) m_Copy.lists.erase(name);
        else m_Copy.lists[name] = std::move(tags);
    }
    // Absent results or matches mean no change, whereas present but empty ones clear what was
    // kept.
    if (changes.results) m_Copy.results = std::move(*changes.results);
    if (changes.matches) m_Copy.matches = std::move(*changes.matches);
    if (changes.nextMatch != 0) m_Copy.nextMatch = changes.nextMatch;
    for (const auto& [name, address] : changes.owners) {
        if (address) m_Copy.owners[name] = *address;
        else m_Copy.owners.erase(name);
    }
    // Only adds; a standing goes when its account is removed or a whole state arrives.
    m_Copy.standing.insert(changes.standing.begin(), changes.standing.end());
    m_Dirty = true;
}

bool KeptFileWriter::WriteNow() {
    // The accounts live in m_Accounts, where a change finds them by name, and are copied into the
    // list just for the write, then dropped.
    m_Copy.accounts.clear();
    for (const auto& entry : m_Accounts) m_Copy.accounts.push_back(entry.second);
    std::string error;
    const bool written = WriteKeptFileOf(m_Path, m_Copy, &error);
    m_Copy.accounts.clear();
    // Locked only after the write, so Hand and Look do not wait for the disk.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (written) {
        ++m_Status.writes;
        m_Status.failure.clear();
        m_WrittenWallMs = WallNowMs();
    } else {
        m_Status.failure = error;
    }
    return written;
}

void KeptFileWriter::Work() {
    for (;;) {
        std::vector<KeptChanges> handed;
        bool finishing = false;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            const auto due = [&] { return !m_Handed.empty() || m_Finishing; };
            // A failed write is tried again a second later, changed or not.
            if (m_Dirty) m_Wake.wait_for(lock, kRetryAfter, due);
            else m_Wake.wait(lock, due);
            // Takes everything waiting at once, so several changes share one write and are applied
            // without the lock.
            handed.swap(m_Handed);
            finishing = m_Finishing;
        }
        for (KeptChanges& changes : handed) Apply(changes);
        // Stays dirty when the write fails, which makes the next wait a timed one.
        if (m_Dirty && WriteNow()) m_Dirty = false;
        if (finishing) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Changes handed in during the write get another round, which starts without waiting
            // as m_Finishing is set. Otherwise the thread ends even if the write failed.
            if (m_Handed.empty()) return;
        }
    }
}

}  // namespace pelld
