// One news file download; see news_download.h.
#include "quib/content/news/news_download.h"

#include <cstdio>

#include "pellnet/pellnet_api.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/memory_util.h"

namespace Quib {
namespace {

// Requests one news file by name and passes the outcome to the callback along with the caller's
// user data. The constructor checks its arguments and sends the request; with a bad argument
// nothing is sent. After that OnReply(), OnError() and OperationTimeout() each turn their event
// into a callback, and the failures differ by the reason given.
uint32_t Tag(const void* object) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object)); }

}  // namespace

NewsDownload::NewsDownload(const char* name, NewsDownloadCallback* callback, void* userData, MemoryStrategy* memory)
    : m_pCallback(this, callback), m_pUserData(userData) {
    const char* pNewsName = name;
    // The order matters: the null test has to come before `*pNewsName` is read.
    if (!QUIB_CHECK((pNewsName != NULL), "NewsDownload cannot download a NULL news file name.") ||
        !QUIB_CHECK_AS(*pNewsName != '\0', "(*pNewsName != NULL)", "NewsDownload cannot download an empty news file name.") ||
        !QUIB_CHECK_AS(callback != nullptr, "(pCallback != NULL)", "NewsDownload requires a callback."))
        return;
    char parameters[kParameterSize];
    // A name too long for the array is cut, not overrun, since snprintf counts the terminator in
    // the size it is given. The name news.txt gives NAME=news.txt.
    snprintf(parameters, sizeof parameters, "NAME=%s", name);
    m_DebugClient.Print(2, "NewsDownload: Starting news download request for [%s] callback [0x%08X][0x%08X]", name,
                        Tag(callback), Tag(userData));
    Send(PELL_FOURCC('n', 'e', 'w', 's'), parameters, memory);
}

bool NewsDownload::OnReply(const LobbyMsgT* reply) {
    if (reply->iCode == 0) {
        m_DebugClient.Print(2, "NewsDownload: Tolmo operation succeeded, got news file of length [%u]",
                            static_cast<uint32_t>(reply->iSize));
        // A reply without data becomes an empty string, so the callback is not handed a null
        // pointer.
        m_pCallback->NewsDownloadSuccess(m_pUserData, reply->pData != nullptr ? reply->pData : "");
    } else if (reply->iCode == int32_t(PELL_FOURCC('n', 'f', 'n', 'd'))) {
        QUIB_WARN("iCode == 0", "NewsDownload failed.");
        m_pCallback->NewsDownloadFailure(m_pUserData, NewsDownloadCallback::kNoSuchFile);
    } else {
        char code[5];
        MemoryUtil::FormatFourCharId(reply->iCode, code);
        QUIB_FAIL("iCode == 0", "NewsDownload result error code [%c%c%c%c] unexpected.", code[0], code[1], code[2],
                  code[3]);
        m_pCallback->NewsDownloadFailure(m_pUserData, NewsDownloadCallback::kError);
    }
    return false;
}

void NewsDownload::OnError(int32_t errorCode) {
    char code[5];
    MemoryUtil::FormatFourCharId(errorCode, code);
    m_DebugClient.Print(2, "NewsDownload: Tolmo operation failed with code [%d = %c%c%c%c]", errorCode, code[0],
                        code[1], code[2], code[3]);
    // The error code goes only to the log; the callback gets the general kError whatever the code
    // was.
    if (m_pCallback != nullptr) m_pCallback->NewsDownloadFailure(m_pUserData, NewsDownloadCallback::kError);
}

void NewsDownload::OperationTimeout(Operation*) {
    if (m_pCallback != nullptr) m_pCallback->NewsDownloadFailure(m_pUserData, NewsDownloadCallback::kTimeout);
}

}  // namespace Quib
