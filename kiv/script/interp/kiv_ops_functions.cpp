// Opcodes that define and call functions, and the converter's combined
// call opcodes.
#include <strings.h>

#include <optional>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_nesting.h"
#include "kiv/script/function/kiv_script_function.h"
#include "kiv/script/interp/kiv_action_opcodes.h"
#include "kiv/script/interp/kiv_calls.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/interp/kiv_name_text.h"
#include "kiv/script/interp/kiv_variables.h"
#include "kiv/script/object/kiv_object_classes.h"
#include "kiv/script/string/string_codes.h"
#include "kiv/script/string/string_pool.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_simple_value.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_statics.h"

void KivExecSetVariable(KivActionInterpreter& in, KivExecContext& c);

namespace {

using In = KivActionInterpreter;
using Cx = KivExecContext;
constexpr uint32_t kSearchScope = KivVar::kSearch | KivVar::kScope;

VyStringC NameOf(const KivValue* value) {
    VyStringC name;
    if (value != nullptr) value->toString(name);
    return name;
}

KivValue* ProtoOf(KivValue* value) {
    KivNativeHash* hash = value != nullptr ? value->GetNativeHashVirtual() : nullptr;
    return hash != nullptr ? hash->Get__Proto__() : nullptr;
}

bool Holds(KivValue* value, const VyStringC& name) {
    KivNativeHash* hash = value != nullptr ? value->GetNativeHashVirtual() : nullptr;
    return hash != nullptr && hash->Lookup(name) != nullptr;
}

void FlushWhenEmpty(In& in) {
    if (in.stackSize() == 0) KivExec::FlushIfSimulation();
}

// --- definitions --------------------------------------------------------------

template <class Function>
void Define(In& in, Cx& c, int bodySizeWord) {
    const uint8_t* base = c.movie->base;
    const uint32_t opcodeOffset = static_cast<uint32_t>(c.pInstruction - 1 - base);
    const uint32_t record = KivFirstWordOffset(opcodeOffset, 0);
    const uint32_t nameOffset = KivExec::Word(c, 0);
    const uint32_t bodySize = KivExec::Word(c, bodySizeWord);
    const uint32_t bodyStart = record + Function::kRecordSize;
    uint64_t bodyEnd = uint64_t{bodyStart} + bodySize;
    // The fix-up checked that the body ends on an action; a stream cut short
    // ends the body with it.
    if (bodyEnd > c.stream->validEnd) bodyEnd = c.stream->validEnd;
    c.pInstruction = base + bodyEnd;

    KivFunctionCode code;
    code.movie = c.movie;
    code.life = c.movie->life;
    code.base = base;
    code.streamStart = c.stream->start;
    code.streamEnd = c.stream->validEnd;
    code.recordOffset = record;
    code.codeOffset = bodyStart;
    code.codeSize = static_cast<uint32_t>(bodyEnd - bodyStart);
    code.callsMethods = KivRangeMayCallMethods(*c.stream, bodyStart, static_cast<uint32_t>(bodyEnd));
    auto* function = new Function(code, in.GetConstantPool(), in.GetConstantCount(), in.pCurrentFunction,
                                  c.pCurrentContext);
    if (function == nullptr) return;
    const char* name = KivExec::Text(c, nameOffset);
    if (name[0] == '\0') {
        in.stackPush(function);
    } else {
        in.AssignVariable(c.pCurrentContext, c.pCurWith, VyStringC(name), function, kSearchScope);
    }
}

void OpDefineFunction(In& in, Cx& c) { Define<KivScriptFunction1>(in, c, 3); }
void OpDefineFunction2(In& in, Cx& c) { Define<KivScriptFunction2>(in, c, 4); }

// --- calls --------------------------------------------------------------------

// A native callee is held counted and rooted while it is called, so neither
// its own removal nor a collection during the call frees it; anything else
// the handler holds is only counted.
void HoldCallee(KivValue* callee) {
    if (callee != nullptr && callee->isNativeFunction()) {
        callee->AddRefAndRoot();
    } else {
        KivAddRef(callee);
    }
}
void DropCallee(KivValue* callee) {
    if (callee != nullptr && callee->isNativeFunction()) {
        callee->DropRootAndRelease();
    } else {
        KivRelease(callee);
    }
}

void CallFunctionOp(In& in, Cx& c) {
    KivValue* name = in.stackAt(0);
    if (name == nullptr) return;
    // A plain integer count is read without making it a value.
    int32_t count = 0;
    if (!in.stack.IntegerAt(1, count)) {
        KivValue* countValue = in.stackAt(1);
        if (countValue == nullptr) return;
        count = countValue->toInteger();
    }
    // The name's header, read once for every test below.
    const uint32_t nameWord = name->GetHeaderWord();
    const int32_t nameType = KivHeader::TypeOf(nameWord);
    const bool nameDefined = (nameWord & KivHeader::kIsDefined) != 0;
    KivValue* callee = name;
    bool calleeIsString = nameDefined && KivValue::IsStringType(nameType);
    if (nameDefined && nameType == KivVFT_Array) {
        const KivArrayHooks& arrays = KivGetArrayHooks();
        callee = arrays.get != nullptr ? arrays.get(name, 0) : nullptr;
        if (callee == nullptr) callee = KivValueStatics::Undefined();
        calleeIsString = callee->isString();
    }
    KivValue* target = nullptr;
    // The name's own text while it is on the stack: the debug entry and the
    // profiler copy it before the pop.
    const KivNameText label(name, nameType);
    if (calleeIsString) {
        // The name itself, or the text of an array's first element.
        std::optional<KivNameText> element;
        const KivNameText& text = callee == name ? label : element.emplace(callee);
        // A name this instruction found in the clip's own table before is
        // known to be plain; on a plain object its slot is all there is to ask.
        if (KivValue* remembered =
                in.RememberedPlainMember(c.pInstruction, c.pCurrentContext, c.pCurWith, text, kSearchScope)) {
            target = c.pCurrentContext;
            callee = remembered;
        } else if (in.MemberCacheKnows(c.pInstruction, c.pCurrentContext, c.pCurWith, text, kSearchScope) ||
                   KivPaths::IsPlainName(text)) {
            // A plain name needs no path: the current clip holds it.
            target = c.pCurrentContext;
            callee = in.LookupVariableAt(c.pInstruction, target, c.pCurWith, callee, text, kSearchScope);
        } else {
            KivResolvedPath path;
            KivPaths::ResolvePath(c.pCurrentContext, nullptr, text, path);
            target = path.target;
            callee = in.LookupVariable(target, c.pCurWith, path.member, kSearchScope);
        }
    }
    // A script function is counted and rooted by CallFunction for its run,
    // and nothing before that can drop it (no script runs, nothing is
    // flushed or collected).
    const bool script = callee != nullptr && callee->isScriptFunction();
    if (!script) HoldCallee(callee);
    KivValue* thisValue = target != nullptr ? target : c.pCurrentContext;
    // A name the stack holds borrowed outlives the call unless its owners
    // let it go, and they have the entry copy it first.
    if (nameType == KivVFT_StringValue && in.stack.IsBorrowedAt(0)) {
        in.debugCallStack.PushBorrowedName(label, thisValue, KivDebugKind::kCallFunction);
    } else {
        in.debugCallStack.Push(label, thisValue, KivDebugKind::kCallFunction);
    }
    if (in.profiler.IsEnabled()) in.profiler.IntervalStart(label.c_str());
    in.stackPop(2);
    // The running clip outlives the call; an object a path named may not.
    in.CallFunction(thisValue, callee, count, nullptr, nullptr, thisValue == c.pCurrentContext);
    in.debugCallStack.Pop();
    if (in.profiler.IsEnabled()) in.profiler.IntervalEnd(nullptr);
    if (!script) DropCallee(callee);
}

// Pushes the elements of `array`, the last first (element 0 ends on top),
// and returns how many: all of them or, when the stack has no room for
// them all, none (reported, -1).
int32_t SpreadElements(In& in, KivValue* array) {
    const KivArrayHooks& arrays = KivGetArrayHooks();
    const int32_t length = arrays.length != nullptr ? arrays.length(array) : 0;
    if (length <= 0) return 0;
    if (!in.stack.HasRoomFor(length)) return -1;
    KivValue* undefined = KivValueStatics::Undefined();
    for (int32_t i = length - 1; i >= 0; --i) {
        KivValue* element = arrays.get != nullptr ? arrays.get(array, i) : nullptr;
        in.stackPush(element != nullptr ? element : undefined);
    }
    return length;
}

// The prototype whose __proto__ a method's super calls use: none when the
// receiver (a prototype) or its __proto__ holds the method itself.
KivValue* SuperPrototypeFor(KivValue* receiver, const VyStringC& name) {
    if (receiver->isPrototype() && Holds(receiver, name)) return nullptr;
    KivValue* proto = ProtoOf(receiver);
    if (proto == nullptr || Holds(proto, name)) return nullptr;
    KivValue* v = ProtoOf(proto);
    for (int32_t steps = 0; v != nullptr && steps < kKivMaxNesting; ++steps, v = ProtoOf(v)) {
        if (Holds(v, name)) return ProtoOf(v);
    }
    return nullptr;
}

bool OnChainOf(KivValue* top, KivValue* receiver) {
    KivValue* v = ProtoOf(top);
    for (int32_t steps = 0; v != nullptr && steps < kKivMaxNesting; ++steps, v = ProtoOf(v)) {
        if (v == receiver) return true;
    }
    return false;
}

void CallMethodOp(In& in, Cx& c) {
    KivValue* name = in.stackAt(0);
    KivValue* object = in.stackAt(1);
    if (name == nullptr || object == nullptr) return;
    // A plain integer count is read without making it a value.
    int32_t count = 0;
    KivValue* countValue = nullptr;
    if (!in.stack.IntegerAt(2, count)) {
        countValue = in.stackAt(2);
        if (countValue == nullptr) return;
        count = countValue->toInteger();
    }
    if (count < 0) count = 0;
    KivValue* undefined = KivValueStatics::Undefined();
    if (object->isUndefined() || in.thisStack.IsFull()) {
        KIV_ASSERT_AS(object->isUndefined(), "m_nElements < m_nSize");
        in.stackPop(3);
        in.stackPopAndPush(in.stackFrameCount(count), undefined);
        return;
    }
    const bool superCall = name->isUndefined();
    const VyStringC label = superCall ? VyStringC("super") : NameOf(name);
    KivValue* function = nullptr;
    KivValue* constructorReceiver = nullptr;
    if (superCall) {
        if (object->isPrototype()) {
            function = object->c_prototype()->GetSuperConstructor();
            KIV_ASSERT_AS(in.createdObjectsStack.GetSize() > 0, "!bStackEmpty");
            KivValue* created = in.createdObjectsStack.Top();
            if (created != nullptr && created->isObject()) constructorReceiver = created;
        } else {
            function = object;
        }
    }
    in.thisStack.Push(c.pCurrentContext != nullptr ? c.pCurrentContext : undefined);
    if (function == nullptr) {
        if (object->getVtblIndex() == KivVFT_Extension) {
            KivNativeHash* hash = object->GetNativeHashVirtual();
            KIV_ASSERT_AS(hash != nullptr, "pNativeHash != NULL");
            function = hash != nullptr ? hash->Lookup(label) : nullptr;
        } else {
            // Search only: a local of the caller never stands in for a method.
            function = in.LookupVariable(object, nullptr, label, KivVar::kSearch);
        }
    }
    // The handler keeps the object, the count and the callee until the end.
    object->AddRef();
    KivAddRef(countValue);
    HoldCallee(function);
    in.stackPop(3);
    KivValue* receiver = object;
    KivValue* heldReceiver = nullptr;
    const bool apply = strcasecmp(label.c_str(), "apply") == 0;
    if ((function == nullptr || function->isUndefined()) && !superCall &&
        (apply || strcasecmp(label.c_str(), "call") == 0)) {
        DropCallee(function);
        function = object;
        HoldCallee(function);
        if (count < 1 || in.stackSize() < 1) {
            receiver = undefined;
        } else {
            heldReceiver = in.stackGetPop();  // its reference stays with the handler
            receiver = heldReceiver;
            --count;
        }
        if (apply && count >= 1 && in.stackAt(0) != nullptr && in.stackAt(0)->isArray()) {
            KivValue* array = in.stackGetPop();
            --count;
            const int32_t spread = SpreadElements(in, array);
            if (spread < 0) {
                // Refused: no call, and the statement goes on with the
                // undefined value in the call's place.
                DropCallee(function);
                function = nullptr;
            } else {
                count += spread;
            }
            array->Release();
        }
    }
    bool pushedWith = false;
    if (receiver->GetExtendsFlagVirtual()) {
        KivValue* pushed = receiver;
        if (in.withStack.GetSize() == 0) {
            if (pushed == c.pSuper) pushed = KivValue::LookupMember(c.pCurrentContext, StringPool::GetString(SC_this));
            pushedWith = pushed != nullptr && in.withStack.Push(pushed);
        } else {
            KivValue* top = in.withStack.Top();
            const KivMovieHooks& movie = KivGetMovieHooks();
            const bool childOfTop = receiver->isCIH(false) && movie.displayListParent != nullptr &&
                                    movie.displayListParent(receiver) == top;
            if (receiver == top || childOfTop || !OnChainOf(top, receiver)) pushedWith = in.withStack.Push(pushed);
        }
        if (pushedWith && pushed->isObject()) static_cast<KivObject*>(pushed)->SetInConstructor(true);
    }
    KivValue* superPrototype = superCall ? nullptr : SuperPrototypeFor(receiver, label);
    const bool tempRef = receiver->getRefCount() == 1;
    if (tempRef) receiver->AddRef();
    in.debugCallStack.Push(label, receiver, KivDebugKind::kCallMethod);
    in.profiler.IntervalStart(label.c_str());
    KivValue* movieClipPrototype = KivValueStatics::MovieClipPrototype();
    if (receiver == movieClipPrototype || receiver->InheritsFromMovieClip()) {
        KivValue* thisValue = receiver;
        if (receiver == movieClipPrototype && in.thisStack.GetSize() >= 2) thisValue = in.thisStack.At(1);
        KivValue* savedClip = nullptr;
        auto* script = function != nullptr && function->isScriptFunction() ? static_cast<KivScriptFunctionBase*>(function)
                                                                            : nullptr;
        const bool rebind = script != nullptr && receiver == c.pSuper && c.pCurrentContext != nullptr;
        if (rebind) savedClip = script->SwapCIH(c.pCurrentContext);
        in.CallFunction(thisValue, function, count, nullptr, superPrototype);
        if (rebind) {
            KivRelease(script->SwapCIH(savedClip));
            KivRelease(savedClip);
        }
    } else {
        // A super constructor reached through a prototype runs for the
        // object under construction: "this" finds it on the with-stack (it
        // has the prototype on its chain), while the this-stack keeps the
        // prototype for the next super call up the chain.
        const bool pushedCreated = !pushedWith && constructorReceiver != nullptr &&
                                   in.withStack.Push(constructorReceiver);
        in.CallFunction(receiver, function, count, constructorReceiver, superPrototype);
        if (pushedCreated) in.withStack.Pop();
    }
    if (pushedWith) {
        KivValue* top = in.withStack.Top();
        if (top != nullptr && top->isObject()) static_cast<KivObject*>(top)->SetInConstructor(false);
        in.withStack.Pop();
    }
    if (tempRef) receiver->Release();
    in.debugCallStack.Pop();
    in.profiler.IntervalEnd(label.c_str());
    KivValue* result = in.stackAt(0);
    if (!in.hasThrownValue() && result != nullptr && !result->isUndefined() && object->isArray() &&
        (strcasecmp(label.c_str(), "pop") == 0 || strcasecmp(label.c_str(), "shift") == 0)) {
        result->Release();
    }
    in.thisStack.Pop();
    DropCallee(function);
    KivRelease(heldReceiver);
    object->Release();
    KivRelease(countValue);
}

void OpCallFunction(In& in, Cx& c) { CallFunctionOp(in, c); }
void OpCallMethod(In& in, Cx& c) { CallMethodOp(in, c); }

void PopResult(In& in) {
    if (in.stackSize() > in.GetStackFrameBase()) in.stackPop();
    FlushWhenEmpty(in);
}
void SetResult(In& in, Cx& c) {
    if (in.hasThrownValue()) return;
    KivExecSetVariable(in, c);
}

void OpCallFunctionPop(In& in, Cx& c) {
    const int32_t before = in.stackSize();
    CallFunctionOp(in, c);
    if (in.stackSize() < before) PopResult(in);
}
void OpCallFunctionSetVariable(In& in, Cx& c) {
    CallFunctionOp(in, c);
    SetResult(in, c);
}
void OpCallMethodPop(In& in, Cx& c) {
    const int32_t before = in.stackSize();
    CallMethodOp(in, c);
    if (in.stackSize() < before) PopResult(in);
}
void OpCallMethodSetVariable(In& in, Cx& c) {
    CallMethodOp(in, c);
    SetResult(in, c);
}

bool PushConstantName(In& in, Cx& c) {
    KivValue* name = in.ConstantAt(*c.pInstruction++);
    if (name == nullptr || name->isLookup() || name->isRegister()) name = KivValueStatics::Undefined();
    return in.stackPush(name);
}
void OpCallFunctionByConstantPop(In& in, Cx& c) {
    if (PushConstantName(in, c)) OpCallFunctionPop(in, c);
}
void OpCallFunctionByConstantSetVariable(In& in, Cx& c) {
    if (PushConstantName(in, c)) OpCallFunctionSetVariable(in, c);
}
void OpCallMethodByConstantPop(In& in, Cx& c) {
    if (PushConstantName(in, c)) OpCallMethodPop(in, c);
}
void OpCallMethodByConstantSetVariable(In& in, Cx& c) {
    if (PushConstantName(in, c)) OpCallMethodSetVariable(in, c);
}

void OpDiscardCall(In& in, Cx& c) {
    const uint8_t* operand = c.pInstruction;
    const auto distance = static_cast<int32_t>(KivRead32(operand));
    c.pInstruction += 4;
    KivValue* popped = in.stackAt(0);
    if (popped == nullptr) return;
    popped->AddRef();
    in.stackPop();
    if (popped == KivValueStatics::Global() && in.stackSize() > 0) {
        popped->Release();
        popped = in.stackAt(0);
        popped->AddRef();
        in.stackPop();
    }
    if (popped->isInteger()) {
        in.stackSafePop(in.stackFrameCount(popped->toInteger()));
    }
    popped->Release();
    // The fix-up checked that the distance lands on an action of the stream.
    if (in.GetSkipFlag()) c.pInstruction = operand + distance;
}

}  // namespace

void KivInstallFunctionOpcodes() {
    using namespace KivOp;
    const struct {
        uint8_t op;
        KivOpHandler handler;
    } table[] = {
        {DefineFunction, OpDefineFunction}, {DefineFunction2, OpDefineFunction2},
        {CallFunction, OpCallFunction}, {CallMethod, OpCallMethod}, {CallFunctionPop, OpCallFunctionPop},
        {CallFunctionSetVariable, OpCallFunctionSetVariable}, {CallMethodPop, OpCallMethodPop},
        {CallMethodSetVariable, OpCallMethodSetVariable},
        {CallFunctionByConstantPop, OpCallFunctionByConstantPop},
        {CallFunctionByConstantSetVariable, OpCallFunctionByConstantSetVariable},
        {CallMethodByConstantPop, OpCallMethodByConstantPop},
        {CallMethodByConstantSetVariable, OpCallMethodByConstantSetVariable}, {DiscardCall, OpDiscardCall},
    };
    for (const auto& entry : table) KivSetOpHandler(entry.op, entry.handler);
}
