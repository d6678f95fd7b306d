// The roster download: loads the checked roster through the resource
// manager into the game's memory and hands it to the game. A refused store
// is tried once more; the second refusal ends the download as corrupt.
#pragma once

#include <cstdint>

#include "quib/content/resource/resource_manager.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"

namespace Quib {

class MemoryStrategy;
class RostersManagerCallback;

class RosterDownloadOperation final : public OperationStrategy, public ResourceObserver {
  public:
    static constexpr uint32_t kUrlSize = 256;
    static constexpr uint32_t kVersionSize = 64;

    // `progress` is the manager's progress value, written until DetachProgress.
    RosterDownloadOperation(const char* url, const char* version, MemoryStrategy* memory, uint32_t* progress,
                            RostersManagerCallback* callback, bool form);

    bool OperationProcess(Operation* operation) override;
    void OperationTimeout(Operation* operation) override { Stop(); }
    void OperationCancel(Operation* operation) override { Stop(); }

    void ResourceProgress(void* userData, const char* url, uint32_t total, uint32_t received) override;
    void ResourceAvailable(void* userData, const char* url, Resource* resource) override;
    void ResourceFailed(void* userData, const char* url, int32_t failure) override;

    // The manager goes before the download ends.
    void DetachProgress() { m_pProgress = nullptr; }
    bool IsDone() const { return m_iState == kDone; }

  private:
    enum : int32_t { kStart = 0, kLoading = 1, kDone = 2 };

    void SetProgress(uint32_t value) {
        if (m_pProgress != nullptr) *m_pProgress = value;
    }
    void Stop();
    void Fail(int32_t failure);

    char m_strURL[kUrlSize] = {};
    char m_strVersion[kVersionSize] = {};
    MemoryStrategy* m_pMemory;
    uint32_t* m_pProgress;
    OperationTargetLink<RostersManagerCallback> m_pCallback{this, nullptr};
    bool m_bForm;
    int32_t m_iState = kStart;
    RefPtr<Operation> m_pRequest;
    uint32_t m_uAttempts = 0;
};

}  // namespace Quib
