// MessageChat: one received chat message (its text, its sender, a flag word
// and a timestamp), as the chat streams hand it to their observers. It is
// read from the tag-field text of a lobby message: "N" the sender, "T" the
// text, "F" the flags.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/text/timestamp.h"

namespace Quib {

class MemoryStrategy;

class MessageChat : public Base {
  public:
    ~MessageChat() override = default;
    virtual const char* GetText() = 0;
    virtual const char* GetSender() = 0;
    virtual Timestamp* GetTimestamp() = 0;
    virtual bool GetFlagBit1() = 0;
    virtual bool GetFlagBit13() = 0;
    virtual bool GetFlagBit21() = 0;
};

class MessageChatConcrete final : public MessageChat {
  public:
    static constexpr uint32_t kSenderLength = 12;
    static constexpr uint32_t kTextLength = 1027;

    // A new message from a lobby message's text, handed to the collector;
    // null (reported) for a null text.
    static MessageChatConcrete* CreateFromTagField(const char* text, MemoryStrategy* strategy);
    // The fields of a lobby message's text, cut to their limits.
    struct Fields {
        char sender[kSenderLength + 1];
        char text[kTextLength + 1];
        uint32_t flags;
    };
    static void ReadFields(const char* text, Fields* out);

    MessageChatConcrete(const char* sender, const char* text, uint32_t flags, MemoryStrategy* strategy);
    ~MessageChatConcrete() override;

    const char* GetText() override { return m_pText != nullptr ? m_pText : ""; }
    const char* GetSender() override { return m_strSender; }
    Timestamp* GetTimestamp() override { return m_pTimestamp; }
    bool GetFlagBit1() override { return (m_uFlags & (1u << 1)) != 0; }
    bool GetFlagBit13() override { return (m_uFlags & (1u << 13)) != 0; }
    bool GetFlagBit21() override { return (m_uFlags & (1u << 21)) != 0; }
    uint32_t GetFlags() const { return m_uFlags; }

  private:
    char m_strSender[kSenderLength + 1] = {};
    // The text lives in its own block of the strategy, as long as it needs.
    char* m_pText = nullptr;
    MemoryStrategy* m_pStrategy;
    uint32_t m_uFlags;
    RefPtr<TimestampConcrete> m_pTimestamp;
};

}  // namespace Quib
