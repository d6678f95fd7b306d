// Built-in node kinds of the legacy mixer.
#include "engine/zod9/mix/filter_nodes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/zod9/cmn/base/snd_report.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/mix/mixer.h"

namespace Zod9 {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

// Sets a node's functions; its place in a chain (links, priority, port)
// stays, since voice filters are designed again after insertion.
void ClearHeader(SNDFILTERSTATE* h, SNDFILTERPROCESS process, SNDFILTERDESTROY destroy) {
    h->process = process;
    h->destroy = destroy;
}

// Each output is a share of the previous output plus a share of the input. The last output is kept
// in the node so that blocks join without a step; when the input delivers nothing, it stays as it
// was.
int OnePoleProcess(SNDFILTERSTATE* h, int frames, float* scratch, float* output, int) {
    auto* node = reinterpret_cast<OnePoleNode*>(h);
    const int r = SNDI_pullinput(h, frames, scratch, output);
    if (r <= 0) return r;
    float y = node->y;
    for (int i = 0; i < frames; ++i) {
        y = node->a * y + node->b * scratch[i];
        output[i] = y;
    }
    node->y = y;
    return frames;
}

// A symmetric nine-tap filter: taps at equal distance from the centre share a coefficient, so five
// values are enough and the output lags the input by four frames.
int FirProcess(SNDFILTERSTATE* h, int frames, float* scratch, float* output, int) {
    auto* node = reinterpret_cast<FirNode*>(h);
    const int r = SNDI_pullinput(h, frames, scratch, output);
    if (r <= 0) return r;
    // x[n-k] for k = 0..8 over the history and the new block.
    float* hist = node->history;
    const float* c = node->c;
    // The history runs backwards, hist[0] being the newest sample of the previous block. For n = 2
    // and k = 5 the sample three before this block is wanted, which is hist[2].
    auto x = [&](int n, int k) { return n - k >= 0 ? scratch[n - k] : hist[k - n - 1]; };
    for (int n = 0; n < frames; ++n) {
        output[n] = c[0] * (x(n, 0) + x(n, 8)) + c[1] * (x(n, 1) + x(n, 7)) + c[2] * (x(n, 2) + x(n, 6)) +
                    c[3] * (x(n, 3) + x(n, 5)) + c[4] * x(n, 4);
    }
    // Collected aside first, since a block shorter than eight frames still reads the old history:
    // with four frames, next[4] is the old hist[0].
    float next[8];
    for (int k = 0; k < 8; ++k) next[k] = x(frames - 1, k);
    std::memcpy(hist, next, sizeof next);
    MIX_checkoutput(frames, 4, output);
    return frames;
}

// A two-pole recursion, with its last two outputs kept between blocks.
int ResonatorProcess(SNDFILTERSTATE* h, int frames, float* scratch, float* output, int) {
    auto* node = reinterpret_cast<ResonatorNode*>(h);
    const int r = SNDI_pullinput(h, frames, scratch, output);
    if (r <= 0) return r;
    const float rate = float(node->rate);
    // The bound on w keeps rpole above -1, and f0 has to lie between zero and half the rate.
    // Outside these limits the input is copied through and y1 and y2 keep their values.
    if (node->w < 2.0f * rate / kPi && node->f0 > 0.0f && node->f0 < float(node->rate / 2)) {
        const float a1 = 2.0f * node->rpole * node->k;
        const float a2 = node->rpole * node->rpole;
        float y1 = node->y1, y2 = node->y2;
        for (int i = 0; i < frames; ++i) {
            // The tiny constant keeps the recursion from fading into denormal numbers during
            // silence, which many processors handle slowly.
            const float y = node->g * (scratch[i] + 1e-20f) + a1 * y1 - a2 * y2;
            output[i] = y;
            y2 = y1;
            y1 = y;
        }
        node->y1 = y1;
        node->y2 = y2;
    } else {
        std::memcpy(output, scratch, sizeof(float) * size_t(frames));
    }
    MIX_checkoutput(frames, 4, output);
    return frames;
}

int GainProcess(SNDFILTERSTATE* h, int frames, float* scratch, float* output, int) {
    auto* node = reinterpret_cast<GainNode*>(h);
    const int r = SNDI_pullinput(h, frames, scratch, output);
    if (r <= 0) return r;
    for (int i = 0; i < frames; ++i) output[i] = node->gain * scratch[i];
    MIX_checkoutput(frames, 4, output);
    return frames;
}

// Treats the delay line as a ring and cuts the block where the line ends. With a length of 272, a
// position of 240 and 256 frames, the runs are 32 and then 224 from the start. A line shorter than
// the block takes several rounds.
int EchoProcess(SNDFILTERSTATE* h, int frames, float* scratch, float* output, int) {
    auto* node = reinterpret_cast<EchoNode*>(h);
    const int r = SNDI_pullinput(h, frames, scratch, output);
    if (r <= 0) return r;
    if (node->delay == nullptr) {
        std::memcpy(output, scratch, sizeof(float) * size_t(frames));
        return frames;
    }
    int done = 0;
    while (done < frames) {
        if (node->position >= node->length) node->position = 0;
        // The length is a multiple of 16, so blocks that are one too split into runs and positions
        // that keep the 16-byte alignment SNDI_echo checks for.
        int run = node->length - node->position;
        if (run > frames - done) run = frames - done;
        SNDI_echo(node, run, scratch + done, output + done);
        node->position += run;
        done += run;
    }
    MIX_checkoutput(frames, 4, output);
    return frames;
}

// Frees block, the address the allocator gave; delay is an aligned pointer inside it and must not
// be freed itself.
void EchoDestroy(SNDFILTERSTATE* h) {
    auto* node = reinterpret_cast<EchoNode*>(h);
    SNDI_free(node->block);
    node->block = nullptr;
    node->delay = nullptr;
}

void BufferDestroy(SNDFILTERSTATE* h) {
    auto* node = reinterpret_cast<BufferNode*>(h);
    SNDI_free(node->buffer);
    node->buffer = nullptr;
    // Without this, GrowOwnBuffer would take the missing buffer for one that is large enough.
    node->capacity = 0;
}

// Capacity counts frames, not bytes. The new block is obtained before the old one goes, so a
// failure leaves the node as it was. Old contents are not carried over, which matters to a
// splitter: both pulls of a round have to ask for the same number of frames.
bool GrowOwnBuffer(BufferNode* node, int frames, const char* name) {
    if (frames <= node->capacity) return true;
    void* block = SNDI_alloc(frames * int(sizeof(float)), name);
    if (block == nullptr) return false;
    SNDI_free(node->buffer);
    node->buffer = static_cast<float*>(block);
    node->capacity = frames;
    return true;
}

// Pitch is 16.16 fixed point, 65536 being one source frame per output frame. H is the number of
// samples the kernel reads before its position, 0 for linear and 1 for cubic. In both paths
// history[H] is the next source sample due, so the pitch can change between blocks without a gap.
int ResampleProcess(SNDFILTERSTATE* h, int n, float* scratch, float* output, int port) {
    auto* node = reinterpret_cast<ResampleNode*>(h);
    const int H = node->historyLength;
    if (node->pitch == 65536u) {
        // Pass-through with a fixed delay: the input writes straight into the
        // output, behind the held history once primed.
        const int prefix = node->primed != 0 ? 4 - H : 0;
        for (int j = 0; j < prefix; ++j) output[j] = node->history[H + j];
        // The first block pulls 4 - H extra samples and later ones start with as many held ones,
        // so output needs room for n + 4 - H floats. For cubic and n = 256, samples 0 to 258 are
        // filled and 255 to 258 become the history.
        const int wanted = node->primed != 0 ? n : n + 4 - H;
        int r = wanted;
        if (h->input1 != nullptr) r = h->input1->process(h->input1, wanted, scratch, output + prefix, port);
        // When the input ends, the history turns to silence and counts as primed, so a later start
        // does not replay old samples.
        if (r < 1) {
            node->primed = 1;
            std::memset(node->history, 0, sizeof node->history);
            return r;
        }
        node->primed = 1;
        // Any positive count means the whole request was filled.
        const int end = prefix + wanted;
        for (int j = 0; j < 4; ++j) node->history[j] = end - 4 + j >= 0 ? output[end - 4 + j] : 0.0f;
        return n;
    }
    // Whole source frames this block moves ahead, taken from a 64-bit product. At pitch 98304
    // (1.5), four frames and a fraction of 32768 the sum is 6.5 frames: six are pulled and the
    // half stays in the fraction.
    uint32_t needed = uint32_t((uint64_t(node->pitch) * uint32_t(n) + node->fraction) >> 16);
    int prefix;
    // Either way scratch ends up with four samples more than the whole steps: H zeros and 4 - H
    // extra pulled samples at the start, four history samples later on. It needs room for that
    // many.
    if (node->primed == 0) {
        needed += uint32_t(4 - H);
        for (int j = 0; j < H; ++j) scratch[j] = 0.0f;
        prefix = H;
    } else {
        for (int j = 0; j < 4; ++j) scratch[j] = node->history[j];
        prefix = 4;
    }
    if (needed >= 1 && h->input1 != nullptr) {
        // The two buffers trade places here: the input has to land in scratch, where the kernel
        // reads it, and output is free as working space until the kernel fills it.
        const int r = h->input1->process(h->input1, int(needed), output, scratch + prefix, port);
        if (r <= 0) {
            node->primed = 1;
            std::memset(node->history, 0, sizeof node->history);
            return r;
        }
    }
    // Starts H samples in, so that the cubic kernel can read the sample before position 0.
    const float* base = scratch + H;
    // The fraction is below 65536, so shifting it up gives the 32-bit fraction whose overflow the
    // kernels use as carry.
    node->kernel(n, base, output, 0, node->fraction << 16, node->pitch >> 16, (node->pitch & 0xFFFFu) << 16);
    const uint64_t end = uint64_t(node->pitch) * uint32_t(n) + node->fraction;
    const int position = int(end >> 16);
    // This is scratch[position] to scratch[position + 3], the last four samples gathered, which
    // puts the next block exactly where this one stopped.
    for (int j = 0; j < 4; ++j) node->history[j] = base[position - H + j];
    node->fraction = uint32_t(end & 0xFFFFu);
    node->primed = 1;
    MIX_checkoutput(n, 4, output);
    return n;
}

}  // namespace

// Adds the seven power-series terms up to x^13, each made from the one before: n = 3 multiplies by
// -x²/6. Large positive arguments are brought down to one turn; negative ones are not reduced.
// Accuracy drops as x nears a full turn.
float SNDI_seriessin(float x) {
    while (x > kTwoPi) x -= kTwoPi;
    const float x2 = x * x;
    float term = x, sum = x;
    for (int n = 3; n <= 13; n += 2) {
        term *= -x2 / float((n - 1) * n);
        sum += term;
    }
    return sum;
}

// The matching cosine series, seven terms from 1 to x^12, with the same handling of large and
// negative arguments.
float SNDI_seriescos(float x) {
    while (x > kTwoPi) x -= kTwoPi;
    const float x2 = x * x;
    float term = 1.0f, sum = 1.0f;
    for (int n = 2; n <= 12; n += 2) {
        term *= -x2 / float((n - 1) * n);
        sum += term;
    }
    return sum;
}

// Returns n itself when it is prime, otherwise the next one above: 94 gives 97. Values below 2
// give 2. The test d < n keeps 2 from being divided by itself.
int SNDI_nextprime(int n) {
    if (n < 2) n = 2;
    for (;; ++n) {
        bool prime = true;
        const int limit = int(std::sqrt(double(n))) + 1;
        for (int d = 2; d <= limit && d < n; ++d)
            if (n % d == 0) {
                prime = false;
                break;
            }
        if (prime) return n;
    }
}

// Unlike the other init functions this clears the whole node, links included, so it has to run
// before the node is connected.
void SFILTER_srcinit(SrcNode* node) {
    std::memset(node, 0, sizeof *node);
    node->h.process = &SFILTER_src;
}

// The start of a chain: it pulls nothing and moves its read pointer on by the frames it copied.
// RunEffect therefore sets the pointer back for each output it pulls.
int SFILTER_src(SNDFILTERSTATE* h, int frames, float*, float* output, int) {
    auto* node = reinterpret_cast<SrcNode*>(h);
    if (node->data == nullptr) {
        SND_REPORT("SFILTER_src - INTERNAL ERROR, PDATA WAS NULL.\n");
        return frames;
    }
    std::memcpy(output, node->data, sizeof(float) * size_t(frames));
    node->data += frames;
    return frames;
}

// p0 and p1 are the cutoff and the rate, both times 256, so the scale cancels; p2 is a gain with
// 256 as one. A cutoff of 12000 at 48000 and full gain gives a = b = 0.5.
void SFILTER_onepoleinit(OnePoleNode* node, int p0, int p1, int p2) {
    // A node that already runs this filter keeps its last output, so changing the cutoff while
    // sound plays causes no jump.
    if (node->h.process != &OnePoleProcess) {
        ClearHeader(&node->h, &OnePoleProcess, nullptr);
        node->y = 0.0f;
    }
    // A zero rate gives b = 1 and a = 0, which lets the input through with just the gain applied.
    const float b = p1 != 0 ? 2.0f * float(p0) / float(p1) : 1.0f;
    const float a = 1.0f - b;
    node->a = a * float(p2) / 256.0f;
    node->b = b * float(p2) / 256.0f;
}

// Designs a windowed nine-tap filter. Edges become fractions of half the rate, p for the lower and
// r for the upper one: a low-pass at 6000 with a rate of 48000 has r = 0.25.
void SFILTER_firinit(FirNode* node, FirKind kind, int p0, int p1, int p2) {
    // The history survives a new design, so coefficients can change in mid-stream.
    if (node->h.process != &FirProcess) {
        ClearHeader(&node->h, &FirProcess, nullptr);
        std::memset(node->history, 0, sizeof node->history);
    }
    float* c = node->c;
    if (kind == FIR_BANDPASS) {
        // The rate is the third parameter for a band-pass, as two edges come before it, and the
        // second one for the other kinds.
        const float rate = float(p2) / 256.0f;
        node->p = 2.0f * (float(p0) / 256.0f) / rate;
        node->r = 2.0f * (float(p1) / 256.0f) / rate;
        if (node->p > 0.8f) node->p = 0.8f;
    } else {
        const float rate = float(p1) / 256.0f;
        const float edge = 2.0f * (float(p0) / 256.0f) / rate;
        if (kind == FIR_LOWPASS) {
            node->r = edge;
        } else {
            node->p = edge > 0.8f ? 0.8f : edge;
        }
    }
    const float p = node->p, r = node->r;
    // Computes the ideal response at distance i from the centre. The band-pass line is the
    // difference of two low-pass responses, written as a product through the sine difference
    // identity. Distance i goes to c[4 - i], so c[0] is the outermost tap.
    for (int i = 1; i <= 4; ++i) {
        const float ipi = float(i) * kPi;
        float tap;
        if (kind == FIR_LOWPASS)
            tap = SNDI_seriessin(ipi * r) / ipi;
        else if (kind == FIR_HIGHPASS)
            tap = SNDI_seriessin(ipi * p) / ipi;
        else
            tap = 2.0f * SNDI_seriessin(ipi * (r - p) / 2.0f) * SNDI_seriescos(ipi * (r + p) / 2.0f) / ipi;
        c[4 - i] = tap;
    }
    // The centre tap is the limit of the same formula at distance zero, which could not be divided
    // there.
    c[4] = kind == FIR_LOWPASS ? r : kind == FIR_HIGHPASS ? p : r - p;
    for (int j = 0; j <= 4; ++j) {
        // A Hamming window, rising from 0.08 at the outermost tap to 1 at the centre. The
        // high-pass is one minus a low-pass, hence the sign change here and the 1 added to the
        // centre below.
        c[j] *= 0.54f - 0.46f * SNDI_seriescos(float(j) * kPi / 4.0f);
        if (kind == FIR_HIGHPASS) c[j] = -c[j];
    }
    float s;
    if (kind == FIR_HIGHPASS) {
        s = c[0] - c[1] + c[2] - c[3] + c[4] + 1.0f;
        c[4] += 1.0f;
    } else {
        s = c[0] + c[1] + c[2] + c[3] + c[4];
    }
    // Outer taps count twice and the centre once. For a low-pass this is the gain at zero
    // frequency, for a high-pass, with its alternating signs, the gain at half the rate; dividing
    // brings it to one. An edge of zero makes all low-pass taps zero, which the test below keeps
    // from being divided.
    const float norm = std::fabs(2.0f * s - c[4]);
    if (norm > 0.0f)
        for (int j = 0; j <= 4; ++j) c[j] /= norm;
}

// The pole radius rpole shrinks as the bandwidth w grows: 4800 at a rate of 48000 gives about
// 0.686. Every call clears the two kept outputs, so a new design starts from silence.
void SFILTER_resonatorinit(ResonatorNode* node, int f0x256, int ratex256, int wx256, int gain) {
    ClearHeader(&node->h, &ResonatorProcess, nullptr);
    node->rate = ratex256 / 256;
    const float rate = float(ratex256) / 256.0f;
    node->f0 = float(f0x256) / 256.0f;
    node->w = float(wx256) / 256.0f;
    node->rpole = rate > 0.0f ? 1.0f - node->w * kPi / rate : 0.0f;
    const float rp = node->rpole;
    node->k = rate > 0.0f ? std::cos(kTwoPi * node->f0 / rate) * 2.0f * rp / (rp * rp + 1.0f) : 0.0f;
    // The loop sums the binomial series for the square root of 1 - k², which evens out the gain
    // over the frequency range. For k = 0.6 it comes to about 0.8.
    const float x = -node->k * node->k;
    float root = 1.0f;
    const float coefficients[7] = {0.5f, -1.0f / 8, 1.0f / 16, -5.0f / 128, 7.0f / 256, -21.0f / 1024, 33.0f / 2048};
    float power = x;
    for (float coefficient : coefficients) {
        root += coefficient * power;
        power *= x;
    }
    node->g = root * (1.0f - rp * rp) * float(gain) / 256.0f;
    node->y1 = node->y2 = 0.0f;
}

// A value of 256 means unchanged level, 128 half, and a negative one also inverts the signal.
void SFILTER_gaininit(GainNode* node, int p) {
    ClearHeader(&node->h, &GainProcess, nullptr);
    node->gain = float(p) / 256.0f;
}

// Sizes the delay line from whole 16 ms steps: at 48000 and 100 ms there are 6 steps, base is 288,
// the next prime is 293 and the line has 4688 frames. The gain v is halved first, so 255 gives a g
// of 1 and 128 about 0.504.
bool SFILTER_echoinit(EchoNode* node, int v, int ratex256, int msx256) {
    // Frees the line of an echo node that is set up again. For a new node the process pointer has
    // to be zeroed beforehand, or this test would read a stray value.
    if (node->h.process == &EchoProcess) EchoDestroy(&node->h);
    ClearHeader(&node->h, &EchoProcess, &EchoDestroy);
    node->g = float(v >> 1) / 127.0f;
    node->outg = -node->g;
    const int rate = ratex256 / 256;
    const int blocks = (msx256 / 256) / 16;
    int base = int(int64_t(rate) * blocks / 1000);
    // Keeps very short delays at 48 frames or more.
    if (base < 3) base = 3;
    node->length = 16 * SNDI_nextprime(base);
    node->position = 0;
    // Four bytes per frame, and 16 more so that delay can be rounded up to a 16-byte boundary
    // without running over the end.
    node->block = SNDI_alloc(4 * node->length + 16, "Echo Filter Delay Buffer");
    if (node->block == nullptr) {
        node->delay = nullptr;
        return false;
    }
    node->delay = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(node->block) + 15) & ~uintptr_t(15));
    std::memset(node->delay, 0, sizeof(float) * size_t(node->length));
    return true;
}

// An all-pass section: the line stores input plus g times the delayed sample, and the output is
// the delayed sample minus g times what was stored. With g = 0.5, a single 1 gives -0.5 at once
// and 0.75 one line length later. The caller has to keep the run inside the line; alignment is
// just reported.
void SNDI_echo(EchoNode* node, int frames, const float* source, float* destination) {
    if ((frames & 15) != 0) SND_REPORT("SNDI_echo - FRAMES NOT A MULTIPLE OF 16.\n");
    if ((reinterpret_cast<uintptr_t>(source) & 15) != 0) SND_REPORT("SNDI_echo - SOURCE NOT A MULTIPLE OF 16 BYTES.\n");
    if ((reinterpret_cast<uintptr_t>(destination) & 15) != 0)
        SND_REPORT("SNDI_echo - DESTINATION NOT A MULTIPLE OF 16 BYTES.\n");
    float* delay = node->delay + node->position;
    if ((reinterpret_cast<uintptr_t>(delay) & 15) != 0)
        SND_REPORT("SNDI_echo - DELAY BUFFER POINTER NOT A MULTIPLE OF 16 BYTES.\n");
    for (int i = 0; i < frames; ++i) {
        const float d = delay[i];
        const float w = d * node->g + source[i] + 1e-20f;
        destination[i] = w * node->outg + d;
        delay[i] = w;
    }
}

// Sets the buffer to null without freeing, so it is meant for a node that holds none yet.
void SFILTER_mixerinit(BufferNode* node) {
    ClearHeader(&node->h, &SFILTER_mixer, &BufferDestroy);
    node->buffer = nullptr;
    node->capacity = 0;
}

// The first input goes straight to output. The second needs the node's own buffer, because scratch
// is working space for both pulls and would not survive. If either input delivers nothing, its
// result is passed on and no sum is made.
int SFILTER_mixer(SNDFILTERSTATE* h, int frames, float* scratch, float* output, int) {
    auto* node = reinterpret_cast<BufferNode*>(h);
    if (!GrowOwnBuffer(node, frames, "Mixer Filter Buffer")) return 0;
    if (h->input1 == nullptr || h->input2 == nullptr) {
        SND_REPORT("SFILTER_mixer - INTERNAL ERROR, FILTER NETWORK INCOMPLETE.\n");
        return 0;
    }
    const int a = h->input1->process(h->input1, frames, scratch, output, 1);
    if (a <= 0) return a;
    const int b = h->input2->process(h->input2, frames, scratch, node->buffer, 2);
    if (b <= 0) return b;
    if (a != b) SND_REPORT("SFILTER_mixer - INTERNAL ERROR, DIFFERENT FRAMES RETURNED.\n");
    for (int i = 0; i < frames; ++i) output[i] += node->buffer[i];
    return frames;
}

void SFILTER_splitterinit(BufferNode* node) {
    ClearHeader(&node->h, &SFILTER_splitter, &BufferDestroy);
    node->buffer = nullptr;
    node->capacity = 0;
    node->secondPullDone = 0;
    node->freshRound = 1;
}

// Serves two pulls per round from one pull of its input. The first fetches the block and keeps a
// copy, the second replays that copy, and the one after that starts a new round. A single pull in
// a slice would hand the next slice an old block.
int SFILTER_splitter(SNDFILTERSTATE* h, int frames, float* scratch, float* output, int) {
    auto* node = reinterpret_cast<BufferNode*>(h);
    if (node->secondPullDone != 0) {
        node->secondPullDone = 0;
        node->freshRound = 1;
    }
    if (!GrowOwnBuffer(node, frames, "Splitter Filter Buffer")) return 0;
    if (h->input1 == nullptr) {
        SND_REPORT("SFILTER_splitter - INTERNAL ERROR, FILTER NETWORK INCOMPLETE.\n");
        return 0;
    }
    if (node->freshRound != 0) {
        // Scratch and output are swapped, so the input lands in scratch and is copied from there.
        // If it delivers nothing, the round stays fresh and the next pull tries again.
        const int r = h->input1->process(h->input1, frames, output, scratch, 1);
        if (r < 1) return r;
        std::memcpy(output, scratch, sizeof(float) * size_t(frames));
        std::memcpy(node->buffer, scratch, sizeof(float) * size_t(frames));
        node->freshRound = 0;
    } else {
        std::memcpy(output, node->buffer, sizeof(float) * size_t(frames));
        node->secondPullDone = 1;
    }
    return frames;
}

// Blends two neighbouring samples, so one sample beyond the last position has to be readable.
void SFILTER_resample_linear(int frames, const float* s, float* output, uint32_t position, uint32_t fraction,
                             uint32_t stepInteger, uint32_t stepFraction) {
    for (int k = 0; k < frames; ++k) {
        const float t = float(fraction) * (1.0f / 4294967296.0f);
        output[k] = s[position] + (s[position + 1] - s[position]) * t;
        const uint32_t before = fraction;
        fraction += stepFraction;
        // The 32-bit fraction wraps at one whole frame, and a smaller value than before shows it:
        // 0.75 plus 0.5 wraps to 0.25 and carries one into the position.
        position += stepInteger + (fraction < before ? 1u : 0u);
    }
}

// A cubic through four samples that meets p1 at t = 0 and p2 at t = 1. It reads one sample before
// the position and two after, which is why the caller passes a base pointer that has a sample in
// front of it.
void SFILTER_resample_cubic(int frames, const float* s, float* output, uint32_t position, uint32_t fraction,
                            uint32_t stepInteger, uint32_t stepFraction) {
    for (int k = 0; k < frames; ++k) {
        const float t = float(fraction >> 16) * 0.000015258f;
        const int i = int(position);
        const float p0 = s[i - 1], p1 = s[i], p2 = s[i + 1], p3 = s[i + 2];
        const float a1 = (p2 - p0) * 0.5f;
        const float a2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
        const float a3 = (3.0f * (p1 - p2) - p0 + p3) * 0.5f;
        output[k] = p1 + a1 * t + a2 * t * t + a3 * t * t * t;
        const uint32_t before = fraction;
        fraction += stepFraction;
        position += stepInteger + (fraction < before ? 1u : 0u);
    }
}

// The history length has to match the kernel, since just the cubic one looks behind its position.
// Primed starts at 0, so the first block also pulls the look-ahead samples.
void SFILTER_resampleinit(ResampleNode* node, bool cubic) {
    ClearHeader(&node->h, &ResampleProcess, nullptr);
    node->pitch = 65536;
    node->fraction = 0;
    node->kernel = cubic ? &SFILTER_resample_cubic : &SFILTER_resample_linear;
    node->primed = 0;
    node->historyLength = cubic ? 1 : 0;
    std::memset(node->history, 0, sizeof node->history);
}

// Keeps the fraction and the history, so the speed can change between blocks. A value of 131072
// reads two source frames per output frame, and exactly 65536 switches to the pass-through path.
void SFILTER_resamplepitch(ResampleNode* node, uint32_t pitch) { node->pitch = pitch; }

}  // namespace Zod9
