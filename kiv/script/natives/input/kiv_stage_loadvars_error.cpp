// Stage, LoadVars, Error and the load-variables operation.
#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_debug_print.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/natives/common/kiv_native_args.h"
#include "kiv/script/natives/common/kiv_native_methods.h"
#include "kiv/script/natives/input/kiv_input_objects.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_string_value.h"

using namespace KivNative;

// Defined in kiv_key_mouse.cpp. ReleaseStatics below calls it, so that a single call releases the
// Key and Mouse tables along with the ones kept here.
void KivKeyMouseReleaseStatics();

namespace {

// ---- Stage ----

KivValue* StageMember(const VyStringC& name) {
    if (name.Equal("width")) {
        KIV_ASSERT_AS(gKivFuncs.pfnGetStageWidth != nullptr, "gKivFuncs.pfnGetStageWidth");
        return NewFloat(gKivFuncs.pfnGetStageWidth != nullptr ? gKivFuncs.pfnGetStageWidth() : 0.0f);
    }
    if (name.Equal("height")) {
        KIV_ASSERT_AS(gKivFuncs.pfnGetStageHeight != nullptr, "gKivFuncs.pfnGetStageHeight");
        return NewFloat(gKivFuncs.pfnGetStageHeight != nullptr ? gKivFuncs.pfnGetStageHeight() : 0.0f);
    }
    // These two names are recognised but have no value behind them, so a read gives undefined and
    // not the null of an unknown member.
    if (name.Equal("align") || name.Equal("scaleMode")) return Undefined();
    if (name.Equal("addListener")) {
        KIV_ASSERT_MSG(false, "addListener is not supported yet");
        return nullptr;
    }
    if (name.Equal("removeListener")) {
        KIV_ASSERT_MSG(false, "removeListener is not support yet");
        return nullptr;
    }
    static constexpr const char* kNames[] = {"width", "height", "align", "scaleMode", "addListener", "removeListener"};
    // Exact names have returned by now, so a match here means the right letters in the wrong case,
    // such as "Width". It is reported and the read still finds nothing.
    for (const char* known : kNames) {
        if (name.EqualNoCase(known)) KIV_ASSERT_AS(false, "0");
    }
    return nullptr;
}

// ---- LoadVars ----

KivLoadVars* AsLoadVars(KivValue* value) {
    return value != nullptr && value->isLoadVars() ? static_cast<KivLoadVars*>(value) : nullptr;
}

KivValue* Load(KivValue* self, int32_t count) {
    KivLoadVars* vars = AsLoadVars(self);
    KIV_ASSERT_AS(vars != nullptr, "pThis->isLoadVars()");
    if (vars == nullptr) return NewBoolean(false);
    // Cleared before the argument count is checked, so a call with the wrong count also leaves
    // loaded false.
    vars->SetLoaded(false);
    if (count != 1) return NewBoolean(false);
    // Old members go first, so that variables from an earlier load do not mix with the new ones. A
    // load that gets no answer therefore leaves the object empty.
    KivInputNatives::RemoveMembers(vars);
    KivInputNatives::LoadVariablesInto(vars, ArgText(count, 0).c_str());
    // LoadVariablesInto has no result, so this marks that the load has run, not that variables
    // arrived.
    vars->SetLoaded(true);
    return NewBoolean(true);
}

// Sends the object's members as one encoded string. The result is true once the count is accepted,
// whatever the callback does.
KivValue* Send(KivValue* self, int32_t count) {
    if (count < 1 || count > 3 || self == nullptr) return NewBoolean(false);
    KIV_ASSERT_AS(gKivFuncs.pfnSendVariables != nullptr, "gKivFuncs.pfnSendVariables");
    if (gKivFuncs.pfnSendVariables != nullptr) {
        const VyStringC variables = self->EncodeMembers();
        // The argument strings are temporaries that live until this call returns, so the callback
        // must copy any text it wants to keep.
        gKivFuncs.pfnSendVariables(ArgText(count, 0).c_str(), ArgText(count, 1).c_str(), ArgText(count, 2).c_str(),
                                   variables.c_str(), 0);
    }
    return NewBoolean(true);
}

KivValue* SendAndLoad(KivValue* self, int32_t count) {
    // An object that is not a LoadVars may call this too. Then vars is null and only the loaded
    // flag is skipped.
    KivLoadVars* vars = AsLoadVars(self);
    if (vars != nullptr) vars->SetLoaded(false);
    if (count < 1 || count > 3 || self == nullptr) return NewBoolean(false);
    KIV_ASSERT_AS(gKivFuncs.pfnSendVariables != nullptr, "gKivFuncs.pfnSendVariables");
    if (gKivFuncs.pfnSendVariables != nullptr) {
        // The members must be encoded before RemoveMembers below empties the object, or there
        // would be nothing to send.
        const VyStringC variables = self->EncodeMembers();
        // The second text is empty because argument 1 is the target object here, where for send it
        // is a string.
        gKivFuncs.pfnSendVariables(ArgText(count, 0).c_str(), "", ArgText(count, 2).c_str(), variables.c_str(), 1);
    }
    // An object without a member table has sent its variables by now, but it cannot take part in
    // the load, so the answer is false.
    if (self->GetNativeHashVirtual() == nullptr) return NewBoolean(false);
    // The sender is emptied even when another object receives the answer. That other object is not
    // emptied first.
    KivInputNatives::RemoveMembers(self);
    // The answer goes to the target object when one is given, else here.
    KivValue* target = Arg(count, 1);
    if (target == nullptr || target->GetNativeHashVirtual() == nullptr) target = self;
    // A null url asks for the answer to what was just sent, through pfnLoadVariablesNULL, and not
    // for a new address.
    KivInputNatives::LoadVariablesInto(target, nullptr);
    if (vars != nullptr) vars->SetLoaded(true);
    return NewBoolean(true);
}

enum LoadVarsMethod { kLoad, kSend, kSendAndLoad, kLoadVarsCount };
constexpr KivNativeMethod kLoadVarsMethods[kLoadVarsCount] = {
    {"load", Load}, {"send", Send}, {"sendAndLoad", SendAndLoad}};
KivNativeFunction* sLoadVarsFunctions[kLoadVarsCount] = {};
KivNativeMethodTable sLoadVarsTable(kLoadVarsMethods, kLoadVarsCount, sLoadVarsFunctions);

// Shared by getBytesTotal and getBytesLoaded; check is the text the assertion shows. Without a
// callback the count is 0. Counts above 16777216 may be rounded by the float: 16777217 becomes
// 16777216.
float ByteCount(int32_t (*counter)(KivValue*, int32_t), const char* check) {
    KIV_ASSERT_AS(counter != nullptr, check);
    return counter != nullptr ? static_cast<float>(counter(nullptr, 3)) : 0.0f;
}

// ---- Error ----

KivValue* ErrorToString(KivValue* self, int32_t) {
    if (self == nullptr) return Undefined();
    return NewString(self->EncodeMembers());
}

KivNativeMethod kErrorMethods[1] = {{"toString", ErrorToString}};
KivNativeFunction* sErrorFunctions[1] = {};
KivNativeMethodTable sErrorTable(kErrorMethods, 1, sErrorFunctions);

// The -1 for a character that is no hex digit lets Unescape test both digits before it combines
// them.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// '+' becomes a space; '%' with two hex digits their byte; a '%' without
// them stays as it is.
VyStringC Unescape(const char* from, const char* to) {
    // Plain text is copied in runs, and run marks the start of the part not yet copied. For
    // "a+b%21" the loop appends "a", a space, "b" and "!", giving "a b!".
    VyStringC out;
    const char* run = from;
    for (const char* p = from; p < to; ++p) {
        char decoded = 0;
        int32_t skip = 0;
        if (*p == '+') {
            decoded = ' ';
        } else if (*p == '%' && to - p >= 3 && HexValue(p[1]) >= 0 && HexValue(p[2]) >= 0) {
            // For "%41" this is 4 * 16 + 1 = 65, the letter A.
            decoded = static_cast<char>(HexValue(p[1]) * 16 + HexValue(p[2]));
            skip = 2;
        } else {
            continue;
        }
        out.Append(run, static_cast<int32_t>(p - run));
        if (decoded != 0) out.Append(&decoded, 1);  // a NUL would cut the text
        // Steps over the two digits; the loop's own increment then passes the percent sign's
        // place, so the next run starts right after the escape.
        p += skip;
        run = p + 1;
    }
    out.Append(run, static_cast<int32_t>(to - run));
    return out;
}

}  // namespace

KivValue* KivStage::GetMember(const VyStringC& name) { return StageMember(name); }

KivValue* KivLoadVars::GetMember(const VyStringC& name) {
    // Methods are looked up first, then the computed members by exact name. Only a name that
    // matched nothing reaches the wrong-case check at the end, so a correct read is not reported.
    if (KivNativeFunction* function = sLoadVarsTable.Lookup(name)) return function;
    if (name.Equal("getBytesTotal")) return NewFloat(ByteCount(gKivFuncs.pfnGetBytesTotal, "gKivFuncs.pfnGetBytesTotal"));
    if (name.Equal("getBytesLoaded")) {
        return NewFloat(ByteCount(gKivFuncs.pfnGetBytesLoaded, "gKivFuncs.pfnGetBytesLoaded"));
    }
    if (name.Equal("loaded")) return NewBoolean(mbLoaded);
    if (name.Equal("toString")) return NewString(EncodeMembers());
    if (name.Equal("contentType")) return NewString("application/x-www-form-urlencoded");
    static constexpr const char* kNames[] = {"getBytesTotal", "getBytesLoaded", "loaded", "toString", "contentType"};
    bool wrongCase = sLoadVarsTable.MatchesOnlyIgnoringCase(name);
    for (const char* known : kNames) wrongCase = wrongCase || name.EqualNoCase(known);
    if (wrongCase) KivReportIncorrectCase("KivLoadVars", name);
    return nullptr;
}

// Any count other than one, so also two arguments, gives the default message "Error".
KivError* KivError::CreateFromArguments(int32_t count) {
    return new KivError(count == 1 ? ArgText(count, 0) : VyStringC("Error"));
}

KivValue* KivError::GetMember(const VyStringC& name) {
    if (name.Equal("message")) return NewString(mMessage);
    if (name.Equal("name")) return NewString(mName);
    if (name.Equal("toString")) return sErrorTable.Function(0);
    if (name.EqualNoCase("message") || name.EqualNoCase("name") || name.EqualNoCase("toString")) {
        KivReportIncorrectCase("KivError", name);
    }
    return nullptr;
}

bool KivError::SetMember(const VyStringC& name, KivValue* value) {
    VyStringC text;
    // A null value leaves the text empty, so assigning it clears the message or name.
    if (value != nullptr) value->toString(text);
    if (name.Equal("message")) {
        mMessage = text;
        return true;
    }
    if (name.Equal("name")) {
        mName = text;
        return true;
    }
    if (name.EqualNoCase("message") || name.EqualNoCase("name")) KivReportIncorrectCase("KivError", name);
    // False tells the caller that the name was not handled here; a wrong-case name is reported but
    // not stored.
    return false;
}

namespace KivInputNatives {

// Empties the member table by removing its first item until none is left. An object without a
// table is left alone.
void RemoveMembers(KivValue* object) {
    KivNativeHash* hash = object != nullptr ? object->GetNativeHashVirtual() : nullptr;
    if (hash == nullptr) return;
    // __proto__ and prototype live in the table's fixed slots, not its items.
    while (KivHashItem* item = hash->GetFirst()) {
        // The name is copied because removing the item may destroy the key it holds.
        const VyStringC name = item->mKey;
        hash->Remove(name);
        // Only the address is compared, since the item may be gone. If the same item is still
        // first, nothing was removed and the loop would not end.
        if (hash->GetFirst() == item) break;  // a name the table refuses to drop
    }
}

// Reads name=value pairs split by '&' and stores each as a string member. For "a=1&b=2" the first
// pass finds '=' at 1 and '&' at 3, stores a as "1" and goes on from 4. With no answer or no
// member table nothing is stored.
void LoadVariablesInto(KivValue* target, const char* url) {
    KivValue* answer = nullptr;
    if (url != nullptr) {
        if (gKivFuncs.pfnLoadVariables != nullptr) answer = gKivFuncs.pfnLoadVariables(url);
    } else {
        KIV_ASSERT_AS(gKivFuncs.pfnLoadVariablesNULL != nullptr, "gKivFuncs.pfnLoadVariablesNULL");
        if (gKivFuncs.pfnLoadVariablesNULL != nullptr) answer = gKivFuncs.pfnLoadVariablesNULL();
    }
    KivNativeHash* hash = target != nullptr ? target->GetNativeHashVirtual() : nullptr;
    if (answer == nullptr || hash == nullptr) return;
    // Holds the answer until its text has been read. Each path from here must reach the Release at
    // the end, which is why the loop uses break and not return.
    KivAddRef(answer);
    VyStringC text;
    answer->toString(text);
    const char* p = text.c_str();
    const char* end = p + text.GetLength();
    while (p < end) {
        const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(end - p)));
        const char* pairEnd = amp != nullptr ? amp : end;
        // The search stops at the end of the pair and takes the first '=', so "k=x=y" stores "x=y"
        // under k.
        const char* equals = static_cast<const char*>(std::memchr(p, '=', static_cast<size_t>(pairEnd - p)));
        // A piece without '=' ends the whole parse: "a=1&b&c=3" stores only a.
        if (equals == nullptr) break;
        const VyStringC name = Unescape(p, equals);
        if (name.GetLength() == 0) {
            KivDebugPrintf(4, "loadVariable for '%s' returned empty variable name\n", url != nullptr ? url : "");
        } else if (KivString* value = KivString::Create(Unescape(equals + 1, pairEnd))) {
            hash->Set(name, value);
        }
        // After the last pair p is one past end, which the loop condition also treats as finished.
        p = pairEnd + 1;
    }
    answer->Release();
}

// The cast is unchecked, so the caller must already know that the value is a KivError.
void ErrorText(const KivValue* value, VyStringC& out) { out = static_cast<const KivError*>(value)->GetMessage(); }

void ReleaseStatics() {
    KivKeyMouseReleaseStatics();
    sLoadVarsTable.Release();
    sErrorTable.Release();
}

}  // namespace KivInputNatives
