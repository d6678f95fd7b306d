/*
 * Keeps the volume the user chose apart from what the player is told: while muted the player gets
 * 0, and unmuting sends the remembered volume again. Setting an unchanged value does nothing. The
 * frame and byte totals only ever grow.
 */
#include "quibinterface/common/webmedia/web_media.h"

#include "quib/core/base/debug_report.h"

using Quib::PrintText;

namespace {
const char* MuteText(bool muted) { return muted ? "MUTED" : "UNMUTED"; }
}  // namespace

void WebMedia::WebMediaSetVolume(uint32_t volume) {
    if (volume == m_uVolume) return;
    PrintText("WebMedia: WebMediaSetVolume: [%3u] --> [%3u] (%s)", m_uVolume, volume, MuteText(m_bMuted));
    m_uVolume = volume;
    ApplyVolume();
}

uint32_t WebMedia::WebMediaGetVolume() {
    // A muted player reports 0; reading that back would lose the volume to
    // restore when the sound comes back on.
    if (!m_bMuted) m_uVolume = WebMediaGetPlayerVolume();
    return m_uVolume;
}

bool WebMedia::WebMediaGetMute() { return m_bMuted; }

void WebMedia::WebMediaSetMute(bool muted) {
    if (muted == m_bMuted) return;
    PrintText("WebMedia: WebMediaSetMute: [%s] --> [%s] (volume [%3u])", MuteText(m_bMuted), MuteText(muted), m_uVolume);
    m_bMuted = muted;
    ApplyVolume();
}

uint32_t WebMedia::SetTotalFrames(uint32_t n) {
    if (n > m_uTotalFrames) m_uTotalFrames = n;
    return m_uTotalFrames;
}

uint32_t WebMedia::SetTotalBytes(uint32_t n) {
    if (n > m_uTotalBytes) m_uTotalBytes = n;
    // The frame total must be set first; while it is 0 the old rate stays. 1000 bytes over 300
    // frames give 3 + 1 = 4, and 900 over 300 also give 4, so the rate is always above the true
    // average.
    if (QUIB_CHECK_AS(m_uTotalFrames != 0, "m_uTotalFrames != 0", "WebMedia: Should total frames should never be zero"))
        m_uBytesPerFrame = m_uTotalBytes / m_uTotalFrames + 1;
    return m_uBytesPerFrame;
}

