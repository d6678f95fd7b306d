// Seek-table parsing and search.
#include "engine/audio/core/seek_table.h"

#include <cstring>

#include "engine/audio/core/audio_util.h"

namespace qv::audio::core {
namespace {

// Assembling the value byte by byte works on any host byte order and at any alignment. The casts
// come before the shifts so that a high first byte does not shift into the sign bit of an int. The
// caller must have checked that four bytes are readable.
uint32_t ReadBe32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

struct Entry {
    int32_t sampleAdvance;
    int32_t byteAdvance;
    int32_t samples;
    int32_t last;
};

// Reads entries from plain 16-byte records or from the four compressed
// columns; false at the end of the bytes.
class EntryReader {
  public:
    EntryReader(const uint8_t* p, size_t size, bool compressed) : mP(p), mSize(size), mCompressed(compressed) {}

    bool Next(Entry* e) {
        if (!mCompressed) {
            // mAt never passes mSize, so this unsigned difference cannot wrap, and a partial
            // record at the end counts as the end.
            if (mSize - mAt < 16) return false;
            e->sampleAdvance = int32_t(ReadBe32(mP + mAt));
            e->byteAdvance = int32_t(ReadBe32(mP + mAt + 4));
            e->samples = int32_t(ReadBe32(mP + mAt + 8));
            e->last = int32_t(ReadBe32(mP + mAt + 12));
            mAt += 16;
            return true;
        }
        // The four columns share one byte cursor. A column reads from it only when its current run
        // needs data, so the runs lie in the stream in the order in which this loop asks for them.
        // A failure halfway leaves the entry partly filled, and Find then stops without using it.
        int32_t* fields[4] = {&e->sampleAdvance, &e->byteAdvance, &e->samples, &e->last};
        for (int c = 0; c < 4; ++c)
            if (!NextValue(&mColumns[c], fields[c])) return false;
        return true;
    }

  private:
    struct Column {
        int64_t count = 0;
        bool each = false;
        uint32_t total = 0;  // wraps like the 32-bit sum it stands for
    };

    bool Read(int32_t* v) {
        const int used = SeekTable::ReadVarInt(mP + mAt, mSize - mAt, v);
        mAt += size_t(used);
        return used != 0;
    }

    // The header h opens a run. When h >= 0, one delta is added to the total and h + 1 entries
    // repeat it; when h < 0, each of 1 - h entries has its own delta. The total carries over
    // between runs: h = 3 with delta 1024 gives 1024 four times, then h = -1 with deltas 5 and -5
    // gives 1029 and 1024.
    bool NextValue(Column* c, int32_t* out) {
        int32_t v;
        if (c->count <= 0) {
            int32_t h;
            if (!Read(&h)) return false;
            if (h >= 0) {
                c->each = false;
                // The count is 64 bits wide because h + 1 and 1 - h can both exceed the 32-bit
                // range.
                c->count = int64_t(h) + 1;
                if (!Read(&v)) return false;
                c->total += uint32_t(v);
            } else {
                c->each = true;
                c->count = 1 - int64_t(h);
            }
        }
        if (c->each) {
            if (!Read(&v)) return false;
            c->total += uint32_t(v);
        }
        --c->count;
        *out = int32_t(c->total);
        return true;
    }

    const uint8_t* mP;
    size_t mSize;
    size_t mAt = 0;
    bool mCompressed;
    Column mColumns[4];
};

}  // namespace

// The first byte selects the length, and each longer form starts where the shorter one ends: 0 to
// 95, 96 to 6239, 6240 to 399455, 399456 to 25565279, then a raw 32-bit value. In all but the last
// form the lowest bit is the sign, and a set sign inverts every bit: byte 0x05 gives v = 2 with
// sign 1, so -3.
int SeekTable::ReadVarInt(const uint8_t* p, size_t size, int32_t* value) {
    if (size < 1) return 0;
    const uint32_t a = p[0];
    uint32_t v;
    uint32_t sign;
    int used;
    if (a <= 191) {
        v = a >> 1;
        sign = a & 1;
        used = 1;
    } else if (a <= 239) {
        if (size < 2) return 0;
        v = (((a << 7) & 0x1FFF) | (uint32_t(p[1]) >> 1)) + 96;
        sign = p[1] & 1;
        used = 2;
    } else if (a <= 251) {
        if (size < 3) return 0;
        v = (((uint32_t(p[1]) << 7) & 0x7FFF) | (uint32_t(p[2]) >> 1) | ((a << 15) & 0x7FFFF)) + 6240;
        sign = p[2] & 1;
        used = 3;
    } else if (a <= 254) {
        if (size < 4) return 0;
        v = ((((a << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]) & 0x3FFFFFF) >> 1) + 399456;
        sign = p[3] & 1;
        used = 4;
    } else {
        if (size < 5) return 0;
        *value = int32_t(ReadBe32(p + 1));
        return 5;
    }
    *value = int32_t(v ^ (0u - sign));
    return used;
}

void SeekTable::Find(const uint8_t* table, size_t size, int seekSample, SeekResult* result, System* system) {
    // Zeroing comes first so that each early return below already leaves the "play from the start"
    // answer.
    std::memset(result, 0, sizeof *result);
    if (table == nullptr || size < 8) return;
    const uint8_t headerVersion = table[0];
    if (headerVersion != 0) {
        QVA_CHECK(system, headerVersion == 1, "headerVersion == 1",
                  "qv::audio::core::SndPlayer1::Event(EVENT_PLAY1) - Unsupported Seek table version. This file is either corrupted or requires a newer version of the runtime.");
        return;
    }
    const uint8_t version = table[1];
    const uint16_t maxPreroll = uint16_t(table[2] << 8 | table[3]);
    const uint32_t dataOffset = ReadBe32(table + 4);
    // The high four bits choose the entry coding: 0 for plain records, 1 for compressed columns.
    const int dataVersion = version >> 4;
    if (dataVersion > 1) {
        ReportFailure(system, "false",
                      "qv::audio::core::SndPlayer1::Event(EVENT_PLAY1) - Unsupported Seek data version. This file is either corrupted or requires a newer version of the runtime.",
                      __FILE__, __LINE__);
        return;
    }
    EntryReader reader(table + 8, size - 8, dataVersion == 1);
    // The subtraction is done in 64 bits, so a small seekSample cannot overflow before the clamp
    // to 0.
    int64_t target = int64_t(seekSample) - maxPreroll;
    if (target < 0) target = 0;
    int64_t s = 0, b = 0, o = 0;
    SeekResult found{};
    Entry e;
    while (reader.Next(&e) && e.samples >= 0) {
        const int64_t end = s + e.samples;
        // The entry to decode from is the one that holds the target, which may lie before the one
        // that holds seekSample. With maxPreroll 100, entries of 1024 samples and seekSample 1050,
        // the target 950 picks entry 0: pre-roll 100, discard 950.
        if ((s <= target && target < end) || e.last == 1) {
            int64_t preroll = int64_t(seekSample) - s;
            if (preroll > maxPreroll) preroll = maxPreroll;
            found.dataOffset = dataOffset != 0 ? uint64_t(dataOffset) + uint64_t(b) : 0;
            // A negative sum of byte advances wraps to a huge unsigned offset, which fails the
            // size test and gives a null pointer.
            found.data = (dataOffset != 0 && found.dataOffset < size) ? table + found.dataOffset : nullptr;
            found.entryStartSample = int32_t(s);
            found.prerollSamples = int32_t(preroll);
            found.discardSamples = int32_t(int64_t(seekSample) - preroll - s);
            found.streamSampleOffset = int32_t(o);
            found.version = version;
            found.maxPreroll = maxPreroll;
            found.lastEntry = e.last;
        }
        // The result is published only once an entry reaches past seekSample. This also keeps s at
        // or below a non-negative seekSample, so the casts to int32_t lose nothing.
        if (seekSample < end) {
            *result = found;
            return;
        }
        o += e.sampleAdvance;
        b += e.byteAdvance;
        s = end;
    }
    // The end of the table came before the seek point: play from the start.
}

}  // namespace qv::audio::core
