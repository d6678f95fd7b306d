// Feeds arbitrary bytes to the game setup service's readers of outside
// texts: as a stored user record, split into its pairs in place, and as a
// peer's unterminated message payload formatted into the scripts' event
// parameter, and as a message on the set-up's stream whose sender's name is
// read off its front. Every pair must lie inside the record, the parameter
// must stay inside its buffer and be terminated, and a sender's name is
// printable, at most twelve bytes, and ends at a '|' inside the message,
// whatever the payload holds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quib/game/setup/game_setup.h"
#include "quibinterface/common/game_setup_texts.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using zqfuzz::Check;

constexpr size_t kRecordSize = 512;
constexpr uint32_t kParameterSize = 256;
constexpr uint8_t kCanary = 0xA5;

void SplitRecord(const uint8_t* data, size_t size) {
    char text[kRecordSize] = {};
    const size_t n = size < kRecordSize - 1 ? size : kRecordSize - 1;
    memcpy(text, data, n);
    char* cursor = text;
    const char* key = nullptr;
    const char* value = nullptr;
    int pairs = 0;
    while (GameSetupTexts::NextPair(cursor, key, value)) {
        Check(key >= text && key < text + kRecordSize);
        Check(value != nullptr && strlen(value) < kRecordSize);
        Check(strchr(key, '|') == nullptr && strchr(key, '=') == nullptr);
        Check(++pairs <= int(kRecordSize));
    }
}

void FormatMessage(const uint8_t* data, size_t size) {
    // The payload is copied to a buffer of exactly its size: no terminator
    // follows it, so a read past its length shows under the sanitizer.
    std::vector<char> payload(data, data + size);
    std::vector<uint8_t> out(kParameterSize + 16, kCanary);
    char* parameter = reinterpret_cast<char*>(out.data());
    // Now and then a length short of the payload, as a sender may give.
    const uint32_t length = size > 0 ? uint32_t(size) - data[0] % 2 : 0;
    GameSetupTexts::FormatPeerMessage("Sender", size % 2 == 0, int32_t(size), payload.data(), length, parameter,
                                      kParameterSize);
    Check(memchr(parameter, '\0', kParameterSize) != nullptr);
    for (size_t i = kParameterSize; i < out.size(); ++i) Check(out[i] == kCanary);
}

void ReadSenderName(const uint8_t* data, size_t size) {
    const std::vector<char> message(data, data + size);  // no terminator follows it
    const int32_t at = Quib::GameSetupConcrete::FramedSenderLength(message.data(), uint32_t(size));
    if (at < 0) return;
    Check(size_t(at) < size && uint32_t(at) <= Quib::GameSetupConcrete::kMaxSenderName && message[size_t(at)] == '|');
    for (int32_t i = 0; i < at; ++i) Check(message[size_t(i)] >= 0x20 && message[size_t(i)] <= 0x7E);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SplitRecord(data, size);
    FormatMessage(data, size);
    ReadSenderName(data, size);
    return 0;
}
