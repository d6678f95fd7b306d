// The rosters manager: asks the lobby for the roster configuration file
// (which names the current roster and its version), lets the game decide
// whether its own data is current, and downloads a new roster through the
// resource manager into memory the game supplies. It exists while the SDK
// is between Unsuspending and Front End; game's thread only.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation_target.h"
#include "quib/extensions/rosters/roster_check_operation.h"

namespace Quib {

class Operation;
class RosterDownloadOperation;

// Not counted: whoever passes it keeps it alive until one slot ran.
class RostersManagerCallback : public OperationTarget {
  public:
    virtual void Success() = 0;
    virtual void Failure(int32_t code) = 0;
    virtual ~RostersManagerCallback() = default;
};

enum RosterCheckFailure : int32_t {
    ROSTER_CHECK_ERROR = 0,
    ROSTER_CHECK_NOT_CURRENT = 1,
    ROSTER_CHECK_NO_CONFIGURATION = 2,
    ROSTER_CHECK_CANCELLED = 3,
};

enum RosterDownloadFailure : int32_t {
    ROSTER_DOWNLOAD_UNKNOWN = 0,
    ROSTER_DOWNLOAD_NOT_FOUND = 1,
    ROSTER_DOWNLOAD_CANCELLED = 2,
    ROSTER_DOWNLOAD_TIMEOUT = 3,
    ROSTER_DOWNLOAD_CORRUPT = 4,
};

class RostersManager : public Module {
  public:
    // Cancels a running check.
    ~RostersManager() override = default;
    virtual Operation* CheckRoster(const char* suffix, RostersManagerCallback* callback) = 0;
    virtual Operation* DownloadRoster(RostersManagerCallback* callback) = 0;
    virtual uint32_t GetDownloadProgress() = 0;
    // The locker persona, or null when the configuration names none.
    virtual const char* GetLockerUser(const char* suffix) = 0;
};

class RostersManagerConcrete final : public RostersManager {
  public:
    static constexpr uint32_t kLockerUserSize = 33;
    static constexpr uint32_t kUrlSize = 256;
    static constexpr uint32_t kVersionSize = 64;

    RostersManagerConcrete();
    ~RostersManagerConcrete() override;

    Operation* CheckRoster(const char* suffix, RostersManagerCallback* callback) override;
    Operation* DownloadRoster(RostersManagerCallback* callback) override;
    uint32_t GetDownloadProgress() override { return m_uProgress; }
    const char* GetLockerUser(const char* suffix) override;

    bool IsForm() const { return m_bForm; }
    const char* GetURL() const { return m_strURL; }
    const char* GetVersion() const { return m_strVersion; }

  private:
    class CheckCompletion final : public RosterCheckCompletion {
      public:
        explicit CheckCompletion(RostersManagerConcrete& owner) : m_Owner(owner) {}
        void CheckSuccess(const char* text) override { m_Owner.CheckSucceeded(text); }
        void CheckFailure(int32_t code) override { m_Owner.CheckFailed(code); }

      private:
        RostersManagerConcrete& m_Owner;
    };

    void CheckSucceeded(const char* text);
    void CheckFailed(int32_t code);

    CheckCompletion m_CheckCompletion{*this};
    RostersManagerCallback* m_pCheckCallback = nullptr;
    RefPtr<Operation> m_pCheckOperation;
    // The download writes its progress here; the manager detaches it when it goes first.
    uint32_t m_uProgress = 100;
    char m_strLockerUser[kLockerUserSize] = {};
    char m_strURL[kUrlSize] = {};
    char m_strVersion[kVersionSize] = {};
    bool m_bForm = false;
    RefPtr<RosterDownloadOperation> m_pDownload;
};

}  // namespace Quib
