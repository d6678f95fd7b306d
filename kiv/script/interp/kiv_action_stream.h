// Binding a movie's action streams to the runtime. The movie data stays
// byte for byte as loaded: the fix-up checks each stream and turns the
// movie's constants into runtime values held in a side table (indexed by
// constant index), and the interpreter reads texts and arrays through their
// stored 32-bit offsets. Un-fix releases those values again.
//
// The fix-up walks a stream to its End and checks every action: a defined
// opcode, operands inside the movie data, texts terminated inside it,
// constant indexes in stream order and inside the constant table, jump and
// with-block targets on an action of the stream. The first action that
// fails ends the stream there: the interpreter stops on reaching it.
#pragma once

#include <cstddef>
#include <cstdint>

class KivValue;
struct KivMovieLife;

// Constant-table entry types.
enum KivConstantType : int32_t {
    kKivConstString = 1,
    kKivConstUndefined = 3,
    kKivConstRegister = 4,
    kKivConstBoolean = 5,
    kKivConstFloat = 6,
    kKivConstInteger = 7,
    kKivConstLookup = 8,
};

struct KivMovieActions {
    const uint8_t* base = nullptr;  // the movie data
    uint32_t size = 0;
    // The constant table: `constantCount` 8-byte {type, value} entries;
    // string texts are offsets from `constantFile`.
    const uint8_t* constantFile = nullptr;
    uint32_t constantFileSize = 0;
    uint32_t constantTableOffset = 0;
    uint32_t constantCount = 0;
    // Side table: one referenced value per constant index fixed so far.
    KivValue** constants = nullptr;
    uint32_t runningIndex = 0;
    // Outlives the binding while functions made from the movie's code live.
    KivMovieLife* life = nullptr;
};

// A checked stream: the interpreter runs [start, validEnd).
struct KivActionStream {
    const KivMovieActions* movie = nullptr;
    uint32_t start = 0;
    uint32_t validEnd = 0;  // offset of the End action, or of the first bad action
    uint32_t firstConstant = 0;
    uint32_t constantsUsed = 0;
    bool valid = false;  // false when something ended it early
    // False when no run of the stream can reach a method call: such runs
    // never ask the running clip for its "super".
    bool callsMethods = true;
};

// Prepares the side table (general pool); false when refused or when the
// constant table does not fit the constant file.
bool KivBindMovieActions(KivMovieActions& movie, const uint8_t* base, uint32_t size, const uint8_t* constantFile,
                         uint32_t constantFileSize, uint32_t constantTableOffset, uint32_t constantCount);
// Releases every constant still held and frees the side table.
void KivUnbindMovieActions(KivMovieActions& movie);

// Checks the stream at `start` and makes its constants. Streams of one movie
// are fixed up in order; their constant indexes continue one running index.
// Returns `out.valid`.
bool FixUpActions(KivMovieActions& movie, uint32_t start, KivActionStream& out);
// Releases the stream's constants; streams are un-fixed in reverse order.
void UnfixActions(KivMovieActions& movie, KivActionStream& stream);
// True when a run of [from, to) of a fixed-up stream may reach a method
// call: one of its actions calls a method, or sends control outside the
// range (a jump, a block end, a skipped call, a nested record).
bool KivRangeMayCallMethods(const KivActionStream& stream, uint32_t from, uint32_t to);

// Little-endian reads of the movie data (bounds are the fix-up's job).
inline uint32_t KivRead32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}
inline uint16_t KivRead16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
// Offset of the first word of the action whose opcode is at `opcodeOffset`.
inline uint32_t KivFirstWordOffset(uint32_t opcodeOffset, uint32_t immediateBytes) {
    return (opcodeOffset + 1 + immediateBytes + 3u) & ~3u;
}
