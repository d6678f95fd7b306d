// The screens' view of the host's media: the soundtrack, the sound effects
// and the viewer sound's players, installed as the screens' media object.
#pragma once

namespace Voro {

void InstallScreenMedia();

}  // namespace Voro
