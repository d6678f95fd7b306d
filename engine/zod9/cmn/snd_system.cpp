// Start-up, tear-down, client lists and the service entry points.
#include "engine/zod9/cmn/snd_system.h"

#include "engine/audio/core/plugin_registry.h"
#include "engine/audio/core/system.h"
#include "engine/audio/core/voice.h"
#include "engine/audio/plugins/submix.h"
#include "engine/audio/plugins/zod9_service.h"
#include "engine/thread/thread.h"
#include "engine/thread/thread_time.h"
#include "engine/zod9/cmn/base/snd_report.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/cmn/snd_packet_player.h"
#include "engine/zod9/cmn/snd_stream.h"
#include "engine/zod9/cmn/snd_bank.h"
#include "engine/zod9/cmn/snd_voice.h"
#include "engine/zod9/mix/mixer.h"
#include "engine/zod9/mix/variable_clients.h"

namespace Zod9 {
namespace {

using CoreSystem = qv::audio::core::System;

// Fixed-size list of callbacks, called in the order they were added. Duplicates are not filtered:
// a client added twice runs twice, and each Remove takes out one entry.
template <typename F, int N>
struct ClientList {
    F entries[N] = {};
    int count = 0;

    void Add(F f, const char* fullMessage) {
        if (count >= N) {
            SND_REPORT("%s", fullMessage);
            return;
        }
        entries[count++] = f;
    }
    void Remove(F f, const char* missingMessage) {
        for (int i = 0; i < count; ++i)
            if (entries[i] == f) {
                for (int k = i + 1; k < count; ++k) entries[k - 1] = entries[k];
                --count;
                return;
            }
        SND_REPORT("%s", missingMessage);
    }
};

ClientList<void (*)(), 6> g100Hz;
ClientList<void (*)(), 6> gServers;
ClientList<void (*)(SNDUSERDATA*), 4> gUserData;
qv::audio::core::Voice* gServiceVoice = nullptr;

// Reads voice count and output channels from gSnd, so both must be set before the call. The mixer
// also receives SNDVOICEI_free as a callback.
void InitMixer(float rate) {
    MIXINIT init{SNDI_ftoround(rate), &SNDVOICEI_free, uint8_t(gSnd.voiceCount), gSnd.outputChannels};
    MIX_init(&init);
}

}  // namespace

// One mixed piece, then the packet players' callbacks that the mix queued.
void SNDSYS_mixpiece(float* const* outputs, int frames) {
    MIX_audio(outputs, frames);
    SNDPKTPLAYI_docallbacks();
}

namespace {
void HookRestore() { Zod9::System::Restore(); }

// Entries are matched by position, and the fourth hook stays empty. The table has static lifetime,
// so the pointer handed over in SNDSYS_installservicehooks stays valid.
const qv::audio::core::Zod9ServiceHooks kHooks = {
    &SNDSYS_service, &SNDSYS_tick100hz, &SNDSYS_mixpiece, nullptr, &HookRestore, &SNDSYS_reconfigure,
};

}  // namespace

void SNDSYS_installservicehooks() { qv::audio::core::SetZod9ServiceHooks(&kHooks); }

void SNDSYS_tick100hz() {
    if (!gSnd.initialized) return;
    // The counter moves first, so the clients already see the new tick. Ramps registered with
    // SNDI_clientadd, such as those of SNDSTRM_autovol, advance last, in SNDI_clientrun.
    ++gSnd.tickCounter;
    for (int i = 0; i < g100Hz.count; ++i) g100Hz.entries[i]();
    SNDVOICEI_update100hz();
    SNDI_clientrun();
}

void SNDSYS_reconfigure(float rate) {
    CoreSystem* system = CoreSystem::GetInstance();
    if (rate > 65536.0f)
        system->Assert("sampleRate <= 65536",
                       "Zod9Service::Process - THE OUTPUT SAMPLE RATE CANNOT BE GREATER THAN 65536 ON ZOD9.", __FILE__,
                       __LINE__);
    SNDPROFILEVOICES spv;
    if (SNDPROFILE_voices(&spv) != 0)
        system->Assert("SNDPROFILE_voices(&spv) == 0",
                       "Zod9Service::Process - THE OUTPUT SAMPLE RATE CANNOT BE CHANGED WHILE ZOD9 VOICES ARE ACTIVE.",
                       __FILE__, __LINE__);
    if (!gSnd.initialized) return;
    // The rate is an argument of MIX_init, so a change of rate rebuilds the mixer; the check on
    // active voices has to come before that.
    MIX_shutdown();
    InitMixer(rate);
}

void SNDSYS_senduserdata(const SNDUSERDATA* record) {
    for (int i = 0; i < gUserData.count; ++i) {
        // Each client gets a fresh copy, so what one writes into the record reaches neither the
        // next client nor the caller.
        SNDUSERDATA copy = *record;
        gUserData.entries[i](&copy);
    }
}

int SNDSYS_userdataclientcount() { return gUserData.count; }

namespace System {

qv::audio::core::Voice* GetServiceVoice() { return gServiceVoice; }

int Init(qv::audio::core::Voice* destination) {
    using namespace qv::audio::core;
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    if (system == nullptr) {
        SND_REPORT("Zod9::System::Init - qv::audio::core::System::CreateInstance() MUST BE CALLED FIRST.\n");
        return RESULT_INVALIDOBJECT;
    }
    if (gSnd.initialized) return RESULT_OK;
    // The loop below takes and releases the lock so that the output thread can mix in between; a
    // lock already held by the caller would keep the frame count from moving.
    if (system->IsLocked()) ReportInsideLock("Zod9::System::Init", __FILE__, __LINE__, system);
    // Wait for the output thread to mix a frame: the Dac must be running.
    system->Lock();
    const uint32_t frame = system->GetFrameCount();
    system->Unlock();
    const Vy::Thread::ThreadTime deadline = Vy::Thread::GetThreadTime() + 1000;
    for (;;) {
        system->Lock();
        const bool moved = system->GetFrameCount() != frame;
        system->Unlock();
        if (moved) break;
        // The time is checked after the frame count, so a frame mixed during the last sleep still
        // counts as success.
        if (Vy::Thread::GetThreadTime() >= deadline) {
            system->Assert("Vy::Thread::GetThreadTime() < timeOut",
                           "Zod9::System::Init() - The qv::audio::core::Dac PlugIn must be started before calling "
                           "Zod9::System::Init().",
                           __FILE__, __LINE__);
            return RESULT_BUSY;
        }
        Vy::Thread::Sleep(1);
    }
    SNDSYSDEFAULTS defaults;
    // Reads the settings and commits them, since SNDSYS_init works from gSnd. A negative result
    // leaves here with nothing set up yet.
    const int read = GetDefaults(&defaults);
    if (read < 0) return read;
    SetDefaults(&defaults);
    SNDSYS_init();
    system->Lock();
    PlugInRegistry* registry = system->GetPlugInRegistry();
    PlugInDescRunTime* send = registry->RegisterPlugInRunTime(qv::audio::plugins::Send::GetPlugInDescRunTime());
    PlugInDescRunTime* service = registry->RegisterPlugInRunTime(Zod9Service::GetPlugInDescRunTime());
    // Where the mix goes: the first plug-in of the caller's voice, or the mastering submix when no
    // voice is given.
    PlugIn* target = destination != nullptr ? destination->GetPlugIn(0) : system->GetMasteringSubMix();
    SNDSYS_installservicehooks();
    const PlugInConfig configs[2] = {{nullptr, service, 6}, {nullptr, send, 6}};
    PlugIn* plugIns[2] = {nullptr, nullptr};
    // Fills plugIns in the order of configs: index 0 is the service, index 1 the send that carries
    // its output to the target.
    gServiceVoice = qv::audio::core::Voice::CreateInstance(PROCESSINGSTAGE_SOURCEVOICE, 2, configs, plugIns, system);
    // A failure here is reported, yet Init still returns RESULT_OK; GetServiceVoice() returning
    // null tells the caller.
    if (gServiceVoice == nullptr) {
        SND_REPORT("Zod9::System::Init - ERROR CREATING ZOD9 SERVICE PLUGIN.\n");
    } else {
        gServiceVoice->SetName("Zod9 Service");
        qv::audio::plugins::Send::ConnectByPointerParams connect{target};
        plugIns[1]->Event(qv::audio::plugins::Send::EVENT_CONNECTBYPOINTER, &connect);
    }
    system->Unlock();
    return RESULT_OK;
}

// Gives up the service voice only. The mixer, voices, banks and streams stay until Restore() takes
// them down.
int Release() {
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    if (system == nullptr) return 0;
    system->Lock();
    if (gServiceVoice != nullptr) gServiceVoice->Release();
    gServiceVoice = nullptr;
    system->Unlock();
    return 0;
}

int Restore() {
    if (!gSnd.initialized) return SND_RESTOREUNINITIALIZED;
    // Streams and banks go first, while the mixer, the voices and the packet players still exist.
    // Both function pointers may be null, in which case the step is skipped.
    if (gSnd.destroyAllStreams != nullptr) gSnd.destroyAllStreams();
    if (gSnd.removeAllBanks != nullptr) gSnd.removeAllBanks(-1);
    MIX_shutdown();
    SNDlock();
    SNDVOICEI_shutdown();
    SNDBANKI_shutdown();
    SNDSTRMI_shutdown();
    SNDPKTPLAYI_shutdown();
    SNDunlock();
    gSnd.initialized = false;
    gSnd.removeAllBanks = nullptr;
    // With streams, players and voices gone no ramp should be left; a count above 0 means that
    // some owner did not remove its client.
    if (SNDI_clientcount() != 0)
        SND_REPORT("Zod9::System::Restore - INTERNAL ERROR, VARIABLE CLIENTS: %i\n", SNDI_clientcount());
    return 0;
}

}  // namespace System
}  // namespace Zod9

using namespace Zod9;

int SNDSYS_init() {
    if (gSnd.initialized) return 0;
    // A voice count of 0 means no settings are in force, which is also the state after a failed
    // SNDVOICEI_init, so the defaults are fetched and set.
    if (gSnd.voiceCount == 0) {
        SNDSYSDEFAULTS d;
        SNDSYS_getdefaults(&d);
        SNDSYS_setdefaults(&d);
    }
    const SNDSYSDEFAULTS& s = gSnd.settings;
    SNDI_seedrand(s.randomseed);
    gSnd.initialized = true;
    // At most 6 output channels: 5 speakers and 1 LFE channel give 6, while 7 and 1 are cut from 8
    // to 6.
    gSnd.outputChannels = uint8_t(s.speakers + s.lfechannels > 6 ? 6 : s.speakers + s.lfechannels);
    SNDlock();
    const bool voices = SNDVOICEI_init(gSnd.voiceCount, MIX_getbuscount());
    // If the voices cannot be set up, InitMixer below starts the mixer with 0 voices.
    if (!voices) gSnd.voiceCount = 0;
    SNDBANKI_init(s.maxbanks);
    SNDPKTPLAYI_init(s.maxstreams);
    SNDSTRMI_init(s.maxstreams);
    SNDunlock();
    gSnd.tickCounter = 0;
    // Emptying the lists by count drops clients registered earlier, so clients have to be added
    // after start-up.
    g100Hz.count = gServers.count = gUserData.count = 0;
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    InitMixer(system != nullptr ? system->GetSampleRate() : 48000.0f);
    SNDVOICEI_buildspeakers(s.speakers, s.lfechannels);
    SNDI_print("[SNDSYS_init] Random seed: %x.\n", s.randomseed);
    SNDI_print("[SNDSYS_init] Max banks: %i.\n", s.maxbanks);
    if (s.voices != 0) SNDI_print("[SNDSYS_init] Main CPU voices: %i.\n", s.voices);
    SNDI_print("[SNDSYS_init] Resample quality: %i%%.\n", s.resamplequality);
    SNDI_print("[SNDSYS_init] Variable Timer Period (fixed): %.2f msec.\n", double(gSnd.variableTimerPeriod));
    if (s.usesse != 0) SNDI_print("[SNDSYS_init] Detected and using SSE instructions.\n");
    return 0;
}

void SNDSYS_add100hzclient(void (*client)()) {
    // Before start-up this does nothing, not even a report. SNDlock is taken here, unlike in
    // iSNDserveraddclient, where the caller must hold the lock.
    if (!gSnd.initialized) return;
    SNDlock();
    g100Hz.Add(client, "SNDSYS_add100hzclient - OUT OF LIST SPACE.\n");
    SNDunlock();
}

void SNDSYS_remove100hzclient(void (*client)()) {
    if (!gSnd.initialized) return;
    SNDlock();
    g100Hz.Remove(client, "SNDSYS_remove100hzclient - COULDN'T FIND CLIENT.\n");
    SNDunlock();
}

void iSNDserveraddclient(void (*client)()) {
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    if (system != nullptr) QVA_REQUIRE_LOCK(system, "iSNDserveraddclient");
    gServers.Add(client, "iSNDserveraddclient - OUT OF LIST SPACE.\n");
}

void iSNDserverremoveclient(void (*client)()) {
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    if (system != nullptr) QVA_REQUIRE_LOCK(system, "iSNDserverremoveclient");
    gServers.Remove(client, "iSNDserverremoveclient - COULDN'T FIND SERVER.\n");
}

void SNDSYS_adduserdataclient(void (*client)(SNDUSERDATA*)) {
    if (!gSnd.initialized) return;
    gUserData.Add(client, "SNDSYS_adduserdataclient - OUT OF LIST SPACE.\n");
}

void SNDSYS_removeuserdataclient(void (*client)(SNDUSERDATA*)) {
    SNDlock();
    gUserData.Remove(client, "SNDSYS_removeuserdataclient - COULDN'T FIND CLIENT.\n");
    SNDunlock();
}

void SNDSYS_service() {
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    // The lock must be held even before start-up, because this check comes first. Server clients
    // then run in the order they were added.
    if (system != nullptr) QVA_REQUIRE_LOCK(system, "SNDSYS_service");
    if (!gSnd.initialized) return;
    for (int i = 0; i < gServers.count; ++i) gServers.entries[i]();
}
