// The setting manager that new settings join: the one the Unsuspending
// module group made, or none outside that group.
#pragma once

namespace Quib {

class Setting;
class SettingManagerConcrete;

void SetSettingManagerInstance(SettingManagerConcrete* manager);
SettingManagerConcrete* GetSettingManagerInstance();
// Reports a missing manager; the setting then belongs to its creator alone.
void AddSettingToManager(Setting* setting);

}  // namespace Quib
