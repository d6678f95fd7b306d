// Control flow and constant pushes: End, Return, Jump, If, BranchIfFalse,
// Push, ConstantPool, PushConstant(Wide).
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/interp/kiv_action_opcodes.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_runtime_blocks.h"
#include "kiv/script/value/kiv_simple_value.h"
#include "kiv/script/value/kiv_value.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

using In = KivActionInterpreter;
using Cx = KivExecContext;

void OpEnd(In&, Cx& c) {
    c.lastWasEnd = true;
    c.Finish();
}
void OpReturn(In&, Cx& c) { c.Finish(); }

void FlushWhenEmpty(In& in) {
    if (in.stackSize() == 0) KivExec::FlushIfSimulation();
}

void JumpBy(Cx& c, bool take) {
    const auto offset = static_cast<int32_t>(KivExec::Word(c, 0));
    KivExec::SkipWords(c, 1);
    if (take) c.pInstruction += offset;
}

void OpJump(In& in, Cx& c) {
    JumpBy(c, true);
    FlushWhenEmpty(in);
}

bool PopTruth(In& in) {
    KivValue* top = in.stackAt(0);
    const bool truth = top != nullptr && top->toBool();
    in.stackPop();
    return truth;
}

void OpIf(In& in, Cx& c) {
    JumpBy(c, PopTruth(in));
    FlushWhenEmpty(in);
}

void OpBranchIfFalse(In& in, Cx& c) {
    JumpBy(c, !PopTruth(in));
    FlushWhenEmpty(in);
}

KivValue* RegisterValue(int32_t number) {
    KIV_ASSERT_AS(number >= 0, "iRegNum >= 0");
    KivRegisterBlock& block = KivRuntimeBlocks::GetRegisterBlock();
    const int64_t slot = int64_t{block.frameBase} + number;
    if (number < 0 || block.values == nullptr || slot >= block.size) return nullptr;
    return block.values[slot];
}

// Pushes a fixed-up constant: lookups read the pool in force now (another
// constant), registers their current value. Constants stay owned by their
// movie's table, so they go on the stack borrowed.
bool PushResolved(In& in, KivValue* value) {
    if (value != nullptr && value->isRegister()) return in.stackPush(RegisterValue(value->c_register()->GetIndex()));
    if (value != nullptr && value->isLookup()) value = in.ConstantAt(static_cast<uint32_t>(value->c_lookup()->GetIndex()));
    return in.stackPushConstant(value);
}

void OpPush(In& in, Cx& c) {
    const uint32_t count = KivExec::Word(c, 0);
    const uint32_t array = KivExec::Word(c, 1);
    KivExec::SkipWords(c, 2);
    if (count == 0) return;
    const uint32_t first = KivRead32(c.movie->base + array);
    for (uint32_t k = 0; k + 1 < count; ++k) {
        if (!PushResolved(in, c.movie->constants[first + k])) return;
    }
    // A name pushed only to be read by the next action is read at once.
    KivValue* last = c.movie->constants[first + count - 1];
    if (!KivExecReadNamedNext(in, c, last)) PushResolved(in, last);
}

void OpConstantPool(In& in, Cx& c) {
    const uint32_t count = KivExec::Word(c, 0);
    const uint32_t array = KivExec::Word(c, 1);
    KivExec::SkipWords(c, 2);
    const uint32_t first = count == 0 ? 0 : KivRead32(c.movie->base + array);
    in.SetConstantPool(c.movie->constants + first, count);
}

void PushPoolEntry(In& in, Cx& c, uint32_t index) {
    KivValue* value = in.ConstantAt(index);
    if (!KivExecReadNamedNext(in, c, value)) PushResolved(in, value);
}

void OpPushConstant(In& in, Cx& c) {
    const uint32_t index = *c.pInstruction++;
    PushPoolEntry(in, c, index);
}

void OpPushConstantWide(In& in, Cx& c) {
    const uint32_t index = KivRead16(c.pInstruction);
    c.pInstruction += 2;
    PushPoolEntry(in, c, index);
}

}  // namespace

bool KivExecBranchNext(KivActionInterpreter& in, KivExecContext& c, bool truth, int32_t operands,
                       KivOpHandler notHandler) {
    // Exactly what the main loop would do next: each action taken over is
    // inside the run, no with-block ends before it, and its installed
    // handler is the interpreter's own.
    const uint8_t* next = c.pInstruction;
    if (next >= c.pEnd || next == c.pRemoveWithAt) return false;
    if (*next == KivOp::Not) {
        if (!KivOpHandlerIs(KivOp::Not, notHandler)) return false;
        ++next;
        if (next >= c.pEnd || next == c.pRemoveWithAt) return false;
        truth = !truth;
    }
    if (*next != KivOp::If || !KivOpHandlerIs(KivOp::If, OpIf)) return false;
    in.stack.PopTemporaries(operands);
    c.pInstruction = next + 1;
    JumpBy(c, truth);
    FlushWhenEmpty(in);
    return true;
}

void KivInstallControlOpcodes() {
    KivSetOpHandler(KivOp::End, OpEnd);
    KivSetOpHandler(KivOp::Return, OpReturn);
    KivSetOpHandler(KivOp::Jump, OpJump);
    KivSetOpHandler(KivOp::If, OpIf);
    KivSetOpHandler(KivOp::BranchIfFalse, OpBranchIfFalse);
    KivSetOpHandler(KivOp::Push, OpPush);
    KivSetOpHandler(KivOp::ConstantPool, OpConstantPool);
    KivSetOpHandler(KivOp::PushConstant, OpPushConstant);
    KivSetOpHandler(KivOp::PushConstantWide, OpPushConstantWide);
}
