// The ad manager's test host: a debug interface that records prints and
// reports from any thread, a state observer, an element observer, and the
// process-wide state put back after each test.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admanager/admanager_concrete.h"
#include "admanager/admanager_debug.h"
#include "platform/adkit/adkit.h"

namespace AdTest {

// Holds copies of both texts, so a report can still be read after the call that made it has
// returned.
struct Report {
    int level;
    std::string expression;
    std::string message;
};

// Each entry point takes the same mutex, so reports may arrive from one thread while the test
// thread counts them. The helpers lock too, so they must not be called with the mutex held.
class RecordingDebug : public AdManager::AdManagerDebugInterface {
  public:
    // Joins the expression with the message that SetAssertionMessage stored before, so that call
    // has to come first.
    void Assert(int level, const char* expression, const char*, int) override {
        std::lock_guard<std::mutex> lock(m_Mutex);
        reports.push_back({level, expression, m_strPending});
    }
    // Formats before taking the lock, which then covers the assignment alone.
    void SetAssertionMessage(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        std::string text = Format(format, args);
        va_end(args);
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_strPending = text;
    }
    void Print(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        std::string text = Format(format, args);
        va_end(args);
        std::lock_guard<std::mutex> lock(m_Mutex);
        prints.push_back(text);
    }

    // Counts the reports whose message contains the text, at one level or, with a negative level,
    // at any. Reports pile up over a whole test, so an expected count includes those from earlier
    // steps.
    int Count(const std::string& text, int level = -1) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        int n = 0;
        for (const Report& r : reports)
            n += r.message.find(text) != std::string::npos && (level < 0 || r.level == level) ? 1 : 0;
        return n;
    }
    bool Printed(const std::string& text) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const std::string& p : prints)
            if (p.find(text) != std::string::npos) return true;
        return false;
    }
    size_t NumReports() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return reports.size();
    }

    std::vector<Report> reports;
    std::vector<std::string> prints;

  private:
    // A text longer than 2047 characters is cut here, and a search for its end would then fail.
    static std::string Format(const char* format, va_list args) {
        char text[2048];
        vsnprintf(text, sizeof text, format, args);
        return text;
    }
    std::mutex m_Mutex;
    std::string m_strPending;
};

class StateRecorder : public AdManager::AdManagerCallback {
  public:
    void StateChanging(int32_t, int32_t) override {}
    // Keeps the new state alone, so a start, a connection and a zone entry read as 1, 2, 3.
    void StateChanged(int32_t, int32_t newState) override { states.push_back(newState); }
    std::vector<int32_t> states;
};

class ElementObserver : public AdManager::AdElementObserver {
  public:
    // The answer decides whether the media is wanted; a test sets wantMedia to false before
    // creating the element to decline it.
    bool MediaDownload(AdManager::AdElement*, uint32_t) override {
        ++downloads;
        return wantMedia;
    }
    bool MediaDownloadComplete(AdManager::AdElement*, uint32_t context, uint32_t dataType, const void* data,
                               uint32_t size) override {
        std::lock_guard<std::mutex> lock(mutex);
        lastType = dataType;
        // Null data gives an empty string whatever size came with it, so a declined download can
        // be compared with "".
        lastData.assign(static_cast<const char*>(data != nullptr ? data : ""), data != nullptr ? size : 0);
        lastContext = context;
        // Raised after the data is stored and while the lock is held: a test that sees the count
        // and then takes the mutex finds the whole result.
        ++completes;
        return true;
    }
    void GetViewInfo(AdManager::AdElement*, uint32_t, AdManager::AdElementViewInfo* view) override {
        // Reports the element as fully visible, which lets its view state advance in the tests
        // that wait for it.
        view->uVisible = 1;
        view->fValue = 1.0f;
        ++views;
    }

    // Atomic because the tests poll these without the mutex; the last results below are plain and
    // need it.
    std::atomic<int> downloads{0};
    std::atomic<int> completes{0};
    std::atomic<int> views{0};
    std::atomic<bool> wantMedia{true};
    std::mutex mutex;
    uint32_t lastType = 0;
    uint32_t lastContext = 0;
    std::string lastData;
};

class AdManagerTest : public ::testing::Test {
  protected:
    // Fills a complete, valid structure but does not initialise the manager, so a test can break
    // or change a field first.
    AdManagerTest() {
        AdManager::SetDebugInterface(&debug);
        info.pAdManagerCallback = &states;
        info.pDebugInterface = &debug;
        info.pSKU = "Voro360";
        info.pSKUVersion = "QXEM_418.36";
        info.pService = "svc";
        info.uMaxElementsPerZone = 8;
        info.eAngleUnits = AdManager::ADELEMENTANGLE_DEGREES;
        info.eSizeUnits = AdManager::ADELEMENTSIZE_PIXELS;
        info.MemoryStrategy.uType = AdManager::ADMEMORY_BUFFER;
        info.MemoryStrategy.Buffer.pBuffer = buffer.data();
        // The size is in bytes, so the element count is multiplied back by the element size.
        info.MemoryStrategy.Buffer.uSize = buffer.size() * sizeof(std::max_align_t);
        // One zone to a line, its name before the equals sign and its elements after, split by
        // commas. Test3 is in TestZone1 alone, which the tests of the current zone rely on.
        info.pZoneMap = "TestZone1=Test1,Test2,Test3,TestDisabled1\nTestZone2=Test1,Test2\n";
        info.uScreenHeight = 480;
        info.uScreenWidth = 640;
    }
    // The manager goes down first, while its buffer, observers and debug interface still exist.
    // The debug interface is taken away last, so that reports made during the shutdown still have
    // somewhere to go.
    ~AdManagerTest() override {
        manager.Shutdown();
        AdManager::ResetAdManagerProcessState();
        AdManager::ResetAdClientLastState();
        adkit::SetMediaFolder(nullptr);
        AdManager::SetDebugInterface(nullptr);
    }

    RecordingDebug debug;
    StateRecorder states;
    // Outlives the manager: the kit may call it until the manager shuts down.
    ElementObserver observer;
    // Elements of max_align_t give the buffer the strictest ordinary alignment. With 16-byte
    // elements, 256 KiB makes 16384 of them.
    std::vector<std::max_align_t> buffer = std::vector<std::max_align_t>(256 * 1024 / sizeof(std::max_align_t));
    AdManager::AdManagerInitInfo info;
    // Declared last and so destroyed first, before the buffer and the observers it was given.
    AdManager::AdManagerConcrete manager;
};

}  // namespace AdTest
