// Feeds arbitrary text to the chat message reader as a lobby message's
// body: the sender and the text must come out terminated and within their
// limits, whatever the fields look like.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quib/social/message_chat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 14) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);  // read up to a zero byte, as a text is
    static Quib::MessageChatConcrete::Fields fields;
    memset(&fields, 0x55, sizeof fields);
    Quib::MessageChatConcrete::ReadFields(text.c_str(), &fields);
    if (strnlen(fields.sender, sizeof fields.sender) == sizeof fields.sender) abort();
    if (strnlen(fields.text, sizeof fields.text) == sizeof fields.text) abort();
    return 0;
}
