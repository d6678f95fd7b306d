// Plug-in lists and the basic mastering voice.
#include "engine/audio/plugins/standard_sets.h"

#include "engine/audio/core/plugin_registry.h"
#include "engine/audio/core/profiler.h"
#include "engine/audio/core/system.h"
#include "engine/audio/core/voice.h"
#include "engine/audio/plugins/channels.h"
#include "engine/audio/plugins/dac.h"
#include "engine/audio/plugins/delay.h"
#include "engine/audio/plugins/dynamics_plugins.h"
#include "engine/audio/plugins/filters.h"
#include "engine/audio/plugins/gain_fader.h"
#include "engine/audio/plugins/meters.h"
#include "engine/audio/plugins/packet_player.h"
#include "engine/audio/plugins/pan2d1.h"
#include "engine/audio/plugins/raw_puller.h"
#include "engine/audio/plugins/resample.h"
#include "engine/audio/plugins/reverb.h"
#include "engine/audio/plugins/reverb_ir.h"
#include "engine/audio/plugins/snd_player.h"
#include "engine/audio/plugins/gain.h"
#include "engine/audio/plugins/submix.h"
#include "engine/audio/plugins/time_stretch.h"
#include "engine/audio/plugins/zod9_service.h"

namespace qv::audio::plugins {
namespace {

// The standard run-time set, in registration order, of the plug-ins built.
PlugInDescRunTime* const kStandard[] = {
    Dac::GetPlugInDescRunTime(),
    Gain::GetPlugInDescRunTime(),
    FilterPlugIn::GetPlugInDescRunTime(FILTER_HIGHPASS_IIR2),
    FilterPlugIn::GetPlugInDescRunTime(FILTER_LOWPASS_IIR2),
    Pan2D1::GetPlugInDescRunTime(),
    Rechannel::GetPlugInDescRunTime(),
    Resample::GetPlugInDescRunTime(),
    Send::GetPlugInDescRunTime(),
    SndPlayer1::GetPlugInDescRunTime(),
    SubMix::GetPlugInDescRunTime(),
};

// Every plug-in built, in the order of the full registration.
PlugInDescRunTime* const kAll[] = {
    AiffWriter::GetPlugInDescRunTime(),
    FilterPlugIn::GetPlugInDescRunTime(FILTER_BANDPASS_FIR64),
    FilterPlugIn::GetPlugInDescRunTime(FILTER_BANDPASS_IIR2),
    Compressor1::GetPlugInDescRunTime(),
    Dac::GetPlugInDescRunTime(),
    Delay::GetPlugInDescRunTime(),
    Gain::GetPlugInDescRunTime(),
    GainFader::GetPlugInDescRunTime(),
    FilterPlugIn::GetPlugInDescRunTime(FILTER_HIGHPASS_BUTTERWORTH),
    FilterPlugIn::GetPlugInDescRunTime(FILTER_HIGHPASS_FIR64),
    FilterPlugIn::GetPlugInDescRunTime(FILTER_HIGHPASS_IIR2),
    FilterPlugIn::GetPlugInDescRunTime(FILTER_HIGHSHELF_IIR2),
    Limiter1::GetPlugInDescRunTime(),
    FilterPlugIn::GetPlugInDescRunTime(FILTER_LOWPASS_BUTTERWORTH),
    FilterPlugIn::GetPlugInDescRunTime(FILTER_LOWPASS_FIR64),
    FilterPlugIn::GetPlugInDescRunTime(FILTER_LOWPASS_IIR2),
    FilterPlugIn::GetPlugInDescRunTime(FILTER_LOWSHELF_IIR2),
    MapChannels::GetPlugInDescRunTime(),
    MatrixPanner::GetPlugInDescRunTime(),
    PacketPlayer::GetPlugInDescRunTime(),
    Pan2D::GetPlugInDescRunTime(),
    Pan2D1::GetPlugInDescRunTime(),
    Pause::GetPlugInDescRunTime(),
    FilterPlugIn::GetPlugInDescRunTime(FILTER_PEAKING_IIR2),
    RawPuller2::GetPlugInDescRunTime(),
    Rechannel::GetPlugInDescRunTime(),
    Resample::GetPlugInDescRunTime(),
    ReverbIR1::GetPlugInDescRunTime(),
    ReverbModel1::GetPlugInDescRunTime(),
    Route::GetPlugInDescRunTime(),
    SampleCapture::GetPlugInDescRunTime(),
    Send::GetPlugInDescRunTime(),
    SinePlayer::GetPlugInDescRunTime(),
    Zod9Service::GetPlugInDescRunTime(),
    SndPlayer1::GetPlugInDescRunTime(),
    SubMix::GetPlugInDescRunTime(),
    TimeStretch::GetPlugInDescRunTime(),
    UserMusicArbiter::GetPlugInDescRunTime(),
    VuMeter::GetPlugInDescRunTime(),
};

// The table below holds plain functions without arguments, so the filter kind is given as a
// template argument. Each kind becomes a function of its own whose address can be stored.
template <FilterKind K>
void RegisterFilterTool() {
    FilterPlugIn::RegisterToolSide(K);
}

// Runs parallel to kAll: entry i registers the tool descriptions of the plug-in at kAll[i]. A
// plug-in added to one table must go to the same place in the other, and one without descriptions
// needs a null entry to hold its place. The lambdas capture nothing, so they convert to plain
// function pointers, and they drop the pointer that a call such as SndPlayer1's RegisterToolSide
// returns.
void (*const kToolSide[])() = {
    [] { AiffWriter::RegisterToolSide(); },
    &RegisterFilterTool<FILTER_BANDPASS_FIR64>,
    &RegisterFilterTool<FILTER_BANDPASS_IIR2>,
    [] { Compressor1::RegisterToolSide(); },
    [] { Dac::RegisterToolSide(); },
    [] { Delay::RegisterToolSide(); },
    [] { Gain::RegisterToolSide(); },
    [] { GainFader::RegisterToolSide(); },
    &RegisterFilterTool<FILTER_HIGHPASS_BUTTERWORTH>,
    &RegisterFilterTool<FILTER_HIGHPASS_FIR64>,
    &RegisterFilterTool<FILTER_HIGHPASS_IIR2>,
    &RegisterFilterTool<FILTER_HIGHSHELF_IIR2>,
    [] { Limiter1::RegisterToolSide(); },
    &RegisterFilterTool<FILTER_LOWPASS_BUTTERWORTH>,
    &RegisterFilterTool<FILTER_LOWPASS_FIR64>,
    &RegisterFilterTool<FILTER_LOWPASS_IIR2>,
    &RegisterFilterTool<FILTER_LOWSHELF_IIR2>,
    [] { MapChannels::RegisterToolSide(); },
    [] { MatrixPanner::RegisterToolSide(); },
    [] { PacketPlayer::RegisterToolSide(); },
    [] { Pan2D::RegisterToolSide(); },
    [] { Pan2D1::RegisterToolSide(); },
    [] { Pause::RegisterToolSide(); },
    &RegisterFilterTool<FILTER_PEAKING_IIR2>,
    [] { RawPuller2::RegisterToolSide(); },
    nullptr,  // Rechannel has run-time records only
    [] { Resample::RegisterToolSide(); },
    [] { ReverbIR1::RegisterToolSide(); },
    [] { ReverbModel1::RegisterToolSide(); },
    [] { Route::RegisterToolSide(); },
    [] { SampleCapture::RegisterToolSide(); },
    [] { Send::RegisterToolSide(); },
    [] { SinePlayer::RegisterToolSide(); },
    [] { Zod9Service::RegisterToolSide(); },
    [] { SndPlayer1::RegisterToolSide(); },
    [] { SubMix::RegisterToolSide(); },
    [] { TimeStretch::RegisterToolSide(); },
    [] { UserMusicArbiter::RegisterToolSide(); },
    [] { VuMeter::RegisterToolSide(); },
};
// Stops the build when an entry is missing from either table. It compares lengths only, so two
// entries in the wrong order would still compile.
static_assert(sizeof kToolSide / sizeof kToolSide[0] == sizeof kAll / sizeof kAll[0]);

// Both counts come from the arrays, so adding a plug-in needs no change here. kToolSide is passed
// without a count and relies on having the length of kAll.
const StandardSets kSets = {kStandard, int(sizeof kStandard / sizeof kStandard[0]),
                            kAll,      int(sizeof kAll / sizeof kAll[0]),
                            kToolSide};

}  // namespace

// Passes on the address of kSets, which has static storage, so the pointer stays valid for as long
// as the program runs.
void InstallPlugInSets() { InstallStandardSets(&kSets); }

}  // namespace qv::audio::plugins

namespace qv::audio::core::Util {

// Builds a mastering voice of two plug-ins, a sub mix feeding a Dac, and starts its output. The
// caller must hold the system lock. The return value is the Dac plug-in, not the voice, or null if
// there is no registry or the voice could not be created.
PlugIn* CreateBasicMasteringVoice() {
    using namespace qv::audio::plugins;
    System* system = System::GetInstance();
    QVA_REQUIRE_LOCK(system, "qv::audio::core::Util::CreateBasicMasteringVoice");
    PlugInRegistry* registry = system->GetPlugInRegistry();
    if (registry == nullptr) return nullptr;
    // The two plug-ins are registered here so that this works without either of the sets above. It
    // has to come before the handle lookups below, which search by id.
    registry->RegisterPlugInRunTime(SubMix::GetPlugInDescRunTime());
    registry->RegisterPlugInRunTime(Dac::GetPlugInDescRunTime());
    const SubMix::ConstructorParams subMixParams{"Master"};
    // The order is the signal path, with the sub mix first and the Dac last. The same order
    // applies to plugIns, so index 0 is the sub mix and index 1 the Dac throughout the rest of the
    // function.
    const PlugInConfig configs[2] = {
        {&subMixParams, registry->GetPlugInHandle(MakeId('S', 'u', 'b', '0')), 6},
        {nullptr, registry->GetPlugInHandle(MakeId('D', 'a', 'c', '0')), 0},
    };
    PlugIn* plugIns[2] = {nullptr, nullptr};
    // The count of 2 must match the length of both arrays. The call reads configs, which points at
    // the local subMixParams, and fills plugIns with the created instances.
    Voice* voice = Voice::CreateInstance(PROCESSINGSTAGE_MASTERINGVOICE, 2, configs, plugIns, system);
    QVA_CHECK(system, voice != nullptr, "pVoice", "qv::audio::core::Util::CreateMasteringVoice() - Failed to create Voice.");
    // The entries of plugIns are used without further tests below, so a failed creation has to
    // leave here.
    if (voice == nullptr) return nullptr;
    voice->SetName("Basic Master");
    // Makes this voice's sub mix the system's mastering sub mix before the Dac is started.
    system->SetMasteringSubMix(plugIns[0]);
    Dac::SetModeParams mode{3.0f};
    // The mode is set before the start event, so the Dac already has it when it begins.
    plugIns[1]->Event(Dac::EVENT_SETMODE, &mode);
    plugIns[1]->Event(Dac::EVENT_START, nullptr);
    return plugIns[1];
}

}  // namespace qv::audio::core::Util
