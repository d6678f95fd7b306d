// Timestamp: a point in time in seconds (the network library's epoch), with
// a localised rendering. The lobby modules' install puts the lobby's data
// localisation here; without a renderer a timestamp renders as its number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quib/core/base/base.h"

namespace Quib {

class MemoryStrategy;

class Timestamp : public Base {
  public:
    ~Timestamp() override = default;
    virtual uint32_t GetTime() = 0;
    virtual void Format(char* buffer, size_t size) = 0;
    virtual void SetTime(uint32_t seconds) = 0;
    // The other's time minus this time, in unsigned 32-bit arithmetic.
    virtual uint32_t GetDifference(Timestamp* other) = 0;
};

// Renders the text of a number of seconds (already shifted into the lobby's
// time zone) for the four-character kind '~dtm' into the buffer.
using TimestampRenderer = void (*)(uint32_t kind, const char* text, char* buffer, size_t size);
void SetTimestampRenderer(TimestampRenderer renderer);

class TimestampConcrete final : public Timestamp {
  public:
    // The current time, handed to the collector.
    static TimestampConcrete* Create(MemoryStrategy* strategy);

    explicit TimestampConcrete(uint32_t seconds) : m_uSeconds(seconds) {}

    uint32_t GetTime() override { return m_uSeconds; }
    void Format(char* buffer, size_t size) override;
    void SetTime(uint32_t seconds) override { m_uSeconds = seconds; }
    uint32_t GetDifference(Timestamp* other) override;

  private:
    uint32_t m_uSeconds;
};

}  // namespace Quib
