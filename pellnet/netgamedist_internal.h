/*
 * What ConnApi and its game links tell each other. Internal to pellnet;
 * game's thread only.
 */
#ifndef PELLNET_NETGAMEDIST_INTERNAL_H
#define PELLNET_NETGAMEDIST_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "pellnet/connapi.h"

namespace pellnet {
class GameLinkChannel;
}

struct NetGameLinkRefT {
    ConnApiRefT *pConnApi = nullptr;
    char strName[16] = {};  // the peer's persona; empty: a free slot
    pellnet::GameLinkChannel *pChannel = nullptr;  // raw packets; made with the slot, owned by ConnApi
};

namespace pellnet {

// Sends a raw game-link datagram to the named client; false when it was not sent.
bool ConnApiSendLink(ConnApiRefT *pConnApi, const char *pName, const void *pPayload, size_t uSize);
// True while the named client is connected.
bool ConnApiIsConnected(ConnApiRefT *pConnApi, const char *pName);

}  // namespace pellnet

#endif
