// The crash is taken on whichever thread makes the step (the engine file
// system's worker among them); the state is guarded by one mutex.
#include "platform/file/faults/native_file_crash.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file/native_file_interposer.h"

namespace platform {

namespace stdfs = std::filesystem;

// Counts the disk-changing calls reported through the interposer and, at the armed one, copies the
// whole folder into memory for Restore to write back later. Opened and Before both lead to Step,
// while Opened and Closing keep the list of writing descriptors that decides which closes count.
// The callbacks share this state with Steps, Crashed and Restore under one mutex.
struct NativeFileCrash::State final : NativeFileInterposer {
    struct Entry {
        stdfs::path relative;
        bool directory;
        std::string bytes;
    };

    stdfs::path folder;
    uint32_t armedStep = 0;
    mutable std::mutex lock;
    uint32_t steps = 0;
    bool crashed = false;
    std::vector<Entry> left;  // the folder as the crash left it
    std::vector<int> writing;  // descriptors opened for writing

    void Step() {
        std::lock_guard<std::mutex> hold(lock);
        ++steps;
        // Armed at 3, steps 1 and 2 return here, step 3 takes the copy and step 4 is only counted.
        // An armed step of 0 finds no match, since the count is already 1 at the first test.
        if (crashed || steps != armedStep) return;
        crashed = true;
        std::error_code error;
        // A directory is visited before what it holds, so Restore can recreate the entries in this
        // same order.
        for (stdfs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            Entry entry{stdfs::relative(it->path(), folder), it->is_directory(), {}};
            if (!entry.directory) {
                std::ifstream in(it->path(), std::ios::binary);
                entry.bytes.assign(std::istreambuf_iterator<char>(in), {});
            }
            left.push_back(std::move(entry));
        }
    }

    void Opened(int file, const char*, bool write) override {
        if (!write) return;
        {
            std::lock_guard<std::mutex> hold(lock);
            writing.push_back(file);
        }
        // The block above has to release the lock first: Step takes the same mutex, which is not
        // recursive.
        Step();
    }
    NativeFileDetour Before(NativeFileSite site, int file) override {
        if (site == NativeFileSite::kRead) return {};
        if (site == NativeFileSite::kClose) {
            std::lock_guard<std::mutex> hold(lock);
            if (std::find(writing.begin(), writing.end(), file) == writing.end()) return {};
        }
        Step();
        return {};
    }
    // The system reuses descriptor numbers, so a stale one would make the close of a later
    // read-only file count as a step.
    void Closing(int file) override {
        std::lock_guard<std::mutex> hold(lock);
        writing.erase(std::remove(writing.begin(), writing.end(), file), writing.end());
    }
};

NativeFileCrash::NativeFileCrash(const char* folder, uint32_t step) : mState(std::make_unique<State>()) {
    mState->folder = folder;
    mState->armedStep = step;
    SetNativeFileInterposer(mState.get());
}

// Detaches before mState is destroyed, as the installed interposer is that object.
NativeFileCrash::~NativeFileCrash() { SetNativeFileInterposer(nullptr); }

uint32_t NativeFileCrash::Steps() const {
    std::lock_guard<std::mutex> hold(mState->lock);
    return mState->steps;
}

bool NativeFileCrash::Crashed() const {
    std::lock_guard<std::mutex> hold(mState->lock);
    return mState->crashed;
}

// Empties the folder but keeps the folder itself, then rewrites the copy. The copy is not
// consumed, so a second call can repeat the work.
bool NativeFileCrash::Restore() {
    std::lock_guard<std::mutex> hold(mState->lock);
    if (!mState->crashed) return false;
    std::error_code error;
    for (const stdfs::directory_entry& child : stdfs::directory_iterator(mState->folder, error))
        stdfs::remove_all(child.path(), error);
    if (error) return false;
    for (const State::Entry& entry : mState->left) {
        const stdfs::path path = mState->folder / entry.relative;
        if (entry.directory) {
            stdfs::create_directories(path, error);
            if (error) return false;
            continue;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << entry.bytes;
        out.close();
        if (!out) return false;
    }
    return true;
}

}  // namespace platform
