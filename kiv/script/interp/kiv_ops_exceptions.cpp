// Exceptions: Throw sets the pending value that stops every running
// stream; Try runs its blocks and catches, keeps or rethrows it.
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/function/kiv_registers.h"
#include "kiv/script/function/kiv_script_function.h"
#include "kiv/script/interp/kiv_action_opcodes.h"
#include "kiv/script/interp/kiv_interpreter.h"

namespace {

using In = KivActionInterpreter;
using Cx = KivExecContext;
constexpr uint32_t kSearchScope = KivVar::kSearch | KivVar::kScope;

// --- exceptions ---------------------------------------------------------------

void OpThrow(In& in, Cx&) {
    KIV_ASSERT_AS(in.stackSize() >= 1, "pInterpreter->stack.GetSize() >= 1");
    KivValue* top = in.stackAt(0);
    // A null top element throws nothing and stays on the stack.
    if (top == nullptr) return;
    in.throwValue(top);
    in.stackPop();
}

// The three blocks lie end to end after the five operand words: with tryStart 100 and sizes 20, 10
// and 5, catch starts at 120, finally at 130, and the stream resumes at 135.
void OpTry(In& in, Cx& c) {
    const int32_t before = in.stackSize();
    const uint32_t trySize = KivExec::Word(c, 0);
    const uint32_t catchSize = KivExec::Word(c, 1);
    const uint32_t finallySize = KivExec::Word(c, 2);
    const uint32_t flags = KivExec::Word(c, 3);
    const uint32_t catchName = KivExec::Word(c, 4);
    KivExec::SkipWords(c, 5);
    const uint8_t* base = c.movie->base;
    const uint64_t tryStart = static_cast<uint64_t>(c.pInstruction - base);
    const uint64_t catchStart = tryStart + trySize;
    const uint64_t finallyStart = catchStart + catchSize;
    uint64_t end = finallyStart + finallySize;
    if (end > c.stream->validEnd) end = c.stream->validEnd;
    // Moved before any block runs, so the stream continues behind all three whichever of them
    // execute.
    c.pInstruction = base + end;
    // A block whose run lost its movie leaves the stream record and the
    // texts behind it unread: the try ends with the run.
    auto run = [&in, &c](uint64_t start, uint32_t size) {
        if (c.IsAbandoned() || start >= c.stream->validEnd) return;
        // The mask drops the top bit, so the signed size is never negative.
        in.Execute(*c.stream, static_cast<uint32_t>(start), c.pCurrentContext, static_cast<int32_t>(size & 0x7FFFFFFF),
                   c.pParentAnim);
    };
    run(tryStart, trySize);
    // Bit 0 enables the catch and bit 2 sends the value to a register numbered by the top byte:
    // flags 0x03000005 catch into register 3.
    if (in.hasThrownValue() && (flags & 1u) != 0 && !c.IsAbandoned()) {
        KivValue* thrown = in.getThrownValue();
        // This reference keeps the value alive across the store and the clearing below.
        thrown->AddRef();
        if ((flags & 4u) != 0) {
            KivRegisters::Set(static_cast<int32_t>(flags >> 24), thrown);
        } else {
            const VyStringC name(KivExec::Text(c, catchName));
            if (in.pCurrentFunction != nullptr) {
                KivScopes::SetInLocalScope(in.pCurrentFunction, name, thrown);
            } else {
                // Outside a function kScope has no effect; the name is parsed, so a path can reach
                // another target's table.
                in.AssignVariable(c.pCurrentContext, nullptr, name, thrown, kSearchScope);
            }
        }
        // Cleared before the catch block runs, so whatever is pending afterwards was thrown by
        // that block.
        in.clearThrownValue();
        thrown->Release();
        run(catchStart, catchSize);
    }
    if ((flags & 2u) != 0 && !c.IsAbandoned()) {
        // The pending value is set aside while finally runs and comes back only if finally threw
        // nothing itself.
        KivValue* pending = in.getThrownValue();
        KivAddRef(pending);
        in.clearThrownValue();
        run(finallyStart, finallySize);
        if (pending != nullptr && !in.hasThrownValue()) in.throwValue(pending);
        KivRelease(pending);
    }
    // Only a surplus is trimmed: 5 elements against 3 before pops 2.
    if (in.stackSize() > before) in.stackPop(in.stackSize() - before);
    KIV_ASSERT_AS(in.stackSize() == before, "(uint32_t)pInterpreter->stack.GetSize() == nPreStackSize");
}

}  // namespace

void KivInstallExceptionOpcodes() {
    KivSetOpHandler(KivOp::Throw, OpThrow);
    KivSetOpHandler(KivOp::Try, OpTry);
}
