// The application's side of online and interactive leagues: the host's
// online-leagues game facade (its strategy and heap, handed to the SDK half)
// and the two SDK facades, made and taken down in the application's orders.
#pragma once

namespace Voro {

// The host's online-leagues game facade, then the online-leagues facade.
void CreateOnlineLeaguesExtension();
// The online-leagues facade, then the host's game facade.
void DestroyOnlineLeaguesExtension();
void CreateInteractiveLeaguesExtension();
void DestroyInteractiveLeaguesExtension();
// The binding halves.
void CreateOnlineLeaguesBinding();
void DestroyOnlineLeaguesBinding();
void CreateInteractiveLeaguesBinding();
void DestroyInteractiveLeaguesBinding();

}  // namespace Voro
