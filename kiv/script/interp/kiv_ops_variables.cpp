// Opcodes that read and write names: variables, members, deletion, local
// definitions, enumeration, with-blocks, targets and registers.
#include <strings.h>

#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/function/kiv_clip_hooks.h"
#include "kiv/script/function/kiv_registers.h"
#include "kiv/script/function/kiv_script_function.h"
#include "kiv/script/interp/kiv_action_opcodes.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/interp/kiv_name_text.h"
#include "kiv/script/interp/kiv_variables.h"
#include "kiv/script/object/kiv_object_classes.h"
#include "kiv/script/string/string_codes.h"
#include "kiv/script/string/string_pool.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_simple_value.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

using In = KivActionInterpreter;
using Cx = KivExecContext;
// The bits for access by bare name. Member reads pass kMember alone, member writes kSearch with
// kMember, and local definitions outside a function kScope alone.
constexpr uint32_t kSearchScope = KivVar::kSearch | KivVar::kScope;

// Stores call this after popping their operands. An assignment nested in a larger expression still
// has entries below it, so the flush waits until the outermost store has emptied the stack.
void FlushWhenEmpty(In& in) {
    if (in.stackSize() == 0) KivExec::FlushIfSimulation();
}

VyStringC NameOf(const KivValue* value) {
    VyStringC name;
    if (value != nullptr) value->toString(name);
    return name;
}

// The text of the constant-pool string at a byte operand (empty otherwise).
VyStringC ConstantText(In& in, Cx& c) {
    // The operand byte is consumed whatever the constant turns out to be, so pInstruction stays
    // aligned on the next action even when the name comes back empty.
    KivValue* value = in.ConstantAt(*c.pInstruction++);
    return value != nullptr && value->isString() ? NameOf(value) : VyStringC("");
}

// --- variables ----------------------------------------------------------------

// `namesOnStack`: 1 when `name` is the top of the stack, 0 when a push
// handed it over without putting it there.
void ReadVariableNamed(In& in, Cx& c, KivValue* name, int32_t namesOnStack) {
    const KivNameText text(name);
    // The lookup is an argument, so it finishes before the pop and a name on the stack stays held
    // while it is in use. With namesOnStack 1 the result replaces the name; with 0 it is simply
    // pushed.
    in.stackPopAndPushFound(namesOnStack, in.LookupVariableAt(c.pInstruction, c.pCurrentContext, c.pCurWith, name,
                                                              text, kSearchScope));
}

void OpGetVariable(In& in, Cx& c) {
    KivValue* name = in.stackAt(0);
    // An undefined name is left where it is and so serves as the undefined result, with the stack
    // depth unchanged.
    if (name == nullptr || name->isUndefined()) return;
    ReadVariableNamed(in, c, name, 1);
}

// A plain integer stored through a remembered slot at the end of its
// statement is written into the old integer, with no value made for it.
// The name is below the value; `operands` counts them with the object.
bool StoredPlainInteger(In& in, Cx& c, KivValue* thisValue, int32_t operands, uint32_t flags) {
    int32_t n = 0;
    // Every false return leaves the stack untouched, so the caller can carry on with the general
    // path using the same operands.
    if (thisValue == nullptr || !in.stack.PlainIntegerAt(0, n)) return false;
    const KivValue* name = in.stackAt(1);
    // The cast below is valid only for a real string value, so a name of another type, such as a
    // number, takes the general path.
    if (name == nullptr || name->getVtblIndex() != KivVFT_StringValue) return false;
    if (!in.StoreIntegerThroughSlot(c.pInstruction, thisValue, c.pCurWith,
                                    static_cast<const KivString*>(name)->GetInternalString(), n, flags, operands)) {
        return false;
    }
    in.stackPop(operands);
    FlushWhenEmpty(in);
    return true;
}

// Expects the value on top and the name below it. The integer shortcut pops its own operands and
// flushes, which is why a true result returns at once.
void DoSetVariable(In& in, Cx& c) {
    if (StoredPlainInteger(in, c, c.pCurrentContext, 2, kSearchScope)) return;
    KivValue* value = in.stackAt(0);
    KivValue* name = in.stackAt(1);
    if (value == nullptr || name == nullptr) return;
    const KivNameText text(name);
    in.AssignVariableAt(c.pInstruction, c.pCurrentContext, c.pCurWith, name, text, value, kSearchScope, 2);
    // Popped only after the assignment, because until then the stack keeps both the name and the
    // value in place for the call.
    in.stackPop(2);
    FlushWhenEmpty(in);
}
void OpSetVariable(In& in, Cx& c) { DoSetVariable(in, c); }

void OpGetVariableByName(In& in, Cx& c) {
    const VyStringC name(KivExec::Text(c, KivExec::Word(c, 0)));
    // The word operand has to be read before it is skipped, since Word(c, 0) reads relative to the
    // current pInstruction.
    KivExec::SkipWords(c, 1);
    in.stackPush(in.LookupVariable(c.pCurrentContext, c.pCurWith, name, kSearchScope));
}

void OpGetVariableByConstant(In& in, Cx& c) {
    const VyStringC name = ConstantText(in, c);
    in.stackPush(in.LookupVariable(c.pCurrentContext, c.pCurWith, name, kSearchScope));
}

// "this" is resolved like any other name, through the current context and with-object, and not
// taken from a separate field.
void OpPushThis(In& in, Cx& c) {
    in.stackPush(in.LookupVariable(c.pCurrentContext, c.pCurWith, StringPool::GetString(SC_this), kSearchScope));
}

void OpPushGlobal(In& in, Cx&) { in.stackPush(KivValueStatics::Global()); }

// The script has pushed only the name. Adding 0 on top gives the name and value pair that
// DoSetVariable expects; if that push fails, nothing is assigned.
void OpSetVariableZero(In& in, Cx& c) {
    if (!in.stackPush(KivInteger::Create(0))) return;
    DoSetVariable(in, c);
}

void OpSetVariableString(In& in, Cx& c) {
    const char* text = KivExec::Text(c, KivExec::Word(c, 0));
    KivExec::SkipWords(c, 1);
    if (!in.stackPush(KivString::Create(text))) return;
    DoSetVariable(in, c);
}

// --- members ------------------------------------------------------------------

bool IsIndex(const KivValue* name) { return name->isInteger() || name->isFloat(); }

void ReadMemberNamed(In& in, Cx& c, KivValue* name, KivValue* object, int32_t namesOnStack);

// Expects the name on top and the object below it; a single result replaces both.
void DoGetMember(In& in, Cx& c) {
    KivValue* name = in.stackAt(0);
    KivValue* object = in.stackAt(1);
    if (name == nullptr || object == nullptr) return;
    ReadMemberNamed(in, c, name, object, 1);
}

// `object` is the top of the stack once the name (when `namesOnStack` is 1)
// is taken off.
void ReadMemberNamed(In& in, Cx& c, KivValue* name, KivValue* object, int32_t namesOnStack) {
    // Undefined is the default, so a missing array hook, an absent element or an unknown extern
    // still yields one result and the stack stays balanced.
    KivValue* result = KivValueStatics::Undefined();
    if (object->isUndefined() || name->isUndefined()) {
        // stays undefined
    } else if (object->isArray() && IsIndex(name)) {
        // Only numeric names come here. A text name on an array, such as "length", falls through
        // to the ordinary member lookup below.
        const KivArrayHooks& arrays = KivGetArrayHooks();
        KivValue* element = arrays.get != nullptr ? arrays.get(object, name->toInteger()) : nullptr;
        if (element != nullptr) result = element;
    } else if (object->isExtern()) {
        KivValue* found = gKivFuncs.pfnGetExternVariable != nullptr ? gKivFuncs.pfnGetExternVariable(NameOf(name).c_str())
                                                                    : nullptr;
        if (found != nullptr) result = found;
    } else {
        // No with-object is passed, so the lookup starts from this object and an enclosing
        // with-block has no say in it.
        const KivNameText text(name);
        result = in.LookupVariableAt(c.pInstruction, object, nullptr, name, text, KivVar::kMember);
    }
    // The object is always on the stack, hence the extra one: 1 + 1 removes name and object, while
    // 0 + 1 removes just the object when the name was never pushed.
    in.stackPopAndPushFound(namesOnStack + 1, result);
}
void OpGetMember(In& in, Cx& c) { DoGetMember(in, c); }

void OpGetMemberByName(In& in, Cx& c) {
    const char* text = KivExec::Text(c, KivExec::Word(c, 0));
    KivExec::SkipWords(c, 1);
    if (in.stackPush(KivString::Create(text))) DoGetMember(in, c);
}

void OpGetMemberByConstant(In& in, Cx& c) {
    // The constant is pushed unconverted, unlike in ConstantText, so a numeric constant can still
    // act as an array index.
    KivValue* name = in.ConstantAt(*c.pInstruction++);
    if (in.stackPush(name)) DoGetMember(in, c);
}

void DoSetMember(In& in, Cx& c) {
    // Three entries are exactly this store's value, name and object, so popping them empties the
    // stack and ends the statement. With a fourth entry below, the general path is taken.
    if (in.stackSize() == 3 && StoredPlainInteger(in, c, in.stackAt(2), 3, KivVar::kSearch | KivVar::kMember)) return;
    KivValue* value = in.stackAt(0);
    KivValue* name = in.stackAt(1);
    KivValue* object = in.stackAt(2);
    if (value == nullptr || name == nullptr || object == nullptr) return;
    const KivNameText nameText(name);
    if (object->isArray() && IsIndex(name)) {
        const KivArrayHooks& arrays = KivGetArrayHooks();
        // A negative index stores nothing: a[-1] = 5 leaves the array as it was, yet the three
        // operands are still popped at the end.
        if (arrays.set != nullptr && name->toInteger() >= 0) arrays.set(object, name->toInteger(), value);
    } else if (object->ContainsNativeHashVirtual() || object->isCIH(false)) {
        in.AssignVariableAt(c.pInstruction, object, c.pCurWith, name, nameText, value, KivVar::kSearch | KivVar::kMember,
                            3);
        // "__proto__" has nine characters, so the length test spares nearly all other names the
        // case-insensitive compare. A match marks the object as one whose prototype was set by
        // assignment.
        if ((object->isObject() || object->isCIH(false)) && nameText.Text().GetLength() == 9 &&
            strcasecmp(nameText.c_str(), "__proto__") == 0) {
            object->SetExtendsFlagVirtual(true);
        }
    } else if (object->isExtern()) {
        // Externs exchange text only, so the value is converted to a string first. With no handler
        // installed the assignment has no effect.
        if (KivSetExternVariableFn set = KivGetExternVariableHandler()) set(nameText.c_str(), NameOf(value).c_str());
    }
    in.stackPop(3);
    FlushWhenEmpty(in);
}
void OpSetMember(In& in, Cx& c) { DoSetMember(in, c); }

void OpSetMemberString(In& in, Cx& c) {
    const char* text = KivExec::Text(c, KivExec::Word(c, 0));
    KivExec::SkipWords(c, 1);
    if (in.stackPush(KivString::Create(text))) DoSetMember(in, c);
}

// --- deletion and locals ------------------------------------------------------

void OpDelete(In& in, Cx& c) {
    KivValue* name = in.stackAt(0);
    KivValue* object = in.stackAt(1);
    if (name == nullptr || object == nullptr) return;
    // Deletion uses the assignment path with a null pointer as the value, which is distinct from
    // assigning the Undefined value as OpDefineLocal2 does.
    if (object->ContainsNativeHashVirtual()) in.AssignVariable(object, c.pCurWith, NameOf(name), nullptr, kSearchScope);
    // The result is 1 whether or not anything was removed, even for an object without a member
    // table.
    in.stackPopAndPush(2, KivInteger::Create(1));
}

void OpDelete2(In& in, Cx& c) {
    KivValue* name = in.stackAt(0);
    if (name == nullptr) return;
    // The same null assignment as in OpDelete, but starting from the current context, as only a
    // name is on the stack.
    in.AssignVariable(c.pCurrentContext, c.pCurWith, NameOf(name), nullptr, kSearchScope);
    in.stackPopAndPush(1, KivInteger::Create(1));
}

void OpDefineLocal(In& in, Cx& c) {
    KivValue* value = in.stackAt(0);
    KivValue* name = in.stackAt(1);
    if (value == nullptr || name == nullptr) return;
    // Inside a function the local scope is written directly, so an outer variable of the same name
    // keeps its value. Outside, kScope without kSearch sets this apart from a normal assignment.
    if (in.pCurrentFunction != nullptr) {
        KivScopes::SetInLocalScope(in.pCurrentFunction, NameOf(name), value);
    } else {
        in.AssignVariable(c.pCurrentContext, c.pCurWith, NameOf(name), value, KivVar::kScope);
    }
    in.stackPop(2);
}

void OpDefineLocal2(In& in, Cx& c) {
    KivValue* name = in.stackAt(0);
    if (name == nullptr) return;
    const VyStringC text = NameOf(name);
    KivValue* undefined = KivValueStatics::Undefined();
    // A declaration without a value must not erase an existing one: after x = 5, a repeated
    // declaration of x keeps 5. Inside a function existence decides, so a local that holds
    // undefined counts as declared; outside, the test is whether the value found is undefined.
    if (in.pCurrentFunction != nullptr) {
        if (!KivScopes::ExistsInLocalScope(in.pCurrentFunction, text)) {
            KivScopes::SetInLocalScope(in.pCurrentFunction, text, undefined);
        }
    } else if (in.LookupVariable(c.pCurrentContext, c.pCurWith, text, kSearchScope)->isUndefined()) {
        in.AssignVariable(c.pCurrentContext, c.pCurWith, text, undefined, KivVar::kScope);
    }
    in.stackPop();
}

// --- enumeration --------------------------------------------------------------

void OpEnumerate(In& in, Cx& c) {
    KivValue* top = in.stackAt(0);
    if (top == nullptr) return;
    KivValue* value = top;
    // A string operand names the variable to enumerate; any other value is enumerated itself.
    if (top->isString()) value = in.LookupVariable(c.pCurrentContext, c.pCurWith, NameOf(top), kSearchScope);
    // The pop may drop the last reference, and the hash of this value is walked afterwards, so it
    // is held until the end.
    value->AddRef();
    in.stackPop();
    // Pushed before the keys, so it lies beneath them and marks the end for a loop that pops one
    // key at a time.
    in.stackPush(KivValueStatics::Undefined());
    KivNativeHash* hash = value->GetNativeHashVirtual();
    // Follows the prototype chain, own keys first. The limit of 256 levels ends the walk even when
    // a chain of __proto__ links leads back to itself.
    for (int32_t steps = 0; hash != nullptr && steps < 256; ++steps) {
        for (KivHashItem* item = hash->GetFirst(); item != nullptr; item = hash->GetNext(item)) {
            const char* key = item->mKey.c_str();
            // These two are links between objects and not data, so they are left out in any letter
            // case.
            if (strcasecmp(key, "__proto__") == 0 || strcasecmp(key, "prototype") == 0) continue;
            if (!in.stackPush(KivString::Create(item->mKey))) break;
        }
        KivValue* proto = hash->Get__Proto__();
        hash = proto != nullptr ? proto->GetNativeHashVirtual() : nullptr;
    }
    value->Release();
}

// --- targets and with ---------------------------------------------------------

void OpTargetPath(In& in, Cx& c) {
    KivValue* top = in.stackAt(0);
    if (top == nullptr) return;
    KivValue* target = KivPaths::ResolveTarget(c.pCurrentContext, c.pCurWith, top);
    // Three outcomes: a clip gives its path, another resolved value gives an empty string, and a
    // target that can't be resolved gives undefined.
    KivValue* result = KivValueStatics::Undefined();
    if (target != nullptr && target->isCIH(false)) {
        VyStringC path;
        KivPaths::GetTargetPath(target, true, path);
        result = KivString::Create(path);
    } else if (target != nullptr) {
        result = KivString::Create("");
    }
    in.stackPopAndPush(1, result);
}

void SetWith(Cx& c, KivValue* target, const uint8_t* removeAt) {
    KIV_ASSERT_AS(c.pCurWith == nullptr, "!pLocalContext->pCurWith");
    // The new target is counted before the old one is released, so setting the same object again
    // can't destroy it in between.
    KivAddRef(target);
    KivRelease(c.pCurWith);
    c.pCurWith = target;
    // OpWith passes the end of its block here; the target opcodes pass null, because their target
    // isn't tied to a block.
    c.SetRemoveWithAt(removeAt);
}

void ClearWith(Cx& c) {
    KivValue* old = c.pCurWith;
    // The context lets go of the pointer before the release, so whatever the release sets off
    // finds no with-object instead of a dying one.
    c.pCurWith = nullptr;
    c.SetRemoveWithAt(nullptr);
    KivRelease(old);
}

void OpWith(In& in, Cx& c) {
    const uint32_t relative = KivExec::Word(c, 0);
    KivExec::SkipWords(c, 1);
    // The offset is signed and counts from the byte after the operand word, so this must follow
    // SkipWords. An operand of 12 ends the block 12 bytes past its first action.
    const uint8_t* blockEnd = c.pInstruction + static_cast<int32_t>(relative);
    KivValue* top = in.stackAt(0);
    if (top == nullptr) return;
    // Held across the pop, since the value is still tested and resolved after it has left the
    // stack.
    top->AddRef();
    in.stackPop();
    if (top->isUndefined()) {
        ClearWith(c);
        // A with on undefined skips its whole block, so names inside it are not looked up or
        // assigned elsewhere by mistake.
        c.pInstruction = blockEnd;
    } else {
        KivValue* target = KivPaths::ResolveTarget(c.pCurrentContext, c.pCurWith, top);
        KIV_ASSERT_AS(target != nullptr, "pWith");
        // With nothing to look in, the block runs without a with-object.
        if (target != nullptr) SetWith(c, target, blockEnd);
    }
    top->Release();
}

// A relative target text: clip names separated by "/" ("a/b" is the child
// b of a), each looked up from the clip before it.
KivValue* TargetBySlashes(KivValue* from, const char* text) {
    KivValue* current = from;
    const char* at = text;
    while (current != nullptr && *at != '\0') {
        const char* slash = std::strchr(at, '/');
        const size_t length = slash != nullptr ? static_cast<size_t>(slash - at) : std::strlen(at);
        if (length > 0) {
            // A segment longer than the buffer fails the whole lookup; cutting it short could
            // match a different clip.
            if (length > static_cast<size_t>(KivPaths::kMaxSegment)) return nullptr;
            char segment[KivPaths::kMaxSegment + 1];
            std::memcpy(segment, at, length);
            segment[length] = '\0';
            KivValue* next = KivValue::LookupMember(current, VyStringC(segment));
            // The walk can only continue through a clip or a value with members. Anything else,
            // such as a number, makes the result null and ends the loop.
            current = next != nullptr && (next->isCIH(false) || next->ContainsNativeHashVirtual()) ? next : nullptr;
        }
        // Steps past the name and its slash. For "a/b" the first round advances 2 and the second
        // 1, onto the terminator. An empty segment, as in "a//b", advances 1 and keeps the current
        // clip.
        at += length + (slash != nullptr ? 1 : 0);
    }
    return current;
}

void OpSetTarget(In& in, Cx& c) {
    const char* text = KivExec::Text(c, KivExec::Word(c, 0));
    KivExec::SkipWords(c, 1);
    // An empty target text ends the previous target, so names resolve from the current context
    // again.
    if (text[0] == '\0') {
        ClearWith(c);
        return;
    }
    KivValue* target = nullptr;
    if (text[0] == '/' || text[0] == '.') {
        target = c.pCurrentContext;
        const char* rest = text[0] == '/' ? text + 1 : text;
        const KivMovieHooks& movie = KivGetMovieHooks();
        // Each ".." climbs one parent: "../.." goes up once, drops the slash, then goes up again.
        // If a clip has no parent, the loop stops and the last clip reached is the target.
        while (rest[0] == '.' && rest[1] == '.' && target != nullptr && movie.displayListParent != nullptr) {
            KivValue* parent = target->isCIH(false) ? movie.displayListParent(target) : nullptr;
            if (parent == nullptr) break;
            target = parent;
            rest += 2;
            if (rest[0] == '/') ++rest;
        }
    } else {
        target = TargetBySlashes(c.pCurrentContext, text);
    }
    KIV_ASSERT_AS(target != nullptr, "pTarget");
    // A target that wasn't found leaves the previous with-object in place.
    if (target != nullptr) SetWith(c, target, nullptr);
    (void)in;
}

void OpSetTarget2(In& in, Cx& c) {
    KivValue* top = in.stackAt(0);
    if (top == nullptr) return;
    VyStringC text = NameOf(top);
    if (text.GetLength() == 0) {
        ClearWith(c);
    } else {
        KivString* name = KivString::Create(text);
        // Resolved without a with-object, so a target set earlier doesn't influence how the new
        // one is found.
        KivValue* target = name != nullptr ? KivPaths::ResolveTarget(c.pCurrentContext, nullptr, name) : nullptr;
        KIV_ASSERT_AS(target != nullptr, "pTarget");
        if (target != nullptr) SetWith(c, target, nullptr);
    }
    in.stackPop();
}

// --- registers ----------------------------------------------------------------

void OpStoreRegister(In& in, Cx& c) {
    const auto n = static_cast<int32_t>(KivExec::Word(c, 0));
    KivExec::SkipWords(c, 1);
    // The value is read but not popped, so the next action can go on using it.
    KivValue* top = in.stackAt(0);
    if (top != nullptr) KivRegisters::Set(n, top);
}

// A register's number, text or plain object goes on the stack borrowed,
// as a variable's does: it dies only in a flush, which counts it first. A
// register that holds its value borrowed hands it on the same way.
void OpPushRegister(In& in, Cx& c) {
    // The register number is a single byte here, while OpStoreRegister reads a whole word.
    const int32_t n = *c.pInstruction++;
    if (KivValue* borrowed = KivRegisters::GetIfBorrowed(n)) {
        in.stack.PushBorrowed(borrowed);
        return;
    }
    in.stackPopAndPushFound(0, KivRegisters::Get(n));
}

}  // namespace

void KivInstallVariableOpcodes() {
    using namespace KivOp;
    // Enumerate and Enumerate2 share one handler because it accepts both a name and an object.
    // KivExecReadNamedNext compares the installed handlers with these functions, so replacing one
    // here or later turns off its shortcut.
    const struct {
        uint8_t op;
        KivOpHandler handler;
    } table[] = {
        {GetVariable, OpGetVariable}, {SetVariable, OpSetVariable}, {GetVariableByName, OpGetVariableByName},
        {GetVariableByConstant, OpGetVariableByConstant}, {PushThis, OpPushThis}, {PushGlobal, OpPushGlobal},
        {SetVariableZero, OpSetVariableZero}, {SetVariableString, OpSetVariableString},
        {GetMember, OpGetMember}, {GetMemberByName, OpGetMemberByName},
        {GetMemberByConstant, OpGetMemberByConstant}, {SetMember, OpSetMember},
        {SetMemberString, OpSetMemberString}, {Delete, OpDelete}, {Delete2, OpDelete2},
        {DefineLocal, OpDefineLocal}, {DefineLocal2, OpDefineLocal2}, {Enumerate, OpEnumerate},
        {Enumerate2, OpEnumerate}, {TargetPath, OpTargetPath}, {With, OpWith}, {SetTarget, OpSetTarget},
        {SetTarget2, OpSetTarget2}, {StoreRegister, OpStoreRegister}, {PushRegister, OpPushRegister},
    };
    for (const auto& entry : table) KivSetOpHandler(entry.op, entry.handler);
}

// Shared with the combined call opcodes.
void KivExecSetVariable(KivActionInterpreter& in, KivExecContext& c) { DoSetVariable(in, c); }

// Runs a push of a name and the read that follows it as one step, without the name ever reaching
// the stack. True means the read is done and pInstruction is past it; false means nothing changed
// and the caller must push the name itself.
bool KivExecReadNamedNext(KivActionInterpreter& in, KivExecContext& c, KivValue* name) {
    // Exactly what the main loop would do next: the next action is inside
    // the run, no with-block ends before it, and the name would have fitted
    // on the stack.
    const uint8_t* next = c.pInstruction;
    if (next >= c.pEnd) return false;
    const uint8_t opcode = *next;
    if (opcode != KivOp::GetVariable && opcode != KivOp::GetMember) return false;
    // A with-block that ends right here must be closed before the read, or the name would be
    // looked up in the wrong object. A full stack is left to the normal push, which reports it.
    if (next == c.pRemoveWithAt || in.stack.IsFull()) return false;
    if (name == nullptr || name->getVtblIndex() != KivVFT_StringValue) return false;
    if (opcode == KivOp::GetVariable && KivOpHandlerIs(opcode, OpGetVariable)) {
        // Moved past the opcode before the lookup, since the ordinary handler also runs from that
        // position and remembered lookups are given this address.
        c.pInstruction = next + 1;
        const VyStringC& text = static_cast<const KivString*>(name)->GetInternalString();
        if (KivValue* found = in.RememberedPlainMember(c.pInstruction, c.pCurrentContext, c.pCurWith, text,
                                                       kSearchScope)) {
            in.stackPopAndPushFound(0, found);
        } else {
            ReadVariableNamed(in, c, name, 0);
        }
        return true;
    }
    // The object must already be on the stack; one entry is enough because the name isn't there.
    if (opcode == KivOp::GetMember && KivOpHandlerIs(opcode, OpGetMember) && in.stackSize() >= 1) {
        c.pInstruction = next + 1;
        // Position 0 and not 1 as in DoGetMember, since no name lies above the object.
        KivValue* object = in.stackAt(0);
        const VyStringC& text = static_cast<const KivString*>(name)->GetInternalString();
        // Only a plain object is remembered: no array index, no extern.
        if (KivValue* found = in.RememberedPlainMember(c.pInstruction, object, nullptr, text, KivVar::kMember)) {
            in.stackPopAndPushFound(1, found);
        } else {
            ReadMemberNamed(in, c, name, object, 0);
        }
        return true;
    }
    return false;
}
