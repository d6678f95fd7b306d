// A game facade double for the SDK core's tests: debug strategies that record
// every report, print and log line, and heap strategies that count their blocks and can
// be told to fail. Header only; each test program includes it.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "quib/core/base/debug_manager_strategy.h"
#include "quib/core/base/debug_strategy.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/base/memory_util.h"
#include "tests/support/failure_plan.h"

namespace QuibTest {

// Stands in for the game behind the SDK core, with strategies that write down what the SDK asks of
// them. A test makes one TestGameFacade, runs SDK code and then reads the public fields of its
// members. An assertion reaches the debug strategy in two calls, the message first and the assert
// second, and both end up in one Report. The heaps keep the address of a block until it is given
// back, so a leak shows as a count above zero.
struct Report {
    int severity;
    std::string expression;
    std::string message;
};

class RecordingDebugStrategy final : public Quib::DebugStrategy {
  public:
    bool DebugAssert(int severity, const char* expression, const char*, unsigned) override {
        // A null expression becomes an empty text, because a std::string cannot be built from
        // null. The pending message is used up here, so a later assert without its own message
        // gets an empty one.
        reports.push_back({severity, expression != nullptr ? expression : "", pendingMessage});
        pendingMessage.clear();
        return false;
    }
    void DebugSetAssertionMessage(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        // Replaces a message that no assert has used yet; only the last one set before the assert
        // is reported.
        pendingMessage = Format(format, args);
        va_end(args);
    }
    // Worker threads of the SDK print too.
    void DebugPrintText(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        std::string text = Format(format, args);
        va_end(args);
        // The text is formatted before the lock is taken, so threads wait only for the push.
        std::lock_guard<std::mutex> lock(printsMutex);
        prints.push_back(std::move(text));
    }

    // Reports whose message contains `text`.
    int Count(const std::string& text) const {
        // A report counts once however often the text occurs in it, and an empty text matches
        // every report.
        int n = 0;
        for (const Report& r : reports) n += r.message.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    bool Printed(const std::string& text) const {
        std::lock_guard<std::mutex> lock(printsMutex);
        for (const std::string& p : prints)
            if (p.find(text) != std::string::npos) return true;
        return false;
    }
    void Clear() {
        reports.clear();
        prints.clear();
    }

    std::vector<Report> reports;
    std::vector<std::string> prints;
    // Mutable so that the const search in Printed can lock it.
    mutable std::mutex printsMutex;
    std::string pendingMessage;

  private:
    // Cuts at 2047 characters plus the terminator. The caller starts and ends the argument list,
    // which is used up here and cannot be read again.
    static std::string Format(const char* format, va_list args) {
        char text[2048];
        vsnprintf(text, sizeof text, format, args);
        return text;
    }
};

// Blocks from the C heap (aligned for anything); counts what is outstanding.
class CountingMemoryStrategy final : public Quib::MemoryStrategy {
  public:
    explicit CountingMemoryStrategy(int32_t group) : Quib::MemoryStrategy(group) {}
    ~CountingMemoryStrategy() override {
        // Frees what the code under test left behind, so a leak is judged by the count a test
        // checks and does not outlast the heap.
        for (void* block : live) free(block);
    }

    void* MemoryAllocate(size_t size, const char* file, int line, uint32_t flags) override {
        // Recorded and counted before any refusal, so a refused request shows up in these fields
        // too.
        lastSize = size;
        lastFlags = flags;
        lastFile = file != nullptr ? file : "";
        ++allocations;
        // With failAfter at 2 the first two requests pass and the third and later ones get null; 0
        // refuses them all.
        if (failAll || (failAfter >= 0 && allocations > failAfter)) return nullptr;
        // The plan is asked only about requests that got past the check above.
        if (plan != nullptr && plan->Refuse()) return nullptr;
        // malloc(0) may return null, which the caller would take for a failure, so an empty
        // request gets one byte.
        void* block = malloc(size == 0 ? 1 : size);
        live.insert(block);
        return block;
    }
    void MemoryDeallocate(void* block) override {
        ++deallocations;
        // Only a block that this heap gave out and has not taken back is freed. A second free of
        // the same block is counted in unknownFrees and never reaches free.
        if (live.erase(block) == 1)
            free(block);
        else
            ++unknownFrees;
    }

    size_t Outstanding() const { return live.size(); }

    std::set<void*> live;
    size_t lastSize = 0;
    uint32_t lastFlags = 0;
    std::string lastFile;
    int allocations = 0;
    int deallocations = 0;
    int unknownFrees = 0;
    // Negative means no limit.
    int failAfter = -1;
    bool failAll = false;
    zqtest::FailurePlan* plan = nullptr;  // when set, also refuses the request it names
};

// A debug manager strategy over a text the test sets; records the log.
class RecordingDebugManagerStrategy final : public Quib::DebugManagerStrategy {
  public:
    bool OpenLogFile(const char* value) override {
        // The attempt is recorded even when it is set to fail, and a null name stays distinct from
        // an empty one.
        opened.push_back(value != nullptr ? value : "<null>");
        logOpen = openSucceeds;
        return openSucceeds;
    }
    void CloseLogFile() override {
        ++closes;
        logOpen = false;
    }
    void WriteLogLine(const char* text) override { logLines.push_back(text); }
    // The returned pointer is into the configuration member, so it holds only until a test assigns
    // a new text. Only calls with exactly 1 count as reloads.
    const char* GetConfiguration(int reload) override {
        reloads += reload == 1 ? 1 : 0;
        return configuration.c_str();
    }

    std::string configuration;
    std::vector<std::string> opened;
    std::vector<std::string> logLines;
    bool openSucceeds = true;
    bool logOpen = false;
    int closes = 0;
    int reloads = 0;
};

// Slots the SDK core does not reach yet answer null.
class TestGameFacade : public Quib::GameFacade {
  public:
    void FillGameParameters(Quib::CoreGameParametersClient&) override {}
    Quib::DebugStrategy* GetDebugStrategy() override { return &debug; }
    Quib::DebugManagerStrategy* GetDebugManagerStrategy() override { return &debugManager; }
    Quib::MemoryStrategy* GetDefaultMemoryStrategy() override { return &defaultHeap; }
    Quib::MemoryStrategy* GetPersistentMemoryStrategy() override { return &persistentHeap; }
    Quib::MemoryStrategy* GetWebOfferMemoryStrategy() override { return nullptr; }
    Quib::ResourceStrategy* GetResourceStrategy() override { return nullptr; }
    Quib::SpreadsheetStrategy* GetSpreadsheetStrategy() override { return nullptr; }
    Quib::StatsStrategy* GetStatsStrategy() override { return stats; }
    Quib::TelemetryStrategy* GetTelemetryStrategy() override { return nullptr; }
    Quib::SettingStrategy* GetSettingStrategy() override { return nullptr; }
    Quib::WebOfferStrategy* GetWebOfferStrategy() override { return nullptr; }
    Quib::ProductUpdateStrategy* GetProductUpdateStrategy() override { return productUpdate; }

    // Both pointers stay null until a test sets them, and the facade does not delete them.
    Quib::ProductUpdateStrategy* productUpdate = nullptr;
    Quib::StatsStrategy* stats = nullptr;

    RecordingDebugStrategy debug;
    RecordingDebugManagerStrategy debugManager;
    // Two heaps with different ids, so a test can tell which one a block came from.
    CountingMemoryStrategy defaultHeap{Quib::MakeFourCharId('m', 'd', 'e', 'f')};
    CountingMemoryStrategy persistentHeap{Quib::MakeFourCharId('m', 'p', 'e', 'r')};
};

}  // namespace QuibTest
