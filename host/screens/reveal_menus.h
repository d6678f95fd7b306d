// The developer options menu's content, menu by menu. Each builder makes
// one top-level menu with its items; BuildRevealMenus appends them all to
// the root in the menu's order.
#pragma once

#include <cstdint>

namespace Voro {

class SubmenuOption;

SubmenuOption* BuildVoroMenu();
SubmenuOption* BuildDebugManagerMenu();
SubmenuOption* BuildLocalizationMenu();
SubmenuOption* BuildLockerMenu();
SubmenuOption* BuildOnlineMenu();
SubmenuOption* BuildMemoryMenu();
SubmenuOption* BuildLoginMenu();
SubmenuOption* BuildSoundTrackMenu();
SubmenuOption* BuildControllerMenu();
SubmenuOption* BuildWebOfferMenu();

// The "Silent SignIn" item of the "Online" menu, added when the host's
// initialize state starts; makes the "Online" menu when there is none yet.
void AddSilentSignInItem();

// Whether the net radio streams (the "NetRadio" radio).
bool GetRevealNetRadioStream();

// The radio entries "0", "10", ... "100" with the one equal to `percent` on.
class RadioOption;
RadioOption* MakeVolumeRadio(const char* label, int32_t percent, void (*callback)(void*, int), void* user);

}  // namespace Voro
