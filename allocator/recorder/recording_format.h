// The allocation recording text: one record per line, a letter and fields,
// each field after one space. Pointers and flags are lowercase hexadecimal
// without prefix or leading zeros, at the full width of a pointer; sizes,
// counts, alignments and offsets are decimal; the flags field is left out
// when the flags are 0.
//
//   m result size [flags]                       Malloc
//   a result size alignment [flags]             MallocAligned, offset 0
//   o result size alignment offset [flags]      MallocAligned with an offset
//   c result count elementSize [flags]          Calloc
//   r result incoming size [flags]              Realloc
//   f pointer                                   Free
//
// The reader never looks past the end it is given: a recording is outside
// data and its last line may lack the line feed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vy::Allocator {

// Room for any one record, line feed and terminator included.
inline constexpr size_t kRecordBufferSize = 128;
inline constexpr size_t kMaxRecordFields = 5;

// The digits of `value` in `radix` (2-16, lowercase) and a terminator; *end
// points at the terminator. Another radix gives an empty text. The buffer
// needs 65 bytes for any value.
char* UIntToText(uint64_t value, char* buffer, int radix, char** end);

// Builds one record with its line feed into `buffer` (kRecordBufferSize bytes);
// returns its length. `fields` are the letter's fields in order, the flags last.
size_t FormatRecord(char letter, const uint64_t* fields, size_t fieldCount, uint32_t flags, char* buffer);

struct ParsedRecord {
    char mLetter;
    const char* mpText;  // the record from its letter, not terminated
    size_t mnTextLength;
    bool mbEmpty;        // nothing after the letter
    bool mbKnownLetter;
    size_t mnFieldsRead;  // fields converted before the first that failed
    uint64_t mFields[kMaxRecordFields];
};

// Reads the record at `cursor` (control bytes and bytes of 128 and above end
// it) and returns where the next one begins; returns `end` when there is none.
const char* ParseRecord(const char* cursor, const char* end, ParsedRecord* record);

}  // namespace Vy::Allocator
