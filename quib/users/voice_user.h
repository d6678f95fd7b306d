// VoiceUser: one participant of the voice chat of the current peer
// connections. It answers and changes mute state by editing the voice
// handle's microphone and speaker masks, reports headset and talking state,
// and marks its User changed when any of that changes. The local voice user
// has channel -1; its channel bit is bit 31.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"

namespace Quib {

class User;

enum MuteFlags : int32_t { MUTE_DEFAULT = 0, MUTE_SEND = 1, MUTE_RECV = 2, MUTE_BOTH = 3 };
inline constexpr int32_t VOICE_CHANNEL_LOCAL = -1;

class VoiceUser : public Module {
  public:
    ~VoiceUser() override = default;
    virtual const char* GetName() = 0;
    virtual User* GetUser() = 0;
    virtual bool IsMuted(int32_t flags) = 0;
    virtual void Mute(int32_t flags) = 0;
    virtual void Unmute(int32_t flags) = 0;
    virtual bool HasHeadset() = 0;
    virtual bool IsTalking() = 0;
    // Refreshes, then answers and clears the changed flag.
    virtual bool HasStatusChanged() = 0;
};

class VoiceUserConcrete final : public VoiceUser {
  public:
    static constexpr uint32_t kNameSize = 13;

    // The voice users of the current voice chat, the local one first;
    // `count` of them. Used for the voice-user mask.
    using VoiceUserList = VoiceUserConcrete* const*;

    VoiceUserConcrete(const char* name, int32_t channel);

    const char* GetName() override { return m_strName; }
    User* GetUser() override;
    bool IsMuted(int32_t flags) override;
    void Mute(int32_t flags) override;
    void Unmute(int32_t flags) override;
    bool HasHeadset() override;
    bool IsTalking() override;
    bool HasStatusChanged() override;

    int32_t GetVoiceChannel() const { return m_iChannel; }
    uint32_t GetChannelBit() const { return 1u << (static_cast<uint32_t>(m_iChannel) % 32u); }
    // For the local user: the channels of the other voice users whose
    // remote party is present; all ones when the local user is alone.
    uint32_t GetVoiceUserMask();
    bool IsLocalVoiceUser() const { return m_iChannel == VOICE_CHANNEL_LOCAL; }
    bool IsStickyMuteEnabled() const { return m_bStickyMute; }
    void EnableStickyMute();
    void DisableStickyMute() { m_bStickyMute = false; }
    bool RefreshStatus();
    void MarkChanged();

    // The voice-user list the masks are taken over (owned by the caller,
    // normally the peer connection manager). Null: the local user alone.
    static void SetVoiceUsers(VoiceUserList users, uint32_t count);
    static uint32_t GetVoiceUserCount();
    static VoiceUserConcrete* GetVoiceUserAt(uint32_t index);
    // The first voice user of that name, or null.
    static VoiceUserConcrete* FindVoiceUser(const char* name);

  private:
    // The mask a mute question or change is about: the voice-user mask for
    // the local user, the channel bit for another.
    uint32_t SubjectMask();

    char m_strName[kNameSize] = {};
    int32_t m_iChannel;
    bool m_bHeadset = false;
    bool m_bTalking = false;
    bool m_bSendMuted = false;
    bool m_bReceiveMuted = false;
    bool m_bStickyMute = false;
    bool m_bChanged = true;
};

// The voice module of the Connected-to-ISP group: starts the voice handle,
// answers the voice users, and refreshes every voice user and the masks.
class VoipModule final : public Module {
  public:
    VoipModule();
    ~VoipModule() override;
    uint32_t GetVoiceUserCount() { return VoiceUserConcrete::GetVoiceUserCount(); }
    VoiceUserConcrete* GetLocalVoiceUser();
    // A zero 'spkr' status opens both masks to every voice user that is not
    // the local one and not sticky-muted; any other status closes them.
    void UpdateVoice();
};

}  // namespace Quib
