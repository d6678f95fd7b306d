// Lays out one message for a device: an optional prefix (channel name, file,
// line, date, time, each followed by ','), the message formatted by the
// engine's own formatter, and an optional newline.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace qv::core::debug {

class Channel;

class IFormatter {
  public:
    // Fills `buffer` (always terminated); false means "output nothing".
    virtual bool Format(char* buffer, uint32_t bufferSize, Channel* channel, const char* format,
                        va_list args) = 0;
    virtual ~IFormatter() = default;
};

// With the default flags (all off) the buffer holds the message alone. A
// message too long for the buffer is cut; a requested newline is kept.
class DefaultFormatter final : public IFormatter {
  public:
    bool Format(char* buffer, uint32_t bufferSize, Channel* channel, const char* format,
                va_list args) override;
};

}  // namespace qv::core::debug
