// Registration of the decoders.
#include "engine/audio/decoders/decoder_registration.h"

#include "engine/audio/core/decoder.h"
#include "engine/audio/core/system.h"
#include "engine/audio/decoders/layer3_dec.h"
#include "engine/audio/decoders/pcm16_decoders.h"
#include "engine/audio/decoders/vylayer31_dec.h"
#include "engine/audio/decoders/vylayer3_dec.h"
#include "engine/audio/decoders/xas_decoders.h"

namespace qv::audio::decoders {

using namespace qv::audio::core;

// Hands nine descriptors to the registry one by one, in the order of the array. A System without a
// decoder registry is left as it is, with no error reported.
void RegisterDecoders(System* system) {
    DecoderRegistry* registry = system->GetDecoderRegistry();
    if (registry == nullptr) return;
    DecoderDesc* all[] = {VyLayer32PcmDec::GetDecoderDesc(), VyLayer32SpikeDec::GetDecoderDesc(),
                          VyLayer31Dec::GetDecoderDesc(),    VyLayer3Dec::GetDecoderDesc(),
                          Layer3Dec::GetDecoderDesc(),       Xas1Dec::GetDecoderDesc(),
                          XasDec::GetDecoderDesc(),          Pcm16BigDec::GetDecoderDesc(),
                          Pcm16LittleDec::GetDecoderDesc()};
    for (DecoderDesc* d : all) registry->RegisterDecoder(d);
}

void InstallStandardDecoders() {
    // Both objects are static because the core receives a pointer to kList, which in turn points
    // at kStandard; neither may end with this call. The count is taken from the array, so a new
    // entry needs no second edit.
    static DecoderDesc* const kStandard[] = {Xas1Dec::GetDecoderDesc(), XasDec::GetDecoderDesc(),
                                             VyLayer31Dec::GetDecoderDesc(), VyLayer3Dec::GetDecoderDesc()};
    static const StandardDecoders kList = {kStandard, int(sizeof kStandard / sizeof kStandard[0])};
    // The full qualification picks the core's function of the same name rather than this one.
    qv::audio::core::InstallStandardDecoders(&kList);
}

void RegisterReducedDecoders(System* system) {
    DecoderRegistry* registry = system->GetDecoderRegistry();
    if (registry == nullptr) return;
    // The same four descriptors in the same order as kStandard above, kept as a separate list; a
    // change to one does not reach the other.
    DecoderDesc* reduced[] = {Xas1Dec::GetDecoderDesc(), XasDec::GetDecoderDesc(), VyLayer31Dec::GetDecoderDesc(),
                              VyLayer3Dec::GetDecoderDesc()};
    for (DecoderDesc* d : reduced) registry->RegisterDecoder(d);
}

}  // namespace qv::audio::decoders
