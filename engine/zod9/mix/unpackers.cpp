// The codec table and the unpackers of its five codecs: PCM16, XA, MT and
// VyLayer3 from memory, looped and packet-fed, MPEG Layer III packet-fed.
//
// The sample data of a bank lies in caller memory. With the bank's byte size
// given, every unpacker from memory reads within the bytes the bank holds
// after its data offset; without it the caller vouches for the memory and
// the unpackers read the frames the sample header names. Packet unpackers
// read within the bytes each packet comes with.
#include "engine/zod9/mix/unpackers.h"

#include <cstring>

#include "engine/zod9/cmn/base/packet_source.h"
#include "engine/zod9/cmn/base/snd_report.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/coda/mpeg_l3_decoder.h"
#include "engine/zod9/coda/mt_block_decoder.h"
#include "engine/zod9/coda/vylayer3_decoder.h"
#include "engine/zod9/coda/xa_block_decoder.h"

namespace Zod9 {
namespace {

// Laid out as rows of three: the row comes from SNDI_codecrow, the column is 0 for one-shot, 1 for
// looped and 2 for packet-fed. An entry stays zeroed until its SNDSYS_link function has run, and a
// null init is how SNDI_makeunpacker recognizes a codec that was not linked.
CodecEntry gCodecs[kCodecEntries];

// Each node kind here starts with its SNDFILTERSTATE, because the process, destroy and position
// functions get a pointer to that header and cast it back to the whole node. Moving h from the
// front would break those casts.
struct PcmNode {
    SNDFILTERSTATE h;
    const int16_t* data;
    int32_t position;
    int32_t length;
};

// Between pulls, position is the next sample to play. It first runs from 0 up to loopend, which is
// itself played, and from then on stays between loopstart and loopend.
struct PcmLoopNode {
    SNDFILTERSTATE h;
    const int16_t* data;
    int32_t position;
    int32_t loopstart;
    int32_t loopend;
};

struct XaNode {
    SNDFILTERSTATE h;
    CVyXABLKDecf* decoder;
    const uint8_t* data;
    int32_t length;
    int32_t position;
};

// Serves two layouts. From version 2 on, the decoder plays the frames before loopstart and then
// takes the loop from loopdata. Below version 2 it goes back to a block boundary in data and needs
// the decoder history saved there.
struct XaLoopNode {
    SNDFILTERSTATE h;
    CVyXABLKDecf* decoder;
    int32_t position;
    int32_t loopstart;
    int32_t loopend;
    const uint8_t* loopdata;
    int32_t version;
    // Format version 1: the loop restarts inside the stream itself.
    const uint8_t* data;
    int32_t frames;
    uint8_t historySaved;
    // Used below version 2 only: the decoder gets its first input in the first pull instead of in
    // XaLoopInit, and this flag keeps later pulls from starting the stream over.
    uint8_t inputSet;
    float savedHistory[2];
    int32_t databytes;  // 0: unbounded
};

// Packet members: the packet in hand, how far into it, and how many samples
// were taken since the last report to the packet player.
struct PcmPacketNode {
    SNDFILTERSTATE h;
    const int16_t* packet;
    int32_t count;
    int32_t audible;  // frames of the packet its bytes hold; the rest are silence
    int32_t position;
    int32_t handle;
    int32_t taken;
    uint8_t channel;
};

struct XaPacketNode {
    SNDFILTERSTATE h;
    CVyXABLKDecf* decoder;
    // Null while no packet is in hand, and also for a packet that has to play as silence; count
    // and position go on running in that case.
    const uint8_t* packet;
    int32_t count;
    int32_t position;
    int32_t version;
    int32_t handle;
    int32_t taken;
    uint8_t channel;
};

// One MPEG or VyLayer3 decoder for both voices of a stereo sample: the
// first channel's voice decodes both channels and leaves the second in the
// right-channel buffer, from which the second channel's voice copies. The
// one-shot VyLayer3 record also keeps the sample's position, so that both
// voices end together.
template <class Decoder>
struct SharedDecode {
    Decoder* decoder;
    float* right;
    int32_t capacity;
    // Samples written to and read from right. The port-0 voice moves write, the port-1 voice moves
    // read, and both return to 0 once the reader has caught up, which keeps these 16-bit indexes
    // and the buffer small.
    uint16_t write;
    uint16_t read;
    // 1 for the voice that made the record, 2 once the second channel's voice has joined. The
    // destroy steps count it down, and the voice that brings it to 0 frees the decoder, the buffer
    // and the record.
    int32_t references;
    int32_t position;
    int32_t total;
    uint8_t channels;
};
using MpegShared = SharedDecode<CMpegL3DecF>;
using VyShared = SharedDecode<CVyLayer3DecF>;

struct MpegPacketNode {
    SNDFILTERSTATE h;
    MpegShared* shared;
    // The channel as the packet player names it, filled in by FindPacketPlayer;
    // UnpackSharedPackets goes by this and not by the header's port.
    uint8_t port;
    uint8_t channels;
    int32_t position;
    int32_t count;
    int32_t taken;
    int32_t handle;
    const uint8_t* packet;
};

// The record the first channel's voice made, for the second channel's init.
MpegShared* gLastMpeg = nullptr;

struct MtNode {
    SNDFILTERSTATE h;
    CMTBLKDecf* decoder;
    int32_t length;
    int32_t position;
};

struct MtLoopNode {
    SNDFILTERSTATE h;
    CMTBLKDecf* decoder;
    int32_t position;
    int32_t loopstart;
    int32_t loopend;
    const uint8_t* loopdata;
    const uint8_t* data;
    int32_t databytes;  // 0: unbounded
};

struct MtPacketNode {
    SNDFILTERSTATE h;
    CMTBLKDecf* decoder;
    const uint8_t* packet;
    int32_t count;
    int32_t position;
    int32_t version;
    int32_t handle;
    int32_t taken;
    uint8_t channel;
};

struct VyNode {
    SNDFILTERSTATE h;
    VyShared* shared;
};

struct VyLoopNode {
    SNDFILTERSTATE h;
    VyShared* shared;
    int32_t position;
    uint8_t channels;
    int32_t loopstart;
    int32_t loopend;
    const uint8_t* loopdata;
    const uint8_t* data;
    int32_t databytes;
};

struct VyPacketNode {
    SNDFILTERSTATE h;
    VyShared* shared;
    int32_t count;
    int32_t position;
    int32_t taken;
    int32_t handle;
    const uint8_t* packet;
    uint8_t channels;
    uint8_t port;
};

// The last record of each kind (one-shot, looped, packet), for the second
// channel's init.
VyShared* gLastVy[3] = {};

// The packet player that feeds a mixer voice, and the channel it plays.
void FindPacketPlayer(int voice, int32_t* handle, uint8_t* channel) {
    // Without a packet source the handle stays -1, which makes ReleaseTaken and NextPacket leave
    // the source alone, so the voice finds no packets.
    const PacketSource* source = GetPacketSource();
    *handle = -1;
    *channel = 0;
    if (source == nullptr) return;
    *handle = source->voicetopackethandle(source->mastervoice(voice));
    // A negative channel is stored as 0, since the field is unsigned and a cast alone would turn
    // -1 into 255.
    const int c = source->samplechannel(voice);
    *channel = uint8_t(c < 0 ? 0 : c);
}

// Reports what the previous call took, so the player can release packets.
void ReleaseTaken(int32_t handle, uint8_t channel, int32_t* taken) {
    const PacketSource* source = GetPacketSource();
    // The report comes one pull late, so the frames of the latest pull still count as outstanding
    // in between. The time stretcher relies on this: it subtracts its unreported count from
    // framesoutstanding before deciding whether enough input is ready.
    if (source != nullptr && handle >= 0) source->freeframes(handle, channel, *taken);
    *taken = 0;
}

// The next packet for the channel; null when none is queued. `bytes` is how
// far its data may be read.
const void* NextPacket(int32_t handle, uint8_t channel, int32_t* count, int* continuation = nullptr,
                       int* bytes = nullptr) {
    const PacketSource* source = GetPacketSource();
    if (source == nullptr || handle < 0) return nullptr;
    // The defaults stand for whatever get does not fill in; a packet whose size is not reported
    // therefore counts as unbounded.
    int frames = 0, continues = 0, readable = kUnboundedPacketBytes;
    const void* data = source->get(handle, channel, &frames, &continues, &readable);
    // The count is left alone when nothing is queued. Callers that pass their node's own count
    // keep position >= count that way, and so ask again on the next pull.
    if (data != nullptr) *count = frames;
    if (continuation != nullptr) *continuation = continues;
    if (bytes != nullptr) *bytes = readable;
    return data;
}

// Bytes a decoder may read at `at` inside a sample's data of `databytes`
// bytes at `data`: what is left of it there, none outside it (read nothing),
// and `bound` when the size is not known (the caller vouches for the memory).
int BytesAt(const uint8_t* data, int32_t databytes, const uint8_t* at, int64_t bound) {
    // The bound is 64 bits wide so that callers can multiply sample counts without overflow; here
    // it is brought into 0..0x7FFFFFFF before it is narrowed to int.
    const int64_t capped = bound > 0x7FFFFFFF ? 0x7FFFFFFF : bound < 0 ? 0 : bound;
    if (databytes <= 0 || data == nullptr) return int(capped);
    const int64_t offset = at - data;
    // With 1000 bytes of data and a bound of 400, offset 900 gives 100, offset 200 gives the full
    // 400, and offset 1000 or a pointer before the data gives 0.
    if (offset < 0 || offset >= databytes) return 0;
    const int64_t left = databytes - offset;
    return int(capped < left ? capped : left);
}

// The block codecs' bound: 4 bytes per sample at most, within the data.
int CodedBound(const uint8_t* data, int32_t databytes, const uint8_t* at, int samples) {
    // The product is formed in 64 bits, and a negative sample count gives a bound of 0.
    return BytesAt(data, databytes, at, 4 * int64_t(samples > 0 ? samples : 0));
}

int LoopBound(const XaLoopNode* node, const uint8_t* at, int samples) {
    return CodedBound(node->data, node->databytes, at, samples);
}

// Each position function fits one node type only. The init that sets process also puts the
// matching one into the record's getframe; the packet inits leave getframe unset.
int PcmPosition(SNDFILTERSTATE* node) { return reinterpret_cast<PcmNode*>(node)->position; }
int PcmLoopPosition(SNDFILTERSTATE* node) { return reinterpret_cast<PcmLoopNode*>(node)->position; }
int XaPosition(SNDFILTERSTATE* node) { return reinterpret_cast<XaNode*>(node)->position; }
int XaLoopPosition(SNDFILTERSTATE* node) { return reinterpret_cast<XaLoopNode*>(node)->position; }

// The test also protects the size: with from beyond frames, the difference would be negative and
// become a huge size_t.
void ZeroFill(float* out, int from, int frames) {
    if (from < frames) std::memset(out + from, 0, sizeof(float) * size_t(frames - from));
}

// The decoder's byte bound: four bytes per sample, or less where the data ends.
int ByteBound(const MIXPLAYINIT* r, int samples) {
    // For 1000 samples the limit is 4000 bytes; with databytes at 600 it is 600, and with
    // databytes at 0 it stays 4000.
    const int64_t bound = 4 * int64_t(samples);
    return r->databytes > 0 && bound > r->databytes ? r->databytes : int(bound > 0x7FFFFFFF ? 0x7FFFFFFF : bound);
}

int PcmInit(SNDFILTERSTATE* h, MIXPLAYINIT* r) {
    auto* node = reinterpret_cast<PcmNode*>(h);
    h->process = &SFILTER_unpackpcmf;
    node->data = static_cast<const int16_t*>(r->data);
    node->position = 0;
    node->length = r->frames;
    // Two bytes make a sample and an odd last byte is dropped: 1001 bytes hold 500 samples, so a
    // header that names 800 frames is cut to 500.
    if (r->databytes > 0 && node->length > r->databytes / 2) node->length = r->databytes / 2;
    r->getframe = &PcmPosition;
    return 0;
}

int PcmLoopInit(SNDFILTERSTATE* h, MIXPLAYINIT* r) {
    auto* node = reinterpret_cast<PcmLoopNode*>(h);
    h->process = &SFILTER_unpackpcmlf;
    node->data = static_cast<const int16_t*>(r->data);
    node->position = 0;
    node->loopstart = r->loopstart < 0 ? 0 : r->loopstart;
    node->loopend = r->loopend;
    // The end is inclusive, so the last sample the bytes hold is one below their count: 100 bytes
    // hold samples 0 to 49, and a loopend of 60 becomes 49.
    if (r->databytes > 0 && node->loopend >= r->databytes / 2) node->loopend = r->databytes / 2 - 1;
    // Keeps the restart point inside the loop. If nothing is left of it (loopend below 0), the
    // start becomes 0 and SFILTER_unpackpcmlf finds no samples to take and fills with zeros.
    if (node->loopstart > node->loopend) node->loopstart = node->loopend < 0 ? 0 : node->loopend;
    r->getframe = &PcmLoopPosition;
    return 0;
}

// The destroy step of every node kind that owns a block decoder.
template <class Node, class Decoder>
void DestroyBlockDecoder(SNDFILTERSTATE* h) {
    // Clearing the pointer after the decoder is destroyed leaves the node without a dangling
    // decoder, and the unpack functions treat a null decoder as one that yields nothing.
    auto* node = reinterpret_cast<Node*>(h);
    Decoder::Destroy(node->decoder);
    node->decoder = nullptr;
}

int XaInit(SNDFILTERSTATE* h, MIXPLAYINIT* r) {
    auto* node = reinterpret_cast<XaNode*>(h);
    h->process = &SFILTER_unpackxaf;
    h->destroy = &DestroyBlockDecoder<XaNode, CVyXABLKDecf>;
    node->decoder = CVyXABLKDecf::Create();
    node->data = static_cast<const uint8_t*>(r->data);
    node->length = r->frames;
    node->position = 0;
    r->getframe = &XaPosition;
    // The node has its process and destroy functions by now. SNDI_makeunpacker returns the node
    // whatever init answers, so SFILTER_unpackxaf tests the decoder again on each pull.
    if (node->decoder == nullptr) return -1;
    return node->decoder->SetInput(node->data, ByteBound(r, r->frames), r->frames);
}

int XaLoopInit(SNDFILTERSTATE* h, MIXPLAYINIT* r) {
    auto* node = reinterpret_cast<XaLoopNode*>(h);
    h->process = &SFILTER_unpackxalf;
    h->destroy = &DestroyBlockDecoder<XaLoopNode, CVyXABLKDecf>;
    node->decoder = CVyXABLKDecf::Create();
    node->position = 0;
    node->loopstart = r->loopstart < 0 ? 0 : r->loopstart;
    node->loopend = r->loopend;
    node->loopdata = static_cast<const uint8_t*>(r->loopdata);
    node->version = r->version;
    node->data = static_cast<const uint8_t*>(r->data);
    node->frames = r->frames;
    node->historySaved = 0;
    node->inputSet = 0;
    node->databytes = r->databytes;
    r->getframe = &XaLoopPosition;
    // The first input is only the part before the loop, frames 0 to loopstart - 1; when the
    // decoder runs dry there, SFILTER_unpackxalf moves on to the loop data. Older versions get
    // their input in the first pull.
    if (node->decoder != nullptr && node->version >= 2)
        node->decoder->SetInput(node->data, LoopBound(node, node->data, node->loopstart), node->loopstart);
    return 0;
}

int PcmPacketInit(SNDFILTERSTATE* h, MIXPLAYINIT* r) {
    auto* node = reinterpret_cast<PcmPacketNode*>(h);
    h->process = &SFILTER_unpackpcmpf;
    node->packet = nullptr;
    node->count = -1;  // the first call fetches
    node->position = 0;
    node->taken = 0;
    FindPacketPlayer(r->voice, &node->handle, &node->channel);
    return 0;
}

int XaPacketInit(SNDFILTERSTATE* h, MIXPLAYINIT* r) {
    auto* node = reinterpret_cast<XaPacketNode*>(h);
    h->process = &SFILTER_unpackxapf;
    h->destroy = &DestroyBlockDecoder<XaPacketNode, CVyXABLKDecf>;
    node->decoder = CVyXABLKDecf::Create();
    node->packet = nullptr;
    // With a count of 0 and no packet, the first pull decodes nothing, adds no silence and goes
    // straight on to fetch a packet.
    node->count = 0;
    node->position = 0;
    node->version = r->version;
    node->taken = 0;
    FindPacketPlayer(r->voice, &node->handle, &node->channel);
    return 0;
}

void MpegPacketDestroy(SNDFILTERSTATE* h) {
    auto* node = reinterpret_cast<MpegPacketNode*>(h);
    MpegShared* shared = node->shared;
    node->shared = nullptr;
    // The node lets go of its pointer before the count drops, and only the last of the two voices
    // goes on to free the record, so either voice may stop first.
    if (shared == nullptr || --shared->references > 0) return;
    // A later port-1 init would otherwise pick up the freed record through this pointer.
    if (gLastMpeg == shared) gLastMpeg = nullptr;
    CMpegL3DecF::Destroy(shared->decoder);
    SNDI_free(shared->right);
    SNDI_free(shared);
}

int MpegPacketInit(SNDFILTERSTATE* h, MIXPLAYINIT* r) {
    auto* node = reinterpret_cast<MpegPacketNode*>(h);
    h->process = &SFILTER_unpackmpegp;
    h->destroy = &MpegPacketDestroy;
    node->channels = uint8_t(r->channels);
    node->position = 0;
    node->count = 0;
    node->taken = 0;
    node->packet = nullptr;
    FindPacketPlayer(r->voice, &node->handle, &node->port);
    // The port-0 voice of a stereo sound must be set up just before its port-1 voice: the second
    // finds its partner only through the last record made. With no such record, the port-1 voice
    // makes one of its own.
    if (node->channels == 2 && node->port == 1 && gLastMpeg != nullptr) {
        node->shared = gLastMpeg;
        node->shared->references = 2;
        return 0;
    }
    auto* shared = static_cast<MpegShared*>(SNDI_alloc(int(sizeof(MpegShared)), "mpegdecode"));
    node->shared = shared;
    if (shared == nullptr) return -1;
    *shared = MpegShared{CMpegL3DecF::Create(), nullptr, 0, 0, 0, 1};
    // Only stereo records are published; a mono voice started in between does not replace the one
    // a port-1 voice is waiting for.
    if (node->channels == 2) gLastMpeg = shared;
    return 0;
}

CMTBLKDecf* NewMtDecoder() {
    CMTBLKDecf* decoder = CMTBLKDecf::Create();
    if (decoder == nullptr) return nullptr;
    // The state is read, changed and written back so that its other fields keep what the decoder
    // was created with.
    CMTBLKDecf::State state = decoder->GetState();
    state.readHeader = 1;
    decoder->SetState(state);
    return decoder;
}

int MtPosition(SNDFILTERSTATE* node) { return reinterpret_cast<MtNode*>(node)->position; }
int MtLoopPosition(SNDFILTERSTATE* node) { return reinterpret_cast<MtLoopNode*>(node)->position; }

int MtInit(SNDFILTERSTATE* h, MIXPLAYINIT* r) {
    auto* node = reinterpret_cast<MtNode*>(h);
    h->process = &SFILTER_unpackmtf;
    h->destroy = &DestroyBlockDecoder<MtNode, CMTBLKDecf>;
    node->decoder = NewMtDecoder();
    node->length = r->frames;
    node->position = 0;
    r->getframe = &MtPosition;
    if (node->decoder == nullptr) return -1;
    // Chosen by the sample's version, and set before the decoder receives its data.
    node->decoder->SetHeaderMode(r->version > 1 ? 1 : 0);
    const auto* data = static_cast<const uint8_t*>(r->data);
    return node->decoder->SetInput(data, CodedBound(data, r->databytes, data, r->frames), r->frames);
}

int MtLoopInit(SNDFILTERSTATE* h, MIXPLAYINIT* r) {
    auto* node = reinterpret_cast<MtLoopNode*>(h);
    h->process = &SFILTER_unpackmtlf;
    h->destroy = &DestroyBlockDecoder<MtLoopNode, CMTBLKDecf>;
    node->decoder = NewMtDecoder();
    node->position = 0;
    node->loopstart = r->loopstart < 0 ? 0 : r->loopstart;
    node->loopend = r->loopend;
    node->loopdata = static_cast<const uint8_t*>(r->loopdata);
    node->data = static_cast<const uint8_t*>(r->data);
    node->databytes = r->databytes;
    r->getframe = &MtLoopPosition;
    // As in the XA loop, the first input covers only the frames before loopstart. With a loopstart
    // of 0 it is empty, and the first pull moves on to the loop data at once.
    if (node->decoder != nullptr)
        node->decoder->SetInput(node->data, CodedBound(node->data, node->databytes, node->data, node->loopstart),
                                node->loopstart);
    return 0;
}

int MtPacketInit(SNDFILTERSTATE* h, MIXPLAYINIT* r) {
    auto* node = reinterpret_cast<MtPacketNode*>(h);
    h->process = &SFILTER_unpackmtpf;
    h->destroy = &DestroyBlockDecoder<MtPacketNode, CMTBLKDecf>;
    node->decoder = NewMtDecoder();
    node->packet = nullptr;
    node->count = 0;
    node->position = 0;
    node->version = r->version;
    node->taken = 0;
    FindPacketPlayer(r->voice, &node->handle, &node->channel);
    return 0;
}

// Takes the node's pointer by reference so that the node forgets the record even when the other
// voice still holds it.
void ReleaseVyShared(VyShared*& shared) {
    VyShared* s = shared;
    shared = nullptr;
    if (s == nullptr || --s->references > 0) return;
    // The record's kind is not stored in it, so all three slots are searched; a slot left pointing
    // at freed memory would be handed to the next port-1 voice.
    for (VyShared*& last : gLastVy)
        if (last == s) last = nullptr;
    CVyLayer3DecF::Destroy(s->decoder);
    SNDI_free(s->right);
    SNDI_free(s);
}

void VyDestroy(SNDFILTERSTATE* h) { ReleaseVyShared(reinterpret_cast<VyNode*>(h)->shared); }
void VyLoopDestroy(SNDFILTERSTATE* h) { ReleaseVyShared(reinterpret_cast<VyLoopNode*>(h)->shared); }
void VyPacketDestroy(SNDFILTERSTATE* h) { ReleaseVyShared(reinterpret_cast<VyPacketNode*>(h)->shared); }

// The port-1 voice of a stereo sample takes the record its port-0 voice made
// last; every other voice makes its own (null when memory is refused).
VyShared* TakeVyShared(int kind, int channels, int port, const char* tag) {
    // The kind is 0 for one-shot, 1 for looped and 2 for packet-fed. Separate slots keep a looped
    // voice from joining the decoder of a one-shot that was started at about the same time.
    if (channels == 2 && port == 1 && gLastVy[kind] != nullptr) {
        gLastVy[kind]->references = 2;
        return gLastVy[kind];
    }
    auto* shared = static_cast<VyShared*>(SNDI_alloc(int(sizeof(VyShared)), tag));
    if (shared == nullptr) return nullptr;
    *shared = VyShared{CVyLayer3DecF::Create(), nullptr, 0, 0, 0, 1, 0, 0, uint8_t(channels)};
    // Creation of the decoder can fail while the record itself exists. Such a record is still
    // handed out, and ProduceShared then yields zeros.
    if (shared->decoder != nullptr) shared->decoder->Reset();
    if (channels == 2) gLastVy[kind] = shared;
    return shared;
}

// n samples for one voice: decoded (the stereo port-0 voice leaving the
// second channel in the right-channel buffer) or, for the stereo port-1
// voice, copied from it. Zeros where the data ran out.
template <class Decoder>
int ProduceShared(SharedDecode<Decoder>* shared, int channels, int port, float* target, int n, const char* growTag) {
    const bool stereo = channels == 2;
    if (stereo && port == 1) {
        // If 200 samples wait and 256 are wanted, 200 are copied, 56 zeros follow and 256 is
        // returned. The port-0 voice therefore has to run before this one in each slice; otherwise
        // nothing is waiting yet.
        const int ready = shared->write - shared->read;
        const int copied = n < ready ? n : (ready > 0 ? ready : 0);
        if (copied > 0) std::memcpy(target, shared->right + shared->read, sizeof(float) * size_t(copied));
        ZeroFill(target, copied, n);
        shared->read = uint16_t(shared->read + copied);
        // Once all is read, the next decode writes at the front of the buffer again; without this
        // both indexes would climb with every slice and the buffer would grow along with them.
        if (shared->write == shared->read) shared->write = shared->read = 0;
        return n;
    }
    float* right = nullptr;
    if (stereo) {
        void* buffer = shared->right;
        // Room is needed behind what the second voice has not read yet, hence write + n.
        // SNDI_growarray may move the block, so the record's pointer is replaced when it succeeds.
        if (SNDI_growarray(growTag, &buffer, &shared->capacity, shared->write + n, int(sizeof(float))))
            shared->right = static_cast<float*>(buffer);
        // Tested on the capacity, so a failed growth leaves right null: the first voice still gets
        // its own channel, write does not move, and the second voice finds nothing new.
        if (shared->capacity >= shared->write + n) right = shared->right + shared->write;
    }
    float* outputs[2] = {target, right};
    const int got = shared->decoder != nullptr ? shared->decoder->Decode(outputs, n) : 0;
    ZeroFill(target, got, n);
    if (right != nullptr) {
        ZeroFill(right, got, n);
        // Advances by n and not by got, because the zeros behind the decoded samples count as
        // written. With 180 of 256 decoded, the second voice reads 180 samples and then 76 zeros,
        // in step with the first.
        shared->write = uint16_t(shared->write + n);
        if (shared->write == shared->read) shared->write = shared->read = 0;
    }
    // Unlike the port-1 path, this returns the samples really decoded; the looped unpacker takes a
    // short count as the end of its current piece.
    return got;
}

int VyPosition(SNDFILTERSTATE* node) {
    // The position lives in the shared record, so both voices of a stereo sample report the same
    // frame.
    const VyShared* shared = reinterpret_cast<VyNode*>(node)->shared;
    return shared != nullptr ? shared->position : 0;
}
int VyLoopPosition(SNDFILTERSTATE* node) { return reinterpret_cast<VyLoopNode*>(node)->position; }

int VyInit(SNDFILTERSTATE* h, MIXPLAYINIT* r) {
    auto* node = reinterpret_cast<VyNode*>(h);
    h->process = &SFILTER_unpackvylayer3;
    h->destroy = &VyDestroy;
    r->getframe = &VyPosition;
    // Worked out before TakeVyShared, which may itself set gLastVy[0] and so change the answer.
    // Only the voice that makes the record gives the decoder its data; a joining voice must not
    // hand it over a second time.
    const bool fresh = !(r->channels == 2 && h->port == 1 && gLastVy[0] != nullptr);
    node->shared =
        TakeVyShared(0, r->channels, h->port, r->channels == 2 ? "StereoVyLayer3Decode" : "MonoVyLayer3Decode");
    if (node->shared == nullptr) return -1;
    if (fresh && node->shared->decoder != nullptr) {
        const auto* data = static_cast<const uint8_t*>(r->data);
        // There is no limit by sample count as for the block codecs: the decoder may read to the
        // end of the bank's bytes, or without a limit when their number is not known.
        node->shared->decoder->SetInput(data, BytesAt(data, r->databytes, data, 0x7FFFFFFF), r->frames);
    }
    node->shared->position = 0;
    node->shared->total = r->frames;
    node->shared->channels = uint8_t(r->channels);
    return 0;
}

int VyLoopInit(SNDFILTERSTATE* h, MIXPLAYINIT* r) {
    auto* node = reinterpret_cast<VyLoopNode*>(h);
    h->process = &SFILTER_unpackvylayer3l;
    h->destroy = &VyLoopDestroy;
    r->getframe = &VyLoopPosition;
    const bool fresh = !(r->channels == 2 && h->port == 1 && gLastVy[1] != nullptr);
    node->shared = TakeVyShared(1, r->channels, h->port,
                                r->channels == 2 ? "StereoLoopedVyLayer3Decode" : "LoopVyLayer3Decode");
    node->position = 0;
    node->channels = uint8_t(r->channels);
    node->loopstart = r->loopstart < 0 ? 0 : r->loopstart;
    node->loopend = r->loopend;
    node->loopdata = static_cast<const uint8_t*>(r->loopdata);
    node->data = static_cast<const uint8_t*>(r->data);
    node->databytes = r->databytes;
    // The check comes after the fields are filled, so that a node without a record still reports
    // its position; SFILTER_unpackvylayer3l plays silence for it.
    if (node->shared == nullptr) return -1;
    // Only the frames before loopstart are given here. SFILTER_unpackvylayer3l switches to
    // loopdata when they run out.
    if (fresh && node->shared->decoder != nullptr)
        node->shared->decoder->SetInput(node->data, BytesAt(node->data, node->databytes, node->data, 0x7FFFFFFF),
                                        node->loopstart);
    return 0;
}

int VyPacketInit(SNDFILTERSTATE* h, MIXPLAYINIT* r) {
    auto* node = reinterpret_cast<VyPacketNode*>(h);
    h->process = &SFILTER_unpackvylayer3p;
    h->destroy = &VyPacketDestroy;
    node->channels = uint8_t(r->channels);
    node->count = 0;
    node->position = 0;
    node->taken = 0;
    node->packet = nullptr;
    // Must come before TakeVyShared, which needs the port found here to decide between joining and
    // making a record. No input is given yet, as each packet brings its own.
    FindPacketPlayer(r->voice, &node->handle, &node->port);
    node->shared = TakeVyShared(2, r->channels, node->port, "vylayer3pdecode");
    return node->shared != nullptr ? 0 : -1;
}

// The packet members of the two shared-decoder codecs: the port-0 voice (or
// every voice of a sample that is not stereo) gives each packet to the
// decoder, resetting it unless the packet continues the previous one.
template <class Node>
int UnpackSharedPackets(Node* node, int frames, float* out, const char* invalidData, const char* badCount,
                        const char* growTag) {
    // This clears taken as well, so the value returned at the end counts the frames of this pull
    // alone.
    ReleaseTaken(node->handle, node->port, &node->taken);
    auto* shared = node->shared;
    if (shared == nullptr) return 0;
    // The port-1 voice of a stereo sound also fetches each packet, though it never decodes: it
    // needs the frame counts to stay in step, and its frames have to be reported as taken too.
    const bool decodes = node->channels != 2 || node->port == 0;
    int done = 0;
    while (done < frames) {
        if (node->position >= node->count) {
            int continuation = 0;
            int bytes = kUnboundedPacketBytes;
            const void* next = NextPacket(node->handle, node->port, &node->count, &continuation, &bytes);
            // With nothing queued, a pull that has already produced something is completed with
            // zeros. One that has nothing leaves the buffer alone and returns 0, which the time
            // stretcher passes up without using the buffer.
            if (next == nullptr) {
                if (done > 0) ZeroFill(out, done, frames);
                break;
            }
            if (decodes && shared->decoder != nullptr) {
                // A continuing packet carries on the previous stream, so the decoder must keep its
                // state; a fresh one must not inherit any.
                if (continuation == 0) shared->decoder->Reset();
                if (next == NoChannelData() ||
                    shared->decoder->SetInput(static_cast<const uint8_t*>(next), bytes, node->count) < 0)
                    SND_REPORT("%s", invalidData);
            }
            node->position = 0;
        }
        int n = node->count - node->position;
        if (n < 0) SND_REPORT(badCount, n);
        // A pull may span packets: with 60 frames left in the current one and 256 wanted, the
        // first round takes 60 and the next packet supplies the other 196.
        if (n > frames - done) n = frames - done;
        if (n <= 0) break;
        node->position += n;
        node->taken += n;
        ProduceShared(shared, node->channels, node->port, out + done, n, growTag);
        done += n;
    }
    // Counts packet frames only; zeros added because the queue ran dry are left out, since no
    // packet has to be released for them.
    return node->taken;
}

// The packet members of the block codecs (XA, MT): decode until the packet
// runs out, then take the next one. `prepare` (data, count, continuation,
// bytes) hands a packet to the decoder, or answers false for one it cannot
// decode; such packets, packets without data for the channel and the frames
// a packet counts but its bytes do not hold play as silence, for the
// packet's whole count across as many pulls as it takes, so that every
// channel of a sound takes the same frames from its packets.
template <class Node, class Prepare>
int UnpackBlockPackets(Node* node, int frames, float* out, Prepare prepare) {
    ReleaseTaken(node->handle, node->channel, &node->taken);
    int done = 0;
    while (done < frames && node->decoder != nullptr) {
        float* p = out + done;
        const int want = frames - done;
        // Without a packet the decoder is not asked at all, for it may still hold the rest of an
        // earlier one; the silence below then covers the frames.
        int got = node->packet != nullptr ? node->decoder->Decode(&p, want) : 0;
        // Makes up for frames the packet counts but the decoder did not give. With a count of 100,
        // position 60, got 10 and 256 wanted, 30 zeros follow and the position reaches 100.
        // Skipping them would let this channel run ahead of the others.
        if (got < want && node->position + got < node->count) {
            const int left = node->count - node->position - got;
            const int silent = left < want - got ? left : want - got;
            ZeroFill(out + done + got, 0, silent);
            got += silent;
        }
        node->position += got;
        node->taken += got;
        done += got;
        // Leaves before fetching when the pull is complete; the rest of the packet waits in the
        // decoder, or as uncounted silence, for the next pull.
        if (got >= want) break;
        // A local count, so the node's own stays as it was if no packet is queued; the node then
        // still sits at the end of its old packet and the next pull asks again.
        int32_t count = 0;
        int continuation = 0;
        int bytes = kUnboundedPacketBytes;
        const void* next = NextPacket(node->handle, node->channel, &count, &continuation, &bytes);
        if (next == nullptr) {
            if (done > 0) ZeroFill(out, done, frames);
            break;
        }
        node->position = 0;
        node->count = count > 0 ? count : 0;
        if (next == NoChannelData() || count <= 0 ||
            !prepare(static_cast<const uint8_t*>(next), count, continuation, bytes))
            node->packet = nullptr;
    }
    if (done > 0) MIX_checkoutput(frames, 4, out);
    return node->taken;
}

}  // namespace

int SFILTER_unpackmtf(SNDFILTERSTATE* h, int frames, float*, float* out, int) {
    auto* node = reinterpret_cast<MtNode*>(h);
    // The end is signalled on the pull after the last one with samples: that one was filled up
    // with zeros and moved position to the length or beyond.
    if (node->position >= node->length) return -1;
    int n = 0;
    if (node->decoder != nullptr) {
        float* p = out;
        n = node->decoder->Decode(&p, frames);
    }
    // A request the data no longer fills ends the sound even when the
    // decoder has nothing left to give.
    node->position += n < frames ? frames : n;
    ZeroFill(out, n, frames);
    MIX_checkoutput(frames, 4, out);
    return 1;
}

int SFILTER_unpackmtlf(SNDFILTERSTATE* h, int frames, float*, float* out, int) {
    auto* node = reinterpret_cast<MtLoopNode*>(h);
    CMTBLKDecf* decoder = node->decoder;
    int done = 0;
    int emptyRestarts = 0;  // a loop that yields nothing must not spin
    while (done < frames && decoder != nullptr) {
        float* p = out + done;
        const int want = frames - done;
        const int got = decoder->Decode(&p, want);
        done += got;
        node->position += got;
        if (got >= want) break;
        // An empty decode is normal when the last pull ended exactly at a piece's end or when
        // nothing precedes the loop, so two are allowed per pull and the third stops it. Without
        // loop data the first short decode ends the pull, and zeros fill the rest.
        if ((got == 0 && ++emptyRestarts > 2) || node->loopdata == nullptr) break;
        node->position = node->loopstart;
        // The loop is coded as a stream of its own, so the state of the piece before it is
        // replaced before the new input is set.
        decoder->SetState(CMTBLKDecf::State{0, 0, 1});
        // Plus 1 because loopend is inclusive: a loop from 100 to 299 has 200 frames.
        const int loopFrames = node->loopend - node->loopstart + 1;
        decoder->SetInput(node->loopdata, CodedBound(node->data, node->databytes, node->loopdata, loopFrames),
                          loopFrames);
    }
    ZeroFill(out, done, frames);
    MIX_checkoutput(frames, 4, out);
    return 1;
}

int SFILTER_unpackmtpf(SNDFILTERSTATE* h, int frames, float*, float* out, int) {
    auto* node = reinterpret_cast<MtPacketNode*>(h);
    return UnpackBlockPackets(node, frames, out, [node](const uint8_t* data, int count, int continuation, int bytes) {
        // The packet's first byte is not passed to the decoder, so a packet without even that byte
        // is refused and plays as silence.
        if (bytes < 1) return false;
        CMTBLKDecf::State state = node->decoder->GetState();
        // The header is read again only where a stream starts; a continuing packet goes on with
        // the settings the decoder already has.
        state.readHeader = continuation == 0 ? 1 : 0;
        // Newer packets start a stream afresh with nothing pending.
        if (node->version > 1 && continuation == 0) state.pending = 0;
        node->decoder->SetHeaderMode(node->version > 1 ? 1 : 0);
        node->decoder->SetState(state);
        node->packet = data + 1;
        // Four times 0x1FFFFFFF is the largest product that still fits an int, so larger counts
        // get the highest bound instead of an overflow.
        const int bound = count > 0x1FFFFFFF ? 0x7FFFFFFF : 4 * count;
        // The skipped first byte is taken off here too: for 100 frames in 301 bytes the decoder
        // may read 300 and not 400.
        node->decoder->SetInput(node->packet, bound < bytes - 1 ? bound : bytes - 1, count);
        return true;
    });
}

int SFILTER_unpackvylayer3(SNDFILTERSTATE* h, int frames, float*, float* out, int) {
    auto* node = reinterpret_cast<VyNode*>(h);
    VyShared* shared = node->shared;
    if (shared == nullptr || shared->position >= shared->total) return -1;
    const int left = shared->total - shared->position;
    // With a total of 1000 and pulls of 256, three pulls reach 768, the fourth takes 232 and adds
    // 24 zeros, and the fifth returns -1.
    const int n = frames < left ? frames : left;
    const int channels = shared->channels;
    ProduceShared(shared, channels, h->port, out, n, "VyLayer3 RightBuf");
    // The position is the sample's: in stereo the second voice moves it, so
    // that both voices end in the same slice.
    if (channels != 2 || h->port == 1) shared->position += n;
    ZeroFill(out, n, frames);
    MIX_checkoutput(frames, 4, out);
    return 1;
}

int SFILTER_unpackvylayer3l(SNDFILTERSTATE* h, int frames, float*, float* out, int) {
    auto* node = reinterpret_cast<VyLoopNode*>(h);
    VyShared* shared = node->shared;
    if (shared == nullptr) {
        ZeroFill(out, 0, frames);
        return frames;
    }
    // The second channel needs no loop handling of its own: the port-0 voice has already joined
    // the pieces in the right-channel buffer, so a plain copy plays the loop.
    if (node->channels == 2 && h->port == 1) {
        ProduceShared(shared, 2, 1, out, frames, "VyLayer3L RightBuf");
        node->position += frames;
        return frames;
    }
    int done = 0;
    int emptyRestarts = 0;
    while (done < frames) {
        const int want = frames - done;
        // A short piece leaves write at its start plus want. If 180 of 256 come, write is set back
        // by 76, and the next piece is decoded right behind the 180 samples in both channels.
        const int got = ProduceShared(shared, node->channels, h->port, out + done, want, "VyLayer3L RightBuf");
        node->position += got;
        if (got >= want) break;
        // The piece's zero tail stays only if the loop cannot fill it: the
        // right channel's write count steps back so that both channels go on
        // from the same sample.
        if (node->channels == 2) shared->write = uint16_t(shared->write - (want - got));
        done += got;
        // On each of these exits the zeros ProduceShared put behind the piece already fill the
        // output, so nothing more has to be cleared.
        if ((got == 0 && ++emptyRestarts > 2) || node->loopdata == nullptr || shared->decoder == nullptr) break;
        node->position = node->loopstart;
        // The loop data is decoded as a new stream, so what the decoder keeps from the end of the
        // last piece is dropped first.
        shared->decoder->Reset();
        // The loop data lies in the bank too: it is decoded no further than
        // the bank's bytes.
        const int loopFrames = node->loopend - node->loopstart + 1;
        shared->decoder->SetInput(node->loopdata, BytesAt(node->data, node->databytes, node->loopdata, 0x7FFFFFFF),
                                  loopFrames);
    }
    return frames;
}

int SFILTER_unpackvylayer3p(SNDFILTERSTATE* h, int frames, float*, float* out, int) {
    return UnpackSharedPackets(reinterpret_cast<VyPacketNode*>(h), frames, out,
                               "SNDSTRM_queue... - INTERNAL ERROR, INVALID VYLAYER3 DATA.\n",
                               "SFILTER_unpackvylayer3p - INTERNAL ERROR, maxframes = %i.\n", "VyLayer3P RightBuf");
}

int SFILTER_unpackpcmf(SNDFILTERSTATE* h, int frames, float*, float* out, int) {
    auto* node = reinterpret_cast<PcmNode*>(h);
    if (node->position >= node->length) return -1;
    int n = node->length - node->position;
    if (n > frames) n = frames;
    MIXI_convert16(n, node->data + node->position, out);
    ZeroFill(out, n, frames);
    // Moves by the whole request, even past the length. With 1000 samples and position 768, a pull
    // of 256 plays 232 samples and 24 zeros and leaves position at 1024, so the next pull returns
    // -1.
    node->position += frames;
    MIX_checkoutput(frames, 2, out);
    return 1;
}

int SFILTER_unpackpcmlf(SNDFILTERSTATE* h, int frames, float*, float* out, int) {
    auto* node = reinterpret_cast<PcmLoopNode*>(h);
    int done = 0;
    while (done < frames) {
        // For a loop from 100 to 299 at position 250, a pull of 256 takes 50 samples, wraps to
        // 100, takes the full 200, wraps again and takes 6, ending at position 106. A loop shorter
        // than the pull is repeated as often as needed.
        int n = node->loopend - node->position + 1;
        if (n > frames - done) n = frames - done;
        if (n <= 0) {
            // A position past the loop (a loop end of 0 or less) has nothing to play.
            ZeroFill(out, done, frames);
            break;
        }
        MIXI_convert16(n, node->data + node->position, out + done);
        node->position += n;
        done += n;
        // Wraps as soon as the last loop sample is taken, also at the very end of a pull, so the
        // next pull and the reported position start at loopstart.
        if (node->position > node->loopend) node->position = node->loopstart;
    }
    return 1;
}

int SFILTER_unpackxaf(SNDFILTERSTATE* h, int frames, float*, float* out, int) {
    auto* node = reinterpret_cast<XaNode*>(h);
    if (node->position >= node->length) return -1;
    int n = 0;
    if (node->decoder != nullptr) {
        float* p = out;
        n = node->decoder->Decode(&p, frames);
    }
    node->position += n;
    ZeroFill(out, n, frames);
    MIX_checkoutput(frames, 4, out);
    return frames;
}

int SFILTER_unpackxalf(SNDFILTERSTATE* h, int frames, float*, float* out, int) {
    auto* node = reinterpret_cast<XaLoopNode*>(h);
    CVyXABLKDecf* decoder = node->decoder;
    if (decoder == nullptr) {
        ZeroFill(out, 0, frames);
        return frames;
    }
    // A decoder can only be pointed at the start of a block, so the loop start is split into its
    // block boundary a and the d samples from there to the real start. If loopstart is three
    // blocks plus 5 samples, d is 5 and a is three blocks.
    const int d = node->loopstart % CVyXABLKDecf::kBlockSamples;
    const int a = node->loopstart - d;
    // The first input stops at a and not at loopstart, so that the decoder runs dry exactly where
    // its history has to be saved for the later passes.
    if (node->version < 2 && node->inputSet == 0) {
        decoder->SetInput(node->data, LoopBound(node, node->data, a), a);
        node->inputSet = 1;
    }
    int done = 0;
    int emptyRestarts = 0;  // a loop that yields nothing must not spin
    while (done < frames) {
        float* p = out + done;
        const int want = frames - done;
        const int got = decoder->Decode(&p, want);
        done += got;
        node->position += got;
        if (got >= want) break;
        // The output is cleared here because the loop is left with part of it unwritten; on the
        // other way out the pull is full.
        if (got == 0 && ++emptyRestarts > 2) {
            ZeroFill(out, done, frames);
            break;
        }
        if (node->version >= 2) {
            node->position = node->loopstart;
            const int loopFrames = node->loopend - node->loopstart + 1;
            // Without separate loop data, the loop is read from the start of the sample's data.
            const uint8_t* loop = node->loopdata != nullptr ? node->loopdata : node->data;
            decoder->SetInput(loop, LoopBound(node, loop, loopFrames), loopFrames);
            continue;
        }
        node->position = a;
        // A coded block takes 15 bytes, so a loop start in the fourth block gives an offset of 45.
        const int blockOffset = 15 * (a / CVyXABLKDecf::kBlockSamples);
        // Counted from the block boundary, so it covers the d samples before loopstart as well as
        // the loop up to and including loopend.
        const int loopFrames = node->loopend - a + 1;
        decoder->SetInput(node->data + blockOffset, LoopBound(node, node->data + blockOffset, loopFrames),
                          loopFrames);
        // On the first arrival the decoder has just played everything before a, so its history is
        // what the block at a was coded against. It is kept for later passes, which arrive from
        // the end of the loop with a different one.
        if (node->historySaved == 0) {
            float h1, h2;
            decoder->GetHistory(&h1, &h2);
            node->savedHistory[0] = h1;
            node->savedHistory[1] = h2;
            node->historySaved = 1;
            // The first pass keeps the d samples between a and loopstart, because they are the
            // rest of the part before the loop and have not been heard yet.
            float* q = out + done;
            const int first = decoder->Decode(&q, frames - done);
            if (first == 0 && node->position < node->loopend)
                SND_REPORT("SFILTER_unpackxalf - return value is zero when it shouldn't be.\n");
            done += first;
            node->position += first;
        } else {
            // Without the saved history, the block at a would be decoded from the samples at the
            // loop's end and come out different from the first pass.
            decoder->SetHistory(node->savedHistory[0], node->savedHistory[1]);
            // Later passes must begin at loopstart itself, so the d samples before it are decoded
            // and thrown away; position then stands at a + d, which is loopstart. One block is
            // room enough, as d is always smaller than a block.
            float discard[CVyXABLKDecf::kBlockSamples];
            float* q = discard;
            node->position += decoder->Decode(&q, d);
        }
    }
    MIX_checkoutput(frames, 4, out);
    return frames;
}

int SFILTER_unpackpcmpf(SNDFILTERSTATE* h, int frames, float*, float* out, int) {
    auto* node = reinterpret_cast<PcmPacketNode*>(h);
    ReleaseTaken(node->handle, node->channel, &node->taken);
    int done = 0;
    while (done < frames) {
        if (node->position >= node->count) {
            int bytes = kUnboundedPacketBytes;
            const void* next = NextPacket(node->handle, node->channel, &node->count, nullptr, &bytes);
            if (next == nullptr) {
                if (done > 0) ZeroFill(out, done, frames);
                break;
            }
            // A packet with no data for this channel is remembered as null while its count still
            // applies, so the channel uses up the same frames as the others.
            node->packet = next != NoChannelData() ? static_cast<const int16_t*>(next) : nullptr;
            node->position = 0;
            // Two bytes make a frame: a packet that counts 100 frames but brings 120 bytes has 60
            // to be heard and 40 of silence.
            node->audible = node->count < bytes / 2 ? node->count : bytes / 2;
        }
        int n = node->count - node->position;
        if (n > frames - done) n = frames - done;
        // A packet without data for this channel, and frames past its bytes, play silence.
        int heard = node->packet != nullptr ? node->audible - node->position : 0;
        // Once position has passed the audible part the difference is negative and becomes 0. In
        // the packet above, at position 40 with 60 frames to take, 20 are converted and 40 are
        // zeros.
        heard = heard < 0 ? 0 : heard > n ? n : heard;
        if (heard > 0) MIXI_convert16(heard, node->packet + node->position, out + done);
        ZeroFill(out + done, heard, n);
        node->position += n;
        node->taken += n;
        done += n;
    }
    return node->taken;
}

int SFILTER_unpackxapf(SNDFILTERSTATE* h, int frames, float*, float* out, int) {
    auto* node = reinterpret_cast<XaPacketNode*>(h);
    return UnpackBlockPackets(node, frames, out, [node](const uint8_t* data, int count, int, int bytes) {
        // Version 1 and older packets begin with two 16-bit samples for the decoder, and the coded
        // data starts 4 bytes in. They are copied out with memcpy because a packet need not be
        // aligned for 16-bit reads.
        if (node->version <= 1 && bytes >= 4) {
            // Old packets open with the decoder's history, newest sample first.
            int16_t recent, older;
            std::memcpy(&recent, data, 2);
            std::memcpy(&older, data + 2, 2);
            node->decoder->SetHistory(float(recent), float(older));
            data += 4;
            bytes -= 4;
        } else if (node->version <= 1) {
            // Too short even for the history, so the decoder is given no bytes; the packet is
            // still accepted with its frame count.
            bytes = 0;
        }
        node->packet = data;
        // Bounds the read by sample count as well as by the bytes left after the history, with
        // large counts held to what an int can take.
        const int bound = count > 0x1FFFFFFF ? 0x7FFFFFFF : 4 * count;
        node->decoder->SetInput(data, bound < bytes ? bound : bytes, count);
        return true;
    });
}

int SFILTER_unpackmpegp(SNDFILTERSTATE* h, int frames, float*, float* out, int) {
    auto* node = reinterpret_cast<MpegPacketNode*>(h);
    // Only the voice that decodes reports this, so a stereo sound does not report it twice; the
    // pull itself goes on.
    if (node->shared != nullptr && (node->channels != 2 || node->port == 0) && frames > 1024)
        SND_REPORT("SFILTER_unpackmpegp - INTERNAL ERROR, REQUESTED TOO MANY FRAMES.\n");
    return UnpackSharedPackets(node, frames, out, "SNDSTRM_queue... - INTERNAL ERROR, INVALID MPEG DATA.\n",
                               "SFILTER_unpackmpegp - INTERNAL ERROR, maxframes = %i.\n", "Layer3 RightBuf");
}

// The row times three plus the column gives the table index: code 22 is row 3, so its looped
// member is entry 10. Codes 4 and 22 have separate rows but are linked to the same functions, and
// -1 must be caught before indexing.
int SNDI_codecrow(int samplerep) {
    switch (samplerep) {
        case 8: return 0;
        case 10: return 1;
        case 4: return 2;
        case 22: return 3;
        case 16: return 4;
        case 23: return 5;
        default: return -1;
    }
}

// Has to run before a PCM voice is set up, as must each link function for its codec. The size
// stored with each init is what SNDI_makeunpacker allocates, so it must be that of the very node
// type the init casts to.
void SNDSYS_linkpcm() {
    gCodecs[0] = {&PcmInit, int(sizeof(PcmNode))};
    gCodecs[1] = {&PcmLoopInit, int(sizeof(PcmLoopNode))};
    gCodecs[2] = {&PcmPacketInit, int(sizeof(PcmPacketNode))};
}

void SNDSYS_linkxa() {
    gCodecs[3] = {&XaInit, int(sizeof(XaNode))};
    gCodecs[4] = {&XaLoopInit, int(sizeof(XaLoopNode))};
    gCodecs[5] = {&XaPacketInit, int(sizeof(XaPacketNode))};
}

// Both MT codes share their three members.
void SNDSYS_linkmt() {
    // Rows 2 and 3 fill entries 6 to 11.
    for (int row = 2; row <= 3; ++row) {
        gCodecs[row * 3] = {&MtInit, int(sizeof(MtNode))};
        gCodecs[row * 3 + 1] = {&MtLoopInit, int(sizeof(MtLoopNode))};
        gCodecs[row * 3 + 2] = {&MtPacketInit, int(sizeof(MtPacketNode))};
    }
}
// MPEG Layer III plays in packet mode only.
void SNDSYS_linklayer3() { gCodecs[4 * 3 + 2] = {&MpegPacketInit, int(sizeof(MpegPacketNode))}; }
void SNDSYS_linkvylayer3() {
    gCodecs[5 * 3] = {&VyInit, int(sizeof(VyNode))};
    gCodecs[5 * 3 + 1] = {&VyLoopInit, int(sizeof(VyLoopNode))};
    gCodecs[5 * 3 + 2] = {&VyPacketInit, int(sizeof(VyPacketNode))};
}

const CodecEntry* SNDI_codecentry(int index) {
    return index >= 0 && index < kCodecEntries ? &gCodecs[index] : nullptr;
}

// Picks the table entry, allocates and clears the node, sets its header and lets the codec's init
// fill in the rest. The caller owns the returned node; null means an unknown code, a codec not
// linked or no memory.
SNDFILTERSTATE* SNDI_makeunpacker(int samplerep, int playtype, int loopend, MIXPLAYINIT* record, const char* tag,
                                  uint8_t port, const char* unsupportedMessage) {
    const int row = SNDI_codecrow(samplerep);
    if (row < 0) {
        SND_REPORT("%s", unsupportedMessage);
        return nullptr;
    }
    int column;
    // A looped member is chosen only for a loopend above 0, so a sample with loopend 0 or negative
    // plays once.
    if (playtype == 1)
        column = loopend > 0 ? 1 : 0;
    else if (playtype == 0)
        column = 2;
    else {
        // Any other play type is reported and then treated as a one-shot from memory.
        SND_REPORT("MIX_play - UNSUPPORTED PLAY TYPE.\n");
        column = 0;
    }
    const CodecEntry& entry = gCodecs[row * 3 + column];
    if (entry.init == nullptr) {
        if (row == 4)
            SND_REPORT("MIX_playinit - LAYER 3 CODEC NOT INITED, CALL SNDSYS_linklayer3() FIRST.\n");
        else if (row == 5)
            SND_REPORT("MIX_playinit - VYLAYER3 CODEC NOT INITED, CALL SNDSYS_linkvylayer3() FIRST.\n");
        else
            SND_REPORT("MIX_play - CODEC NOT INITED.\n");
        return nullptr;
    }
    auto* node = static_cast<SNDFILTERSTATE*>(SNDI_alloc(entry.size, tag));
    if (node == nullptr) return nullptr;
    // The inits set only what they need and count on the rest being zero, such as the destroy
    // function of the PCM members or the shared pointer of a packet node.
    std::memset(node, 0, size_t(entry.size));
    node->destroy = nullptr;
    node->priority = kPriorityDecoder;
    // Must be set before init runs: the one-shot and looped VyLayer3 inits read the port to decide
    // whether the voice joins its partner's decoder.
    node->port = port;
    // The result is not looked at, so a node whose decoder could not be made is returned all the
    // same; the process functions check for a missing decoder or shared record themselves.
    entry.init(node, record);
    return node;
}

SNDFILTERSTATE* SNDI_unpackallinit(const void* data, int samplerep, int loopstart, int loopend, int channels,
                                   int frames, int voice, int version, int (**getframe)(SNDFILTERSTATE*)) {
    if (SNDI_codecrow(samplerep) < 0) {
        SND_REPORT("SNDI_unpackallinit - UNSUPPORTED SAMPLEREP.\n");
        // An unknown code falls back to 16-bit PCM after the report, so from here on the row is
        // valid.
        samplerep = 8;
    }
    const int row = SNDI_codecrow(samplerep);
    // No data pointer means the sound is fed by packets; the same test picks the play type passed
    // to SNDI_makeunpacker below, so the entry checked here is the one it uses.
    const int column = data == nullptr ? 2 : loopend > 0 ? 1 : 0;
    if (gCodecs[row * 3 + column].init == nullptr) {
        SND_REPORT("SNDI_unpackallinit - CODEC NOT INITED.\n");
        return nullptr;
    }
    // The last field, databytes, is 0: the size is not known here, so the caller vouches for the
    // memory. The record can be a local because the inits copy what they need out of it.
    MIXPLAYINIT record{data,    nullptr, channels, frames, loopstart, loopend, voice, int32_t(MIX_getfeatures()),
                       version, nullptr, 0};
    SNDFILTERSTATE* node =
        SNDI_makeunpacker(samplerep, data == nullptr ? 0 : 1, loopend, &record, "Unpack", 0, "");
    // Stays null for packet-fed sounds, whose inits provide no position function, so a caller has
    // to test it before use.
    if (getframe != nullptr) *getframe = record.getframe;
    return node;
}

}  // namespace Zod9
