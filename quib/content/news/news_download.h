// News files: named tag-field texts that the lobby server keeps. One
// NewsDownload fetches one file with a 'news' lobby request and hands its
// text, or the cause of its failure, to a callback.
#pragma once

#include <cstdint>

#include "quib/core/debug/debug_client.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/operation/tolmo_operation.h"

namespace Quib {

class MemoryStrategy;

// Not counted: it must live until one of its first two slots ran.
class NewsDownloadCallback : public OperationTarget {
  public:
    enum Cause : int32_t { kError = 0, kNoSuchFile = 1, kTimeout = 2 };
    virtual void NewsDownloadSuccess(void* userData, const char* text) = 0;
    virtual void NewsDownloadFailure(void* userData, int32_t cause) = 0;
    virtual ~NewsDownloadCallback() = default;
};

class NewsDownload final : public TolmoOperationAbstract {
  public:
    static constexpr uint32_t kParameterSize = 64;

    // Sends the request at once; a null or empty name or a missing callback
    // is reported and nothing is sent.
    NewsDownload(const char* name, NewsDownloadCallback* callback, void* userData, MemoryStrategy* memory);

    void OnError(int32_t errorCode) override;
    bool OnReply(const LobbyMsgT* reply) override;
    void OnCancel() override {}
    void OperationTimeout(Operation* operation) override;

  private:
    DebugClient m_DebugClient{"NewsModule"};
    OperationTargetLink<NewsDownloadCallback> m_pCallback{this, nullptr};
    void* m_pUserData;
};

}  // namespace Quib
