/*
 * The thread that writes pelld's data file, so that the server's thread
 * never waits on the file however large it is. The server hands over what
 * changed (KeptChanges: a few accounts, an account's lists, the board, the
 * matches awaiting a report), which costs it the size of the change; the
 * writer applies that to its own copy of what is kept and writes the whole
 * file from the copy: through a new file renamed over the old, the folder
 * synced after the rename, so that a crash leaves one file or the other.
 * Changes that come while a write runs go into the next write. A write that
 * fails is tried again a second later and at every change handed over;
 * Finish makes the last try. One mutex guards what is handed over and the
 * status; the copy belongs to the writer's thread.
 */
#ifndef PELLNET_SERVER_KEPT_FILE_WRITER_H
#define PELLNET_SERVER_KEPT_FILE_WRITER_H

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pellnet/server/kept_data.h"

namespace pelld {

using KeptLists = std::map<std::string, std::vector<std::string>>;  // tag -> personas

struct KeptChanges {
    bool whole = false;  // replaces all that was handed before (the first, at start)
    int32_t rounds = 0;
    // By account name, in the order they changed: the account now, none when
    // it is gone (or is no longer one the file keeps).
    std::vector<std::pair<std::string, std::optional<Account>>> accounts;
    // An account's lists, all of them; empty when it has none.
    std::vector<std::pair<std::string, KeptLists>> lists;
    std::optional<std::vector<ResultRow>> results;
    std::optional<std::vector<KeptMatch>> matches;
    uint64_t nextMatch = 0;  // 0: as before
    // By account name: the owner's address now, none when it went.
    std::vector<std::pair<std::string, std::optional<uint32_t>>> owners;
    std::vector<std::string> standing;  // accounts that earned their standing
    bool Empty() const {
        return !whole && accounts.empty() && lists.empty() && !results && !matches && nextMatch == 0 &&
               owners.empty() && standing.empty();
    }
};

// The whole file of `data`, written to `path` as the writer writes it; false
// with why.
bool WriteKeptFileOf(const std::string& path, const KeptData& data, std::string* error);

class KeptFileWriter {
public:
    explicit KeptFileWriter(std::string path);
    ~KeptFileWriter();  // Finish, when it was not called
    KeptFileWriter(const KeptFileWriter&) = delete;
    KeptFileWriter& operator=(const KeptFileWriter&) = delete;

    // Never waits for a write.
    void Hand(KeptChanges changes);
    // Writes what was handed and not written yet (trying a failed write once
    // more), then ends the thread; false with what is lost and why.
    bool Finish(std::string* lost);

    struct Status {
        uint64_t writes = 0;  // whole files written
        std::string failure;  // why the last write failed; empty when it did not
    };
    Status Look() const;

private:
    void Work();
    void Apply(KeptChanges& changes);
    bool WriteNow();

    const std::string m_Path;
    mutable std::mutex m_Mutex;  // guards the members up to m_Thread
    std::condition_variable m_Wake;
    std::vector<KeptChanges> m_Handed;
    bool m_Finishing = false;
    Status m_Status;
    int64_t m_WrittenWallMs = 0;  // when the last good write was made; 0 none yet
    std::thread m_Thread;
    // The writer thread's own.
    KeptData m_Copy;  // what the file holds, but the accounts
    std::map<std::string, Account> m_Accounts;  // by name
    bool m_Dirty = false;                       // the copy differs from the file
};

}  // namespace pelld

#endif
