/*
 * What the game manager tells the connection managers: the game of a
 * persona changed or ended, and which game port a persona's ConnApi uses.
 * Internal to pellnet; game's thread only.
 */
#ifndef PELLNET_CONNAPI_INTERNAL_H
#define PELLNET_CONNAPI_INTERNAL_H

#include <cstdint>

#include "pellnet/playrecord.h"

namespace pellnet {

void ConnApiGameUpdate(const char* pPersona, const LobbyApiPlayT* pRecord);
void ConnApiGameEnd(const char* pPersona);
// The bound game port of the persona's ConnApi, 0 when it has none.
int32_t ConnApiGamePort(const char* pPersona);

}  // namespace pellnet

#endif
