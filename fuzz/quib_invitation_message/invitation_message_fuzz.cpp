// Fuzzes the reading of a private lobby message as an invitation message:
// any text must be taken or refused cleanly, with every field terminated
// inside its buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quib/social/invitation_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // terminated copy
    std::vector<char> buffer(Quib::InvitationMessageBufferSize(text.c_str()));
    Quib::InvitationMessage message;
    if (!Quib::ParseInvitationMessage(text.c_str(), buffer.data(), uint32_t(buffer.size()), &message)) return 0;
    if (memchr(message.strSender, 0, sizeof message.strSender) == nullptr) abort();
    if (message.pParameters < buffer.data() || message.pParameters >= buffer.data() + buffer.size()) abort();
    if (memchr(message.pParameters, 0, size_t(buffer.data() + buffer.size() - message.pParameters)) == nullptr) abort();
    if (message.iKind < -1 || message.iKind >= Quib::INVITATION_MESSAGE_KIND_COUNT) abort();
    return 0;
}
