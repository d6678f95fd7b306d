// The script profiler: while enabled it records, for one update tick at a
// time, when each script execution, call and construction started and
// ended, into a preallocated buffer; a tick whose last measured time is
// above the threshold is written out as a text report through the host's
// file functions ("ActionScriptProf001.gpftxt", 002, ...). Times are units
// of the host's pfnGetCurrentTime since the tick started, divided by 50; the
// clock and the report files are the host table's (gKivFuncs). Simulation
// thread only.
#pragma once

#include <cstdint>

class KivScriptProfiler {
  public:
    static constexpr uint32_t kDefaultBufferSize = 204800;
    static constexpr uint32_t kDefaultThreshold = 100000;
    static constexpr uint32_t kLineSize = 128;

    enum Record : uint8_t { kIntervalStart = 1, kIntervalEnd = 2, kFrameStart = 3, kFrameEnd = 4 };

    ~KivScriptProfiler();

    // Allocates the buffer when missing; false when refused (stays off).
    bool Enable();
    // Frees the buffer.
    void Disable();
    bool IsEnabled() const { return mbEnabled; }
    // A different size frees the buffer and switches the profiler off.
    void SetBufferSize(uint32_t size);
    uint32_t GetBufferSize() const { return mnBufferSize; }
    void SetThreshold(uint32_t threshold) { mnThreshold = threshold; }
    uint32_t GetThreshold() const { return mnThreshold; }
    uint32_t GetReportCount() const { return mnReportCount; }

    void FrameStart();
    void FrameEnd();
    void IntervalStart(const char* name);
    void IntervalEnd(const char* name);

  private:
    int32_t Now() const;
    void WriteReport();

    uint8_t* mpBufferStart = nullptr;
    uint8_t* mpBufferEnd = nullptr;
    uint8_t* mpWrite = nullptr;
    uint32_t mnBufferSize = kDefaultBufferSize;
    uint32_t mnThreshold = kDefaultThreshold;
    uint32_t mnFrameStartTime = 0;
    int32_t mnLastTime = 0;
    uint32_t mnReportCount = 0;
    bool mbEnabled = false;
};
