// A received chat message.
#include "quib/social/message_chat.h"

#include <cstring>

#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/util/safe_string.h"

namespace Quib {

// The parsed fields pass through one static buffer that each call overwrites. This works because
// the constructor copies sender and text out of it, so the returned message keeps no pointer into
// the buffer.
MessageChatConcrete* MessageChatConcrete::CreateFromTagField(const char* text, MemoryStrategy* strategy) {
    if (!QUIB_CHECK_AS(text != NULL, "pTagField != NULL", "Message tag field is NULL")) return nullptr;
    static Fields fields;  // game's thread only; too large for the stack of every caller
    ReadFields(text, &fields);
    auto* message =
        new (__FILE__, __LINE__, 0, strategy) MessageChatConcrete(fields.sender, fields.text, fields.flags, strategy);
    if (!QUIB_CHECK(message != NULL, kNullObjectMessage)) return nullptr;
    return AutoRelease(message);
}

// Expects a non-null text, which CreateFromTagField checks first. A field that is absent reads as
// an empty string, or as 0 for the flags.
void MessageChatConcrete::ReadFields(const char* text, Fields* out) {
    TagFieldGetString(TagFieldFind(text, "N"), out->sender, sizeof out->sender, "");
    TagFieldGetString(TagFieldFind(text, "T"), out->text, sizeof out->text, "");
    out->flags = static_cast<uint32_t>(pellnet::ReadWireValue(TagFieldFind(text, "F"), 0));
}

MessageChatConcrete::MessageChatConcrete(const char* sender, const char* text, uint32_t flags, MemoryStrategy* strategy)
    : m_pStrategy(strategy), m_uFlags(flags) {
    StringnCopyTerminated(m_strSender, sender != nullptr ? sender : "", sizeof m_strSender);
    const size_t length = text != nullptr ? strlen(text) : 0;
    // The block is sized to the text plus its terminator, so "hello" takes 6 bytes. Without a
    // strategy or a block m_pText stays null, and GetText then answers with an empty string.
    m_pText = strategy != nullptr ? static_cast<char*>(strategy->MemoryAllocate(length + 1, __FILE__, __LINE__, 0))
                                  : nullptr;
    if (m_pText != nullptr) {
        if (length > 0) memcpy(m_pText, text, length);
        m_pText[length] = '\0';
    }
    m_pTimestamp = new (__FILE__, __LINE__, 0, strategy) TimestampConcrete(0);
}

// m_pText is non-null only if a strategy supplied it, so m_pStrategy is never null when it is used
// here.
MessageChatConcrete::~MessageChatConcrete() {
    if (m_pText != nullptr) m_pStrategy->MemoryDeallocate(m_pText);
}

}  // namespace Quib
