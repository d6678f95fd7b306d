// One mixer frame with N voices: each a sine source, a gain and a send into
// a six-channel "Master" SubMix, mixed offline through the Dac.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "engine/audio/core/plugin_registry.h"
#include "engine/audio/core/system.h"
#include "engine/audio/core/voice.h"
#include "engine/audio/plugins/dac.h"
#include "engine/audio/plugins/gain.h"
#include "engine/audio/plugins/standard_sets.h"
#include "engine/audio/plugins/submix.h"
#include "engine/core/memory/core_allocator.h"

namespace {

using namespace qv::audio::core;
using namespace qv::audio::plugins;

class MallocAllocator final : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char*, unsigned, unsigned alignment, unsigned) override {
        if (alignment < 16) alignment = 16;
        // aligned_alloc expects a multiple of the alignment, so 100 bytes at alignment 16 become
        // 112.
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void* Alloc(size_t size, const char* name, unsigned flags) override { return Alloc(size, name, flags, 16, 0); }
    void Free(void* block, size_t) override { std::free(block); }
};

bool Quiet(const char*) { return false; }

void BM_MixerFrame(benchmark::State& state) {
    MallocAllocator allocator;
    // Set before the Dac is created; frames are then mixed only when OfflineModeMixFrame is
    // called.
    Dac::SetProcessingMode(Dac::PROCESSINGMODE_OFFLINE);
    System* system = System::CreateInstance(&allocator, 1 << 20);
    InstallPlugInSets();
    // Held while the whole voice graph is built, and given up before the first frame is mixed.
    system->Lock();
    system->SetAssertHandler(&Quiet);
    system->GetPlugInRegistry()->RegisterAllPlugIns();
    PlugInRegistry* registry = system->GetPlugInRegistry();
    // Looks up a plug-in by its id, which needs at least four characters. It works only after
    // RegisterAllPlugIns has run.
    auto handle = [&](const char* id) { return registry->GetPlugInHandle(MakeId(id[0], id[1], id[2], id[3])); };
    const SubMix::ConstructorParams name{"Master"};
    // CreateInstance fills masterPlugIns in the order of these configs: the SubMix at 0, the Dac
    // at 1. The master voice has to exist before the loop below, whose sends connect to its
    // SubMix.
    PlugInConfig master[2] = {{&name, handle("Sub0"), 6}, {nullptr, handle("Dac0"), 0}};
    PlugIn* masterPlugIns[2];
    Voice::CreateInstance(255, 2, master, masterPlugIns, system);
    system->SetMasteringSubMix(masterPlugIns[0]);
    masterPlugIns[1]->Event(Dac::EVENT_START, nullptr);
    for (int v = 0; v < state.range(0); ++v) {
        PlugInConfig configs[3] = {{nullptr, handle("Sin0"), 2}, {nullptr, handle("Gai0"), 2}, {nullptr, handle("Sen0"), 2}};
        PlugIn* p[3];
        Voice::CreateInstance(0, 3, configs, p, system);
        // Gives each voice its own pitch, from 200 for the first up to 830 for the last of 64.
        p[0]->SetAttribute(SinePlayer::ATTRIBUTE_SETFREQUENCY, 200.0f + 10.0f * float(v));
        SinePlayer::PlayParams play{0.0};
        p[0]->Event(SinePlayer::EVENT_PLAY, &play);
        p[1]->SetAttribute(Gain::ATTRIBUTE_SETGAIN, 0.1f);
        Send::ConnectByPointerParams connect{masterPlugIns[0]};
        p[2]->Event(Send::EVENT_CONNECTBYPOINTER, &connect);
    }
    system->Unlock();
    // Mixes one frame untimed, so work done only on the first frame stays out of the measurement.
    Dac::OfflineModeMixFrame();
    for (auto _ : state) Dac::OfflineModeMixFrame();
    // Counts 256 per frame whatever the number of voices, so the rate falls as voices are added.
    state.SetItemsProcessed(state.iterations() * 256);
    // The system must go while the local allocator it was created with still exists. The
    // processing mode is a static setting, so it is put back for later code.
    system->Release();
    Dac::SetProcessingMode(Dac::PROCESSINGMODE_REALTIME);
}
BENCHMARK(BM_MixerFrame)->Arg(1)->Arg(8)->Arg(32)->Arg(64);

}  // namespace
