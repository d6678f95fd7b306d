// String value creation, recycling, and the string pool's view of it.
#include "kiv/script/value/kiv_string_value.h"

#include <cstdarg>

#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_value_runtime.h"

namespace {

// Creates string values, recycles them through a free list and describes them to the string pool
// as a table of functions. A recycled string may come off the list with its old text, since
// Recycle leaves a small unshared buffer as it is; Create therefore clears it before handing it
// out.
KivFreeList<KivString> sStrings;

}  // namespace

KivString* KivString::Create() {
    if (KivString* recycled = sStrings.Take()) {
        if (recycled->mString.GetLength() != 0) recycled->mString.Clear();
        return recycled;
    }
    return new KivString();
}

KivString* KivString::Create(const char* text) {
    KivString* value = Create();
    // Null and empty text both leave the value as the empty string that Create made.
    if (value != nullptr && text != nullptr && text[0] != '\0') value->cpy(text);
    return value;
}

KivString* KivString::Create(const VyStringC& text) {
    KivString* value = Create();
    if (value != nullptr && text.GetLength() != 0) value->mString = text;
    return value;
}

void KivString::cpy(const char* text) {
    // Writes into the kept buffer when it is this value's own.
    const int32_t kept = mString.GetInternalMaxSize();
    // Writing in place is allowed only when no one else holds the buffer; with a count of 2 the
    // other holder would see its text change. The old characters are deleted before `text` is
    // read, so `text` must not point into this string.
    if (mString.IsValid() && !mString.IsConstantString() && mString.GetInternalRefCount() == 1 && kept > 0) {
        mString.Delete(0, mString.GetLength());
        mString += text;
        return;
    }
    mString = VyStringC(text);
}

void KivString::Sprintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    mString.VSprintf(format, arguments);
    va_end(arguments);
}

void KivString::Recycle() {
    // A buffer stays with the listed value only if it is within kKeptCapacity, not constant and
    // held by this value alone. Otherwise an idle string would tie up a large buffer or keep a
    // share in someone else's.
    if (mString.GetInternalMaxSize() > kKeptCapacity || mString.IsConstantString() ||
        mString.GetInternalRefCount() != 1) {
        mString.Clear();
    }
    sStrings.Put(this);
}

void KivString::Delete() { Recycle(); }
void KivString::Destroy() { Recycle(); }

KivValue* KivString::GetMember(const VyStringC& name) {
    KivStringMemberFn members = KivGetStringMemberFunction();
    return members != nullptr ? members(this, name) : nullptr;
}
void KivString::PurgeFreeList() { sStrings.Purge(); }
int32_t KivString::FreeListCount() { return sStrings.Count(); }

KivStringPoolValueOps KivString::StringPoolOps() {
    KivStringPoolValueOps ops = {};
    ops.create = [](const VyStringC& text) { return KivString::Create(text); };
    ops.addRef = [](KivString* value) { value->AddRef(); };
    ops.release = [](KivString* value) { value->Release(); };
    ops.getRefCount = [](const KivString* value) { return value->getRefCount(); };
    ops.getString = [](const KivString* value) -> const VyStringC& { return value->mString; };
    // The pool's chain uses the same link field as the free list, so a string can be on only one
    // of them at a time. It has to be out of the chain before Recycle, because Put overwrites the
    // link.
    ops.getNext = [](const KivString* value) { return value->mpNextFree; };
    ops.setNext = [](KivString* value, KivString* next) { value->mpNextFree = next; };
    ops.getGCRoot = [](const KivString* value) { return value->getGCRoot(); };
    ops.setGCRoot = [](KivString* value, int32_t root) { value->setGCRoot(root); };
    ops.flushDelayedRelease = [] { KivDelayedRelease::Flush(); };
    return ops;
}
