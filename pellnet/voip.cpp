// The voice handle: masks, presence and status words.
#include "pellnet/voip.h"

#include <new>

#include "pellnet/memgroup.h"

struct VoipRefT {
    int32_t iMaxChannels = VOIP_MAX_CHANNELS;
    uint32_t uMicrophone = 0;
    uint32_t uSpeaker = 0;
    uint32_t uTalking = 0;
    uint32_t uPresent = 0;
    int32_t iLocal = 0;
};

namespace {
VoipRefT* g_pVoip = nullptr;
}

extern "C" VoipRefT* VoipStartup(int32_t iMaxChannels) {
    if (g_pVoip != nullptr) return g_pVoip;
    void* memory = PellMemAlloc(sizeof(VoipRefT));
    if (memory == nullptr) return nullptr;
    g_pVoip = new (memory) VoipRefT;
    if (iMaxChannels > 0 && iMaxChannels < VOIP_MAX_CHANNELS) g_pVoip->iMaxChannels = iMaxChannels;
    return g_pVoip;
}

extern "C" void VoipShutdown(VoipRefT* pVoip) {
    if (pVoip == nullptr || pVoip != g_pVoip) return;
    g_pVoip = nullptr;
    pVoip->~VoipRefT();
    PellMemFree(pVoip);
}

extern "C" VoipRefT* VoipGetRef(void) { return g_pVoip; }

extern "C" int32_t VoipStatus(VoipRefT* pVoip, uint32_t uSelector, int32_t) {
    if (pVoip == nullptr) return 0;
    switch (uSelector) {
        case PELL_FOURCC('u', 'm', 'i', 'c'):
        case PELL_FOURCC('m', 'i', 'c', 'r'): return int32_t(pVoip->uMicrophone);
        case PELL_FOURCC('u', 's', 'p', 'k'):
        case PELL_FOURCC('s', 'p', 'k', 'r'): return int32_t(pVoip->uSpeaker);
        case PELL_FOURCC('f', 'r', 'o', 'm'): return int32_t(pVoip->uTalking);
        default: return 0;
    }
}

extern "C" void VoipMicrophone(VoipRefT* pVoip, uint32_t uMask) {
    if (pVoip != nullptr) pVoip->uMicrophone = uMask;
}

extern "C" void VoipSpeaker(VoipRefT* pVoip, uint32_t uMask) {
    if (pVoip != nullptr) pVoip->uSpeaker = uMask;
}

extern "C" int32_t VoipLocal(VoipRefT* pVoip) { return pVoip != nullptr ? pVoip->iLocal : 0; }

extern "C" int32_t VoipRemote(VoipRefT* pVoip, int32_t iChannel) {
    if (pVoip == nullptr || iChannel < 0 || iChannel >= VOIP_MAX_CHANNELS) return 0;
    return (pVoip->uPresent >> iChannel) & 1u ? VOIP_REMOTE_PRESENT : 0;
}

extern "C" int32_t VoipControl(VoipRefT* pVoip, uint32_t uSelector, int32_t iValue, int32_t iValue2) {
    if (pVoip == nullptr) return -1;
    switch (uSelector) {
        case PELL_FOURCC('r', 'm', 't', 'e'):
            if (iValue < 0 || iValue >= VOIP_MAX_CHANNELS) return -1;
            if (iValue2)
                pVoip->uPresent |= 1u << iValue;
            else
                pVoip->uPresent &= ~(1u << iValue);
            return 0;
        case PELL_FOURCC('f', 'r', 'o', 'm'): pVoip->uTalking = uint32_t(iValue); return 0;
        case PELL_FOURCC('l', 'o', 'c', 'l'): pVoip->iLocal = iValue; return 0;
        default: return -1;
    }
}
