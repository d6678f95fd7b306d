// The VyLayer3 version 0 granule decoder.
#include "engine/audio/decoders/vylayer3_granule_dec.h"

#include <cstring>

#include "engine/audio/core/system.h"

namespace qv::audio::core {

// Decodes version 0 granules into mDecodedFrame, which it owns together with both histories. Open
// has to come first, as it allocates the frame and the polyphase history and resets the phases;
// for the granules that follow, SetBuffer only moves the cursor. The channel count seen by the
// first Open fixes the buffer sizes.
CVyLayer3GranuleDec::~CVyLayer3GranuleDec() {
    if (mDecodedFrame != nullptr) mSystem->Free(mDecodedFrame);
    FreeHistories(mSystem);
}

void CVyLayer3GranuleDec::Close() {
    if (!mOpened) return;
    mOpened = false;
    if (polyphaseHistory != nullptr) mSystem->Free(polyphaseHistory);
    polyphaseHistory = nullptr;
}

int CVyLayer3GranuleDec::Open(const uint8_t* data, const uint8_t* end) {
    // Drops the old polyphase history, so no filter state of the previous stream reaches the new
    // one.
    Close();
    mOpened = true;
    bits.SetBuffer(data, end);
    // Needed before the allocations, because it supplies numChannels; an empty range is parsed as
    // a zero byte.
    ParseGranuleHeader(data < end ? *data : 0);
    const bool firstUse = mDecodedFrame == nullptr;
    if (firstUse) historyChannels = numChannels;
    if (!AllocatePolyphaseHistory(mSystem, historyChannels, layer3::HasMmx())) return -1;
    if (firstUse) {
        samplesPerFrame = 576;
        mDecodedFrame = static_cast<float*>(mSystem->Alloc(historyChannels * 2304, "VyLayer3DecodedFrame", 16));
        if (mDecodedFrame == nullptr) return -1;
        std::memset(mDecodedFrame, 0, size_t(historyChannels) * 2304);
    }
    ResetPhases();
    return 0;
}

int CVyLayer3GranuleDec::DecodeGranule() {
    alignas(16) float xr[3 * 576];
    int gr = ReadGranule(xr);
    if (gr < 0) gr = 0;
    // The overlap is allocated at first use; without it the lines are
    // silent and the next granule tries again.
    if (hybridHistory == nullptr) AllocateHybridHistory(mSystem, historyChannels);
    // A later granule may have more channels than the buffers were sized for; the extra ones are
    // not written.
    for (int ch = 0; ch < numChannels && ch < historyChannels; ++ch)
        SynthesizeChannel(ch, gr, xr + 576 * ch, xr + 2 * 576, mDecodedFrame + 576 * ch);
    return 0;
}

}  // namespace qv::audio::core
