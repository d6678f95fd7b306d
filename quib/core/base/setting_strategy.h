// The host's strategy for its own settings, told when the SDK's default
// settings exist and before they go (game facade slot 12).
#pragma once

namespace Quib {

class SettingStrategy {
  public:
    virtual void RegisterSettings() = 0;
    virtual void UnregisterSettings() = 0;
    virtual ~SettingStrategy() = default;
};

}  // namespace Quib
