// What the setting manager needs of the lobby modules: the storage of
// persistent settings on the lobby server, and the lobby setup that runs
// its participants when the SDK unsuspends. Both are implemented by the
// lobby modules; the Unsuspending group hands them over.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/operation/operation_target.h"

namespace Quib {

class Operation;
class Setting;

class SettingSaveCallback : public OperationTarget {
  public:
    virtual void SettingSaveComplete(Operation* operation, int32_t error) = 0;
    virtual ~SettingSaveCallback() = default;
};

class LobbySettingStorageCallback : public OperationTarget {
  public:
    // error 0 on success.
    virtual void LobbySettingStorageComplete(Operation* operation, int32_t error) = 0;
    virtual ~LobbySettingStorageCallback() = default;
};

class LobbySettingStorage : public Module {
  public:
    ~LobbySettingStorage() override = default;
    virtual Operation* Load(LobbySettingStorageCallback* callback) = 0;
    // Sets the setting's value from the stored one (its current value when
    // none is stored).
    virtual void GetSetting(Setting* setting) = 0;
    virtual void SetSetting(Setting* setting) = 0;
    virtual Operation* Save(SettingSaveCallback* callback) = 0;
};

// One participant of the lobby setup: started once per setup, it reports
// its completion to the callback.
class LobbySetupCallback : public OperationTarget {
  public:
    virtual void LobbySetupStrategyComplete(Operation* operation, bool success) = 0;
    virtual ~LobbySetupCallback() = default;
};

class LobbySetupParticipant : public Base {
  public:
    ~LobbySetupParticipant() override = default;
    virtual Operation* Start(LobbySetupCallback* callback) = 0;
};

}  // namespace Quib
