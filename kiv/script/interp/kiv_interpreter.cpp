// The interpreter: stacks, the main loop and the value layer's hooks.
#include "kiv/script/interp/kiv_interpreter.h"

#include <cstdarg>
#include <cstdio>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_nesting.h"
#include "kiv/script/function/kiv_registers.h"
#include "kiv/script/function/kiv_script_function.h"
#include "kiv/script/object/kiv_global_objects.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/interp/kiv_action_opcodes.h"
#include "kiv/script/string/string_pool.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_value.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_statics.h"

KivActionInterpreter gKivActionInterpreter;

namespace {


KivValue* HookThisTop() { return gKivActionInterpreter.thisStack.Top(); }
KivValue* HookWithTop() { return gKivActionInterpreter.withStack.Top(); }
KivValue* HookRunningClip() {
    KivExecContext* running = gKivActionInterpreter.GetRunningContext();
    return running != nullptr ? running->pCurrentContext : nullptr;
}
KivValue* HookGetParam(int32_t index) {
    KivActionInterpreter& in = gKivActionInterpreter;
    if (index < 0 || index >= in.stackSize() - in.GetStackFrameBase()) return nullptr;
    return in.stack.At(index);
}
// Variables by path for natives and host calls: relative to `object`, or
// to the running stream's clip when none is given.
KivValue* HookLookupVariable(KivValue* object, const VyStringC& path) {
    KivActionInterpreter& in = gKivActionInterpreter;
    if (object == nullptr) object = HookRunningClip();
    KivValue* found = in.LookupVariable(object, nullptr, path, KivVar::kSearch | KivVar::kScope);
    return found != nullptr && !found->isUndefined() ? found : nullptr;
}
bool HookAssignVariable(KivValue* object, const VyStringC& path, KivValue* value) {
    KivActionInterpreter& in = gKivActionInterpreter;
    if (object == nullptr) object = HookRunningClip();
    return in.AssignVariable(object, nullptr, path, value, KivVar::kSearch | KivVar::kScope);
}

// What the running scripts hold is reachable: a collection requested by a
// native call must not free values still on the stacks.
void CountBorrowedOnStack() {
    gKivActionInterpreter.stack.CountBorrowed();
    gKivActionInterpreter.thisStack.CountBorrowed();
    KivRuntimeBlocks::CountBorrowedRegisters();
    gKivActionInterpreter.debugCallStack.CopyBorrowedNames();
    gKivActionInterpreter.CountRunningCallees();
}

// A number the value stack still shows borrowed must wait for a flush
// (which counts that element) rather than go back on its free list.
bool MayRecycleTemporary(const KivValue* value) { return !gKivActionInterpreter.stack.ShowsBorrowed(value); }

void WalkInterpreterRoots(KivReferenceVisitor& visitor) {
    KivActionInterpreter& in = gKivActionInterpreter;
    in.stack.TraverseReferences(visitor, "Interpreter::stack");
    in.withStack.TraverseReferences(visitor, "Interpreter::withStack");
    in.thisStack.TraverseReferences(visitor, "Interpreter::thisStack");
    in.createdObjectsStack.TraverseReferences(visitor, "Interpreter::createdObjectsStack");
    in.TraverseThrownValue(visitor);
    KivRegisters::TraverseReferences(visitor);
    for (KivExecContext* context = in.GetRunningContext(); context != nullptr; context = context->outer) {
        if (context->pCurWith != nullptr) visitor.Visit(&context->pCurWith, "Interpreter::withObject");
    }
    // A constructor registered with Object.registerClass may be held by
    // nothing else, and runs for every clip of its class placed later.
    if (KivNativeHash* classes = KivValueStatics::ClassRegistry()) classes->TraverseReferences(visitor);
}

}  // namespace


void KivActionInterpreter::TraverseThrownValue(KivReferenceVisitor& visitor) {
    if (mThrown != nullptr) visitor.Visit(&mThrown, "Interpreter::thrownValue");
}

constinit KivOpHandlerTable gKivOpHandlers;

void KivExecNotBuilt(KivActionInterpreter&, KivExecContext& context) {
    // Defined but not built here: step over its operands, change nothing.
    const KivOpcodeShape* shape = KivGetOpcodeShape(context.pInstruction[-1]);
    KIV_ASSERT_AS(false, "sGlobalTable[eAction].pHandler != NULL");
    if (shape == nullptr) return;  // the fix-up lets no such byte through
    if (shape->wordCount > 0) {
        KivExec::SkipWords(context, shape->wordCount);
    } else {
        context.pInstruction += shape->immediateBytes;
    }
}

void KivSetOpHandler(uint8_t opcode, KivOpHandler handler) {
    if (opcode < KivOp::kTableSize) gKivOpHandlers.entries[opcode] = handler != nullptr ? handler : KivExecNotBuilt;
}


bool KivActionInterpreter::Create(const KivInterpreterSizes& sizes) {
    bool ok = stack.Create(sizes.iValueStackSize, "m_nElements < m_nCapacity");
    ok = withStack.Create(sizes.iObjectStackSize, "m_nElements < m_nSize") && ok;
    ok = thisStack.Create(sizes.iObjectStackSize, "m_nElements < m_nSize") && ok;
    ok = createdObjectsStack.Create(sizes.iObjectStackSize, "m_nElements < m_nSize") && ok;
    mnStackFrameBase = 0;
    mbSkipFlag = sizes.bInterpreterSkipFlag;
    ok = debugCallStack.Create(sizes.iObjectStackSize) && ok;
    mConstantPool = nullptr;
    mConstantCount = 0;
    pCurrentFunction = nullptr;
    ClearMemberCache();
    KivRegisters::Reset();
    KivSetPublishedDebugCallStack(&debugCallStack);
    if (sizes.bProfilerEnabled) profiler.Enable();
    KivInstallControlOpcodes();
    KivInstallValueOpcodes();
    KivInstallVariableOpcodes();
    KivInstallFunctionOpcodes();
    KivInstallObjectOpcodes();
    KivInstallExceptionOpcodes();
    KivInterpreterHooks hooks = {};
    hooks.thisTop = HookThisTop;
    hooks.withTop = HookWithTop;
    hooks.runningClip = HookRunningClip;
    hooks.getParam = HookGetParam;
    hooks.lookupVariable = HookLookupVariable;
    hooks.assignVariable = HookAssignVariable;
    KivSetInterpreterHooks(hooks);
    KivAddRootWalker(WalkInterpreterRoots);
    KivDelayedRelease::SetBeforeDestroyHook(CountBorrowedOnStack);
    KivSetTemporaryRecycleCheck(MayRecycleTemporary);
    if (!ok) Destroy();
    return ok;
}

void KivActionInterpreter::Destroy() {
    KIV_ASSERT_AS(mnStackFrameBase == 0, "mnStackFrameBase == 0");
    KIV_ASSERT_AS(stack.GetSize() == 0, "m_nElements == 0");
    KIV_ASSERT_AS(mnCallees == 0, "mnCallees == 0");
    clearThrownValue();
    KivRegisters::CheckAllClosed();
    KivSetPublishedDebugCallStack(nullptr);
    debugCallStack.Destroy();
    profiler.Disable();
    pCurrentFunction = nullptr;
    stack.Destroy();
    withStack.Destroy();
    thisStack.Destroy();
    createdObjectsStack.Destroy();
    mConstantPool = nullptr;
    mConstantCount = 0;
    ClearMemberCache();  // lets go of the names' texts before the string pool goes
    KivRemoveRootWalker(WalkInterpreterRoots);
    KivDelayedRelease::SetBeforeDestroyHook(nullptr);
    KivSetTemporaryRecycleCheck(nullptr);
    KivSetInterpreterHooks({});
}

bool KivActionInterpreter::stackPush(KivValue* value) {
    KIV_ASSERT_AS(value == nullptr || !value->isLookup(), "pValue->isLookup() == false");
    KIV_ASSERT_AS(value == nullptr || !value->isRegister(), "pValue->isRegister() == false");
    if (value == nullptr) value = KivValueStatics::Undefined();
    return stack.Push(value);
}

bool KivActionInterpreter::stackPushNoInc(KivValue* value) {
    KIV_ASSERT_AS(value == nullptr || !value->isLookup(), "pValue->isLookup() == false");
    KIV_ASSERT_AS(value == nullptr || !value->isRegister(), "pValue->isRegister() == false");
    if (value == nullptr) value = KivValueStatics::Undefined();
    return stack.PushNoInc(value);
}

bool KivActionInterpreter::stackPushConstant(KivValue* value) {
    KIV_ASSERT_AS(value == nullptr || !value->isLookup(), "pValue->isLookup() == false");
    KIV_ASSERT_AS(value == nullptr || !value->isRegister(), "pValue->isRegister() == false");
    if (value == nullptr) value = KivValueStatics::Undefined();
    return stack.PushBorrowed(value);
}

void KivActionInterpreter::stackPopAndPush(int32_t n, KivValue* value) {
    if (value == nullptr) value = KivValueStatics::Undefined();
    KIV_ASSERT_AS(!value->isLookup(), "pValue->isLookup() == false");
    KIV_ASSERT_AS(!value->isRegister(), "pValue->isRegister() == false");
    value->AddRef();  // first, so a value among the popped ones survives
    stack.Pop(n);
    stack.PushNoInc(value);
}

void KivActionInterpreter::stackConsumeAndPush(int32_t n, KivValue* owned) {
    stack.PopTemporaries(n);
    stackPushNoInc(owned);
}

void KivActionInterpreter::throwValue(KivValue* value) {
    if (value == nullptr) value = KivValueStatics::Undefined();
    value->AddRef();
    KivRelease(mThrown);
    mThrown = value;
    // Every running stream stops at its next action to unwind.
    for (KivExecContext* running = mRunning; running != nullptr; running = running->outer) {
        running->pStop = running->base;
    }
}

void KivActionInterpreter::AbandonRunsOf(const KivMovieActions& movie) {
    for (KivExecContext* running = mRunning; running != nullptr; running = running->outer) {
        if (running->movie == &movie) running->Abandon();
    }
}

void KivActionInterpreter::clearThrownValue() {
    KivValue* thrown = mThrown;
    mThrown = nullptr;
    KivRelease(thrown);
}

KivValue* KivActionInterpreter::ConstantAt(uint32_t index) const {
    // Converted code trusts its indexes; a bad one must not read past the pool.
    if (mConstantPool == nullptr || index >= mConstantCount) {
        KIV_ASSERT_AS(false, "nIndex < mnConstantPoolCount");
        return nullptr;
    }
    return mConstantPool[index];
}

uint32_t KivActionInterpreter::Execute(const KivActionStream& stream, uint32_t offset, KivValue* currentContext,
                                       int32_t length, KivValue* parentAnim) {
    const KivMovieActions* movie = stream.movie;
    if (movie == nullptr || movie->base == nullptr) return offset;
    const bool unbounded = length < 0;
    // Streams nest through calls, try blocks, constructors and the events a
    // script raises; a movie that nests them without end stops here
    // instead of in the native stack.
    const KivNestingScope level;
    if (!level.Entered()) {
        if (!unbounded) stackPush(KivValueStatics::Undefined());
        return offset;
    }
    const bool pushedThis =
        unbounded && thisStack.Push(currentContext != nullptr ? currentContext : KivValueStatics::Undefined());
    // The clip a stream runs on stays while the stream runs, whatever it
    // removes: the this-stack's reference is not there for every run (a
    // bounded one, a full stack).
    KivValue* const pinned = currentContext != nullptr && currentContext->isCIH(true) ? currentContext : nullptr;
    KivAddRef(pinned);

    KivExecContext context;
    context.stream = &stream;
    context.movie = movie;
    context.base = movie->base;
    context.pInstruction = movie->base + offset;
    context.pEnd = movie->base + stream.validEnd;
    context.bounded = !unbounded;
    if (context.bounded && offset + static_cast<uint64_t>(length) < stream.validEnd) {
        context.pEnd = movie->base + offset + static_cast<uint32_t>(length);
    }
    context.pCurrentContext = currentContext;
    // Only method calls compare against "super"; a run that cannot reach
    // one skips the look-up (which asks no script code anything).
    if (stream.callsMethods) {
        context.pSuper = LookupVariable(currentContext, nullptr, StringPool::GetString(SC_super),
                                        KivVar::kSearch | KivVar::kScope);
    }
    context.pParentAnim = parentAnim;
    context.outer = mRunning;
    mRunning = &context;

    const int32_t savedBase = mnStackFrameBase;
    mnStackFrameBase = stack.GetSize();
    // A stream outside the checked range (or cut before its start) runs nothing.
    const bool runnable = offset >= stream.start && offset <= stream.validEnd;
    if (!runnable) {
        context.lastWasEnd = true;
        context.Finish();
    }
    context.UpdateStop();
    if (hasThrownValue()) context.pStop = context.base;

    for (;;) {
        KIV_ASSERT_AS(context.pRemoveWithAt == nullptr || context.pInstruction <= context.pRemoveWithAt,
                      "!context.pRemoveWithAt || context.pInstruction <= context.pRemoveWithAt");
        // One compare per action until the with-block's end, the run's end,
        // a finished run or an exception (throwValue moves every running
        // stream's stop).
        if (context.pInstruction >= context.pStop) {
            if (hasThrownValue()) break;
            if (context.pInstruction == context.pRemoveWithAt) {
                KivRelease(context.pCurWith);
                context.pCurWith = nullptr;
                context.pRemoveWithAt = nullptr;
            }
            // The checked end: End, the first bad action, or the bounded end.
            if (context.IsDone() || context.pInstruction >= context.pEnd) {
                if (!context.IsDone()) {
                    context.lastWasEnd = true;
                    context.Finish();
                }
                if (context.lastWasEnd && context.bounded) stackPush(KivValueStatics::Undefined());
                break;
            }
            context.UpdateStop();
        }
        const uint8_t opcode = *context.pInstruction++;
        KIV_ASSERT_AS(currentContext == nullptr || currentContext->getRefCount() > 0,
                      "pCurrentContext == NULL || pCurrentContext->getRefCount() > 0");
        const int32_t sizeBefore = mnStackFrameBase;
        gKivOpHandlers.entries[opcode](*this, context);
        KIV_ASSERT_AS(stack.GetSize() >= sizeBefore, "nStackSizeCurrent >= nStackSizePre");
    }

    // Keep the result of a bounded stream, drop everything else above the base.
    const int32_t keep = context.bounded ? 1 : 0;
    const int32_t above = stack.GetSize() - mnStackFrameBase;
    if (above > keep) stack.Pop(above - keep);
    KivRelease(context.pCurWith);
    mnStackFrameBase = savedBase;
    if (pushedThis) thisStack.Pop();
    mRunning = context.outer;
    KivRelease(pinned);
    if (stack.GetSize() == 0 || (stack.GetSize() == 1 && stack.Top()->isUndefined())) KivExec::FlushIfSimulation();
    return static_cast<uint32_t>(context.pInstruction - context.base);
}

int32_t KivActionInterpreter::BeginExecute(const KivDebugRecord& record) {
    KIV_ASSERT_AS(!hasThrownValue(), "!hasThrownValue()");
    KivReportRunBegin();
    debugCallStack.Push(record);
    profiler.IntervalStart(record.name);
    return KivRegisters::OpenFrame();
}

void KivActionInterpreter::EndExecute(int32_t savedFrameBase, const KivDebugRecord& record) {
    if (hasThrownValue()) {
        VyStringC message;
        mThrown->toString(message);
        KivDebugPrintf(3, "<WARNING> Actionscript un-caught exception encountered during \"%s\"\n",
                       record.name != nullptr ? record.name : "");
        KivDebugPrintf(3, "<WARNING> Actionscript error message: \"%s\"\n", message.c_str());
        clearThrownValue();
    }
    KivRegisters::CloseFrame(savedFrameBase);
    debugCallStack.Pop();
    profiler.IntervalEnd(record.name);
    KivReportRunEnd();
}

void KivSetInterpreterValueSizes() {
    KivSetFunctionValueSizes();
    KivSetGlobalObjectValueSizes();
}

KivValue* KivCreateInterpreterObject(int32_t type) { return KivCreateGlobalObject(type); }
