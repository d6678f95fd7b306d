/*
 * Routes the host's questions to the SDK through one replaceable object. GetQuibAccess hands out
 * the installed access or else the facade-backed one, whose methods fetch the facade anew on each
 * call, so it may appear or vanish between calls. The lobby link and the return requester are
 * separate pointers, borrowed from their installers.
 */
#include "host/framework/quib_access.h"

#include "quib/core/facade/facade.h"
#include "quib/core/facade/group_modules.h"
#include "quib/users/user_local.h"

namespace Voro {
namespace {

QuibAccess gFacadeAccess;
// Null selects gFacadeAccess; an installed object is not owned and must be reset before it dies.
QuibAccess* gAccess = nullptr;
PersistentLobbyLink* gLobbyLink = nullptr;
ReturnFromSuspendRequester* gReturnRequester = nullptr;

Quib::Facade* FacadeIfAny() { return Quib::Facade::GetInstance(); }

}  // namespace

bool QuibAccess::IsAvailable() { return FacadeIfAny() != nullptr && Quib::Facade::IsQuibAvailable(); }

int32_t QuibAccess::GetState() {
  Quib::Facade* facade = FacadeIfAny();
  return facade != nullptr ? facade->GetQuibState() : 0;
}

Quib::Logger* QuibAccess::GetLogger() {
  Quib::Facade* facade = FacadeIfAny();
  return facade != nullptr ? facade->GetLogger() : nullptr;
}

Quib::LoginSlot* QuibAccess::GetLoginSlot(uint32_t index) {
  Quib::Facade* facade = FacadeIfAny();
  return facade != nullptr ? facade->GetLoginSlot(index) : nullptr;
}

const char* QuibAccess::GetLocalUserLoginName() {
  Quib::Facade* facade = FacadeIfAny();
  // No facade, no local user and a null name all end as "", so callers need no null check.
  if (facade == nullptr || !facade->IsLocalUserAvailable()) return "";
  auto* user = static_cast<Quib::UserLocal*>(facade->GetUserLocal());
  const char* name = user != nullptr ? user->GetLoginName() : nullptr;
  return name != nullptr ? name : "";
}

void QuibAccess::Suspend() {
  if (Quib::Facade* facade = FacadeIfAny()) facade->Suspend();
}

Quib::SettingManager* QuibAccess::GetSettingManager() {
  Quib::Facade* facade = FacadeIfAny();
  // The manager is asked for only once the facade says it is available; otherwise the caller gets
  // null.
  return facade != nullptr && facade->IsSettingManagerAvailable() ? facade->GetSettingManager() : nullptr;
}

bool QuibAccess::IsLobbyPersistentAvailable() {
  Quib::Facade* facade = FacadeIfAny();
  // Both halves are needed: without the link there is nobody to pass a request to.
  return gLobbyLink != nullptr && facade != nullptr && facade->IsLobbyPersistentAvailable();
}

QuibAccess& GetQuibAccess() { return gAccess != nullptr ? *gAccess : gFacadeAccess; }
void SetQuibAccess(QuibAccess* access) { gAccess = access; }
void SetPersistentLobbyLink(PersistentLobbyLink* link) { gLobbyLink = link; }
PersistentLobbyLink* GetPersistentLobbyLink() { return gLobbyLink; }
void SetReturnFromSuspendRequester(ReturnFromSuspendRequester* requester) { gReturnRequester = requester; }
void RequestReturnFromSuspend() {
  if (gReturnRequester != nullptr) gReturnRequester->RequestReturn();
}

}  // namespace Voro
