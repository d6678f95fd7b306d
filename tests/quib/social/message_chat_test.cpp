// A received chat message read from a lobby message's text.
#include <gtest/gtest.h>

#include <string>

#include "quib/core/base/ref_ptr.h"
#include "quib/social/message_chat.h"
#include "tests/quib/core/facade/facade_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Feeds tag text to CreateFromTagField and checks the sender, text, flag bits and timestamp of the
// message that comes back. Missing tags are not an error: they leave empty strings and clear bits,
// and the timestamp is 0 in each case.
TEST_F(FacadeTest, AChatMessageTakesItsSenderTextAndFlags) {
    Create();
    struct Case {
        std::string text;
        const char* sender;
        const char* body;
        bool bit1, bit13, bit21;
    };
    // F is a bit mask: 2 is bit 1, and 0x202000 is 0x200000 plus 0x2000, bits 21 and 13. The long
    // sender is cut to its first 12 characters, and a null body marks the overlong text, where
    // only the cut length is checked.
    const Case cases[] = {
        {"N=alice T=\"hello there\" F=2", "alice", "hello there", true, false, false},
        {"F=0x202000 T=x", "", "x", false, true, true},
        {"N=a-name-longer-than-twelve T=" + std::string(2000, 'y'), "a-name-longe", nullptr, false, false, false},
        {"", "", "", false, false, false},
    };
    for (const Case& c : cases) {
        RefPtr<MessageChatConcrete> message = MessageChatConcrete::CreateFromTagField(c.text.c_str(), &game.defaultHeap);
        ASSERT_NE(message.Get(), nullptr);
        EXPECT_STREQ(message->GetSender(), c.sender) << c.text;
        if (c.body != nullptr)
            EXPECT_STREQ(message->GetText(), c.body) << c.text;
        else
            EXPECT_EQ(strlen(message->GetText()), MessageChatConcrete::kTextLength);
        EXPECT_EQ(message->GetFlagBit1(), c.bit1) << c.text;
        EXPECT_EQ(message->GetFlagBit13(), c.bit13) << c.text;
        EXPECT_EQ(message->GetFlagBit21(), c.bit21) << c.text;
        EXPECT_EQ(message->GetTimestamp()->GetTime(), 0u);
    }
    // Null text, unlike empty text, gives no message and logs one line.
    EXPECT_EQ(MessageChatConcrete::CreateFromTagField(nullptr, &game.defaultHeap), nullptr);
    EXPECT_EQ(game.debug.Count("Message tag field is NULL"), 1);
}

}  // namespace
}  // namespace QuibTest
