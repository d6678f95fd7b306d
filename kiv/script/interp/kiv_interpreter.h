// The action interpreter: runs fixed-up action streams on the simulation
// thread. One instance, gKivActionInterpreter, re-entered by calls.
#pragma once

#include <cstdint>

#include "kiv/script/core/kiv_nesting.h"
#include "kiv/script/debug/kiv_debug_call_stack.h"
#include "kiv/script/debug/kiv_profiler.h"
#include "kiv/script/interp/kiv_action_stream.h"
#include "kiv/script/core/kiv_debug_print.h"
#include "kiv/script/interp/kiv_value_stack.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_runtime_blocks.h"
#include "kiv/script/value/kiv_value.h"
#include "kiv/script/value/kiv_value_header.h"

#include "kiv/script/string/vy_string.h"

class KivValue;
class KivReferenceVisitor;
class KivScriptFunctionBase;

struct KivInterpreterSizes {
    int32_t iValueStackSize = 384;
    int32_t iObjectStackSize = 32;
    bool bInterpreterSkipFlag = false;
    bool bProfilerEnabled = false;
};

// One record per running stream.
struct KivExecContext {
    const KivActionStream* stream = nullptr;
    const KivMovieActions* movie = nullptr;
    // The movie data, kept here so that ending a run whose movie has gone
    // reads nothing of the movie's record.
    const uint8_t* base = nullptr;
    const uint8_t* pInstruction = nullptr;
    const uint8_t* pEnd = nullptr;  // the stream's checked end, or the bounded end if sooner
    bool bounded = false;
    KivValue* pCurrentContext = nullptr;
    KivValue* pCurWith = nullptr;  // one reference
    const uint8_t* pRemoveWithAt = nullptr;
    KivValue* pSuper = nullptr;
    bool lastWasEnd = false;
    KivValue* pParentAnim = nullptr;
    KivExecContext* outer = nullptr;  // the stream this one runs inside
    // The main loop looks closer only once the instruction reaches this:
    // the sooner of the end and the with-block's end, or the movie's base
    // (every action) once the run is done or an exception is pending.
    const uint8_t* pStop = nullptr;

    // Ends the run before the next action (the only way to end it: the main
    // loop looks at the flag only once it reaches pStop, which this moves).
    void Finish() {
        bDone = true;
        pStop = base;
    }
    // The movie's code was unbound under the run (a host call released the
    // movie): the run ends before its next action as at its end, and no
    // handler of it reads the movie again.
    void Abandon() {
        lastWasEnd = true;
        bAbandoned = true;
        Finish();
    }
    bool IsAbandoned() const { return bAbandoned; }
    // The with-block ends at `removeAt` (null: no with-block).
    void SetRemoveWithAt(const uint8_t* removeAt) {
        pRemoveWithAt = removeAt;
        UpdateStop();
    }
    // pStop for the state of the run at the current instruction.
    void UpdateStop() {
        if (bDone) {
            pStop = base;
        } else if (pRemoveWithAt == nullptr) {
            pStop = pEnd;
        } else if (pRemoveWithAt >= pInstruction) {
            pStop = pRemoveWithAt < pEnd ? pRemoveWithAt : pEnd;
        } else {
            pStop = base;  // jumped past the block's end: look at every action
        }
    }
    bool IsDone() const { return bDone; }

  private:
    bool bDone = false;
    bool bAbandoned = false;
};

// LookupVariable and AssignVariable flags.
namespace KivVar {
constexpr uint32_t kSearch = 1;  // assignment searches; member look-up uses the target as with-object
constexpr uint32_t kScope = 2;   // the running function's scope chain takes part
constexpr uint32_t kMember = 4;  // the name is one member name, not a path
}  // namespace KivVar

class KivNativeHash;
struct KivHashItem;

// The header bits a remembered object must still show: its type and that it
// is defined.
constexpr uint32_t kMemberCacheHeaderBits = KivHeader::kTypeMask | KivHeader::kIsDefined;

// Where a name instruction last found its member: the member-table slot of
// one name on one object. Believed only while the tables' slot generation
// (KivNativeHash::SlotGeneration) is the one the entry was filled under: no
// slot anywhere was removed, no slot array replaced or dropped (which also
// covers the object being destroyed and its address reused), so the slot is
// still the name's own. The object's type and defined bit are checked with
// one read of its header. The entry holds the name's text, so a text it has
// checked can never be freed and reused for another one.
struct KivMemberCacheEntry {
    VyStringC name;
    uint32_t flags = 0;
    uint32_t headerBits = 0;  // the object's type and defined bit when filled
    const uint8_t* instruction = nullptr;
    const KivValue* target = nullptr;
    KivNativeHash* hash = nullptr;
    KivHashItem* slot = nullptr;
    uint64_t generation = 0;
    // A plain object whose GetMember and SetMember never take this name and
    // whose table is its own: nothing but the table needs asking.
    bool plainObject = false;
    bool eventName = false;  // a movie-clip event name: stores keep the table's flags
};

class KivActionInterpreter;
using KivOpHandler = void (*)(KivActionInterpreter& interpreter, KivExecContext& context);

class KivActionInterpreter {
  public:
    // Creates the stacks and installs the value layer's hooks; false when
    // the general pool refuses.
    bool Create(const KivInterpreterSizes& sizes);
    void Destroy();

    // Runs the stream from `offset` (its start for an unbounded run). A
    // length of -1 runs to End or Return; 0 or more runs [offset, offset +
    // length) and leaves one result. Returns the offset after the last
    // action executed.
    uint32_t Execute(const KivActionStream& stream, uint32_t offset, KivValue* currentContext, int32_t length,
                     KivValue* parentAnim);

    // Operand stack.
    bool stackPush(KivValue* value);
    bool stackPushNoInc(KivValue* value);
    // A constant of a fixed-up movie (or null: undefined), pushed borrowed.
    bool stackPushConstant(KivValue* value);
    void stackPop() { stack.Pop(); }
    void stackPop(int32_t n) { stack.Pop(n); }
    KivValue* stackPopNoDec() { return stack.PopNoDec(); }
    KivValue* stackGetPop() { return stack.PopNoDec(); }
    void stackPopAndPush(int32_t n, KivValue* value);
    // stackPopAndPush for a value found by a look-up or in a register:
    // numbers, texts and plain objects that someone holds or that wait on
    // the delayed-release vector die only through a flush, so they go on the
    // stack borrowed (every flush that destroys anything counts borrowed
    // elements first).
    void stackPopAndPushFound(int32_t n, KivValue* value) {
        // One read of the header word decides it.
        const uint32_t word = value != nullptr ? value->GetHeaderWord() : 0;
        const int32_t type = KivHeader::TypeOf(word);
        const bool borrow = value != nullptr &&
                            (((type == KivVFT_Integer || type == KivVFT_Float) && (word & KivHeader::kIsDefined) != 0) ||
                             type == KivVFT_StringValue || type == KivVFT_Object) &&
                            (word & KivHeader::kCanReleaseAtEnd) != 0 &&
                            (KivHeader::RefCountOf(word) > 0 || (word & KivHeader::kReleaseAtEnd) != 0) &&
                            KivIsSimulationThread();
        if (!borrow) {
            stackPopAndPush(n, value);
            return;
        }
        if (n > 0) stack.Pop(n);  // a popped reference to `value` leaves it waiting on the vector
        stack.PushBorrowed(value);
    }
    // Pops `n` operands the handler is done with (numbers only the stack
    // held are recycled at once) and pushes `owned`, taking over the
    // caller's reference to it; `owned` must not be one of the operands.
    void stackConsumeAndPush(int32_t n, KivValue* owned);
    // stackConsumeAndPush for an integer result, kept plain on the stack.
    void stackConsumeAndPushInteger(int32_t n, int32_t result) { stack.ReplaceWithInteger(n, result); }
    void stackSafePop(int32_t n) {
        if (n > 0) stack.Pop(n);
    }
    KivValue* stackAt(int32_t depth) const { return stack.At(depth); }
    int32_t stackSize() const { return stack.GetSize(); }
    // A count a script names (arguments, elements, members of `perItem`
    // values each) taken no further than the running stream's own values:
    // never the pending values of the expression that called it.
    int32_t stackFrameCount(int64_t count, int32_t perItem = 1) const {
        const int32_t own = stackOwnSize();
        const int64_t most = own / perItem;
        return static_cast<int32_t>(count < 0 ? 0 : count > most ? most : count);
    }
    // The values the running stream pushed itself.
    int32_t stackOwnSize() const {
        const int32_t own = stack.GetSize() - mnStackFrameBase;
        return own > 0 ? own : 0;
    }

    // The pending exception.
    void throwValue(KivValue* value);
    bool hasThrownValue() const { return mThrown != nullptr; }
    bool doUnwindStack() const { return mThrown != nullptr; }
    KivValue* getThrownValue() const { return mThrown; }
    void clearThrownValue();

    // The constant pool set by the last ConstantPool action.
    void SetConstantPool(KivValue* const* values, uint32_t count) {
        mConstantPool = values;
        mConstantCount = count;
    }
    KivValue* ConstantAt(uint32_t index) const;
    uint32_t GetConstantCount() const { return mConstantCount; }
    KivValue* const* GetConstantPool() const { return mConstantPool; }

    void TraverseThrownValue(KivReferenceVisitor& visitor);

    int32_t GetStackFrameBase() const { return mnStackFrameBase; }
    KivExecContext* GetRunningContext() const { return mRunning; }
    // Ends every running stream of `movie`, whose code is about to go.
    void AbandonRunsOf(const KivMovieActions& movie);
    bool GetSkipFlag() const { return mbSkipFlag; }

    // The execute protocol around a top-level run: a debug entry, a
    // profiler interval and a register frame. BeginExecute returns the
    // frame base that EndExecute restores; EndExecute reports and clears an
    // exception that nothing caught.
    int32_t BeginExecute(const KivDebugRecord& record);
    void EndExecute(int32_t savedFrameBase, const KivDebugRecord& record);

    // Names: paths, scopes, with-objects (the value is not referenced for
    // the caller; the undefined value when nothing is found).
    KivValue* LookupVariable(KivValue* thisValue, KivValue* with, const VyStringC& name, uint32_t flags);
    // A null value deletes. True when stored.
    bool AssignVariable(KivValue* thisValue, KivValue* with, const VyStringC& name, KivValue* value, uint32_t flags);
    // The same for the instruction at `instruction`, whose name is the
    // stack value `nameValue` (`name` its text): a plain name found in the
    // object's own member table is found again through the instruction's
    // cache entry. Scripts see exactly what the calls above give them.
    KivValue* LookupVariableAt(const uint8_t* instruction, KivValue* thisValue, KivValue* with,
                               const KivValue* nameValue, const VyStringC& name, uint32_t flags);
    // The member the instruction at `instruction` remembers for `name` on
    // the plain object `thisValue`, when it remembers one under these
    // conditions (what LookupVariableAt would give); null otherwise.
    KivValue* RememberedPlainMember(const uint8_t* instruction, KivValue* thisValue, KivValue* with,
                                    const VyStringC& name, uint32_t flags) {
        const KivMemberCacheEntry* entry = RememberedPlainEntry(instruction, thisValue, with, name, flags);
        return entry != nullptr ? entry->slot->mValue : nullptr;
    }
    // True when the instruction at `instruction` found `name` in the own
    // member table of `thisValue` under the same conditions before (so the
    // name is an interned plain name).
    bool MemberCacheKnows(const uint8_t* instruction, KivValue* thisValue, KivValue* with, const VyStringC& name,
                          uint32_t flags) {
        return MemberCacheMatches(MemberCacheEntry(instruction), instruction, thisValue, with, name, flags);
    }
    // `popsAfter` above 0: `value` is the top of the value stack, and the
    // caller pops that many elements right after (flushing the
    // delayed-release vector when the stack is then empty) and keeps no
    // pointer to `value`; a stored value then takes over the stack's
    // reference, or its number is written into the old integer value.
    bool AssignVariableAt(const uint8_t* instruction, KivValue* thisValue, KivValue* with, const KivValue* nameValue,
                          const VyStringC& name, KivValue* value, uint32_t flags, int32_t popsAfter);

    // The store of AssignVariableAt for a plain integer `n` on top of the
    // value stack that ends its statement (the stack holds `popsAfter`
    // elements, popped right after): when the instruction remembers the
    // slot of `name` on the plain object `thisValue` and the slot's old
    // value is an integer nothing else refers to, writes `n` into it and
    // returns true. False (nothing done) otherwise.
    bool StoreIntegerThroughSlot(const uint8_t* instruction, KivValue* thisValue, KivValue* with,
                                 const VyStringC& name, int32_t n, uint32_t flags, int32_t popsAfter) {
        if ((flags & KivVar::kSearch) == 0 || stack.GetSize() != popsAfter) return false;
        const KivMemberCacheEntry* entry = RememberedPlainEntry(instruction, thisValue, with, name, flags);
        if (entry == nullptr) return false;
        KivValue* old = entry->slot->mValue;
        if (old == nullptr || !old->isInteger() || !old->HasSoleReference() || !KivIsSimulationThread()) return false;
        if (!KivRuntimeBlocks::NoRegisterBorrows()) return false;  // a register may hold it without a count
        static_cast<KivInteger*>(old)->Overwrite(n);
        if (entry->eventName) entry->hash->UpdateEventHandlerFlag(thisValue, name, false);
        return true;
    }

    // Calls `function` with the `count` arguments on the stack (the first on
    // top) and leaves one result in their place. `thisHeld`: the caller's
    // running frame keeps `thisValue` alive for the whole call (its current
    // clip), so the this-stack holds it without a count.
    void CallFunction(KivValue* thisValue, KivValue* function, int32_t count, KivValue* constructorReceiver,
                      KivValue* superPrototype, bool thisHeld = false);
    // A new object of the class named `className` (one reference for the
    // caller), or null; the `count` arguments are taken from the stack.
    KivValue* ConstructObject(KivValue* thisValue, KivValue* with, const VyStringC& className, int32_t count,
                              bool callConstructor);

    // The script functions of the calls in progress. A call's function is
    // held without a count or root while nothing could free it: a release
    // to zero waits for a flush, and every flush that destroys anything (and
    // every collection) runs the before-destroy hook first, which gives each
    // such function a count and a root (CountRunningCallees). The call's end
    // drops what it was given.
    void CountRunningCallees() {
        for (int32_t i = mnCountedCallees; i < mnCallees; ++i) mCallees[i]->AddRefAndRoot();
        mnCountedCallees = mnCallees;
    }
    int32_t GetRunningCalleeCount() const { return mnCallees; }

    KivScriptFunctionBase* pCurrentFunction = nullptr;
    KivDebugCallStack debugCallStack;
    KivScriptProfiler profiler;

    KivValueStack stack;
    KivValueStack withStack;
    KivValueStack thisStack;
    KivValueStack createdObjectsStack;

  private:
    // The parts of LookupVariable and AssignVariable after the object's own
    // GetMember / SetMember were asked.
    KivValue* LookupBeyondOwn(KivValue* thisValue, KivValue* with, const VyStringC& name, const VyStringC& member,
                              KivValue* target, uint32_t flags);
    bool AssignBeyondOwn(KivValue* thisValue, KivValue* with, const VyStringC& member, KivValue* target,
                         bool objectPart, KivValue* value, uint32_t flags);
    bool MemberCacheUsable(KivValue* thisValue, KivValue* with, const KivValue* nameValue, const VyStringC& name,
                           uint32_t flags) const;
    KivMemberCacheEntry& MemberCacheEntry(const uint8_t* instruction) {
        const auto bits = reinterpret_cast<uintptr_t>(instruction);
        return mMemberCache[(bits ^ (bits >> 8)) & static_cast<uintptr_t>(kMemberCacheSize - 1)];
    }
    // True when `entry` was filled for this instruction, object and name
    // under the same conditions (so the name passed MemberCacheUsable) and
    // its slot is still the name's own. An entry is only filled for a
    // defined object that was no empty handle; the same object of the same
    // type still is none.
    bool MemberCacheMatches(const KivMemberCacheEntry& entry, const uint8_t* instruction, KivValue* thisValue,
                            KivValue* with, const VyStringC& name, uint32_t flags) const {
        return entry.instruction == instruction && entry.target == thisValue && thisValue != nullptr &&
               entry.generation == KivNativeHash::SlotGeneration() &&
               entry.name.GetInternalBuffer() == name.GetInternalBuffer() && entry.flags == flags && with == nullptr &&
               ((flags & KivVar::kScope) == 0 || pCurrentFunction == nullptr) &&
               (thisValue->GetHeaderWord() & kMemberCacheHeaderBits) == entry.headerBits;
    }
    void ClearMemberCache();
    // The entry of the instruction at `instruction` when it remembers the
    // slot of `name` on the plain object `thisValue` under these conditions.
    const KivMemberCacheEntry* RememberedPlainEntry(const uint8_t* instruction, KivValue* thisValue, KivValue* with,
                                                    const VyStringC& name, uint32_t flags) {
        const KivMemberCacheEntry& entry = MemberCacheEntry(instruction);
        return entry.plainObject && MemberCacheMatches(entry, instruction, thisValue, with, name, flags) ? &entry
                                                                                                      : nullptr;
    }
    static constexpr int32_t kMemberCacheSize = 256;
    KivMemberCacheEntry mMemberCache[kMemberCacheSize];

    KivValue* const* mConstantPool = nullptr;
    uint32_t mConstantCount = 0;
    KivValue* mThrown = nullptr;
    int32_t mnStackFrameBase = 0;
    bool mbSkipFlag = false;
    KivExecContext* mRunning = nullptr;
    // Each call in progress runs one Execute, so no more than this many
    // are in progress; past it a call counts and roots its function itself.
    static constexpr int32_t kMaxRunningCallees = kKivMaxNesting + 1;
    // mCallees[0, mnCountedCallees) hold a count and a root each (given by
    // CountRunningCallees); the rest hold neither.
    KivValue* mCallees[kMaxRunningCallees] = {};
    int32_t mnCallees = 0;
    int32_t mnCountedCallees = 0;
};

extern KivActionInterpreter gKivActionInterpreter;

// One top-level run of scripts (frame actions, clip events, queued actions,
// timers, handlers) between BeginExecute and EndExecute: named on the debug
// call stack, timed by the profiler, in its own register frame, and an
// exception nothing caught is reported when it ends.
class KivExecuteScope {
  public:
    KivExecuteScope(const char* name, KivValue* object, uint32_t kind)
        : mRecord{name, object, kind}, mSavedBase(gKivActionInterpreter.BeginExecute(mRecord)) {}
    ~KivExecuteScope() { gKivActionInterpreter.EndExecute(mSavedBase, mRecord); }
    KivExecuteScope(const KivExecuteScope&) = delete;
    KivExecuteScope& operator=(const KivExecuteScope&) = delete;

  private:
    KivDebugRecord mRecord;
    int32_t mSavedBase;
};

// The kinds of the debug records of the movie layer's runs.
namespace KivRunKind {
constexpr uint32_t kTimer = 0x80000;
constexpr uint32_t kFrameControls = 0x100000;
constexpr uint32_t kFrameActions = 0x200000;
constexpr uint32_t kInput = 0x400000;
constexpr uint32_t kHandler = 0x2000000;
}  // namespace KivRunKind

// The handler table: one entry per opcode byte. Handlers step over their
// own operands, and a handler that ends the run calls
// KivExecContext::Finish. Where nothing is built (and past 0xB9) the entry
// is KivExecNotBuilt, which steps over the operands and changes nothing, so
// the main loop calls every entry without a test.
void KivExecNotBuilt(KivActionInterpreter& interpreter, KivExecContext& context);
struct KivOpHandlerTable {
    constexpr KivOpHandlerTable() {
        for (KivOpHandler& entry : entries) entry = KivExecNotBuilt;
    }
    KivOpHandler entries[256];
};
extern KivOpHandlerTable gKivOpHandlers;
// The opcode's handler; null where nothing is built.
inline KivOpHandler KivGetOpHandler(uint8_t opcode) {
    const KivOpHandler handler = gKivOpHandlers.entries[opcode];
    return handler != KivExecNotBuilt ? handler : nullptr;
}
// True when `handler` (not null) is the opcode's handler.
inline bool KivOpHandlerIs(uint8_t opcode, KivOpHandler handler) { return gKivOpHandlers.entries[opcode] == handler; }
// Null (or an opcode past the table) leaves or makes the entry not built.
void KivSetOpHandler(uint8_t opcode, KivOpHandler handler);

// Helpers for handlers.
namespace KivExec {
// Word `index` of the action whose opcode byte was just read.
inline uint32_t Word(const KivExecContext& context, int index) {
    const uint8_t* base = context.movie->base;
    const uint32_t opcode = static_cast<uint32_t>(context.pInstruction - 1 - base);
    return KivRead32(base + KivFirstWordOffset(opcode, 0) + 4u * static_cast<uint32_t>(index));
}
// Steps past `count` words of the action just read.
inline void SkipWords(KivExecContext& context, int count) {
    const uint8_t* base = context.movie->base;
    const uint32_t opcode = static_cast<uint32_t>(context.pInstruction - 1 - base);
    context.pInstruction = base + KivFirstWordOffset(opcode, 0) + 4u * static_cast<uint32_t>(count);
}
inline const char* Text(const KivExecContext& context, uint32_t offset) {
    return offset == 0 ? "" : reinterpret_cast<const char*>(context.movie->base + offset);
}
// Flushes the delayed-release vector on the simulation thread (inline
// when nothing waits: after most statements).
inline void FlushIfSimulation() {
    if (KivIsSimulationThread() && KivDelayedRelease::HasWaiting()) KivDelayedRelease::Flush();
}
}  // namespace KivExec

// When the action after the one just run is getvariable or getmember and
// the main loop would run it next, runs it at once with `name` (a constant
// text the caller was about to push) standing for the top of the stack, and
// returns true; false (nothing done) otherwise.
bool KivExecReadNamedNext(KivActionInterpreter& in, KivExecContext& c, KivValue* name);

// When the action after the one just run is `if` (or `not` and then `if`)
// and the main loop would run it next, pops the `operands` the caller is
// done with and takes the branch on `truth` at once (no truth value made),
// and returns true; false (nothing done) otherwise. `notHandler` is the
// handler `not` must have for it to be taken over.
bool KivExecBranchNext(KivActionInterpreter& in, KivExecContext& c, bool truth, int32_t operands,
                       KivOpHandler notHandler);

// Installs the control-flow and value opcodes (done by Create).
void KivInstallControlOpcodes();
void KivInstallValueOpcodes();
void KivInstallVariableOpcodes();
void KivInstallFunctionOpcodes();
void KivInstallObjectOpcodes();
void KivInstallExceptionOpcodes();

// Sets the value-pool sizes of the interpreter's value classes (functions,
// scopes, _global, the registry, movie-clip objects); called before the
// pools are made.
void KivSetInterpreterValueSizes();
// The start-up factory's part for the interpreter's singletons (_global and
// the extension registry); null for other types.
KivValue* KivCreateInterpreterObject(int32_t type);
