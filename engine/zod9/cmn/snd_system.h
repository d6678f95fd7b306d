// The legacy system layer: start-up and tear-down, the client lists and the
// entry points the service plug-in calls on the audio core's output thread.
//
// Zod9::System::Init is called without the System lock (it waits for the
// output thread to mix a frame); every other call with it held.
#pragma once

#include <cstdint>

#include "engine/zod9/cmn/base/snd_settings.h"

namespace qv::audio::core {
class Voice;
}

namespace Zod9 {

// User-data record handed to the user-data clients.
struct SNDUSERDATA {
    int32_t event;  // 0 bank added, 1 patch played, 2 bank removed, 3 stream header parsed
    const void* data;
    int32_t size;
    int32_t handle;
};

namespace System {
int Init(qv::audio::core::Voice* destination);
int Release();
int Restore();
// The "Zod9 Service" voice, null before Init or when it failed.
qv::audio::core::Voice* GetServiceVoice();
}  // namespace System

// One mixed piece of the service: the mixer, then the packet players'
// callbacks queued while it ran.
void SNDSYS_mixpiece(float* const* outputs, int frames);
// One 100 Hz tick: tick counter, 100 Hz clients, voices, variable clients.
void SNDSYS_tick100hz();
// The mixer re-created for a new output rate (with the checks on live state).
void SNDSYS_reconfigure(float sampleRate);
// Installs the service plug-in's entry points.
void SNDSYS_installservicehooks();

void SNDSYS_senduserdata(const SNDUSERDATA* record);
int SNDSYS_userdataclientcount();

}  // namespace Zod9

int SNDSYS_init();
void SNDSYS_add100hzclient(void (*client)());
void SNDSYS_remove100hzclient(void (*client)());
void iSNDserveraddclient(void (*client)());
void iSNDserverremoveclient(void (*client)());
void SNDSYS_adduserdataclient(void (*client)(Zod9::SNDUSERDATA*));
void SNDSYS_removeuserdataclient(void (*client)(Zod9::SNDUSERDATA*));
void SNDSYS_service();
