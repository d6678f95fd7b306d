// LookupVariable and AssignVariable: the two procedures behind every name a
// script reads or writes.
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/function/kiv_clip_hooks.h"
#include "kiv/script/function/kiv_script_function.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/interp/kiv_variables.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

bool IsHandle(const KivValue* value) { return value != nullptr && value->isCIH(true); }

bool IsEmptyHandle(const KivValue* value) {
    return value != nullptr && (value->getVtblIndex() == KivVFT_CIHNone ||
                                (value == KivValueStatics::EmptyHandle() && value != nullptr));
}

KivClipKind KindOf(KivValue* value) {
    const KivClipHooks& hooks = KivGetClipHooks();
    return hooks.kindOf != nullptr && IsHandle(value) ? hooks.kindOf(value) : KivClipKind::kOther;
}

// Sets a member in a table, keeping the table's event-handler flags.
void SetInTable(KivValue* owner, KivNativeHash* hash, const VyStringC& name, KivValue* value) {
    hash->Set(name, value);
    hash->UpdateEventHandlerFlag(owner, name, value == nullptr || value->isUndefined());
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

}  // namespace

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
    if ((flags & KivVar::kScope) != 0 && pCurrentFunction != nullptr && !path.objectPart &&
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
        if (target == KivValueStatics::ObjectPrototype() && value != nullptr && value->isScriptFunction()) {
            if (KivValue* prototype = value->GetNativeHashVirtual()->GetPrototype()) {
                if (KivNativeHash* protoHash = prototype->GetNativeHashVirtual()) protoHash->Clear__Proto__();
            }
        }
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
