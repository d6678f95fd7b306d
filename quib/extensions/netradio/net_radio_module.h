// The net radio module: while the user's "O_NetRadio" setting is on, it
// fetches the audio file the server configuration names, once every period
// (or opens it as a stream), and hands it to the host's net radio strategy.
// A failure or a busy host is tried again after the retry time. It works
// once per frame as a process observer of the SDK facade; game's thread only.
#pragma once

#include <cstdint>

#include "quib/content/http/http_util_concrete.h"
#include "quib/content/stream/stream.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/core/settings/setting.h"
#include "quib/extensions/netradio/net_radio_strategy.h"

namespace Quib {

class SettingInteger;

class NetRadioModule final : public Module, public ProcessObserver, public SettingObserver {
  public:
    enum State : int32_t { kIdle = 0, kDownloading = 1, kBuffering = 2, kFailed = 5 };
    static constexpr uint32_t kUrlSize = 128;
    static constexpr uint32_t kKeySize = 36;
    static constexpr uint32_t kStreamBufferSize = 20480;
    static constexpr uint32_t kDefaultTimeoutSeconds = 240;
    static constexpr uint32_t kDefaultPeriodSeconds = 1200;
    static constexpr uint32_t kDefaultRetrySeconds = 120;

    NetRadioModule();
    ~NetRadioModule() override;

    // Creates the setting and, the first time, starts the download cycle.
    void Configure();
    // Lets go of the setting; a suspended-persistence module also stops.
    void Suspend();

    void ProcessComplete() override;
    void SettingEvent(Setting* setting, int32_t type) override;

    int32_t GetState() const { return m_eState; }
    uint32_t GetNextDownloadTime() const { return m_uNextDownloadTime; }

  private:
    bool StartDownload(uint32_t now);
    void CleanUp();
    void RemoveSetting();

    DebugClient m_DebugClient{"NetRadioModule"};
    uint32_t m_uNextDownloadTime = 0;
    uint32_t m_uPeriod = kDefaultPeriodSeconds * 1000;
    uint32_t m_uRetry = kDefaultRetrySeconds * 1000;
    uint32_t m_uDeadline = 0;
    NetRadioMediaInfo m_MediaInfo;
    RefPtr<SettingInteger> m_pSetting;
    int32_t m_iLastSettingValue = -1;
    int32_t m_iFirstItem = 1;
    int32_t m_eState = kIdle;
    bool m_bConfigured = false;
    bool m_bProcessing = false;
    char m_strURL[kUrlSize] = {};
    uint32_t m_uTimeout = kDefaultTimeoutSeconds;
    RefPtr<HttpUtilConcrete> m_pHttpUtil;
    RefPtr<StreamConcrete> m_pStream;
};

}  // namespace Quib
