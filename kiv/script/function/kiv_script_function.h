// Script functions: the values DefineFunction and DefineFunction2 make, and
// the code blocks the movie layer makes for clip events. A function keeps
// the clip it was defined in (its context for names), that clip's root
// animation (whose zombie count it raises), the activation scope of the
// function it was defined inside (its closure) and the constant pool in
// force at its definition. Its code stays in the movie data: the function
// keeps the record's place, never a copy.
//
// A call goes Enter, SetParam for each parameter, the body, Leave. The
// current activation scope is one runtime-wide pointer, saved and cleared by
// Enter and restored by Leave; while a scope is current or saved it is a
// collector root.
#pragma once

#include <cstdint>

#include "kiv/script/function/kiv_movie_life.h"
#include "kiv/script/function/kiv_registers.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_runtime_blocks.h"

struct KivMovieActions;
class KivFrameStack;

// Where a function's code lies: inside a checked stream of a movie.
struct KivFunctionCode {
    // `movie` and `base` may be read only while this holds.
    bool IsLive() const { return life != nullptr && life->bound && base != nullptr; }

    const KivMovieActions* movie = nullptr;
    // The binding the code came from; a function holds one count of it
    // while it keeps the code.
    KivMovieLife* life = nullptr;
    const uint8_t* base = nullptr;  // the movie data
    uint32_t streamStart = 0;
    uint32_t streamEnd = 0;     // the stream's checked end
    uint32_t recordOffset = 0;  // the record's first word (0 for a code block)
    uint32_t codeOffset = 0;
    uint32_t codeSize = 0;
    bool callsMethods = true;  // false when no run of the body can reach a method call
};

// Kept by the caller for the length of one call.
struct KivCallRecord {
    KivFrameStack* savedActivation = nullptr;
    int32_t savedFrameBase = 0;
    bool frameOpened = false;
};

// DefineFunction2 preloading flags (bits of the record's flag half-word).
namespace KivDF2 {
constexpr uint32_t kPreloadThis = 1u << 0;
constexpr uint32_t kPreloadArguments = 1u << 2;
constexpr uint32_t kPreloadSuper = 1u << 4;
constexpr uint32_t kPreloadRoot = 1u << 6;
constexpr uint32_t kPreloadParent = 1u << 7;
constexpr uint32_t kPreloadGlobal = 1u << 8;
}  // namespace KivDF2

class KivScriptFunctionBase : public KivObject {
  public:
    virtual KivScriptFunctionBase* Clone(KivValue* newClip) = 0;
    virtual const char* GetName() const = 0;
    virtual int32_t GetNumParams() const = 0;
    const KivFunctionCode& GetCode() const { return mCode; }
    uint32_t GetCodeOffset() const { return mCode.codeOffset; }
    uint32_t GetCodeSize() const { return mCode.codeSize; }
    KivValue* const* GetConstantPool(uint32_t& count) const {
        count = mnPoolCount;
        return mpPool;
    }
    // Whether the captured pool lies inside its movie's constant table, as
    // the first call found it (-1: not asked yet). The table stays put while
    // the code is live, so one answer serves every call.
    int8_t GetPoolInMovie() const { return mnPoolInMovie; }
    void NotePoolInMovie(bool inside) { mnPoolInMovie = inside ? 1 : 0; }

    virtual void Enter(KivCallRecord& record, KivValue* thisValue, KivValue* constructorReceiver,
                       KivValue* superPrototype);
    virtual void SetParam(KivValue* value, int32_t index) = 0;
    // SetParam for every parameter: the first `count` from `arguments`, the
    // rest undefined. Bit i of `borrowedMask` set: argument i sat on the
    // caller's value stack borrowed, and a register may keep it the same
    // way (KivRegisters::SetBorrowed).
    virtual void SetParams(KivValue* const* arguments, int32_t count, uint32_t borrowedMask);
    virtual void Leave(KivCallRecord& record);
    // Makes the current activation scope when none exists yet.
    void EnsureActivation();

    KivValue* GetCIH() const { return mpCIH; }
    KivValue* GetParentAnim() const { return mpParentAnim; }
    KivFrameStack* GetParentScope() const;
    uint16_t GetActivationSize() const { return mnActivationSize; }
    // The clip was removed: drop it and keep the empty handle instead.
    void DetachClip();
    // Binds the function to `clip` (one reference) and returns the previous
    // clip with its reference, for a caller that puts it back.
    KivValue* SwapCIH(KivValue* clip);
    // Makes `root` the movie root whose zombie count the function raises,
    // in place of the one it had.
    void SetParentAnim(KivValue* root);

    void DestroyGCPointers() override;
    void TraverseReferences(KivReferenceVisitor& visitor) override;

  protected:
    KivScriptFunctionBase(int32_t type, const KivFunctionCode& code, KivValue* const* pool, uint32_t poolCount,
                          KivScriptFunctionBase* currentFunction, KivValue* definingValue);
    // Copy bound to another clip: shares code, pool, scope, prototype and __proto__.
    KivScriptFunctionBase(int32_t type, const KivScriptFunctionBase& from, KivValue* newClip);
    // A text of the movie data (empty for offset 0).
    const char* MovieText(uint32_t offset) const;
    uint32_t RecordWord(int32_t index) const;
    void SetInScope(const char* name, KivValue* value);

    KivValue* mpCIH = nullptr;         // one reference
    KivValue* mpParentAnim = nullptr;  // one reference and one zombie count
    KivValue* mpParentScope = nullptr; // one reference; a KivFrameStack
    uint16_t mnActivationSize = 0;
    KivFunctionCode mCode;
    KivValue* const* mpPool = nullptr;
    uint32_t mnPoolCount = 0;
    int8_t mnPoolInMovie = -1;

  private:
    void BindClip(KivValue* clip);
};

// DefineFunction: parameters are always locals.
class KivScriptFunction1 : public KivScriptFunctionBase {
  public:
    static constexpr uint32_t kRecordSize = 24;
    // `code.recordOffset` is the record; the body follows it.
    KivScriptFunction1(const KivFunctionCode& code, KivValue* const* pool, uint32_t poolCount,
                       KivScriptFunctionBase* currentFunction, KivValue* definingValue)
        : KivScriptFunctionBase(KivVFT_ScriptFunction1, code, pool, poolCount, currentFunction, definingValue) {}

    KivScriptFunctionBase* Clone(KivValue* newClip) override;
    const char* GetName() const override { return MovieText(RecordWord(0)); }
    int32_t GetNumParams() const override { return static_cast<int32_t>(RecordWord(1)); }
    void SetParam(KivValue* value, int32_t index) override;

  private:
    KivScriptFunction1(const KivScriptFunction1& from, KivValue* newClip)
        : KivScriptFunctionBase(KivVFT_ScriptFunction1, from, newClip) {}
};

// DefineFunction2: parameters may live in registers, and the call opens a
// register frame that it preloads.
class KivScriptFunction2 : public KivScriptFunctionBase {
  public:
    static constexpr uint32_t kRecordSize = 28;
    KivScriptFunction2(const KivFunctionCode& code, KivValue* const* pool, uint32_t poolCount,
                       KivScriptFunctionBase* currentFunction, KivValue* definingValue)
        : KivScriptFunctionBase(KivVFT_ScriptFunction2, code, pool, poolCount, currentFunction, definingValue),
          mnDF2Flags(RecordWord(2) >> 16),
          mnParamCount(static_cast<int32_t>(RecordWord(1))),
          mnParamArray(RecordWord(3)) {
        PrepareDirectEntry();
    }

    // The most parameters a direct entry takes.
    static constexpr int32_t kDirectParams = 8;
    // True when a call may go EnterDirect / LeaveDirect: no preloading,
    // every parameter in a register, and the registers fit in the block
    // after the ones in use.
    bool EntersDirect() const {
        if (mnDirectFrame == 0) return false;
        const KivRegisterBlock& block = KivRuntimeBlocks::GetRegisterBlock();
        return block.values != nullptr &&
               int64_t{block.frameBase} + block.frameCount + mnDirectFrame <= int64_t{block.size};
    }
    // Enter and SetParams in one step, for a function that EntersDirect:
    // opens the register frame and stores the parameters straight into it
    // (`borrowedMask` as for SetParams).
    void EnterDirect(KivCallRecord& record, KivValue* const* arguments, int32_t count, uint32_t borrowedMask);
    // Leave for a call that EnterDirect began.
    void LeaveDirect(KivCallRecord& record);

    KivScriptFunctionBase* Clone(KivValue* newClip) override;
    const char* GetName() const override { return MovieText(RecordWord(0)); }
    int32_t GetNumParams() const override { return static_cast<int32_t>(RecordWord(1)); }
    uint32_t getDF2Flag() const { return mnDF2Flags; }
    void Enter(KivCallRecord& record, KivValue* thisValue, KivValue* constructorReceiver,
               KivValue* superPrototype) override;
    void SetParam(KivValue* value, int32_t index) override;
    void SetParams(KivValue* const* arguments, int32_t count, uint32_t borrowedMask) override;
    void Leave(KivCallRecord& record) override;

  private:
    KivScriptFunction2(const KivScriptFunction2& from, KivValue* newClip)
        : KivScriptFunctionBase(KivVFT_ScriptFunction2, from, newClip),
          mnDF2Flags(from.mnDF2Flags),
          mnParamCount(from.mnParamCount),
          mnParamArray(from.mnParamArray),
          mnDirectFrame(from.mnDirectFrame) {
        for (int32_t i = 0; i < kDirectParams; ++i) mDirectRegisters[i] = from.mDirectRegisters[i];
    }
    void PrepareDirectEntry();
    void Preload(uint32_t flags, KivValue* constructorReceiver, KivValue* superPrototype);
    // A parameter's place: a register, or a local of the running call.
    void StoreParam(const uint8_t* entry, KivValue* value, bool borrowed = false);

    // The record's words every call needs, read once when the function is
    // made (the code they describe never changes while it is live).
    uint32_t mnDF2Flags = 0;
    int32_t mnParamCount = 0;
    uint32_t mnParamArray = 0;
    // For a direct entry: the frame's size (the highest parameter register
    // plus one; 0 when calls cannot enter directly) and each parameter's
    // register.
    int32_t mnDirectFrame = 0;
    uint8_t mDirectRegisters[kDirectParams] = {};
};

// Clip-event code: no record, no parameters, no prototype.
class KivScriptFunctionByteCodeBlock : public KivScriptFunctionBase {
  public:
    KivScriptFunctionByteCodeBlock(const KivFunctionCode& code, KivValue* const* pool, uint32_t poolCount,
                                   const VyStringC& name, KivValue* definingValue,
                                   KivScriptFunctionBase* currentFunction);

    KivScriptFunctionBase* Clone(KivValue* newClip) override;
    const char* GetName() const override { return mName.c_str(); }
    int32_t GetNumParams() const override { return 0; }
    void SetParam(KivValue* value, int32_t index) override;
    void DestroyGCPointers() override;

  private:
    VyStringC mName;
};

// The current activation scope (one reference and one root count), null
// when the running function has made none.
extern KivFrameStack* gKivCurrentActivation;

// Every call of a function that enters directly runs these two: inline.
inline void KivScriptFunction2::EnterDirect(KivCallRecord& record, KivValue* const* arguments, int32_t count,
                                            uint32_t borrowedMask) {
    record.savedActivation = gKivCurrentActivation;
    gKivCurrentActivation = nullptr;
    // The frame opens after the registers in use; every register from there
    // on holds the undefined value (closed frames are emptied).
    KivRegisterBlock& block = KivRuntimeBlocks::GetRegisterBlock();
    record.savedFrameBase = block.frameBase;
    record.frameOpened = true;
    const int32_t base = block.frameBase + block.frameCount;
    block.frameBase = base;
    block.frameCount = mnDirectFrame;
    ++block.openFrames;
    for (int32_t i = 0; i < mnParamCount; ++i) {
        const int32_t index = base + mDirectRegisters[i];
        // Two parameters in one register: the later one wins, as with Set.
        if (block.values[index] != block.undefined || block.borrowed[index] != 0) {
            KivRegisters::Detail::DropSlot(block, index);
        }
        if (i >= count) continue;  // left undefined
        KivValue* value = arguments[i];
        block.values[index] = value;
        if ((borrowedMask >> i & 1u) != 0) {
            block.borrowed[index] = 1;
            ++block.borrowedCount;
            if (block.borrowedEnd < index + 1) block.borrowedEnd = index + 1;
        } else if (value != block.undefined) {
            value->AddRef();
        }
    }
}

inline void KivScriptFunction2::LeaveDirect(KivCallRecord& record) {
    // A body that made no scope of its own only puts the caller's back.
    if (gKivCurrentActivation == nullptr) {
        gKivCurrentActivation = record.savedActivation;
        record.savedActivation = nullptr;
    } else {
        KivScriptFunctionBase::Leave(record);
    }
    KivRegisters::CloseOwnFrame(record.savedFrameBase);
    record.frameOpened = false;
}

// The scope operations of the running function (null at movie level).
namespace KivScopes {
KivFrameStack* Current();
void SetInLocalScope(KivScriptFunctionBase* function, const VyStringC& name, KivValue* value);
KivValue* GetInScopeChain(KivScriptFunctionBase* function, const VyStringC& name);
bool SetWhereExistsInScopeChain(KivScriptFunctionBase* function, const VyStringC& name, KivValue* value);
bool ExistsInLocalScope(KivScriptFunctionBase* function, const VyStringC& name);
}  // namespace KivScopes

// Sets the value-pool sizes of the classes above (before the pools exist).
void KivSetFunctionValueSizes();
