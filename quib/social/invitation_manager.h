// The invitation manager: per invitation type the incoming and outgoing
// invitations, the filters that may refuse an incoming one at once and a
// busy flag; its observers hear of every change. It reads the invitation
// messages among the lobby's private messages ('priv') and sweeps finished
// invitations out of its lists at the end of every frame.
#pragma once

#include <cstdint>

#include "pellnet/lobbyapi.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/observer/observable.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/social/invitation.h"
#include "quib/social/invitation_game.h"

namespace Quib {

class InvitationFilter : public Base {
  public:
    ~InvitationFilter() override = default;
    // 1 keeps the invitation; anything else refuses it (the filter has
    // answered the sender then).
    virtual int32_t Filter(InvitationAbstract* invitation) = 0;
    virtual uint32_t GetType() = 0;
};

class InvitationManager : public Module {
  public:
    static constexpr uint32_t kObserverCapacity = 4;

    explicit InvitationManager(MemoryStrategy* memory) : m_Observers(kObserverCapacity, memory) {}
    ~InvitationManager() override = default;

    virtual void SetBusy(uint32_t type) = 0;
    virtual void SetAvailable(uint32_t type) = 0;
    virtual bool IsBusy(uint32_t type) = 0;
    virtual InvitationIncoming* GetOldestInvitation(uint32_t type) = 0;
    virtual void DeclineAndRevokeAll(uint32_t type, bool busy) = 0;
    virtual bool IsUsingInvitationManager() = 0;

    void AddObserver(InvitationObserver* observer) { m_Observers.AddObserver(observer); }
    void RemoveObserver(InvitationObserver* observer) { m_Observers.RemoveObserver(observer); }

  protected:
    ObserverList<InvitationObserver> m_Observers;
};

// The process-wide switch (the host's "LobbyInvites" option); initially on.
void SetUsingInvitationManager(bool on);
bool IsUsingInvitationManager();

class InvitationManagerConcrete final : public InvitationManager, public ProcessObserver {
  public:
    static constexpr uint32_t kGameIncomingCapacity = 20;
    static constexpr uint32_t kGameOutgoingCapacity = 1;
    static constexpr uint32_t kGameFilterCapacity = 2;

    explicit InvitationManagerConcrete(MemoryStrategy* memory);
    ~InvitationManagerConcrete() override;

    void SetBusy(uint32_t type) override;
    void SetAvailable(uint32_t type) override;
    bool IsBusy(uint32_t type) override;
    InvitationIncoming* GetOldestInvitation(uint32_t type) override;
    void DeclineAndRevokeAll(uint32_t type, bool busy) override;
    bool IsUsingInvitationManager() override;
    // Revokes the outgoing invitations of the type that wait for an answer
    // (the local user left the game they invite to).
    void RevokeOutgoing(uint32_t type);

    Operation* SendGameInvitation(User* user, Dictionary* parameters, InvitationSendCallback* callback);
    InvitationAbstract* FindIncoming(User* user, uint32_t type);
    InvitationAbstract* FindOutgoing(User* user, uint32_t type);
    bool HasIncoming(uint32_t type);
    bool HasOutgoing(uint32_t type);
    List<InvitationAbstract>* GetIncomingList(uint32_t type);
    List<InvitationAbstract>* GetOutgoingList(uint32_t type);
    bool HasRoom(uint32_t type, int32_t context);
    void AddFilter(InvitationFilter* filter, bool append);
    void RemoveFilter(InvitationFilter* filter);
    void AddIncoming(InvitationAbstract* invitation);
    void AddOutgoing(InvitationAbstract* invitation);
    void RemoveType(uint32_t type);
    void HandleUserGone(User* user);

    // One 'priv' lobby message.
    void PrivateMessageReceived(const char* text);
    void ProcessComplete() override;

  private:
    struct TypeEntry {
        uint32_t type = 0;  // 0: free
        RefPtr<List<InvitationAbstract>> incoming;
        RefPtr<List<InvitationAbstract>> outgoing;
        RefPtr<List<InvitationFilter>> filters;
        uint32_t incomingCapacity = 0;
        uint32_t outgoingCapacity = 0;
        uint32_t filterCapacity = 0;
        bool busy = false;
    };
    static constexpr uint32_t kTypeCapacity = 1;

    static void OnPrivateMessage(LobbyApiRefT* lobby, int32_t kind, const LobbyMsgT* message, void* context);
    // Asserts "Invalid type" for an unknown type.
    TypeEntry* Entry(uint32_t type);
    void RegisterType(uint32_t type, uint32_t incoming, uint32_t outgoing, uint32_t filters);
    void ReceiveInvitation(User* sender, uint32_t type, Dictionary* parameters);
    void ReceiveAnswer(User* sender, uint32_t type, int32_t kind);
    void Remove(List<InvitationAbstract>* list, InvitationAbstract* invitation);
    void Notify(InvitationAbstract* invitation, int32_t event);
    static InvitationAbstract* FindIn(List<InvitationAbstract>* list, User* user);

    MemoryStrategy* m_pMemory;
    TypeEntry m_aTypes[kTypeCapacity];
    RefPtr<InvitationFilter> m_pGameFilter;
    int32_t m_iMessageCallback = 0;
};

// The incoming-game filter: refuses invitations from blocked senders, and
// answers busy while the manager is busy for games or its list is full.
class InvitationFilterIncomingGameConcrete final : public InvitationFilter {
  public:
    explicit InvitationFilterIncomingGameConcrete(InvitationManagerConcrete* manager) : m_pManager(manager) {}
    int32_t Filter(InvitationAbstract* invitation) override;
    uint32_t GetType() override { return kInvitationTypeGame; }

  private:
    InvitationManagerConcrete* m_pManager;
};

// The facade's invitation manager, or null.
InvitationManagerConcrete* GetInvitationManager();

// Installs the Suspended group's factory of the invitation manager.
void InstallInvitationManager();

}  // namespace Quib
