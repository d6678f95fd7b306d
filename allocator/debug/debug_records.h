// The debug-record format shared by every allocator that keeps debug data:
// a 16-bit length word holding the size of the records in front of it, and
// records stacked downward from it, each being (in ascending address order)
// its data, its 16-bit id and its 16-bit data size. Callers check that the
// length word's total fits their block before they walk it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Vy::Allocator::DebugRecords {

using LengthWord = uint16_t;
constexpr size_t kWordBytes = sizeof(LengthWord);
constexpr size_t kRecordHeader = 2 * kWordBytes;

inline size_t ReadWord(const char* at) {
    LengthWord word;
    memcpy(&word, at, sizeof word);
    return word;
}
inline void WriteWord(char* at, size_t value) {
    const LengthWord word = LengthWord(value);
    memcpy(at, &word, sizeof word);
}

// True when the records the length word counts lie at or above `begin`.
inline bool RecordsFit(const char* begin, const char* lengthWord) {
    return size_t(lengthWord - begin) >= ReadWord(lengthWord);
}

// The data of record `id`, or null (also when a record runs below the records' bottom).
inline char* Find(char* lengthWord, uint32_t id, size_t* size) {
    const char* bottom = lengthWord - ReadWord(lengthWord);
    for (char* cur = lengthWord; cur > bottom;) {
        if (cur - kRecordHeader < bottom) return nullptr;
        const size_t n = ReadWord(cur - kWordBytes);
        const size_t recordId = ReadWord(cur - kRecordHeader);
        char* start = cur - kRecordHeader - n;
        if (start < bottom) return nullptr;
        if (recordId == id) {
            if (size) *size = n;
            return start;
        }
        cur = start;
    }
    return nullptr;
}

// Adds a record of `size` bytes below the lowest one (copying `source` when
// given); null when it would not fit at or above `begin`.
inline char* Add(const char* begin, char* lengthWord, uint32_t id, const void* source, size_t size) {
    const size_t total = ReadWord(lengthWord);
    const size_t newTotal = total + size + kRecordHeader;
    if (newTotal > 0xFFFF || size_t(lengthWord - begin) < newTotal) return nullptr;
    char* top = lengthWord - total;
    WriteWord(top - kWordBytes, size);
    WriteWord(top - kRecordHeader, id);
    char* field = top - kRecordHeader - size;
    if (source) memcpy(field, source, size);
    WriteWord(lengthWord, newTotal);
    return field;
}

}  // namespace Vy::Allocator::DebugRecords
