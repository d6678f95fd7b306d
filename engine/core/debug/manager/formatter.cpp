// The default message layout.
#include "engine/core/debug/manager/formatter.h"

#include <ctime>

#include "engine/core/debug/manager/channel.h"
#include "engine/stdc/string_convert.h"
#include "engine/stdc/string_functions.h"
#include "engine/stdc/string_print.h"

namespace qv::core::debug {
namespace {

// Appends `text` and a ',' while they fit before the terminator.
void AppendField(char* buffer, uint32_t size, uint32_t& length, const char* text) {
    for (const char* p = text; *p != 0 && length + 1 < size; ++p) buffer[length++] = *p;
    if (length + 1 < size) buffer[length++] = ',';
    buffer[length] = 0;
}

void AppendClock(char* buffer, uint32_t size, uint32_t& length, const char* layout) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    if (std::strftime(text, sizeof text, layout, &local) == 0) text[0] = 0;
    AppendField(buffer, size, length, text);
}

}  // namespace

bool DefaultFormatter::Format(char* buffer, uint32_t bufferSize, Channel* channel, const char* format,
                              va_list args) {
    if (buffer == nullptr || bufferSize == 0) return false;
    buffer[0] = 0;
    uint32_t length = 0;
    const FormatFlags flags = channel != nullptr ? channel->GetFormat() : FormatFlags{};
    if (channel != nullptr) {
        if (flags.channelName) AppendField(buffer, bufferSize, length, channel->GetName());
        if (channel->IsLocationSet() && flags.file && channel->GetFile() != nullptr)
            AppendField(buffer, bufferSize, length, channel->GetFile());
        if (channel->IsLocationSet() && flags.line) {
            char digits[stdc::kMaxIntegerText];
            AppendField(buffer, bufferSize, length, stdc::ConvertIToA(channel->GetLine(), digits, 10));
        }
    }
    if (flags.date) AppendClock(buffer, bufferSize, length, "%m/%d/%y");
    if (flags.time) AppendClock(buffer, bufferSize, length, "%H:%M:%S");

    // A requested newline keeps its place even when the message is cut.
    const uint32_t reserved = flags.newline ? 1 : 0;
    if (length + reserved + 1 < bufferSize && format != nullptr)
        stdc::Vsnprintf(buffer + length, bufferSize - length - reserved, format, args);
    length = stdc::StringLength(buffer);
    if (flags.newline && length + 1 < bufferSize) {
        buffer[length++] = '\n';
        buffer[length] = 0;
    }
    return true;
}

}  // namespace qv::core::debug
