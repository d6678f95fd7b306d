// The method function objects of a native class: one KivNativeFunction per
// method name for the whole runtime, made on the first lookup of its name
// (GC root count 1, one reference held here) and released by the statics
// teardown at shut-down or reset. Every table links itself into one list on
// first use so the teardown needs no list of classes.
//
// Names compare exactly (case included); each class reports a name that
// matches only without regard to case in its own words.
#pragma once

#include <cstdint>

#include "kiv/script/value/kiv_ext_object.h"

class VyStringC;

struct KivNativeMethod {
    const char* name;
    KivNativeCallback callback;
};

class KivNativeMethodTable {
  public:
    // `slots` has `count` entries, all null at first.
    constexpr KivNativeMethodTable(const KivNativeMethod* methods, int32_t count, KivNativeFunction** slots)
        : mMethods(methods), mCount(count), mSlots(slots) {}

    // Index of the method named exactly `name`, or -1.
    int32_t Find(const VyStringC& name) const;
    int32_t Find(const char* name) const;
    // True when `name` equals a method's name only without regard to case.
    bool MatchesOnlyIgnoringCase(const VyStringC& name) const;
    // The function object of method `index`, made on first use; null when
    // the value pool refuses.
    KivNativeFunction* Function(int32_t index);
    // Exact lookup then the function; null for an unknown name.
    KivNativeFunction* Lookup(const VyStringC& name);
    const char* Name(int32_t index) const { return mMethods[index].name; }
    int32_t Count() const { return mCount; }

    // Releases the function objects of this table.
    void Release();
    // The teardown of every table that made a function.
    static void ReleaseAll();

  private:
    const KivNativeMethod* mMethods;
    int32_t mCount;
    KivNativeFunction** mSlots;
    KivNativeMethodTable* mNext = nullptr;
    bool mLinked = false;
};

// Prints "<className>: Incorrect case for '<name>'.\n" at level 3 and
// reports "0", the common answer to a wrong-case member name.
void KivReportIncorrectCase(const char* className, const VyStringC& name);
