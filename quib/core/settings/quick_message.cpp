// The quick-message request; see quick_message.h.
#include "quib/core/settings/quick_message.h"

#include "quib/core/base/debug_report.h"

namespace Quib {
namespace {
// Asks the lobby for the default quick messages and tells the callback how it went. A reply with
// code 0 passes its text on, while another code or a request error passes null.
constexpr uint32_t kCommand = PELL_FOURCC('q', 'd', 'e', 'f');
}  // namespace

QuickMessageOperation::QuickMessageOperation(QuickMessageCallback* callback) : m_pCallback(this, callback) {
    QUIB_CHECK_AS(callback != NULL, "(pCallback != NULL)", "QuickMessage operation requires a callback.");
}

void QuickMessageOperation::Start(MemoryStrategy* memory) { Send(kCommand, "", memory); }

bool QuickMessageOperation::OnReply(const LobbyMsgT* reply) {
    if (!QUIB_CHECK_AS(reply->uKind == kCommand, "(pMsg->kind == 'qdef')", "Tolmo command mismatch.")) return false;
    if (reply->iCode == 0) {
        // A reply without data becomes an empty text, because null is how the callback learns of a
        // failure.
        if (m_pCallback != nullptr) m_pCallback->QuickMessageResult(reply->pData != nullptr ? reply->pData : "");
        return false;
    }
    // The code packs four characters, high byte first: 0x61626364 is reported as abcd.
    const uint32_t code = static_cast<uint32_t>(reply->iCode);
    QUIB_FAIL("false", "QuickMessage result error code %c%c%c%c unexpected.", static_cast<char>(code >> 24),
              static_cast<char>(code >> 16), static_cast<char>(code >> 8), static_cast<char>(code));
    if (m_pCallback != nullptr) m_pCallback->QuickMessageResult(nullptr);
    return false;
}

void QuickMessageOperation::OnError(int32_t) {
    if (m_pCallback != nullptr) m_pCallback->QuickMessageResult(nullptr);
}

}  // namespace Quib
