// VoiceUser: one participant of the voice chat of the current peer
// connections. It answers and changes mute state by editing the voice
// handle's microphone and speaker masks, reports headset and talking state,
// and marks its User changed when any of that changes. The local voice user
// has channel -1; its channel bit is bit 31.
#pragma once

#include <cstdint>

#include "pellnet/connapi.h"
#include "quib/core/base/base.h"
#include "quib/core/container/list.h"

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

// Where the voice users live: the peer connection manager builds the list
// from its connections (the local voice user first, then one per client
// with voice) and keeps the connection API whose client list gives the
// channels. The user module reaches it as the facade's peer connection
// manager, which sits above it.
class VoiceUserSource {
  public:
    virtual List<VoiceUser>* GetVoiceUsers() = 0;
    // The first voice user of that name, or null.
    virtual VoiceUser* GetVoiceUser(const char* name) = 0;
    virtual ConnApiRefT* GetConnApi() = 0;

  protected:
    ~VoiceUserSource() = default;
};

// The facade's peer connection manager, or null without one.
VoiceUserSource* GetVoiceUserSource();
// Its voice users: null without a source or before it has a list.
List<VoiceUser>* GetVoiceUserList();

class VoiceUserConcrete final : public VoiceUser {
  public:
    static constexpr uint32_t kNameSize = 13;

    VoiceUserConcrete(const char* name, int32_t channel);

    const char* GetName() override { return m_strName; }
    User* GetUser() override;
    bool IsMuted(int32_t flags) override;
    void Mute(int32_t flags) override;
    void Unmute(int32_t flags) override;
    bool HasHeadset() override;
    bool IsTalking() override;
    bool HasStatusChanged() override;

    // The channel the connection API gives the client of this name; the
    // stored one for the local user, without a peer connection manager or
    // without such a client.
    int32_t GetVoiceChannel();
    uint32_t GetChannelBit() { return 1u << (static_cast<uint32_t>(GetVoiceChannel()) % 32u); }
    // For the local user: the channels of the other voice users whose
    // remote party is present; all ones when the local user is alone.
    uint32_t GetVoiceUserMask();
    bool IsLocalVoiceUser() const { return m_iChannel == VOICE_CHANNEL_LOCAL; }
    bool IsStickyMuteEnabled() const { return m_bStickyMute; }
    void EnableStickyMute();
    void DisableStickyMute() { m_bStickyMute = false; }
    bool RefreshStatus();
    void MarkChanged();
    // Prints every answer of this voice user and the voice handle's masks,
    // for a developer chasing a voice problem.
    void PrintStatus();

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
    // The peer connection manager's list, or null.
    List<VoiceUser>* GetVoiceUsers() { return GetVoiceUserList(); }
    VoiceUserConcrete* GetLocalVoiceUser();
    // A zero 'spkr' status opens both masks to every voice user that is not
    // the local one and not sticky-muted; any other status closes them.
    void UpdateVoice();
};

}  // namespace Quib
