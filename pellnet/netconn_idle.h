/*
 * The list of things NetConnIdle pumps (each lobby handle registers itself).
 * Internal to pellnet; the list is touched on the game's thread only. An
 * entry may be removed while NetConnIdle walks the list (a callback may
 * destroy a handle): the walk's cursor steps over it.
 */
#ifndef PELLNET_NETCONN_IDLE_H
#define PELLNET_NETCONN_IDLE_H

namespace pellnet {

struct IdleHook {
    void (*pFunction)(void* pContext) = nullptr;
    void* pContext = nullptr;
    IdleHook* pNext = nullptr;
    IdleHook* pPrev = nullptr;
    bool bLinked = false;
};

void IdleHookAdd(IdleHook* pHook);
void IdleHookRemove(IdleHook* pHook);

}  // namespace pellnet

#endif
