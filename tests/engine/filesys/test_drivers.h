// Drivers for tests: one that only has a name, and one whose reads can be
// held at a gate, so that a test knows the worker is busy without timing.
#pragma once

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/filesys/device_driver.h"

namespace zqtest {

class NamedDriver : public qv::core::filesys::DeviceDriver {
  public:
    explicit NamedDriver(const char* name) : DeviceDriver(name) {}
    void* Open(const char*, uint32_t, void**) override { return nullptr; }
    void Close(void*) override {}
    int64_t Read(void*, void*, uint32_t, DeviceDriver*, void*) override { return 0; }
    uint64_t Seek(void*, uint64_t, int, DeviceDriver*, void*) override { return 0; }
    uint64_t GetSize(void*) override { return 0; }
};

// Files are names; every file is 100 bytes of its name's first letter. A
// read logs the file's name and then waits while the gate is closed; so
// does an open of "held", which then finds no file.
class BlockingDriver : public qv::core::filesys::DeviceDriver {
  public:
    BlockingDriver() : DeviceDriver("blk:") {}

    void* Open(const char* path, uint32_t, void**) override {
        if (std::strncmp(path, "blk:", 4) == 0) path += 4;
        if (std::strcmp(path, "missing") == 0) return nullptr;
        if (std::strcmp(path, "held") == 0) {
            EnterGate(path);
            return nullptr;
        }
        return new std::string(path);
    }
    void Close(void* handle) override { delete static_cast<std::string*>(handle); }
    int64_t Read(void* handle, void* buffer, uint32_t size, DeviceDriver*, void*) override {
        const std::string& name = *static_cast<std::string*>(handle);
        EnterGate(name);
        std::memset(buffer, name.empty() ? 0 : name[0], size);
        return size;
    }
    uint64_t Seek(void*, uint64_t offset, int, DeviceDriver*, void*) override { return offset; }
    uint64_t GetSize(void*) override { return 100; }

    void CloseGate() {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = false;
    }
    void OpenGate() {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }
    // Until `count` reads (and held opens) have begun.
    void WaitForReads(int count) {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [&] { return mEntered >= count; });
    }
    std::vector<std::string> Log() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLog;
    }

  private:
    void EnterGate(const std::string& name) {
        std::unique_lock<std::mutex> lock(mMutex);
        mLog.push_back(name);
        ++mEntered;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return mOpen; });
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mOpen = true;
    int mEntered = 0;
    std::vector<std::string> mLog;
};

}  // namespace zqtest
