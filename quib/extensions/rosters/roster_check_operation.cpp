// The roster check's lobby request; see roster_check_operation.h.
#include "quib/extensions/rosters/roster_check_operation.h"

#include "pellnet/pellnet_api.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

constexpr uint32_t kNews = PELL_FOURCC('n', 'e', 'w', 's');
// Cast to a signed value to match the reply's iCode, with which it is compared.
constexpr int32_t kNotFound = int32_t(PELL_FOURCC('n', 'f', 'n', 'd'));

}  // namespace

// Construction sends the first request. Without a completion nothing is sent.
RosterCheckOperation::RosterCheckOperation(const char* suffix, RosterCheckCompletion* completion)
    : m_pCompletion(this, completion) {
    RosterCheckCompletion* pCallback = completion;
    if (!QUIB_CHECK((pCallback != NULL), "Roster check operation requires a callback.")) return;
    StringnCopyTerminated(m_strSuffix, suffix != nullptr ? suffix : "", sizeof m_strSuffix);
    SendRequest("NAME=quib_roster%s.cfg");
    m_bLoadNonQuibRosterCfg = false;
}

// The format must hold exactly one %s, for the suffix: "_a" gives "NAME=quib_roster_a.cfg".
void RosterCheckOperation::SendRequest(const char* format) {
    char request[kRequestSize];
    Snprintf(request, sizeof request, format, m_strSuffix);
    Send(kNews, request, nullptr);
}

// Returns true while another reply is awaited and false once the completion has been told the
// result.
bool RosterCheckOperation::OnReply(const LobbyMsgT* pMsg) {
    QUIB_CHECK_AS(pMsg->uKind == kNews, "(pMsg->kind == 'news')", "Roster check result Tolmo command mismatch.");
    if (pMsg->iCode == 0) {
        QUIB_CHECK((m_bLoadNonQuibRosterCfg == false),
                   "Server needs to be updated to use 'quib_roster.cfg' instead of 'roster.cfg'");
        m_pCompletion->CheckSuccess(pMsg->pData != nullptr ? pMsg->pData : "");
        return false;
    }
    if (pMsg->iCode == kNotFound) {
        // The flag allows a single fallback to the plain roster name. A second "not found" is
        // final and reported as 2.
        if (!m_bLoadNonQuibRosterCfg) {
            m_bLoadNonQuibRosterCfg = true;
            SendRequest("NAME=roster%s.cfg");
            return true;
        }
        m_pCompletion->CheckFailure(2);
        return false;
    }
    // Four characters and room for a terminator; the report prints them one by one.
    char code[5];
    MemoryUtil::FormatFourCharId(pMsg->iCode, code);
    QUIB_FAIL("(0)", "Roster check result error code %c%c%c%c unexpected.", code[0], code[1], code[2], code[3]);
    m_pCompletion->CheckFailure(0);
    return false;
}

void RosterCheckOperation::OnError(int32_t) {
    if (m_pCompletion != nullptr) m_pCompletion->CheckFailure(0);
}

// Code 3 sets a cancelled check apart from an error, which is 0. The completion may be null, as
// the constructor accepts that.
void RosterCheckOperation::OnCancel() {
    if (m_pCompletion != nullptr) m_pCompletion->CheckFailure(3);
}

}  // namespace Quib
