// Fix-up and un-fix of action streams: checks, and the constant side table.
#include "kiv/script/interp/kiv_action_stream.h"

#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/function/kiv_movie_life.h"
#include "kiv/script/interp/kiv_action_opcodes.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/string/string_pool.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_simple_value.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

// Offset 0 stands for an absent text and passes, so a caller that needs a text has to rule out 0
// itself, as MakeConstant does. Any other offset needs a zero byte between it and the end of the
// data, which keeps later C-string reads inside. With size 100, offset 99 passes only if the last
// byte is zero, and offset 100 fails.
bool TextFits(const uint8_t* data, uint64_t size, uint32_t offset) {
    if (offset == 0) return true;
    if (offset >= size) return false;
    return std::memchr(data + offset, 0, size - offset) != nullptr;
}

// Compares by subtraction, so no sum of offset and bytes can wrap. With size 100 and offset 96, 4
// bytes fit and 5 do not. Callers multiply counts as 64-bit values for the same reason.
bool RangeFits(uint64_t size, uint64_t offset, uint64_t bytes) { return offset <= size && bytes <= size - offset; }

// One action of the stream, decoded for the checks.
struct Decoded {
    // Stays null or points at an undefined shape when Decode fails, so the fields may be used only
    // after it returned true.
    const KivOpcodeShape* shape = nullptr;
    uint32_t firstWord = 0;
    uint32_t next = 0;
};

// Turns the opcode at pos into its shape, the offset of its operand words and the offset of the
// next action. False means the action is undefined or runs past the movie data; nothing is read
// beyond the opcode byte here.
bool Decode(const KivMovieActions& movie, uint32_t pos, Decoded& out) {
    if (pos >= movie.size) return false;
    out.shape = KivGetOpcodeShape(movie.base[pos]);
    if (out.shape == nullptr || !out.shape->defined) return false;
    if (out.shape->wordCount == 0) {
        out.next = pos + 1 + out.shape->immediateBytes;
        return out.next <= movie.size;
    }
    // Operand words are aligned to 4 bytes from the start of the movie data. An opcode at 21 has
    // its first word at (21 + 1 + 3) & ~3 = 24, and with two words the next action starts at 32.
    out.firstWord = KivFirstWordOffset(pos, 0);
    if (!RangeFits(movie.size, out.firstWord, 4ull * out.shape->wordCount)) return false;
    out.next = out.firstWord + 4u * out.shape->wordCount;
    return true;
}

uint32_t Word(const KivMovieActions& movie, const Decoded& d, int i) {
    return KivRead32(movie.base + d.firstWord + 4u * static_cast<uint32_t>(i));
}

bool IsMethodCallOpcode(uint8_t op) {
    switch (op) {
        case KivOp::CallMethod:
        case KivOp::CallMethodPop:
        case KivOp::CallMethodSetVariable:
        case KivOp::CallMethodByConstantPop:
        case KivOp::CallMethodByConstantSetVariable:
            return true;
        default:
            return false;
    }
}

// Where control can go from the action at `pos` other than the next action
// (jumps, with-block ends, the ends of function records and try blocks, a
// skipped call); `visit` is called with each such target.
template <class Visit>
void ForEachTransfer(const KivMovieActions& movie, uint32_t pos, const Decoded& d, Visit&& visit) {
    // Targets are computed in 64 bits and passed on unchecked, so they may be negative or beyond
    // the data. Each visitor has to do its own range test before narrowing them.
    switch (movie.base[pos]) {
        case KivOp::DefineFunction:
            // The body follows the record directly, and its length is counted from the next
            // action. The walk still checks the body's actions, because they are part of the same
            // stream.
            visit(int64_t{d.next} + Word(movie, d, 3));
            break;
        case KivOp::DefineFunction2:
            visit(int64_t{d.next} + Word(movie, d, 4));
            break;
        case KivOp::Try: {
            // The three lengths are laid end to end. With the next action at 40 and lengths 12, 8
            // and 4, the targets are 52, 60 and 64.
            const int64_t tryEnd = int64_t{d.next} + Word(movie, d, 0);
            const int64_t catchEnd = tryEnd + Word(movie, d, 1);
            visit(tryEnd);
            visit(catchEnd);
            visit(catchEnd + Word(movie, d, 2));
            break;
        }
        case KivOp::DiscardCall:
            // The displacement is signed and counts from the byte after the opcode, not from the
            // next action.
            visit(int64_t{pos} + 1 + static_cast<int32_t>(KivRead32(movie.base + pos + 1)));
            break;
        default:
            break;
    }
    for (int i = 0; i < d.shape->wordCount; ++i) {
        const KivWord kind = d.shape->words[i];
        if (kind != KivWord::kJump && kind != KivWord::kBlockEnd) continue;
        // A jump counts from the end of its own word, not from the end of the action. With the
        // first word at 24 and a displacement of 12 in word 0, the target is 24 + 4 + 12 = 40.
        visit(int64_t{d.firstWord} + 4 * (i + 1) + static_cast<int32_t>(Word(movie, d, i)));
    }
}

// Builds the runtime value for one 8-byte table entry and returns it with a reference that the
// side table owns. The caller must have checked index against constantCount, since the entry is
// read without a test.
KivValue* MakeConstant(const KivMovieActions& movie, uint32_t index) {
    const uint8_t* entry = movie.constantFile + movie.constantTableOffset + 8ull * index;
    const int32_t type = static_cast<int32_t>(KivRead32(entry));
    const uint32_t bits = KivRead32(entry + 4);
    KivValue* value = nullptr;
    switch (type) {
        case kKivConstString:
            if (bits == 0 || !TextFits(movie.constantFile, movie.constantFileSize, bits)) break;
            // Returns ahead of the KivAddRef below: the pool's reference is the one the table
            // keeps, and ReleaseConstant gives it back through StringPool::Release.
            return StringPool::Intern(reinterpret_cast<const char*>(movie.constantFile + bits));
        case kKivConstUndefined:
            value = KivValueStatics::Undefined();
            break;
        case kKivConstRegister:
            value = GetRegister(static_cast<int32_t>(bits));
            break;
        case kKivConstBoolean:
            value = KivBoolean::Create(bits != 0);
            break;
        case kKivConstFloat: {
            float f;
            std::memcpy(&f, &bits, sizeof f);
            // The comparison also holds for negative zero, so both zeros become the integer 0. The
            // other floats stay floats.
            value = f == 0.0f ? static_cast<KivValue*>(KivInteger::Create(0)) : KivFloat::Create(f);
            break;
        }
        case kKivConstInteger:
            value = KivInteger::Create(static_cast<int32_t>(bits));
            break;
        case kKivConstLookup:
            value = GetLookup(static_cast<int32_t>(bits));
            break;
        default:
            break;
    }
    KIV_ASSERT_AS(value != nullptr, "pAtom");
    KivAddRef(value);
    return value;
}

// Undoes MakeConstant and clears the slot, so a constant released by UnfixActions is skipped when
// KivUnbindMovieActions later goes over the whole table. Interned strings go back to their pool;
// the rest drop a plain reference.
void ReleaseConstant(KivValue*& value) {
    if (value == nullptr) return;
    if (value->isString() && value->getVtblIndex() == KivVFT_StringValue) {
        StringPool::Release(static_cast<KivString*>(value));
    } else {
        value->Release();
    }
    value = nullptr;
}

// Holds the two passes over one stream: the first decodes actions and makes constants, the second
// tests control transfers against the action starts the first recorded. It needs start < size,
// which FixUpActions tests before creating it.
class Checker {
  public:
    Checker(KivMovieActions& movie, KivActionStream& stream) : mMovie(movie), mStream(stream) {}
    ~Checker() {
        if (mStarts != nullptr) KivFreeSized(mStarts);
    }

    void Run() {
        // One bit for each offset from start through size. With start 100 and size 120 the span is
        // 21 and the map takes 21 / 8 + 1 = 3 bytes.
        const uint32_t span = mMovie.size - mStream.start + 1;
        mStarts = static_cast<uint8_t*>(KivAllocateSized(span / 8 + 1));
        if (mStarts == nullptr) return;  // refused: the stream stays empty
        std::memset(mStarts, 0, span / 8 + 1);
        mStream.valid = WalkAndMake();
        // A target past the new end may have been cut off: repeat until stable.
        while (!CheckTargets()) mStream.valid = false;
    }

  private:
    // Offsets are relative to the stream's start: with start 100, offset 119 is bit 3 of byte 2.
    void MarkStart(uint32_t pos) { mStarts[(pos - mStream.start) / 8] |= static_cast<uint8_t>(1u << ((pos - mStream.start) % 8)); }
    bool IsStart(uint32_t pos) const {
        return (mStarts[(pos - mStream.start) / 8] & (1u << ((pos - mStream.start) % 8))) != 0;
    }

    // First pass: decode, check operands, make constants. Leaves validEnd at
    // the End action or at the first bad action.
    bool WalkAndMake() {
        uint32_t pos = mStream.start;
        for (;;) {
            // Set before the action is examined, so whichever check fails, the stream already ends
            // in front of it.
            mStream.validEnd = pos;
            Decoded d;
            if (!Decode(mMovie, pos, d)) return false;
            if (mMovie.base[pos] == KivOp::End) return true;
            if (IsMethodCallOpcode(mMovie.base[pos])) mStream.callsMethods = true;
            // Runs the delayed releases whenever the count of constants is a multiple of 16, zero
            // included. MakeConstants does the same inside long arrays.
            if ((mStream.constantsUsed & 15u) == 0) KivDelayedRelease::Flush();
            if (!CheckWords(d)) return false;
            // Marked after the operands passed, so the map holds accepted actions only. The End
            // action is left unmarked; TargetOk accepts it as validEnd.
            MarkStart(pos);
            pos = d.next;
        }
    }

    // Checks each operand word by its kind. Array kinds take their count from an earlier word of
    // the same action, so the order of words in the opcode shapes matters here. A failure may
    // leave constants already made; they stay counted in constantsUsed for UnfixActions.
    bool CheckWords(const Decoded& d) {
        for (int i = 0; i < d.shape->wordCount; ++i) {
            const uint32_t w = Word(mMovie, d, i);
            switch (d.shape->words[i]) {
                case KivWord::kPlain:
                case KivWord::kJump:
                case KivWord::kBlockEnd:
                    break;
                case KivWord::kText:
                    if (!TextFits(mMovie.base, mMovie.size, w)) return false;
                    break;
                case KivWord::kCatchName:
                    // With bit 4 set in the preceding word, this word is not used as a text offset
                    // and is not tested as one.
                    if ((Word(mMovie, d, i - 1) & 4u) == 0 && !TextFits(mMovie.base, mMovie.size, w)) return false;
                    break;
                case KivWord::kConstants:
                    if (!MakeConstants(Word(mMovie, d, i - 1), w)) return false;
                    break;
                case KivWord::kTexts: {
                    const uint32_t count = Word(mMovie, d, i - 1);
                    if (count != 0 && (w == 0 || !RangeFits(mMovie.size, w, 4ull * count))) return false;
                    for (uint32_t k = 0; k < count; ++k) {
                        if (!TextFits(mMovie.base, mMovie.size, KivRead32(mMovie.base + w + 4ull * k))) return false;
                    }
                    break;
                }
                case KivWord::kParameters: {
                    // The count is two words back. Entries are 8 bytes, with the text offset in
                    // the second half, so entry 2 has its text offset at w + 20.
                    const uint32_t count = Word(mMovie, d, i - 2);
                    if (count != 0 && (w == 0 || !RangeFits(mMovie.size, w, 8ull * count))) return false;
                    for (uint32_t k = 0; k < count; ++k) {
                        if (!TextFits(mMovie.base, mMovie.size, KivRead32(mMovie.base + w + 8ull * k + 4))) return false;
                    }
                    break;
                }
            }
        }
        return true;
    }

    // Makes values for an array of constant indexes, which must continue the movie's running index
    // without gaps or repeats. With runningIndex at 10, the array 10, 11, 12 passes, while 10, 12
    // stops after one constant.
    bool MakeConstants(uint32_t count, uint32_t arrayOffset) {
        if (count == 0) return true;
        if (arrayOffset == 0 || !RangeFits(mMovie.size, arrayOffset, 4ull * count)) return false;
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t index = KivRead32(mMovie.base + arrayOffset + 4ull * k);
            KIV_ASSERT_AS(index == mMovie.runningIndex, "nConstTableIndex == *pnCurrentConstantIndex");
            if (index != mMovie.runningIndex || index >= mMovie.constantCount) return false;
            KivValue* value = MakeConstant(mMovie, index);
            if (value == nullptr) return false;
            // Value, running index and stream count advance together, so the stream's constants
            // are exactly the slots from firstConstant on, constantsUsed of them.
            mMovie.constants[index] = value;
            ++mMovie.runningIndex;
            ++mStream.constantsUsed;
            if ((mStream.constantsUsed & 15u) == 0) KivDelayedRelease::Flush();
        }
        return true;
    }

    // The range test comes first, since IsStart indexes the map without one. Start bits beyond a
    // shortened validEnd remain set, but the same test excludes them.
    bool TargetOk(uint32_t target) const {
        return target >= mStream.start && target <= mStream.validEnd && (target == mStream.validEnd || IsStart(target));
    }

    // Second pass: every jump, with-block end, end of a function body or
    // try block, and the place a skipped call continues at lands on an
    // action of the stream (or its end). False after cutting the stream at a
    // bad one.
    bool CheckTargets() {
        for (uint32_t pos = mStream.start; pos < mStream.validEnd;) {
            Decoded d;
            // The result needs no test: the first pass decoded each action before validEnd.
            Decode(mMovie, pos, d);
            bool ok = true;
            ForEachTransfer(mMovie, pos, d, [this, &ok](int64_t target) {
                ok = ok && target >= 0 && target <= UINT32_MAX && TargetOk(static_cast<uint32_t>(target));
            });
            if (!ok) {
                // Cutting in front of the offending action makes validEnd strictly smaller, so the
                // repetition in Run comes to an end. Earlier actions that jumped beyond the new
                // end fail in the next round.
                mStream.validEnd = pos;
                return false;
            }
            pos = d.next;
        }
        return true;
    }

    KivMovieActions& mMovie;
    KivActionStream& mStream;
    uint8_t* mStarts = nullptr;
};

}  // namespace

bool KivBindMovieActions(KivMovieActions& movie, const uint8_t* base, uint32_t size, const uint8_t* constantFile,
                         uint32_t constantFileSize, uint32_t constantTableOffset, uint32_t constantCount) {
    // Overwrites whatever movie held without releasing it, so a bound movie has to be unbound
    // first.
    movie = KivMovieActions{};
    if (base == nullptr || constantFile == nullptr) return false;
    if (!RangeFits(constantFileSize, constantTableOffset, 8ull * constantCount)) return false;
    movie.base = base;
    movie.size = size;
    movie.constantFile = constantFile;
    movie.constantFileSize = constantFileSize;
    movie.constantTableOffset = constantTableOffset;
    movie.constantCount = constantCount;
    // The extra slot keeps the table allocated even for a movie without constants, which
    // FixUpActions needs because it refuses a null table.
    const size_t bytes = sizeof(KivValue*) * (constantCount + 1ull);
    movie.constants = static_cast<KivValue**>(KivAllocateSized(bytes));
    if (movie.constants == nullptr) return false;
    std::memset(movie.constants, 0, bytes);
    movie.life = KivNewMovieLife();
    if (movie.life != nullptr) return true;
    KivFreeSized(movie.constants);
    movie = KivMovieActions{};
    return false;
}

void KivUnbindMovieActions(KivMovieActions& movie) {
    // A run of the movie's code may be under way (a host call from one of
    // its functions released the movie): it stops before reading more.
    gKivActionInterpreter.AbandonRunsOf(movie);
    if (movie.constants != nullptr) {
        // The pool in force must not outlive the table it points into.
        KivValue* const* pool = gKivActionInterpreter.GetConstantPool();
        // The end of the table counts as inside, since an empty pool may point there.
        if (pool >= movie.constants && pool <= movie.constants + movie.constantCount) {
            gKivActionInterpreter.SetConstantPool(nullptr, 0);
        }
        // Has to come before the releases: stack entries may be borrowing values whose references
        // the table is about to give up.
        gKivActionInterpreter.stack.CountBorrowed();
        for (uint32_t i = 0; i < movie.constantCount; ++i) ReleaseConstant(movie.constants[i]);
        KivFreeSized(movie.constants);
    }
    // Functions made from the movie still hold the life: they see it unbound.
    if (movie.life != nullptr) {
        movie.life->bound = false;
        KivDropMovieLife(movie.life);
    }
    movie = KivMovieActions{};
}

bool FixUpActions(KivMovieActions& movie, uint32_t start, KivActionStream& out) {
    KIV_ASSERT_AS(movie.base != nullptr, "pBase");
    KIV_ASSERT_AS(movie.constants != nullptr, "aConstantFile");
    out = KivActionStream{};
    out.movie = &movie;
    out.start = start;
    out.validEnd = start;
    // Taken before the walk starts, so UnfixActions finds the slots even when the stream was cut
    // short.
    out.firstConstant = movie.runningIndex;
    // Such a stream is empty and keeps callsMethods at its default of true, the cautious answer.
    if (movie.base == nullptr || movie.constants == nullptr || start >= movie.size) return false;
    out.callsMethods = false;  // the walk sets it again
    Checker checker(movie, out);
    checker.Run();
    return out.valid;
}

void UnfixActions(KivMovieActions& movie, KivActionStream& stream) {
    if (movie.constants == nullptr) return;
    gKivActionInterpreter.stack.CountBorrowed();
    for (uint32_t i = 0; i < stream.constantsUsed; ++i) ReleaseConstant(movie.constants[stream.firstConstant + i]);
    // Rewinds only when this stream's constants are the last ones made. A stream with
    // firstConstant 10 and 4 constants takes runningIndex from 14 back to 10; at 20 it stays,
    // because a later stream still holds slots.
    if (movie.runningIndex == stream.firstConstant + stream.constantsUsed) movie.runningIndex = stream.firstConstant;
    stream.constantsUsed = 0;
    stream.validEnd = stream.start;
    stream.valid = false;
}

// Answers true whenever it cannot tell, so a false result can be relied on. from must be the start
// of an action, as decoding begins there.
bool KivRangeMayCallMethods(const KivActionStream& stream, uint32_t from, uint32_t to) {
    if (!stream.callsMethods) return false;
    const KivMovieActions* movie = stream.movie;
    if (movie == nullptr || movie->base == nullptr || from < stream.start || to > stream.validEnd) return true;
    for (uint32_t pos = from; pos < to;) {
        Decoded d;
        if (!Decode(*movie, pos, d) || IsMethodCallOpcode(movie->base[pos])) return true;
        bool leaves = false;
        ForEachTransfer(*movie, pos, d, [from, to, &leaves](int64_t target) {
            // A target equal to to counts as staying inside, since it is simply the end of the
            // run.
            leaves = leaves || target < int64_t{from} || target > int64_t{to};
        });
        if (leaves) return true;
        pos = d.next;
    }
    return false;
}
