// Seek tables of streamed sample assets: they map a sample position to the
// byte position of a decodable block, the samples to decode before it
// (pre-roll) and the samples to discard. Stored big-endian, entries plain or
// run-length and variable-length coded. The table is outside data: every
// read is bounded by the bytes the caller says it holds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::audio::core {

class System;

struct SeekResult {
    const uint8_t* data;          // stream data at the entry; null when none or outside the bytes given
    uint64_t dataOffset;          // the same as a byte offset from the table's start
    int32_t entryStartSample;
    int32_t discardSamples;       // to drop after the pre-roll
    int32_t prerollSamples;
    int32_t streamSampleOffset;
    uint8_t version;              // the whole seek-data version byte
    uint16_t maxPreroll;
    int32_t lastEntry;
};

namespace SeekTable {

// Fills `result`; a table that cannot be used leaves it zeroed (play from
// the start). `size` is the number of readable bytes at `table`.
void Find(const uint8_t* table, size_t size, int seekSample, SeekResult* result, System* system);

// One signed value of the compressed stream at p (at most `size` bytes);
// the bytes used, or 0 when the value runs past the end.
int ReadVarInt(const uint8_t* p, size_t size, int32_t* value);

}  // namespace SeekTable

}  // namespace qv::audio::core
