// What the host application reads of and asks from the online SDK, in one
// place: the facade's state, the logger, login slots, the local user's name,
// suspension and the setting manager. The default answers come from the
// facade (none while it does not exist); tests install their own.
//
// The persistent lobby (offline game reports and the keep-alive of a local
// game) belongs to the lobby module; the host installs its link with the
// SDK's modules. Without a link those requests are not available and dropped.
#pragma once

#include <cstdint>

namespace Quib {
class Dictionary;
class Logger;
class LoginSlot;
class SettingManager;
}  // namespace Quib

namespace Voro {

class QuibAccess {
 public:
  virtual ~QuibAccess() = default;
  // The facade exists and says it is available.
  virtual bool IsAvailable();
  // The SDK state; 0 (none) without a facade.
  virtual int32_t GetState();
  virtual Quib::Logger* GetLogger();
  virtual Quib::LoginSlot* GetLoginSlot(uint32_t index);
  // The local user's login name; empty when there is none.
  virtual const char* GetLocalUserLoginName();
  virtual void Suspend();
  virtual Quib::SettingManager* GetSettingManager();
  virtual bool IsLobbyPersistentAvailable();
};

// Installed by the lobby module that owns the persistent lobby.
class PersistentLobbyLink {
 public:
  virtual void ReportOfflineGame(int32_t kind, Quib::Dictionary* report) = 0;
  virtual void RequestKeepAlive() = 0;
  virtual void WithdrawKeepAlive() = 0;
  virtual ~PersistentLobbyLink() = default;
};

// Brings the SDK back out of the suspended state; the application installs
// its unsuspend observer here.
class ReturnFromSuspendRequester {
 public:
  virtual void RequestReturn() = 0;
  virtual ~ReturnFromSuspendRequester() = default;
};

QuibAccess& GetQuibAccess();
// Null restores the facade's answers.
void SetQuibAccess(QuibAccess* access);
void SetPersistentLobbyLink(PersistentLobbyLink* link);
PersistentLobbyLink* GetPersistentLobbyLink();
void SetReturnFromSuspendRequester(ReturnFromSuspendRequester* requester);
// Nothing when no requester is installed.
void RequestReturnFromSuspend();

}  // namespace Voro
