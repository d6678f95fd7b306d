// The binding layer's switches that the host sets from its own configuration:
// whether game sessions carry the build stamp hash, and whether the sample
// game's host rebroadcasts. Both off until the host says otherwise. Game's
// thread only.
#pragma once

namespace BindingSettings {

void SetUseHashForGameSession(bool on);
bool GetUseHashForGameSession();
void SetUseRebroadcaster(bool on);
bool GetUseRebroadcaster();

}  // namespace BindingSettings
