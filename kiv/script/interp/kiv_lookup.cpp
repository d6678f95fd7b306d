// LookupVariable and AssignVariable: the two procedures behind every name a
// script reads or writes.
#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/function/kiv_clip_hooks.h"
#include "kiv/script/function/kiv_script_function.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/interp/kiv_variables.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_header.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

bool IsHandle(const KivValue* value) { return value != nullptr && value->isCIH(true); }

bool IsEmptyHandle(const KivValue* value) {
    return value != nullptr && (value->getVtblIndex() == KivVFT_CIHNone ||
                                (value == KivValueStatics::EmptyHandle() && value != nullptr));
}

KivClipKind KindOf(KivValue* value) {
    if (!IsHandle(value)) return KivClipKind::kOther;
    const KivClipHooks& hooks = KivGetClipHooks();
    return hooks.kindOf != nullptr ? hooks.kindOf(value) : KivClipKind::kOther;
}

// Sets a member in a table, keeping the table's event-handler flags. Every
// store a script makes into a member table ends here, whatever its form
// (a member, a path, inside with or tellTarget, a computed name, a local
// at movie level): a clip whose __proto__ it sets takes the events of its
// new chain.
void SetInTable(KivValue* owner, KivNativeHash* hash, const VyStringC& name, KivValue* value) {
    hash->Set(name, value);
    hash->UpdateEventHandlerFlag(owner, name, value == nullptr || value->isUndefined());
    if (value != nullptr && IsHandle(owner) && KivNativeHash::IsProtoName(name)) {
        const KivClipHooks& clips = KivGetClipHooks();
        if (clips.protoChanged != nullptr) clips.protoChanged(owner);
    }
}

// The target and member name of `name`: plain names and member names need
// no parsing (and no copy of the name).
const VyStringC& Resolve(KivValue* thisValue, KivValue* with, const VyStringC& name, uint32_t flags,
                         KivResolvedPath& path) {
    if ((flags & KivVar::kMember) != 0 || (with == nullptr && KivPaths::IsPlainName(name))) {
        path.target = thisValue;
        return name;
    }
    KivPaths::ResolvePath(thisValue, with, name, path);
    return path.member;
}

// A function stored on Object.prototype: its own prototype drops __proto__.
void AfterTableStore(KivValue* target, KivValue* value) {
    if (target == KivValueStatics::ObjectPrototype() && value != nullptr && value->isScriptFunction()) {
        if (KivValue* prototype = value->GetNativeHashVirtual()->GetPrototype()) {
            if (KivNativeHash* protoHash = prototype->GetNativeHashVirtual()) protoHash->Clear__Proto__();
        }
    }
}

// Remembers the own-table slot of `name` on `target`, when there is one
// keyed by the same interned text.
void RememberMember(KivMemberCacheEntry& entry, const uint8_t* instruction, KivValue* target, const VyStringC& name,
                    uint32_t flags) {
    KivNativeHash* hash = target->GetNativeHashVirtual();
    KivHashItem* slot = hash != nullptr ? hash->FindSlot(name) : nullptr;
    if (slot == nullptr) return;
    if (slot->mKey.GetInternalBuffer() != name.GetInternalBuffer()) {
        // A key of the very same text (not merely the same without case)
        // is made to share the interned text: nothing a script sees changes.
        if (slot->mKey.GetLength() != name.GetLength() ||
            std::memcmp(slot->mKey.c_str(), name.c_str(), static_cast<size_t>(name.GetLength())) != 0) {
            return;
        }
        slot->mKey = name;
    }
    if (entry.name.GetInternalBuffer() != name.GetInternalBuffer()) entry.name = name;
    entry.flags = flags;
    entry.headerBits = target->GetHeaderWord() & kMemberCacheHeaderBits;
    entry.instruction = instruction;
    entry.target = target;
    entry.hash = hash;
    entry.slot = slot;
    entry.generation = KivNativeHash::SlotGeneration();
    // A plain object's table is a member of the object, so it is the same
    // table for as long as the object lives.
    entry.plainObject = target->getVtblIndex() == KivVFT_Object && !KivObject::AnswersOwnMember(name) &&
                        hash == &static_cast<KivObject*>(target)->GetHash();
    entry.eventName = KivNativeHash::EventHandlerBit(name) != 0;
}

// A store whose operands are all the value stack holds ends its statement:
// the flush after the pops would destroy an old value that nothing else
// counts at once. When that old value and the stored one are integers, the
// new number is written into the old value instead (no value kept for the
// table, nothing to destroy) and the stack's element becomes that plain
// number.
bool OverwriteSoleInteger(KivValueStack& stack, KivValue* old, KivValue* value, int32_t popsAfter) {
    if (stack.GetSize() != popsAfter || old == value || old == nullptr || stack.Top() != value) return false;
    if (!old->isInteger() || !value->isInteger() || !old->HasSoleReference() || !KivIsSimulationThread()) return false;
    if (!KivRuntimeBlocks::NoRegisterBorrows()) return false;  // a register may hold the old value without a count
    const int32_t number = static_cast<KivInteger*>(value)->GetInt();
    static_cast<KivInteger*>(old)->Overwrite(number);
    stack.ReplaceTopWithInteger(number);
    return true;
}

}  // namespace

void KivActionInterpreter::ClearMemberCache() {
    for (KivMemberCacheEntry& entry : mMemberCache) entry = KivMemberCacheEntry{};
}

// The cases where the general look-up, once the object's own GetMember or
// SetMember passed, goes straight to the object's own member table: an
// interned plain name that is no special name, on a defined object, with no
// with-object and no function scope to search first.
bool KivActionInterpreter::MemberCacheUsable(KivValue* thisValue, KivValue* with, const KivValue* nameValue,
                                             const VyStringC& name, uint32_t flags) const {
    if (with != nullptr || thisValue == nullptr || nameValue == nullptr) return false;
    if (nameValue->getVtblIndex() != KivVFT_StringValue ||
        &static_cast<const KivString*>(nameValue)->GetInternalString() != &name) {
        return false;
    }
    if ((flags & KivVar::kScope) != 0 && pCurrentFunction != nullptr) return false;
    if (IsEmptyHandle(thisValue) || thisValue->isUndefined()) return false;
    if (name.GetLength() == 0 || name.c_str()[0] == '$') return false;
    if ((flags & KivVar::kMember) == 0 && !KivPaths::IsPlainName(name)) return false;
    return !KivValue::IsSpecialMemberName(name);
}

KivValue* KivActionInterpreter::LookupVariableAt(const uint8_t* instruction, KivValue* thisValue, KivValue* with,
                                                 const KivValue* nameValue, const VyStringC& name, uint32_t flags) {
    KivMemberCacheEntry& entry = MemberCacheEntry(instruction);
    const bool known = MemberCacheMatches(entry, instruction, thisValue, with, name, flags);
    if (known && entry.plainObject) return entry.slot->mValue;
    if (!known && !MemberCacheUsable(thisValue, with, nameValue, name, flags)) {
        return LookupVariable(thisValue, with, name, flags);
    }
    // From here on the general look-up would ask `thisValue` for `name`
    // itself, then search its own table first.
    if (KivValue* own = thisValue->GetMember(name)) return own;
    if (known && thisValue->GetNativeHashVirtual() == entry.hash) return entry.slot->mValue;
    KivValue* found = LookupBeyondOwn(thisValue, with, name, name, thisValue, flags);
    RememberMember(entry, instruction, thisValue, name, flags);
    return found;
}

bool KivActionInterpreter::AssignVariableAt(const uint8_t* instruction, KivValue* thisValue, KivValue* with,
                                            const KivValue* nameValue, const VyStringC& name, KivValue* value,
                                            uint32_t flags, int32_t popsAfter) {
    KivMemberCacheEntry& entry = MemberCacheEntry(instruction);
    const bool known = MemberCacheMatches(entry, instruction, thisValue, with, name, flags);
    if (value == nullptr || (flags & KivVar::kSearch) == 0 ||
        (!known && !MemberCacheUsable(thisValue, with, nameValue, name, flags))) {
        return AssignVariable(thisValue, with, name, value, flags);
    }
    // From here on the general assignment would take `thisValue` and `name`
    // as they are.
    if (!known || !entry.plainObject) {
        if (KindOf(thisValue) == KivClipKind::kShape) return false;
        if (thisValue->SetMember(name, value)) return true;
    }
    if (known && (entry.plainObject || thisValue->GetNativeHashVirtual() == entry.hash)) {
        KivNativeHash* hash = entry.hash;
        KivHashItem& slot = *entry.slot;
        if (popsAfter > 0 && OverwriteSoleInteger(stack, slot.mValue, value, popsAfter)) {
            if (entry.eventName) hash->UpdateEventHandlerFlag(thisValue, name, false);
            return true;
        }
        if (popsAfter > 0 && stack.TakeTopReference()) {
            // The stack's reference moves into the table.
            KivValue* old = slot.mValue;
            slot.mValue = value;
            KivRelease(old);
        } else {
            KivNativeHash::ReplaceSlotValue(slot, value);
        }
        if (entry.eventName) hash->UpdateEventHandlerFlag(thisValue, name, value->isUndefined());
        AfterTableStore(thisValue, value);
        return true;
    }
    const bool stored = AssignBeyondOwn(thisValue, with, name, thisValue, false, value, flags);
    if (stored) RememberMember(entry, instruction, thisValue, name, flags);
    return stored;
}

KivValue* KivActionInterpreter::LookupVariable(KivValue* thisValue, KivValue* with, const VyStringC& name,
                                               uint32_t flags) {
    KivValue* undefined = KivValueStatics::Undefined();
    if (IsEmptyHandle(thisValue)) return undefined;
    if (name.GetLength() > 0 && name.c_str()[0] == '$') {
        KivString* text = KivString::Create(name);
        return text != nullptr ? static_cast<KivValue*>(text) : undefined;
    }
    KivResolvedPath path;
    const VyStringC& member = Resolve(thisValue, with, name, flags, path);
    KivValue* target = path.target;
    if (member.GetLength() == 0) return target != nullptr ? target : undefined;
    if (path.absolute && target != nullptr) {
        KivValue* found = KivValue::LookupMember(target, member);
        return found != nullptr ? found : undefined;
    }
    // Locals are found by plain names only: "o.x" never reads a local x.
    if ((flags & KivVar::kScope) != 0 && pCurrentFunction != nullptr && !path.objectPart) {
        if (KivValue* local = KivScopes::GetInScopeChain(pCurrentFunction, member)) return local;
    }
    if (target == nullptr || target->isUndefined()) {
        return with != nullptr ? LookupVariable(thisValue, nullptr, name, flags) : undefined;
    }
    if (KivValue* own = target->GetMember(member)) return own;
    return LookupBeyondOwn(thisValue, with, name, member, target, flags);
}

KivValue* KivActionInterpreter::LookupBeyondOwn(KivValue* thisValue, KivValue* with, const VyStringC& name,
                                                const VyStringC& member, KivValue* target, uint32_t flags) {
    KivValue* undefined = KivValueStatics::Undefined();
    KivValue* scope = (flags & (KivVar::kMember | KivVar::kSearch)) == (KivVar::kMember | KivVar::kSearch) ? target : with;
    if (KivValue* found = KivValue::LookupMember(target, member, scope)) return found;
    if (with != nullptr) return LookupVariable(thisValue, nullptr, name, flags);
    const bool parsed = (flags & KivVar::kMember) == 0;
    if (!IsHandle(target) && pCurrentFunction != nullptr && parsed && pCurrentFunction->GetParentAnim() != nullptr) {
        if (KivValue* found = KivValue::LookupMember(pCurrentFunction->GetParentAnim(), member)) return found;
    }
    if (gKivFuncs.pfnUndefinedVariable != nullptr) gKivFuncs.pfnUndefinedVariable(member.c_str());
    return undefined;
}

bool KivActionInterpreter::AssignVariable(KivValue* thisValue, KivValue* with, const VyStringC& name, KivValue* value,
                                          uint32_t flags) {
    KivResolvedPath path;
    const VyStringC& member = Resolve(thisValue, with, name, flags, path);
    KivValue* target = path.target;
    if (target == nullptr || KindOf(target) == KivClipKind::kShape) return false;
    if (!target->isUndefined() && target->SetMember(member, value)) return true;
    return AssignBeyondOwn(thisValue, with, member, target, path.objectPart, value, flags);
}

bool KivActionInterpreter::AssignBeyondOwn(KivValue* thisValue, KivValue* with, const VyStringC& member,
                                           KivValue* target, bool objectPart, KivValue* value, uint32_t flags) {
    const bool parsed = (flags & KivVar::kMember) == 0;
    if ((flags & KivVar::kSearch) == 0) {
        if (pCurrentFunction != nullptr) {
            KivScopes::SetInLocalScope(pCurrentFunction, member, value);
            return true;
        }
        KivNativeHash* hash = target->GetNativeHashVirtual();
        if (hash == nullptr) return false;
        SetInTable(target, hash, member, value);
        return true;
    }
    if ((flags & KivVar::kScope) != 0 && pCurrentFunction != nullptr && !objectPart &&
        KivScopes::SetWhereExistsInScopeChain(pCurrentFunction, member, value)) {
        return true;
    }
    KivValue* owner = target;
    KivNativeHash* hash = target->GetNativeHashVirtual();
    if (hash != nullptr && with == target && value == nullptr && hash->Lookup(member) == nullptr &&
        thisValue != nullptr && thisValue->GetNativeHashVirtual() != nullptr) {
        owner = thisValue;
        hash = thisValue->GetNativeHashVirtual();
    }
    if (hash != nullptr) {
        SetInTable(owner, hash, member, value);
        AfterTableStore(target, value);
        return true;
    }
    if (!IsHandle(target) && pCurrentFunction != nullptr && parsed) {
        KivValue* root = pCurrentFunction->GetParentAnim();
        if (KivNativeHash* rootHash = root != nullptr ? root->GetNativeHashVirtual() : nullptr) {
            SetInTable(root, rootHash, member, value);
            return true;
        }
    }
    KIV_ASSERT_AS(KindOf(target) != KivClipKind::kButton, "SHOULD NOT GET HERE ANYMORE");
    return false;
}
