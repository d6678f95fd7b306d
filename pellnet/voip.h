/*
 * Voice: one process-wide voice handle with the two channel masks of the
 * local player, the microphone mask (channels it sends to) and the speaker
 * mask (channels it hears), the local status word and the presence of each
 * remote channel. No sound moves here yet: the masks, the presence and the
 * talking state are what the SDK reads and changes. Game's thread only.
 */
#ifndef PELLNET_VOIP_H
#define PELLNET_VOIP_H

#include "pellnet/pellnet_api.h"

#define VOIP_MAX_CHANNELS 32
/* VoipLocal bits. */
#define VOIP_LOCAL_HEADSET 0x40
#define VOIP_LOCAL_TALKING 0x100
/* VoipRemote bit. */
#define VOIP_REMOTE_PRESENT 0x1

PELLNET_EXTERN_C_BEGIN

typedef struct VoipRefT VoipRefT;

/* Starts the handle (once); VoipGetRef answers it until VoipShutdown. */
PELLNET_API VoipRefT *VoipStartup(int32_t iMaxChannels);
PELLNET_API void VoipShutdown(VoipRefT *pVoip);
PELLNET_API VoipRefT *VoipGetRef(void);
/* 'umic' and 'uspk' the masks as last set; 'micr' and 'spkr' the masks in
   effect (the same here); 'from' the channels heard talking. */
PELLNET_API int32_t VoipStatus(VoipRefT *pVoip, uint32_t uSelector, int32_t iValue);
PELLNET_API void VoipMicrophone(VoipRefT *pVoip, uint32_t uMask);
PELLNET_API void VoipSpeaker(VoipRefT *pVoip, uint32_t uMask);
PELLNET_API int32_t VoipLocal(VoipRefT *pVoip);
PELLNET_API int32_t VoipRemote(VoipRefT *pVoip, int32_t iChannel);
/* 'rmte' (channel, present) a remote party; 'from' (mask) who is talking;
   'locl' (word) the local status. Answers 0, -1 for an unknown selector. */
PELLNET_API int32_t VoipControl(VoipRefT *pVoip, uint32_t uSelector, int32_t iValue, int32_t iValue2);

PELLNET_EXTERN_C_END

#endif
