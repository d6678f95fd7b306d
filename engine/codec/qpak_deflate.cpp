// The Qpak compressor. The match search, the cost of each command form and
// the order of literal flushes are part of the format's identity: archives
// made here must match archives made by the other packers byte for byte.
#include "engine/codec/qpak_deflate.h"

#include <algorithm>
#include <cstring>

#include "engine/codec/qpak_format.h"
#include "engine/core/debug/assert.h"

namespace qv::core::codec {
namespace {

// Compresses a whole input buffer into one stream in a single Exec call. Exec writes the header,
// borrows two tables from the allocator and passes the rest to Compress, which walks the input
// greedily, emitting either a match or one more pending literal at each step. Candidates come from
// hash chains: three bytes are mixed into a value of at most 16 bits, hashTable holds the newest
// position for it, and linkTable leads to older ones. The codec's buffer pointers and counts move
// only after success.
inline uint32_t HashAt(const uint8_t* p) { return ((p[0] << 8) | p[2]) ^ (p[1] << 4); }

// Bounded writer over the destination; every Put checks the room first.
struct Output {
    uint8_t* pos;
    uint8_t* end;

    // Byte and Bytes write unconditionally, so callers ask for the room of a command and its
    // literals together beforehand.
    bool Room(size_t n) const { return static_cast<size_t>(end - pos) >= n; }
    void Byte(uint32_t b) { *pos++ = static_cast<uint8_t>(b); }
    void Bytes(const uint8_t* from, size_t n) {
        if (n == 0) return;
        std::memcpy(pos, from, n);
        pos += n;
    }
};

// Writes literal blocks while more than three literals are pending; each
// block is the smaller of 112 and the pending count rounded down to 4.
bool FlushLiteralBlocks(Output& out, const uint8_t*& run, uint32_t& pending) {
    while (pending > 3) {
        // With 118 pending, the first block takes 112 and the second 6 & ~3 = 4, leaving 2 for the
        // next command to carry.
        const uint32_t block = std::min<uint32_t>(qpak::kMaxLiteralBlock, pending & ~3u);
        if (!out.Room(1 + block)) return false;
        out.Byte(qpak::kLiteralBlockBase + block / 4 - 1);
        out.Bytes(run, block);
        run += block;
        pending -= block;
    }
    return true;
}

}  // namespace

QpakDeflate::QpakDeflate(Vy::Allocator::ICoreAllocator* allocator, unsigned level) : ICodec(allocator, level) {
    Init(level);
}

// Changing the level of a ready codec needs End first; repeating the same level is accepted and
// just clears the counts.
void QpakDeflate::Init(unsigned level) {
    QV_ASSERT_MSG(level == DEFLATE_BEST_SPEED || level == DEFLATE_BEST_SIZE,
                  "Qpak compressor only supports BEST_SPEED or BEST_COMPRESSION");
    QV_ASSERT_MSG(!mReady || level == mLevel,
                  "To re-initialize with a different compression level, change the compression level, first call End");
    ClearCounts();
    mLevel = level;
    mReady = true;
}

void QpakDeflate::End() { mReady = false; }

ICodec::Status QpakDeflate::Exec(unsigned flags) {
    QV_ASSERT_MSG(mReady, "Error - codec not initialized - called Init first");
    QV_ASSERT_MSG(flags == FINISH,
                  "Error - Qpak deflator cannot be done in chunks.  Must pass the ICodec::FINISH flag the first "
                  "time Exec is done");
    QV_ASSERT_MSG(mOutputBytesAvailable >= 6, "The output buffer size must be at least 6 bytes to hold the header");
    const uint32_t n = mInputBytesAvailable;
    // Positions are kept in 32-bit signed table entries.
    if (!mReady || n > 0x7FFFFFFFu) return STATUS_ERROR;

    uint32_t word = qpak::kHeaderMagic;
    if (n > qpak::kLargestThreeByteSize) word |= qpak::kFlagLargeSizes;
    if (mLevel == DEFLATE_BEST_SPEED) word |= qpak::kFlagLevel1;
    const uint32_t headerBytes = qpak::HeaderBytes(word);
    if (mOutputBytesAvailable < headerBytes || (n > 0 && mInput == nullptr)) return STATUS_ERROR;

    uint8_t* out = mOutput;
    out[0] = static_cast<uint8_t>(word >> 8);
    out[1] = static_cast<uint8_t>(word);
    // The input size is stored most significant byte first. With headerBytes at 5 and n = 1000,
    // the shifts 16, 8 and 0 give 00 03 E8.
    for (uint32_t i = 2; i < headerBytes; ++i) out[i] = static_cast<uint8_t>(n >> (8 * (headerBytes - 1 - i)));

    // The mask also serves as a ring index into linkTable, which therefore has windowMask + 1
    // entries.
    const uint32_t windowMask = mLevel == DEFLATE_BEST_SPEED ? kWindowMaskLevel1 : kWindowMaskLevel9;
    auto* hashTable = static_cast<int32_t*>(mAllocator->Alloc(
        kHashTableEntries * sizeof(int32_t), "qv::core::codec::QpakDeflate::Exec::HashTbl", 0, 4));
    auto* linkTable = static_cast<int32_t*>(mAllocator->Alloc(
        (windowMask + 1) * sizeof(int32_t), "qv::core::codec::QpakDeflate::Exec::Link", 0, 4));
    int64_t written = -1;
    if (hashTable != nullptr && linkTable != nullptr)
        written = Compress(out + headerBytes, mOutputBytesAvailable - headerBytes, mInput, n, windowMask, hashTable,
                           linkTable);
    // Each table is tested separately, since one allocation may succeed while the other fails. The
    // sizes must equal those passed to Alloc.
    if (linkTable != nullptr) mAllocator->Free(linkTable, (windowMask + 1) * sizeof(int32_t));
    if (hashTable != nullptr) mAllocator->Free(hashTable, kHashTableEntries * sizeof(int32_t));
    if (written < 0) return STATUS_ERROR;

    const uint32_t total = headerBytes + static_cast<uint32_t>(written);
    mInput += n;
    mInputBytesAvailable = 0;
    mOutput += total;
    mOutputBytesAvailable -= total;
    mTotalOut += total;
    return STATUS_END;
}

int64_t QpakDeflate::Compress(uint8_t* dest, size_t destSize, const uint8_t* src, size_t srcSize,
                              uint32_t windowMask, int32_t* hashTable, int32_t* linkTable) {
    // Only hashTable needs clearing: -1 ends a chain, and a linkTable slot is read only for a
    // position that was inserted earlier.
    std::fill_n(hashTable, kHashTableEntries, -1);
    Output out{dest, dest + destSize};
    const uint8_t* run = src;   // first pending literal
    uint32_t pending = 0;
    // Counts the bytes left minus 4. Since a match is never longer than this, the final bytes stay
    // literals and the hash and comparison reads stay inside the input.
    int64_t remaining = static_cast<int64_t>(srcSize) - 4;
    int32_t p = 0;

    while (remaining >= 0) {
        const uint8_t* const here = src + p;
        int32_t bestLength = 2;
        int32_t bestCost = 2;
        int32_t bestDistance = 0;
        const int32_t maxLength = static_cast<int32_t>(std::min<int64_t>(remaining, qpak::kMaxMatchLength));
        const int32_t oldest = std::max<int32_t>(p - static_cast<int32_t>(windowMask), 0);
        const uint32_t hash = HashAt(here);

        // The walk ends at -1 or at a position before the window, whose ring slot may already
        // belong to a newer position.
        for (int32_t c = hashTable[hash]; c >= oldest; c = linkTable[c & windowMask]) {
            const uint8_t* const candidate = src + c;
            // A candidate can beat the best length only if it also agrees at this index, so one
            // comparison rejects most of the useless ones early.
            if (here[bestLength] != candidate[bestLength]) continue;
            int32_t length = 0;
            while (length < maxLength && here[length] == candidate[length]) ++length;
            if (length <= bestLength) continue;
            const int32_t distance = p - c - 1;
            // Cost is the command's size in bytes, and distance is stored one less than the real
            // one. Three bytes at distance 2000 cost 3 and save nothing, so they stay literals.
            const int32_t cost = (distance < 1024 && length <= 10) ? 2 : (distance < 0x4000 && length <= 67) ? 3 : 4;
            // The strict comparison keeps the nearer candidate when savings are equal.
            if (length - cost > bestLength - bestCost) {
                bestLength = length;
                bestCost = cost;
                bestDistance = distance;
                if (bestLength >= static_cast<int32_t>(qpak::kMaxMatchLength)) break;
            }
        }

        if (bestCost < bestLength && remaining >= 4) {
            // At most three literals may remain, because every match command has just two bits for
            // their count.
            if (!FlushLiteralBlocks(out, run, pending)) return -1;
            const uint32_t d = static_cast<uint32_t>(bestDistance);
            const uint32_t L = static_cast<uint32_t>(bestLength);
            if (!out.Room(bestCost + pending)) return -1;
            if (bestCost == 2) {
                // For d = 300, L = 5 and 2 pending literals the bytes are 0x20 | 0x08 | 2 = 0x2A,
                // then 0x2C.
                out.Byte(((d >> 8) << 5) | ((L - 3) << 2) | pending);
                out.Byte(d & 0xFF);
            } else if (bestCost == 3) {
                // For d = 5000, L = 20 and 1 pending literal the bytes are 90 53 88.
                out.Byte(0x80 | (L - 4));
                out.Byte((pending << 6) | (d >> 8));
                out.Byte(d & 0xFF);
            } else {
                // For d = 20000, L = 300 and no pending literals the bytes are C4 4E 20 27; L - 5
                // = 295 is split between the first and last byte.
                out.Byte(0xC0 | ((d >> 16) << 4) | (((L - 5) >> 8) << 2) | pending);
                out.Byte((d >> 8) & 0xFF);
                out.Byte(d & 0xFF);
                out.Byte((L - 5) & 0xFF);
            }
            out.Bytes(run, pending);
            pending = 0;
            // Every position covered by the match is inserted, so later matches can start inside
            // it.
            for (int32_t q = p; q < p + bestLength; ++q) {
                const uint32_t h = HashAt(src + q);
                linkTable[q & windowMask] = hashTable[h];
                hashTable[h] = q;
            }
            p += bestLength;
            run = src + p;
            remaining -= bestLength;
        } else {
            linkTable[p & windowMask] = hashTable[hash];
            hashTable[hash] = p;
            ++pending;
            ++p;
            --remaining;
        }
    }

    // Adds the bytes the loop left over: 3 after an input of four or more bytes, or the whole of a
    // shorter one.
    pending += static_cast<uint32_t>(remaining + 4);
    if (!FlushLiteralBlocks(out, run, pending)) return -1;
    if (!out.Room(1 + pending)) return -1;
    // The stop command is written even for empty input, and carries the last zero to three
    // literals.
    out.Byte(qpak::kStopBase + pending);
    out.Bytes(run, pending);
    return out.pos - dest;
}

}  // namespace qv::core::codec
