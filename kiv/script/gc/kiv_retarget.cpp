// Retargeting references and the XML reference dumps.
#include "kiv/script/gc/kiv_retarget.h"

#include <cinttypes>
#include <cstdio>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/gc/kiv_collector_print.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/memory/kiv_value_types.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_value.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

KivDumpDescriber sDescriber = nullptr;
KivFunctionOwnerTest sFunctionOwnerTest = nullptr;
// Goes up by one for each KivDumpReferences and is printed as INDEX, so the first dump of a run
// carries 0.
int32_t sDumpIndex = 0;
// Stands in FROM for references the roots hold, since a root has no value address to print.
constexpr unsigned long long kRootId = 4294967295ull;

// Every live value of the value pool, copied so walks may change the pool.
struct LiveValues {
    // The pool must exist here, so the entry points test it before they build one. The array holds
    // bare pointers and takes no references, which is why walks that can change the pool test
    // IsAllocated on an entry first.
    LiveValues() { values = KivGetValuePool()->CopyAllocatedToArray(&count); }
    ~LiveValues() {
        if (values != nullptr) KivGetValuePool()->FreeAllocatedArray(values, count);
    }
    KivValue* at(uint32_t i) const { return static_cast<KivValue*>(values[i]); }
    void** values = nullptr;
    uint32_t count = 0;
};

// Swaps mOld for mNew in each matching slot a walk hands it, one reference per slot. With a count
// of 4, one of them the caller's, three slots are moved, the count reaches 1, Done turns true and
// later slots stay as they are.
class RetargetVisitor final : public KivReferenceVisitor {
  public:
    RetargetVisitor(KivValue* oldValue, KivValue* newValue)
        : mOld(oldValue), mNew(newValue != nullptr ? newValue : KivValueStatics::Undefined()) {}
    void Visit(KivValue** slot, const VyStringC&) override { Move(slot); }
    void Visit(KivValue** slot, const char*) override { Move(slot); }
    // Reads the count afresh on each call, so the loops in KivRetargetReferences can stop as soon
    // as the last movable reference has gone.
    bool Done() const { return mOld->getRefCount() <= 1; }
    int32_t Moved() const { return mMoved; }

  private:
    void Move(KivValue** slot) {
        // mOld is not null, because KivRetargetReferences returns early for that, so this test
        // also passes over empty slots.
        if (*slot != mOld) return;
        // The caller's own reference is never moved.
        KIV_ASSERT_AS(!Done(), "pnRefCount >= 0");
        if (Done()) return;
        // The new reference is taken and the slot rewritten before the old one is released, so the
        // slot never points at a value it holds no reference on. The count is at least 2 here, so
        // this release cannot be the last.
        mNew->AddRef();
        *slot = mNew;
        mOld->Release();
        ++mMoved;
    }
    KivValue* mOld;
    KivValue* mNew;
    int32_t mMoved = 0;
};

// The address in decimal. NODE, REFV2 and REFLEVEL elements all use it, which is how a reader
// matches a reference to the value it names.
unsigned long long Id(const KivValue* value) { return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(value)); }

// One NODE element: ID, PTR, TYPE, REFCOUNT, GCROOT and, for instances and
// script functions the describer knows, FILENAME and DISCRIPTION.
void PrintNode(KivValue* value) {
    char extra[600] = "";
    VyStringC file, description;
    if ((value->isCIH(false) || value->isScriptFunction()) && sDescriber != nullptr &&
        sDescriber(value, file, description)) {
        std::snprintf(extra, sizeof extra, " FILENAME=\"%s.swf\" DISCRIPTION=\"%s\"", file.c_str(),
                      description.c_str());
    }
    KivCollectorPrintf(0, "<NODE ID=\"%llu\" PTR=\"0x%llX\" TYPE=\"%s\" REFCOUNT=\"%d\" GCROOT=\"%s\"%s/>\n", Id(value),
                       Id(value), KivGetTypeName(value->getVtblIndex()), value->getRefCount(),
                       value->getGCRoot() > 0 ? "TRUE" : "FALSE", extra);
}

// Prints one edge for each slot that is not null. The source is fixed at construction, so each
// walked value gets a printer of its own.
class ReferencePrinter final : public KivReferenceVisitor {
  public:
    explicit ReferencePrinter(unsigned long long from) : mFrom(from) {}
    void Visit(KivValue** slot, const VyStringC& name) override { Print(*slot, name.c_str()); }
    void Visit(KivValue** slot, const char* name) override { Print(*slot, name != nullptr ? name : ""); }

  private:
    void Print(const KivValue* to, const char* name) {
        if (to == nullptr) return;
        KivCollectorPrintf(0, "<REFV2 FROM=\"%llu\" TO=\"%llu\" NAME=\"%s\"/>\n", mFrom, Id(to), name);
    }
    unsigned long long mFrom;
};

// Finds whether a walk reports `target`, and under which name.
class ReferenceFinder final : public KivReferenceVisitor {
  public:
    explicit ReferenceFinder(const KivValue* target) : mTarget(target) {}
    void Visit(KivValue** slot, const VyStringC& name) override { Check(*slot, name.c_str()); }
    void Visit(KivValue** slot, const char* name) override { Check(*slot, name != nullptr ? name : ""); }
    bool found = false;
    VyStringC name;

  private:
    void Check(const KivValue* value, const char* slotName) {
        // The first match settles it: a value that holds the target in several slots is still one
        // referrer and gets one element.
        if (value != mTarget || found) return;
        found = true;
        name = VyStringC(slotName);
    }
    const KivValue* mTarget;
};

// Root references that report `target`, printed at `level`.
class RootReferencePrinter final : public KivReferenceVisitor {
  public:
    RootReferencePrinter(const KivValue* target, int32_t level) : mTarget(target), mLevel(level) {}
    void Visit(KivValue** slot, const VyStringC& name) override { Print(*slot, name.c_str()); }
    void Visit(KivValue** slot, const char* name) override { Print(*slot, name != nullptr ? name : ""); }

  private:
    void Print(const KivValue* value, const char* name) {
        if (value != mTarget) return;
        char tabs[16] = {};
        for (int32_t i = 0; i < mLevel + 1 && i < 15; ++i) tabs[i] = '\t';
        KivCollectorPrintf(4, "%s<REFLEVEL%d FROM=\"%llu\" TO=\"%llu\" NAME=\"%s\"/>\n", tabs, mLevel, kRootId, Id(value),
                       name);
    }
    const KivValue* mTarget;
    int32_t mLevel;
};

// `out` needs 16 characters: at most 15 tabs and the terminator.
void Tabs(char* out, int32_t n) {
    int32_t i = 0;
    for (; i < n && i < 15; ++i) out[i] = '\t';
    out[i] = '\0';
}

// With `closed` false the element stays open, and the caller must print the matching end tag after
// the nested referrers.
void PrintLevelElement(const KivValue* value, int32_t level, int32_t indent, bool closed) {
    char tabs[16];
    Tabs(tabs, indent);
    VyStringC file, description;
    if (sDescriber != nullptr) sDescriber(const_cast<KivValue*>(value), file, description);
    KivCollectorPrintf(4, "%s<REFLEVEL%d ID=\"%llu\" PTR=\"0x%llX\" TYPE=\"%s\" REFCOUNT=\"%d\" DESCRIPTION=\"%s\"%s>\n", tabs,
                   level, Id(value), Id(value), KivGetTypeName(value->getVtblIndex()), value->getRefCount(),
                   description.c_str(), closed ? "/" : "");
}

// Prints the referrers of `target` one level deeper than `level`.
void PrintReferrers(const LiveValues& live, KivValue* target, int32_t level) {
    // `level` belongs to the target, so its referrers print at level + 1. Started at 0, the
    // recursion goes on while `next` is below 9, which makes 9 the deepest level printed.
    const int32_t next = level + 1;
    for (uint32_t i = 0; i < live.count; ++i) {
        KivValue* value = live.at(i);
        // The GC mark serves as the visited set of the dump: a marked value has already been
        // printed and is not entered again.
        if (!value->IsAllocated() || value->getGCMark() || value == target) continue;
        ReferenceFinder finder(target);
        value->TraverseReferences(finder);
        if (!finder.found) continue;
        const bool root = value->getGCRoot() > 0;
        PrintLevelElement(value, next, 2 + level, root);
        // A rooted value ends its chain, since the root count itself explains why it is alive. It
        // is not marked, so it can appear again under another target.
        if (root) continue;
        // Must come before the recursion. If A refers to B and B to A, the walk from A prints B,
        // then finds A already marked and stops instead of circling until the depth limit.
        value->setGCMark(true);
        if (next < 9) PrintReferrers(live, value, next);
        char tabs[16];
        Tabs(tabs, 1 + next);
        KivCollectorPrintf(4, "%s</REFLEVEL%d>\n", tabs, next);
    }
    // The roots are asked for every target reached, so a chain that ends in a walker's reference
    // shows it beside the value referrers of the same level.
    RootReferencePrinter roots(target, next);
    KivTraverseRootReferences(roots);
}

}  // namespace

void KivSetDumpDescriber(KivDumpDescriber describer) { sDescriber = describer; }
void KivSetFunctionOwnerTest(KivFunctionOwnerTest test) { sFunctionOwnerTest = test; }

int32_t KivRetargetReferences(KivValue* oldValue, KivValue* newValue, KivValue** candidates, int32_t count) {
    if (oldValue == nullptr || oldValue == newValue || KivGetValuePool() == nullptr) return 0;
    RetargetVisitor visitor(oldValue, newValue);
    // Roots come first; when they held all the movable references, neither the candidates nor the
    // pool are walked.
    KivTraverseRootReferences(visitor);
    if (candidates != nullptr) {
        for (int32_t i = 0; i < count && !visitor.Done(); ++i) {
            if (candidates[i] == oldValue) {
                // Clears the entry in the caller's own array and skips the walk, so references
                // that the old value holds are not moved.
                candidates[i] = nullptr;
                continue;
            }
            if (candidates[i] != nullptr && candidates[i]->IsAllocated()) candidates[i]->TraverseReferences(visitor);
        }
    } else if (!visitor.Done()) {
        // The copy of the whole pool is made only when there is no candidate list and references
        // are still left to move.
        LiveValues live;
        for (uint32_t i = 0; i < live.count && !visitor.Done(); ++i) {
            KivValue* value = live.at(i);
            // The old value's own slots are left alone. If it refers to itself, its count stays
            // above 1 and the loop runs through every live value.
            if (value != oldValue && value->IsAllocated()) value->TraverseReferences(visitor);
        }
    }
    return visitor.Moved();
}

void KivDumpReferences(const char* name) {
    if (KivGetValuePool() == nullptr) return;
    // This and the hook below run before the snapshot, so the list and the printed counts already
    // include whatever they change.
    KivDelayedRelease::Flush();
    // The counts and roots the running scripts hold are printed too.
    if (KivIsSimulationThread()) KivDelayedRelease::RunBeforeDestroyHook();
    KivCollectorPrintf(0, "<DUMP NAME=\"%s\" INDEX=\"%d\" FORMAT=\"2\">\n", name != nullptr ? name : "", sDumpIndex++);
    LiveValues live;
    // All nodes are printed in a pass of their own, so each value in the snapshot has its NODE
    // element before the first REFV2 that names it.
    for (uint32_t i = 0; i < live.count; ++i) {
        PrintNode(live.at(i));
    }
    for (uint32_t i = 0; i < live.count; ++i) {
        ReferencePrinter printer(Id(live.at(i)));
        live.at(i)->TraverseReferences(printer);
    }
    ReferencePrinter roots(kRootId);
    KivTraverseRootReferences(roots);
    KivCollectorPrintf(0, "</DUMP>\n");
}

void KivDumpExternalReferences(KivValue* instance) {
    if (KivGetValuePool() == nullptr || instance == nullptr) return;
    KivDelayedRelease::Flush();
    // The counts and roots the running scripts hold are printed too.
    if (KivIsSimulationThread()) KivDelayedRelease::RunBeforeDestroyHook();
    VyStringC file, description;
    if (sDescriber != nullptr) sDescriber(instance, file, description);
    KivCollectorPrintf(4, "<EXTERNAL_REF_DUMP NAME=\"%s.swf\" ID=\"%llu\" DESCRIPTION=\"%s\">\n", file.c_str(),
                   Id(instance), description.c_str());
    LiveValues live;
    for (uint32_t i = 0; i < live.count; ++i) {
        KivValue* function = live.at(i);
        // A function already printed as a referrer of an earlier one is marked by now, so it gets
        // no level 0 element of its own.
        if (!function->IsAllocated() || function->getGCMark() || function->getRefCount() <= 0) continue;
        if (!function->isScriptFunction() || sFunctionOwnerTest == nullptr || !sFunctionOwnerTest(function, instance)) {
            continue;
        }
        const bool root = function->getGCRoot() > 0;
        // A rooted function is written as a self-closed element and needs no end tag below; its
        // referrers are still listed, after it rather than inside it.
        PrintLevelElement(function, 0, 1, root);
        function->setGCMark(true);
        PrintReferrers(live, function, 0);
        if (!root) KivCollectorPrintf(4, "\t</REFLEVEL0>\n");
    }
    // The marks were only borrowed for this dump. PrintReferrers marks entries of this same
    // snapshot, so one pass over it clears them all; a mark left behind would hide that value from
    // the next dump.
    for (uint32_t i = 0; i < live.count; ++i) live.at(i)->setGCMark(false);
    KivCollectorPrintf(4, "</EXTERNAL_REF_DUMP>\n");
}
