// LoginSlotConcrete: this platform's one login slot. The user counts as
// signed into the network; the slot's name is the lobby persona while the
// SDK is in the lobby, and an accepted invitation is announced once per
// session id to the slot's observers while the SDK is in the Front End.
#pragma once

#include <cstdint>

#include "quib/core/observer/observer_interfaces.h"
#include "quib/core/state/quib_state.h"
#include "quib/login/login_slot_abstract.h"

namespace Quib {

class LoginSlotConcrete final : public LoginSlotAbstract, public ProcessObserver, public QuibStateChangeObserver {
  public:
    static constexpr uint32_t kLoginNameSize = 13;
    static constexpr uint32_t kSessionIdSize = 128;

    LoginSlotConcrete(int32_t index, MemoryStrategy* strategy);
    ~LoginSlotConcrete() override;

    const char* GetLoginName() override { return m_strLoginName; }
    const char* GetInviteSessionId() override { return m_strSessionId[0] != '\0' ? m_strSessionId : nullptr; }
    bool IsInvited() override { return m_bInviteHandled; }
    bool IsInviteHandled() override;
    void ClearInviteSessionId() override { m_strSessionId[0] = '\0'; }
    uint32_t GetUID(uint32_t* out) override;
    bool IsSameUID(uint32_t uid) override;
    bool IsGuest() override { return false; }
    void SetControllerId(int32_t id) override { m_iControllerId = id; }
    int32_t GetControllerId() override { return m_iControllerId; }
    int32_t GetPlatformLoginState() override { return LOGIN_STATE_NETWORK; }

    void SetInviteSessionId(const char* sessionId);

    void ProcessComplete() override;
    void StateChanging(int32_t oldState, int32_t newState) override;
    void StateChanged(int32_t oldState, int32_t newState) override;

  private:
    char m_strLoginName[kLoginNameSize] = {};
    char m_strSessionId[kSessionIdSize] = {};
    bool m_bInviteHandled = false;
    bool m_bInviteNotified = false;
    int32_t m_iControllerId = -1;
    bool m_bWatchingFrames = false;
};

// No guest controllers on this platform.
inline bool IsGuestController(uint32_t) { return false; }

}  // namespace Quib
