// A voice user: mute state over the voice handle's masks.
#include "quib/users/voice_user.h"

#include <cstring>

#include "pellnet/lobbyapi.h"
#include "pellnet/voip.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/util/bitmask.h"
#include "quib/core/util/safe_string.h"
#include "quib/users/user_concrete.h"
#include "quib/users/user_manager.h"

namespace Quib {

namespace {
constexpr uint32_t kUserMicrophone = PELL_FOURCC('u', 'm', 'i', 'c');
constexpr uint32_t kUserSpeaker = PELL_FOURCC('u', 's', 'p', 'k');
constexpr uint32_t kMicrophone = PELL_FOURCC('m', 'i', 'c', 'r');
constexpr uint32_t kSpeaker = PELL_FOURCC('s', 'p', 'k', 'r');
constexpr uint32_t kTalking = PELL_FOURCC('f', 'r', 'o', 'm');

uint32_t Status(VoipRefT* voip, uint32_t selector) { return static_cast<uint32_t>(VoipStatus(voip, selector, 0)); }

// Every voice user is made by this file's class.
VoiceUserConcrete* Concrete(VoiceUser* user) { return static_cast<VoiceUserConcrete*>(user); }
}  // namespace

VoiceUserSource* GetVoiceUserSource() {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade == nullptr || !facade->IsGroupModuleAvailable(GroupModuleId::PeerConnectionManager)) return nullptr;
    return dynamic_cast<VoiceUserSource*>(facade->GetPeerConnectionManager());
}

List<VoiceUser>* GetVoiceUserList() {
    VoiceUserSource* source = GetVoiceUserSource();
    return source != nullptr ? source->GetVoiceUsers() : nullptr;
}

VoipModule::VoipModule() { VoipStartup(VOIP_MAX_CHANNELS); }

VoipModule::~VoipModule() { VoipShutdown(VoipGetRef()); }

VoiceUserConcrete* VoipModule::GetLocalVoiceUser() {
    List<VoiceUser>* users = GetVoiceUserList();
    for (uint32_t i = 0; users != nullptr && i < users->GetNumberOfElements(); ++i) {
        VoiceUserConcrete* user = Concrete(users->GetElementAt(i));
        if (user->IsLocalVoiceUser()) return user;
    }
    return nullptr;
}

void VoipModule::UpdateVoice() {
    VoipRefT* voip = VoipGetRef();
    if (voip == nullptr) return;
    const bool open = Status(voip, kSpeaker) == 0;
    uint32_t mask = 0;
    Facade* facade = Facade::GetInstance();
    const bool frontEnd = facade != nullptr && facade->GetQuibState() >= QUIB_STATE_FRONT_END;
    // Refreshing a user may tell its observers, who may change the list:
    // the walk holds the list and each user it visits.
    RefPtr<List<VoiceUser>> users = GetVoiceUserList();
    for (uint32_t i = 0; users != nullptr && i < users->GetNumberOfElements(); ++i) {
        RefPtr<VoiceUserConcrete> user = Concrete(users->GetElementAt(i));
        if (open && !user->IsLocalVoiceUser() && !user->IsStickyMuteEnabled()) mask |= user->GetChannelBit();
        if (frontEnd) user->RefreshStatus();
    }
    VoipMicrophone(voip, mask);
    VoipSpeaker(voip, mask);
}

VoiceUserConcrete::VoiceUserConcrete(const char* name, int32_t channel) : m_iChannel(channel) {
    StringnCopyTerminated(m_strName, name != nullptr ? name : "", sizeof m_strName);
    const CoreGameParameters* parameters = Quib::GetCoreGameParameters();
    const int32_t maxPlayers = parameters != nullptr ? int32_t(parameters->m_Server.m_uGameParametersMaxPlayers) : 32;
    QUIB_CHECK_AS(channel == VOICE_CHANNEL_LOCAL || channel >= 0, "false",
                  "Invalid voice channel specified (negative or not -1).");
    QUIB_CHECK_AS(channel < maxPlayers, "false", "Invalid voice channel specified (too high).");
    if (!IsLocalVoiceUser() && channel >= 0)
        if (VoipRefT* voip = VoipGetRef()) {
            VoipMicrophone(voip, Status(voip, kUserMicrophone) | GetChannelBit());
            VoipSpeaker(voip, Status(voip, kUserSpeaker) | GetChannelBit());
        }
}

User* VoiceUserConcrete::GetUser() {
    UserManager* manager = GetUserManager();
    return manager != nullptr ? manager->GetUser(m_strName) : nullptr;
}

int32_t VoiceUserConcrete::GetVoiceChannel() {
    if (IsLocalVoiceUser()) return m_iChannel;
    VoiceUserSource* source = GetVoiceUserSource();
    const ConnApiClientListT* clients = source != nullptr ? ConnApiGetClientList(source->GetConnApi()) : nullptr;
    for (int32_t i = 0; clients != nullptr && i < clients->iNumClients; ++i) {
        char name[sizeof clients->Clients[i].strName + 1] = {};
        memcpy(name, clients->Clients[i].strName, sizeof clients->Clients[i].strName);
        if (Facade::IsSameUser(name, m_strName)) return clients->Clients[i].iVoipChannel;
    }
    return m_iChannel;
}

uint32_t VoiceUserConcrete::GetVoiceUserMask() {
    VoipRefT* voip = VoipGetRef();
    VoiceUserSource* source = GetVoiceUserSource();
    if (voip == nullptr || source == nullptr) return 0;
    List<VoiceUser>* users = source->GetVoiceUsers();
    const uint32_t count = users != nullptr ? users->GetNumberOfElements() : 0;
    if (count == 1) return 0xFFFFFFFFu;
    uint32_t mask = 0;
    for (uint32_t i = 1; i < count; ++i) {
        VoiceUserConcrete* other = Concrete(users->GetElementAt(i));
        if (VoipRemote(voip, other->GetVoiceChannel()) & VOIP_REMOTE_PRESENT) mask |= other->GetChannelBit();
    }
    return mask;
}

uint32_t VoiceUserConcrete::SubjectMask() { return IsLocalVoiceUser() ? GetVoiceUserMask() : GetChannelBit(); }

bool VoiceUserConcrete::IsMuted(int32_t flags) {
    VoipRefT* voip = VoipGetRef();
    if (voip == nullptr) return false;
    const uint32_t mask = SubjectMask();
    const bool sendMuted = (mask & Status(voip, kMicrophone)) == 0;
    const bool receiveMuted = (mask & Status(voip, kSpeaker)) == 0;
    if (flags == MUTE_DEFAULT) return IsLocalVoiceUser() ? sendMuted : receiveMuted;
    return ((flags & MUTE_SEND) && sendMuted) || ((flags & MUTE_RECV) && receiveMuted);
}

void VoiceUserConcrete::Mute(int32_t flags) {
    VoipRefT* voip = VoipGetRef();
    if (voip == nullptr) return;
    const uint32_t microphoneBefore = Status(voip, kUserMicrophone);
    const uint32_t speakerBefore = Status(voip, kUserSpeaker);
    const uint32_t users = GetVoiceUserMask();
    if (flags == MUTE_DEFAULT) {
        if (IsLocalVoiceUser()) {
            VoipMicrophone(voip, 0);
        } else {
            const uint32_t speaker = speakerBefore & ~GetChannelBit();
            VoipSpeaker(voip, speaker);
            // The microphone follows the speaker unless the local user has
            // muted sending on its own.
            if (!((users & speakerBefore) != 0 && (users & microphoneBefore) == 0)) VoipMicrophone(voip, speaker);
        }
    } else {
        if (flags & MUTE_SEND) {
            if (!IsLocalVoiceUser() && (microphoneBefore & GetChannelBit()))
                VoipMicrophone(voip, microphoneBefore & ~GetChannelBit());
            else if (IsLocalVoiceUser() && (users & microphoneBefore))
                VoipMicrophone(voip, 0);
        }
        if (flags & MUTE_RECV) {
            if (!IsLocalVoiceUser() && (speakerBefore & GetChannelBit()))
                VoipSpeaker(voip, speakerBefore & ~GetChannelBit());
            else if (IsLocalVoiceUser() && (users & speakerBefore))
                VoipSpeaker(voip, 0);
        }
    }
    // Every effective change marks the user.
    if (Status(voip, kUserMicrophone) != microphoneBefore || Status(voip, kUserSpeaker) != speakerBefore) MarkChanged();
}

void VoiceUserConcrete::Unmute(int32_t flags) {
    if (m_bStickyMute) return;
    VoipRefT* voip = VoipGetRef();
    if (voip == nullptr) return;
    const uint32_t microphoneBefore = Status(voip, kUserMicrophone);
    const uint32_t speakerBefore = Status(voip, kUserSpeaker);
    const uint32_t users = GetVoiceUserMask();
    if (flags == MUTE_DEFAULT) {
        if (IsLocalVoiceUser()) {
            VoipMicrophone(voip, speakerBefore);
        } else {
            const uint32_t speaker = speakerBefore | GetChannelBit();
            VoipSpeaker(voip, speaker);
            if (!((users & speakerBefore) != 0 && (users & microphoneBefore) == 0)) VoipMicrophone(voip, speaker);
        }
    } else {
        if (flags & MUTE_SEND) {
            const uint32_t microphone = Status(voip, kUserMicrophone);
            if (!IsLocalVoiceUser() && !(microphone & GetChannelBit()))
                VoipMicrophone(voip, microphone | GetChannelBit());
            else if (IsLocalVoiceUser() && (users & microphone) != (users & speakerBefore))
                VoipMicrophone(voip, speakerBefore);
        }
        if ((flags & MUTE_RECV) && !(Status(voip, kUserSpeaker) & GetChannelBit()))
            VoipSpeaker(voip, Status(voip, kUserSpeaker) | GetChannelBit());
    }
    if (Status(voip, kUserMicrophone) != microphoneBefore || Status(voip, kUserSpeaker) != speakerBefore) MarkChanged();
}

bool VoiceUserConcrete::HasHeadset() {
    if (IsLocalVoiceUser()) {
        VoipRefT* voip = VoipGetRef();
        return voip != nullptr && (VoipLocal(voip) & VOIP_LOCAL_HEADSET) != 0;
    }
    LobbyApiRefT* lobby = GetLobbyHandle();
    const LobbyUserT* record = lobby != nullptr ? LobbyApiGetUserInfo(lobby, m_strName) : nullptr;
    return record != nullptr && record->iUserId != 0 && (record->uFlags & 0x100u) != 0;
}

bool VoiceUserConcrete::IsTalking() {
    VoipRefT* voip = VoipGetRef();
    if (voip == nullptr) return false;
    if (IsLocalVoiceUser()) return (VoipLocal(voip) & VOIP_LOCAL_TALKING) != 0;
    return (Status(voip, kTalking) & GetChannelBit()) != 0;
}

void VoiceUserConcrete::EnableStickyMute() {
    m_bStickyMute = true;
    Mute(MUTE_DEFAULT);
}

bool VoiceUserConcrete::RefreshStatus() {
    const bool headset = HasHeadset();
    const bool talking = IsTalking();
    const bool sendMuted = IsMuted(MUTE_SEND);
    const bool receiveMuted = IsMuted(MUTE_RECV);
    if (headset != m_bHeadset || talking != m_bTalking || sendMuted != m_bSendMuted || receiveMuted != m_bReceiveMuted)
        MarkChanged();
    m_bHeadset = headset;
    m_bTalking = talking;
    m_bSendMuted = sendMuted;
    m_bReceiveMuted = receiveMuted;
    return sendMuted;
}

void VoiceUserConcrete::MarkChanged() {
    m_bChanged = true;
    if (auto* user = static_cast<UserConcrete*>(GetUser())) user->MarkChanged();
}

bool VoiceUserConcrete::HasStatusChanged() {
    RefreshStatus();
    const bool changed = m_bChanged;
    m_bChanged = false;
    return changed;
}

namespace {

char YesNo(bool value) { return value ? 'Y' : 'N'; }

const char* VoiceStatusName(int32_t status) {
    static const char* const kNames[] = {"VOICE_STATUS_NONE",          "VOICE_STATUS_HEADSET_PRESENT",
                                         "VOICE_STATUS_INCHAT",        "VOICE_STATUS_INCHAT_MUTED",
                                         "VOICE_STATUS_INCHAT_TALKING", "VOICE_STATUS_INCHAT_THIRDPARTY"};
    return status >= 0 && status < int32_t(sizeof kNames / sizeof kNames[0]) ? kNames[status] : "N/A";
}

// One mask line: its value and its bits, most significant first.
void PrintMask(const char* label, uint32_t mask) {
    char bits[64];
    PrintBitmask32(mask, bits, sizeof bits);
    PrintText("\t%s%12u : %s", label, mask, bits);
}

}  // namespace

void VoiceUserConcrete::PrintStatus() {
    static const char kFrame[] = "---------------------------------------------------------";
    VoipRefT* voip = VoipGetRef();
    const uint32_t userMask = GetVoiceUserMask();
    const uint32_t channelMask = SubjectMask();
    const uint32_t microphone = voip != nullptr ? Status(voip, kMicrophone) : 0;
    const uint32_t speaker = voip != nullptr ? Status(voip, kSpeaker) : 0;
    User* user = GetUser();
    PrintText("%s", kFrame);
    PrintText("VoiceUser Status");
    PrintText("\tName:                           %s", m_strName);
    PrintText("\tGetVoiceChannel:                %d", GetVoiceChannel());
    PrintText("\tIsLocalUser:                    %c", YesNo(IsLocalVoiceUser()));
    PrintText("\tHasHeadset:                     %c", YesNo(HasHeadset()));
    PrintText("\tIsTalking:                      %c", YesNo(IsTalking()));
    PrintText("\tIsMuted(MUTE_DEFAULT):          %c", YesNo(IsMuted(MUTE_DEFAULT)));
    PrintText("\tIsMuted(MUTE_SEND):             %c", YesNo(IsMuted(MUTE_SEND)));
    PrintText("\tIsMuted(MUTE_RECV):             %c", YesNo(IsMuted(MUTE_RECV)));
    PrintText("\tIsMuted(MUTE_BOTH):             %c", YesNo(IsMuted(MUTE_BOTH)));
    PrintText("\tIsStickyMuteEnabled:            %c", YesNo(IsStickyMuteEnabled()));
    PrintText("\tUser::GetVoiceStatus:           %s", user != nullptr ? VoiceStatusName(user->GetVoiceStatus()) : "N/A");
    PrintMask("GetVoiceUserMask:                   ", userMask);
    PrintMask("ChannelMask:                        ", channelMask);
    PrintMask("VoipStatus('micr'):                 ", microphone);
    PrintMask("VoipStatus('micr') & UserMask:      ", microphone & userMask);
    PrintMask("VoipStatus('micr') & ChannelMask:   ", microphone & channelMask);
    PrintMask("VoipStatus('spkr'):                 ", speaker);
    PrintMask("VoipStatus('spkr') & UserMask:      ", speaker & userMask);
    PrintMask("VoipStatus('spkr') & ChannelMask:   ", speaker & channelMask);
    PrintMask("VoipStatus('umic'):                 ", voip != nullptr ? Status(voip, kUserMicrophone) : 0);
    PrintMask("VoipStatus('uspk'):                 ", voip != nullptr ? Status(voip, kUserSpeaker) : 0);
    PrintText("%s", kFrame);
}

}  // namespace Quib
