// A quiet game facade for the SDK core's benchmarks: reports and prints are
// dropped, both heaps are the C heap, and every other slot answers null.
#pragma once

#include <cstdlib>

#include "quib/core/base/debug_strategy.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_strategy.h"

namespace QuibBench {

class QuietDebug final : public Quib::DebugStrategy {
  public:
    bool DebugAssert(int, const char*, const char*, unsigned) override { return false; }
    void DebugSetAssertionMessage(const char*, ...) override {}
    void DebugPrintText(const char*, ...) override {}
};

class HeapStrategy final : public Quib::MemoryStrategy {
  public:
    HeapStrategy() : Quib::MemoryStrategy(0) {}
    void* MemoryAllocate(size_t size, const char*, int, uint32_t) override { return malloc(size); }
    void MemoryDeallocate(void* block) override { free(block); }
};

class BenchFacade final : public Quib::GameFacade {
  public:
    void FillGameParameters(Quib::CoreGameParametersClient&) override {}
    Quib::DebugStrategy* GetDebugStrategy() override { return &debug; }
    Quib::DebugManagerStrategy* GetDebugManagerStrategy() override { return nullptr; }
    Quib::MemoryStrategy* GetDefaultMemoryStrategy() override { return &heap; }
    Quib::MemoryStrategy* GetPersistentMemoryStrategy() override { return &heap; }
    Quib::MemoryStrategy* GetWebOfferMemoryStrategy() override { return nullptr; }
    Quib::ResourceStrategy* GetResourceStrategy() override { return nullptr; }
    Quib::SpreadsheetStrategy* GetSpreadsheetStrategy() override { return nullptr; }
    Quib::StatsStrategy* GetStatsStrategy() override { return nullptr; }
    Quib::TelemetryStrategy* GetTelemetryStrategy() override { return nullptr; }
    Quib::SettingStrategy* GetSettingStrategy() override { return nullptr; }
    Quib::WebOfferStrategy* GetWebOfferStrategy() override { return nullptr; }
    QuietDebug debug;
    HeapStrategy heap;
};

}  // namespace QuibBench
