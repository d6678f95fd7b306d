// SndPlayer1: the "SndPlayer" timer that sets requests up and feeds their
// blocks to the decoders, the stream parse function, and the process
// function that pulls decoded samples.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/audio/core/audio_check.h"
#include "engine/audio/core/endian.h"
#include "engine/audio/core/mixer.h"
#include "engine/audio/core/system.h"
#include "engine/audio/core/voice.h"
#include "engine/audio/plugins/plugin_common.h"
#include "engine/audio/plugins/snd_player.h"

namespace qv::audio::plugins {

using qv::core::filesys::Stream;
using qv::core::filesys::TapStruct;

namespace {

// A request's codec number is an index into this table, so the order of the entries is part of the
// data format and a new codec goes at the end.
const CodecEntry sCodecs[] = {
    {MakeId('X', 'a', 's', '0'), "Xas"},           {MakeId('V', 'L', '3', '0'), "VyLayer3"},
    {MakeId('P', '6', 'B', '0'), "Pcm16Big"},      {MakeId('V', 'X', 'm', '0'), "VyXma"},
    {MakeId('X', 'a', 's', '1'), "Xas1"},          {MakeId('V', 'L', '3', '1'), "VyLayer31"},
    {MakeId('L', '3', '2', 'P'), "VyLayer32Pcm"},  {MakeId('L', '3', '2', 'S'), "VyLayer32Spike"},
};
// Must equal the number of entries in sCodecs, because SetUpRequest compares the codec number with
// it before indexing the table.
constexpr int kCodecs = 8;
// Largest block accepted from a stream, in bytes with the 8-byte header included. ParseChunk's
// check text repeats the number as a literal, so change both together.
constexpr uint32_t kMaxStreamChunk = 196608;

}  // namespace

// ---- stream parsing ------------------------------------------------------------

Stream::ParseReturnValue SndPlayer1::ParseChunk(const uint8_t* data, uint32_t available, uint32_t, void* context,
                                                Stream::FilterFunction, void*, uint32_t* chunkSize) {
    // A block opens with two big-endian words, its size and its sample count. Nothing is decided
    // until both have arrived.
    if (available < 8) return Stream::PARSE_NONE;
    const uint32_t word = ReadBigEndian32(data);
    // The top bit of the size word marks the last block and the low 31 bits are the size, header
    // included. For example 0x80000400 is a last block of 1024 bytes.
    const bool last = (word & 0x80000000u) != 0;
    const uint32_t size = word & 0x7FFFFFFFu;
    // The context is the player itself, passed as this when QueueLoopRead queues a read. Without
    // one there is no system to report to, but the size is still judged.
    System* system = context != nullptr ? static_cast<SndPlayer1*>(context)->GetSystem() : nullptr;
    // A block the stream buffer can never hold would stall it for good.
    const bool sane = size > 8 && size <= kMaxStreamChunk;
    QVA_CHECK(system, sane, "(numBytes > 0) && (196608)", "qv::audio::core::SndPlayer1 - UNEXPECTED STREAM CHUNK SIZE.");
    // The stream gets a chunk only once the whole block has arrived, so SubmitBlock can read all
    // of it in one piece. chunkSize stays unwritten on this path.
    if (!sane || available < size) return Stream::PARSE_NONE;
    *chunkSize = size;
    if (!last) return Stream::PARSE_CHUNK;
    auto* writable = const_cast<uint8_t*>(data);
    // Rewriting the first byte from the masked size clears the last-block mark in the stream's own
    // buffer: 0x80000400 becomes 0x00000400. The buffer behind data therefore has to be writable.
    writable[0] = uint8_t(size >> 24);
    return Stream::PARSE_LAST_CHUNK;
}

// ---- feeding ---------------------------------------------------------------------

bool SndPlayer1::SubmitBlock(int slot, const uint8_t* block, Stream::ChunkInfo* chunk, bool reset, bool useSeek) {
    // Checks one block, takes the next decode slot for it and queues it on the request's decoder.
    // On failure no slot is taken, and the caller still owns the chunk.
    System* system = GetSystem();
    RequestInternal& r = mpRequests[slot];
    RequestExternal& ext = mpExternal[slot];
    // Memory blocks do not pass through ParseChunk, so the last-block mark is masked off here as
    // well.
    const uint32_t bytes = ReadBigEndian32(block) & 0x7FFFFFFFu;
    const int32_t samples = int32_t(ReadBigEndian32(block + 4));
    QVA_CHECK(system, bytes > 8, "numBytes > 8", "SndPlayer1: block too small");
    QVA_CHECK(system, samples > 0, "numSamples > 0", "SndPlayer1: empty block");
    QVA_CHECK(system, samples <= r.numSamples, "numSamples <= pRequestInternal->numSamples", "SndPlayer1: block too long");
    QVA_CHECK(system, r.pDecoder != nullptr, "pRequestInternal->pDecoder", "SndPlayer1: no decoder");
    // A block that breaks these would have the decoder read outside it.
    if (bytes <= 8 || samples <= 0 || samples > r.numSamples || r.pDecoder == nullptr ||
        (chunk != nullptr && bytes > chunk->size)) {
        r.numSamples = 0;  // the process function retires it
        return false;
    }
    // The slot is overwritten without a test, so callers must see to it that it is free. A slot
    // goes from free to submitted here, to consumed in Process once its samples are played, and
    // back to free in Timer.
    DecodeSlot& s = mSlots[mNextSlotToFill];
    ext.lastDecodeSlot = mNextSlotToFill;
    mNextSlotToFill = uint8_t((mNextSlotToFill + 1) % kDecodeSlots);
    // The start sample applies to the first block of a request that seeks. Later blocks, and the
    // loop block on each repeat, are decoded from their beginning.
    const int start = useSeek ? r.decoderStartSample : 0;
    s.chunk = chunk;
    // The stream is kept beside the chunk so that Timer can give the chunk back to the stream it
    // came from.
    s.stream = chunk != nullptr ? ext.stream : nullptr;
    s.state = DECODESLOT_SUBMITTED;
    s.request = uint8_t(slot);
    // Counts the samples the slot will really yield. A block of 1152 samples entered at sample 300
    // leaves 852 to play.
    s.samples = samples - start;
    s.played = 0;
    // The decoder gets the data after the 8-byte header and a length without it. Its flag has the
    // opposite sense of reset, hence the negation. The returned index lets Timer ask later whether
    // the decoder is done with the block.
    s.ringIndex = r.pDecoder->QueueRequest(block + 8, samples, !reset, start, useSeek ? ext.seekData : nullptr,
                                           useSeek ? ext.seekByte : 0, bytes - 8);
    // Adds the whole block, skipped samples included, because FeedRequest compares this count with
    // loopStart and numSamples, which are positions in the full sample.
    ext.samplesSubmitted += samples;
    // Memory blocks lie back to back, so the end of this one is the header of the next.
    // FeedRequest uses this to find the loop block.
    ext.nextRamBlock = block + bytes;
    return true;
}

// Takes the next parsed chunk from the stream and submits it. False can simply mean that no data
// has arrived yet; a request that cannot go on is marked by setting numSamples to 0.
bool SndPlayer1::SubmitStreamChunk(int slot, bool reset) {
    System* system = GetSystem();
    RequestInternal& r = mpRequests[slot];
    RequestExternal& ext = mpExternal[slot];
    if (ext.stream == nullptr) return false;
    // While the request is still queued, none of its chunks has been submitted. A read that is
    // already free at that point is treated as failed, and the request is given up.
    if (r.state == REQUESTSTATE_QUEUED && ext.streamerRequestId != 0 &&
        Stream::GetRequestStatus(ext.stream, ext.streamerRequestId) == Stream::REQUESTSTATE_FREE) {
        QVA_CHECK(system, false, "requestStatus != 0", "Stream request error - File not found?");
        r.numSamples = 0;
        return false;
    }
    Stream::ChunkInfo* chunk = Stream::GetChunk(ext.stream);
    if (chunk == nullptr) return false;
    QVA_CHECK(system, mSlots[mNextSlotToFill].state == DECODESLOT_FREE, "slotObtained", "SndPlayer1: no decode slot");
    // Counted before the submission and taken back below if that fails. Otherwise the bytes stay
    // counted until Timer releases the chunk.
    ext.streamBytesBuffered += int32_t(chunk->size);
    // SetUpRequest changes the state only after the first submission succeeds, so a queued state
    // here identifies the first block.
    const bool first = r.state == REQUESTSTATE_QUEUED;
    const bool useSeek = first && (r.entryStartSample != 0 || r.decoderStartSample != 0 || ext.prerollSamples != 0);
    if (!SubmitBlock(slot, chunk->pData, chunk, reset, useSeek)) {
        ext.streamBytesBuffered -= int32_t(chunk->size);
        // No decode slot took the chunk, so Timer would never release it; it has to go back here.
        Stream::ReleaseChunk(ext.stream, chunk);
        return false;
    }
    return true;
}

// Queues a new read of the stream file from the loop point, so that the blocks of the next pass
// follow those already read.
bool SndPlayer1::QueueLoopRead(int slot) {
    RequestExternal& ext = mpExternal[slot];
    if (ext.stream == nullptr || ext.loopPath == nullptr) return false;
    // The loop offset counts from the start of the streamed part: with that part at byte 4096 of
    // the file and a loop offset of 2048, reading begins at 6144. Doubles hold whole numbers
    // exactly up to 2^53, so the sum loses nothing for real file sizes.
    const uint32_t id = Stream::QueueFile(ext.stream, ext.loopPath,
                                          uint64_t(ext.streamFileOffset + double(ext.loopStartStreamOffset)), &ParseChunk, this);
    QVA_CHECK(GetSystem(), id != 0, "requestId", "SndPlayer1: loop read refused");
    return id != 0;
}

// Creates the decoder for a queued request and submits its first block. On false the request stays
// queued, and Timer calls again on a later tick unless the request has been retired by then.
bool SndPlayer1::SetUpRequest(int slot) {
    System* system = GetSystem();
    RequestInternal& r = mpRequests[slot];
    RequestExternal& ext = mpExternal[slot];
    // The lock covers the registry lookup, the creation of the decoder and the first submission.
    // There is no early return below, so each path reaches the Unlock.
    system->Lock();
    DecoderRegistry* registry = system->GetDecoderRegistry();
    DecoderDesc* handle = nullptr;
    if (ext.codec >= kCodecs) {
        ReportFailure(system, "codec < numCodecs",
                      "Unknown audio codec encountered in sample, you most likely need a newer VIRorarEvev library.",
                      __FILE__, __LINE__);
    } else {
        handle = FindPlayerDecoder(system, sCodecs[ext.codec], "qv::audio::core::SndPlayer1::Event(EVENT_PLAY/EVENT_PLAY1) - ");
    }
    if (handle != nullptr) {
        // One request may fill the entire slot ring with its blocks, so the decoder is created
        // with kDecodeSlots.
        r.pDecoder = registry->DecoderFactory(handle, r.numChannels, kDecodeSlots, system);
        QVA_CHECK(system, r.pDecoder != nullptr, "pDecoder",
                  "qv::audio::core::SndPlayer1 - Failed to created decoder instance for play request.");
    }
    bool ok = r.pDecoder != nullptr;
    if (ok) {
        const bool useSeek = r.entryStartSample != 0 || r.decoderStartSample != 0 || ext.prerollSamples != 0;
        if (ext.playType == SNDPLAYER_PLAYTYPE_STREAM) {
            ok = SubmitStreamChunk(slot, ext.firstBlockResets != 0);
            if (!ok) {
                // Nothing read yet: try again on a later tick.
                r.pDecoder->Release();
                // Cleared because the next attempt creates a new decoder, and a stale pointer
                // would be taken for a live one.
                r.pDecoder = nullptr;
            }
        } else {
            // A request with a memory part always starts from memory, even if the rest is
            // streamed. seekOffset has to land on a block header, since SubmitBlock reads the size
            // and sample count there.
            ok = SubmitBlock(slot, ext.firstRamBlock + ext.seekOffset, nullptr, ext.firstBlockResets != 0, useSeek);
        }
    }
    // Must come after the submission, because SubmitStreamChunk reads the queued state as a sign
    // of the first block.
    if (ok) r.state = REQUESTSTATE_FEEDING;
    system->Unlock();
    return ok;
}

// One submission for a request being fed; false when none was possible.
bool SndPlayer1::FeedRequest(int slot, bool* complete) {
    // Chooses the next block by comparing the samples submitted so far with the loop start and the
    // end. Take a memory sample of 48000 samples looping from 12000: set-up submits the first
    // 12000, the next call remembers and submits the loop block of 36000, and each later call
    // rewinds the count to 12000 and submits that block again.
    RequestInternal& r = mpRequests[slot];
    RequestExternal& ext = mpExternal[slot];
    *complete = false;
    const bool ram = ext.playType == SNDPLAYER_PLAYTYPE_RAM;
    const bool giga = ext.playType == SNDPLAYER_PLAYTYPE_GIGASAMPLE;
    const bool loopInRam = r.loopStart >= 0 && (ram || (giga && r.loopStart < ext.ramSamples));
    // The test is for equality, so a block boundary must fall exactly on the loop start; a block
    // that runs across it would be missed. Streams also come back here when the loop read was
    // queued but its first chunk had not arrived, which avoids queueing the read twice.
    if (r.loopStart >= 0 && ext.samplesSubmitted == r.loopStart) {
        // The loop's first block: a looped memory sample is split in two there.
        if (loopInRam) {
            ext.loopRamBlock = ext.nextRamBlock;
            return SubmitBlock(slot, ext.loopRamBlock, nullptr, true, false);
        }
        // The decoder is reset at the loop block on the first pass just as on the repeats, so each
        // pass decodes it from the same state.
        return SubmitStreamChunk(slot, true);
    }
    if (ext.samplesSubmitted >= r.numSamples) {
        if (r.loopStart < 0) {
            *complete = true;
            return true;
        }
        // Rewound before anything is submitted, because SubmitBlock adds the loop block's samples
        // to this count.
        ext.samplesSubmitted = r.loopStart;
        if (ram || (giga && loopInRam)) {
            // loopRamBlock stays null when the loop starts at sample 0, since the first block was
            // then submitted by set-up; the loop block is the first block in that case.
            const uint8_t* block = ext.loopRamBlock != nullptr ? ext.loopRamBlock : ext.firstRamBlock;
            // The memory part plays first on each repeat. The read for the streamed remainder is
            // queued now so that it can arrive in the meantime.
            if (giga && ext.ramSamples < r.numSamples) QueueLoopRead(slot);
            return SubmitBlock(slot, block, nullptr, true, false);
        }
        if (!QueueLoopRead(slot)) return false;
        return SubmitStreamChunk(slot, true);
    }
    QVA_CHECK(GetSystem(), !ram,
              "pRequestExternal->playType == SNDPLAYER_PLAYTYPE_STREAM || pRequestExternal->playType == "
              "SNDPLAYER_PLAYTYPE_GIGASAMPLE",
              "SndPlayer1: a memory sample has no further blocks");
    // A memory sample is one block, or two when split at the loop start, and both are handled
    // above. Coming here means the block counts do not add up to numSamples, so the request is
    // retired.
    if (ram) {
        r.numSamples = 0;
        return false;
    }
    return SubmitStreamChunk(slot, false);
}

// Periodic work in a fixed order: release played slots, free finished requests, publish the
// position, then feed as many blocks as the slot ring takes. Slots come before requests because
// releasing one consults the decoder of its request.
void SndPlayer1::Timer(void* userData, float) {
    auto* self = static_cast<SndPlayer1*>(userData);
    if (self->GetVoice() != nullptr && self->GetVoice()->IsExpelled()) return;
    for (DecodeSlot& s : self->mSlots) {
        if (s.state != DECODESLOT_CONSUMED) continue;
        RequestInternal& r = self->mpRequests[s.request];
        // Process may have played all of a slot's samples while the decoder still holds the block.
        // The chunk's memory must stay until the decoder's own entry is empty.
        if (r.pDecoder != nullptr && r.pDecoder->GetRequest(s.ringIndex)->numSamples != 0) continue;
        if (s.chunk != nullptr) {
            self->mpExternal[s.request].streamBytesBuffered -= int32_t(s.chunk->size);
            Stream::ReleaseChunk(s.stream, s.chunk);
        }
        s = DecodeSlot{};
    }
    // Frees from the oldest request onwards and stops at the first unfinished one. The guard ends
    // the loop after one round when the whole queue is finished.
    for (int guard = 0; guard < self->mMaxRequests && self->mpRequests[self->mNextRequestToFree].state == REQUESTSTATE_FINISHED;
         ++guard) {
        self->FreeRequest(self->mNextRequestToFree);
        self->mNextRequestToFree = uint8_t((self->mNextRequestToFree + 1) % self->mMaxRequests);
    }
    // Requests freed out of turn (a drop, a stolen stream) let the index pass them.
    for (int guard = 0; guard < self->mMaxRequests && self->mpRequests[self->mNextRequestToFree].state == REQUESTSTATE_FREE &&
                        self->mNextRequestToFree != self->mNextRequestToFill;
         ++guard)
        self->mNextRequestToFree = uint8_t((self->mNextRequestToFree + 1) % self->mMaxRequests);

    // With nothing active, the last published handle stays visible while position and length read
    // zero.
    if (!self->IsRequestActive(self->mHeadRequest)) {
        self->SetAttributeFloatNow(ATTRIBUTE_GETCURRENTREQUEST, self->mPublishedHandle);
        self->SetAttributeDoubleNow(ATTRIBUTE_GETSAMPLEPOSITION, 0.0);
        self->SetAttributeDoubleNow(ATTRIBUTE_GETSAMPLELENGTH, 0.0);
        return;
    }
    self->Publish(self->mHeadRequest);
    const float priority = self->GetVoice() != nullptr ? self->GetVoice()->GetPriority() : 100.0f;
    // Visits the requests in play order from the head, wrapping round: with 4 slots and the head
    // at 3 the order is 3, 0, 1, 2.
    for (int n = 0, slot = self->mHeadRequest; n < self->mMaxRequests; ++n, slot = (slot + 1) % self->mMaxRequests) {
        if (!self->IsRequestActive(slot)) continue;
        RequestInternal& r = self->mpRequests[slot];
        if (self->mpExternal[slot].poolStream != nullptr) self->mpExternal[slot].poolStream->priority = priority;
        // Returns rather than moving on to the next request. Process takes decode slots strictly
        // in ring order, so blocks of a later request must not get in ahead of this one's.
        if (r.state == REQUESTSTATE_QUEUED && !self->SetUpRequest(slot)) return;
        while (r.state == REQUESTSTATE_FEEDING) {
            // The ring is full, so feeding resumes on a later tick. Since completing a request
            // takes no slot, passing this test also leaves a free slot for setting up the request
            // behind it.
            if (self->mSlots[self->mNextSlotToFill].state != DECODESLOT_FREE) return;
            bool complete = false;
            if (!self->FeedRequest(slot, &complete)) return;
            if (complete) r.state = REQUESTSTATE_FEEDCOMPLETE;
        }
    }
}

// ---- processing ------------------------------------------------------------------

int SndPlayer1::PreProcess(PlugIn* plugIn, Mixer*, bool, int samplesWanted) {
    // Process has no sample count among its arguments, so the count is left here for it. It is
    // stored in 16 bits, which limits a pass to 65535 samples.
    static_cast<SndPlayer1*>(plugIn)->mSamplesRequested = uint16_t(samplesWanted);
    return 0;
}

// Produces at most one slot's worth of samples from the head request. It marks slots consumed and
// requests finished but frees neither; Timer does that.
int SndPlayer1::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<SndPlayer1*>(plugIn);
    System* system = self->GetSystem();
    const int requested = self->mSamplesRequested;
    if (self->mDeclick.Run(self, mixer, requested, self->mPreviousSampleRate)) return BUFFERSTATUS_AVAILABLE;

    int decoded = 0;
    // The loop goes round again only after retiring a request, so the guard allows for retiring
    // the whole queue in one pass.
    for (int guard = 0; guard <= self->mMaxRequests && self->IsRequestActive(self->mHeadRequest); ++guard) {
        const int head = self->mHeadRequest;
        RequestInternal& r = self->mpRequests[head];
        // Zero samples is the feeding side's mark for a request that cannot play. It is finished
        // without output and the next one gets its turn in the same pass.
        if (r.numSamples == 0) {
            r.state = REQUESTSTATE_FINISHED;
            self->AdvanceHead();
            continue;
        }
        // A change of rate or channel count takes a pass of its own, which yields no samples and
        // only announces the new format. No buffer then holds samples of two formats; the next
        // pass finds the formats equal and decodes.
        if (r.sampleRate != self->mPreviousSampleRate || r.numChannels != self->GetOutputChannels()) {
            mixer->SetSrcNumSamples(0);
            mixer->SetSrcNumChannels(r.numChannels);
            mixer->SetSrcSampleRate(r.sampleRate);
            self->mPreviousSampleRate = r.sampleRate;
            self->SetOutputChannels(r.numChannels);
            return BUFFERSTATUS_AVAILABLE;
        }
        // Steps over slots that were freed without being played, but never past the fill position.
        while (self->mSlots[self->mSlotConsumed].state == DECODESLOT_FREE && self->mSlotConsumed != self->mNextSlotToFill)
            self->mSlotConsumed = uint8_t((self->mSlotConsumed + 1) % kDecodeSlots);
        DecodeSlot* slot = &self->mSlots[self->mSlotConsumed];
        // Either nothing is submitted or the next block belongs to another request. The head has
        // no data yet, so the pass ends without samples.
        if (slot->state != DECODESLOT_SUBMITTED || slot->request != head) break;

        // A start time of 0 means start at once. The delay is worked out in output samples: a
        // frame or more away means wait, zero or less means the time has come or passed.
        if (r.startTime != 0.0) {
            const double delay = (r.startTime - mixer->GetTime()) * double(mixer->GetOutputSampleRate());
            if (delay >= double(MIXER_FRAME_SIZE)) break;
            if (delay <= 0.0) {
                r.startTime = 0.0;
            } else {
                // Rounded: frame times add up in binary fractions of a second.
                int n = int(std::lround(delay * double(mixer->GetPitchFactor())));
                // The pitch factor has turned output samples into source samples: a delay of 100
                // at factor 0.5 gives 50 samples of silence. The cap keeps the silence within what
                // this pass asked for.
                if (n > requested) n = requested;
                for (int c = 0; c < r.numChannels; ++c)
                    std::memset(mixer->GetOutputBuffer()->GetChannel(c), 0, sizeof(float) * size_t(n));
                mixer->SwapBuffers();
                mixer->SetSrcNumSamples(n);
                mixer->SetSrcNumChannels(r.numChannels);
                mixer->SetSrcSampleRate(r.sampleRate);
                r.startTime = 0.0;  // the next pass starts the sample
                return BUFFERSTATUS_AVAILABLE;
            }
        }

        self->mpCurrentDecoder = r.pDecoder;
        int available = slot->samples - slot->played;
        // A pass never crosses into the next slot. If 256 samples are wanted and the slot has 100
        // left, at most 100 are decoded and the rest waits for the next pass.
        const int n = requested < available ? requested : available;
        if (n > 0 && r.pDecoder != nullptr) {
            decoded = r.pDecoder->Process(mixer->GetOutputBuffer(), n);
            mixer->SwapBuffers();
        }
        mixer->SetSrcNumSamples(decoded);
        mixer->SetSrcNumChannels(r.numChannels);
        mixer->SetSrcSampleRate(r.sampleRate);
        // On the first pass of a request that seeks, the skipped part counts as played: entry
        // sample 4608 plus 300 starts the count at 4908, so the end test below still works on
        // positions in the full sample.
        if (self->mSamplesPlayed == 0) self->mSamplesPlayed = r.entryStartSample + r.decoderStartSample;
        self->mSamplesPlayed += decoded;
        slot->played += decoded;
        available -= decoded;
        self->Publish(head);
        if (self->mSamplesPlayed >= r.numSamples) {
            if (r.loopStart < 0) {
                QVA_CHECK(system, r.state == REQUESTSTATE_FEEDCOMPLETE, "pRequestInternal->state == REQUESTSTATE_FEEDCOMPLETE",
                          "SndPlayer1: played past the data fed");
                r.state = REQUESTSTATE_FINISHED;
                self->mpCurrentDecoder = nullptr;
                self->AdvanceHead();
                // The new head may not have been set up yet, in which case its decoder is still
                // null.
                if (self->IsRequestActive(self->mHeadRequest)) self->mpCurrentDecoder = self->mpRequests[self->mHeadRequest].pDecoder;
            } else {
                // Only the count moves back. The blocks of the next pass are already queued behind
                // this one by FeedRequest.
                self->mSamplesPlayed = r.loopStart;
            }
        }
        // Retires the drained slot and also any submitted slot after it that has nothing to play,
        // so the next pass starts on a slot with samples.
        while (available <= 0 && slot->state == DECODESLOT_SUBMITTED) {
            slot->state = DECODESLOT_CONSUMED;
            self->mSlotConsumed = uint8_t((self->mSlotConsumed + 1) % kDecodeSlots);
            slot = &self->mSlots[self->mSlotConsumed];
            if (slot->state == DECODESLOT_SUBMITTED) available = slot->samples - slot->played;
        }
        break;
    }
    // The head may have moved on during the pass, so the format comes from the player's own
    // record, which matches the samples just decoded.
    mixer->SetSrcNumChannels(self->GetOutputChannels());
    mixer->SetSrcSampleRate(self->mPreviousSampleRate);
    if (decoded == 0) {
        mixer->SetSrcNumSamples(0);
        // Reports unavailable only if samples were wanted; a request for none counts as met.
        return requested > 0 ? BUFFERSTATUS_UNAVAILABLE : BUFFERSTATUS_AVAILABLE;
    }
    self->mDeclick.Gather(self, mixer, decoded, self->mMaxChannels);
    QVA_CHECK(system, mixer->GetSrcSampleRate() >= 0.0f, "mixer->GetSrcSampleRate() >= 0", "We have left a negative sample rate in the mixer!");
    QVA_CHECK(system, mixer->GetSrcNumChannels() == self->GetOutputChannels(), "mixer->GetSrcNumChannels() == GetOutputChannels()",
              "We have left the wrong number of channels in the mixer");
    return BUFFERSTATUS_AVAILABLE;
}

// ---- descriptions for tools ----------------------------------------------------------

namespace {

const EnumMemberDescToolSide sExpelMembers[] = {
    {"EXPELMODE_LIVE", "Live", "The voice lives on after the request.", 0},
    {"EXPELMODE_DIE", "Die", "The voice decays and is expelled when the request is freed.", 1},
};
const EnumDescToolSide sExpelEnum = {"ExpelMode", "What becomes of the voice when the request is done.", 2, sExpelMembers};
const EnumMemberDescToolSide sBooleanMembers[] = {{"BOOLEAN_FALSE", "False", "No.", 0}, {"BOOLEAN_TRUE", "True", "Yes.", 1}};
const EnumDescToolSide sBooleanEnum = {"Boolean", "A yes or no answer.", 2, sBooleanMembers};
constexpr double kMaxTimeTool = 2251799813685248.0;
// One flat list whose order matters: the constructor parameter, the three attributes, then the
// parameters of each event in the order of sToolEvents. Names such as requestHandle repeat because
// each event lists its own.
const ParameterDescToolSide sTools[] = {
    {"maxRequests", "Max requests", "Request slots of the queue.", "N/A", 1, 1, 20, nullptr, nullptr},
    {"ATTRIBUTE_GETCURRENTREQUEST", "Current request", "Handle of the request at the head of the queue.", "handle", 0, 0, SndPlayer1::kMaxHandle, nullptr, nullptr},
    {"ATTRIBUTE_GETSAMPLEPOSITION", "Sample position", "Time played of the head request.", "seconds", 0, 0, kMaxTimeTool, nullptr, nullptr},
    {"ATTRIBUTE_GETSAMPLELENGTH", "Sample length", "Length of the head request; 0 when nothing plays.", "seconds", 0, 0, kMaxTimeTool, nullptr, nullptr},
    {"startTime", "Start time", "System time at which the request starts.", "seconds", 0, 0, kMaxTimeTool, nullptr, nullptr},
    {"streamFileOffset", "Stream file offset", "Byte offset of the streamed part in its file.", "bytes", 0, 0, kMaxTimeTool, nullptr, nullptr},
    {"pStreamFilePath", "Stream file path", "File holding the streamed part.", "N/A", 0, 0, 0, nullptr, nullptr},
    {"pRamData", "RAM data", "The asset's header and memory blocks.", "N/A", 0, 0, 0, nullptr, nullptr},
    {"streamPoolGuid", "Stream pool GUID", "The pool that lends the stream.", "N/A", 0, 0, 4294967295.0, nullptr, nullptr},
    {"expelMode", "Expel mode", "What becomes of the voice when the request is done.", "N/A", 0, 0, 1, &sExpelEnum, nullptr},
    {"requestHandle", "Request handle", "Handle issued for the request.", "handle", 0, 0, SndPlayer1::kMaxHandle, nullptr, nullptr},
    {"requestHandle", "Request handle", "The request asked about.", "handle", 0, 0, SndPlayer1::kMaxHandle, nullptr, nullptr},
    {"isRequestDone", "Is request done", "True once the request has played out or was dropped.", "N/A", 0, 0, 1, &sBooleanEnum, nullptr},
    {"requestHandle", "Request handle", "The request asked about.", "handle", 0, 0, SndPlayer1::kMaxHandle, nullptr, nullptr},
    {"streamBytesBuffered", "Stream bytes buffered", "Bytes of the streamed part read ahead.", "bytes", 0, 0, 4294967295.0, nullptr, nullptr},
    {"isFullyBuffered", "Is fully buffered", "True when nothing more needs reading.", "N/A", 0, 0, 1, &sBooleanEnum, nullptr},
    {"newStartTime", "New start time", "System time at which the request starts instead.", "seconds", 0, 0, kMaxTimeTool, nullptr, nullptr},
    {"requestHandle", "Request handle", "The request to move.", "handle", 0, 0, SndPlayer1::kMaxHandle, nullptr, nullptr},
    {"startTime", "Start time", "System time at which the request starts.", "seconds", 0, 0, kMaxTimeTool, nullptr, nullptr},
    {"streamFileOffset", "Stream file offset", "Byte offset of the streamed part in its file.", "bytes", 0, 0, kMaxTimeTool, nullptr, nullptr},
    {"seekTime", "Seek time", "Where in the sample to start.", "seconds", 0, 0, kMaxTimeTool, nullptr, nullptr},
    {"pStreamFilePath", "Stream file path", "File holding the streamed part.", "N/A", 0, 0, 0, nullptr, nullptr},
    {"pRamData", "RAM data", "The asset's header and memory blocks.", "N/A", 0, 0, 0, nullptr, nullptr},
    {"pSeekTable", "Seek table", "The asset's seek table, 4-byte aligned.", "N/A", 0, 0, 0, nullptr, nullptr},
    {"streamPoolGuid", "Stream pool GUID", "The pool that lends the stream.", "N/A", 0, 0, 4294967295.0, nullptr, nullptr},
    {"expelMode", "Expel mode", "What becomes of the voice when the request is done.", "N/A", 0, 0, 1, &sExpelEnum, nullptr},
    {"requestHandle", "Request handle", "Handle issued for the request.", "handle", 0, 0, SndPlayer1::kMaxHandle, nullptr, nullptr},
};
// Keep the events in the order their parameters have in sTools. Stop takes no parameters, so its
// structure name is null and it has no entries there.
const EventDescToolSide sToolEvents[] = {
    {"EVENT_PLAY", "PlayParams", "Play", "Queues a sample asset."},
    {"EVENT_STOP", nullptr, "Stop", "Drops every request; the output ramps to zero."},
    {"EVENT_ISREQUESTDONE", "IsRequestDoneParams", "Is request done", "Whether a request has played out."},
    {"EVENT_GETREQUESTBUFFERED", "GetRequestBufferedParams", "Get request buffered", "How much of a streamed request is read ahead."},
    {"EVENT_MODIFYSTARTTIME", "ModifyStartTimeParams", "Modify start time", "Moves the start of a request not yet started."},
    {"EVENT_PLAY1", "PlayParams1", "Play with seek", "Queues a sample asset, starting at a seek time."},
};
const PlugInDescToolSide sToolSide = {"Plays a queue of sample assets from memory, from a stream or both, stitched without gaps.",
                                      sTools, sToolEvents};

}  // namespace

const PlugInDescToolSide* SndPlayer1::RegisterToolSide() { return LinkToolSide(GetPlugInDescRunTime(), &sToolSide); }

}  // namespace qv::audio::plugins
