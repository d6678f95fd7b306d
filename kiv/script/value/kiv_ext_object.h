// KivExtObject: the base of every native object the host publishes to movie
// scripts, and KivNativeFunction, the function value whose body is a host
// callback. A host class derives from KivExtObject, is created with its own
// operator new (a value-pool block whose size the object keeps) and is
// registered under its script name; RegisterMethods then stores one native
// function per method in the object's own member table.
//
// The statics are the services a native callback uses: its arguments, the
// undefined value, new objects and functions, variable access.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kiv/script/value/kiv_object.h"

class KivNativeHash;

// A native method: the call's `this` and its argument count; returns a
// value, the undefined value when it has nothing to return, never null.
using KivNativeCallback = KivValue* (*)(KivValue* thisValue, int32_t argumentCount);

class KivNativeFunction : public KivObject {
  public:
    explicit KivNativeFunction(KivNativeCallback callback)
        : KivObject(KivVFT_NativeFunction, 8, kNeverDeferred), mpCallback(callback) {}
    KivNativeCallback GetCallback() const { return mpCallback; }
    KivValue* Call(KivValue* thisValue, int32_t argumentCount) { return mpCallback(thisValue, argumentCount); }

  private:
    KivNativeCallback mpCallback;
};

class KivExtObject : public KivGCValue {
  public:
    // Where the object keeps its block size: right after the header word,
    // so the value pool can read it after the destructor ran.
    static constexpr size_t kObjectSizeOffset = sizeof(void*) + sizeof(uint32_t);

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);

    explicit KivExtObject(int32_t hashSize);
    ~KivExtObject() override;

    KivNativeHash* GetNativeHashVirtual() override { return mpHash; }
    bool ContainsNativeHashVirtual() const override { return true; }
    KivValue* GetMember(const VyStringC& name) override;
    // An existing member keeps its value; always handled.
    bool SetMember(const VyStringC& name, KivValue* value) override;
    void DestroyGCPointers() override;
    void TraverseReferences(KivReferenceVisitor& visitor) override;

    // The script name the object is registered under, and its methods.
    virtual const char* GetExtObjectName() = 0;
    virtual void RegisterMethods() = 0;

    // Publishes (or replaces) a member: how RegisterMethods stores methods.
    void SetMember(const char* name, KivValue* value);
    // The same reading and storing as slots 6 and 7, without the virtual
    // call: an existing member keeps its value.
    KivValue* GetOwnMember(const VyStringC& name) const;
    void SetOwnMemberIfAbsent(const VyStringC& name, KivValue* value);
    uint32_t GetObjectSize() const { return mnObjectSize; }

    // Services for native callbacks and host code.
    // The argument at depth iParam, or null when missing or undefined.
    static KivValue* GetParam(int32_t iParam);
    static KivValue* GetUndefinedValue();
    static KivObject* CreateNewKivObject();
    static KivObject* CreateNewKivObject(int32_t hashSize);
    static KivNativeFunction* CreateNewKivFunction(KivNativeCallback callback);
    // The variable at `path` relative to `object` (or the running scope),
    // or null when not found or undefined.
    static KivValue* GetVariable(KivValue* object, const VyStringC& path);
    static bool SetVariable(KivValue* object, const VyStringC& path, KivValue* value);

  private:
    uint32_t mnObjectSize;
    KivNativeHash* mpHash;
};
