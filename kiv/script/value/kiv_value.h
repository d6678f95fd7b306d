// KivValue: the base of every datum a movie script touches. A value is its
// virtual table, the header word (kiv_value_header.h), then its class's
// fields. Ownership: every stack slot, register, member and list slot holds
// one reference; lookups return values without adding one. A release to
// zero on the simulation thread is deferred to the delayed-release vector
// (kiv_delayed_release.h) so a value handed back by a call stays valid until
// the frame's release point; elsewhere it is destroyed at once.
//
// Values belong to the simulation thread. Only the header word may be
// touched from other threads, and only through its atomic operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kiv/script/memory/kiv_value_types.h"
#include "kiv/script/value/kiv_value_header.h"

class VyStringC;
class KivNativeHash;
class KivValue;
class KivString;
class KivInteger;
class KivFloat;
class KivBoolean;
class KivLookup;
class KivRegister;
class KivNativeFunction;
class KivObject;
class KivPrototype;
struct KivValueStaticsSizes;

// What the collector hands to TraverseReferences: each held reference, by
// the address of the slot that holds it and the name it is held under.
class KivReferenceVisitor {
  public:
    virtual void Visit(KivValue** reference, const VyStringC& name) = 0;
    virtual void Visit(KivValue** reference, const char* name) = 0;

  protected:
    ~KivReferenceVisitor() = default;
};

class KivValue {
  public:
    static constexpr int32_t MAX_GCROOT = KivHeader::kMaxGCRoot;
    static constexpr int32_t MAX_REFCOUNT = KivHeader::kMaxRefCount;

    // Virtual operations, in table order.
    virtual int32_t AddRef();
    virtual void Release();
    virtual KivNativeHash* GetNativeHashVirtual();
    virtual bool ContainsNativeHashVirtual() const;
    virtual bool GetExtendsFlagVirtual() const;
    virtual void SetExtendsFlagVirtual(bool on);
    virtual KivValue* GetMember(const VyStringC& name);
    virtual bool SetMember(const VyStringC& name, KivValue* value);
    // Frees the block after the collector's sweep.
    virtual void Delete();
    virtual void PreDestroy();
    // Drops every reference to other values; sets mbDestroyedGC.
    virtual void DestroyGCPointers();
    // Teardown at count zero: PreDestroy, DestroyGCPointers, delete.
    virtual void Destroy();
    virtual bool IsGarbageCollected() const = 0;
    virtual void TraverseReferences(KivReferenceVisitor& visitor) = 0;
    virtual ~KivValue();

    KivValue(const KivValue&) = delete;
    KivValue& operator=(const KivValue&) = delete;

    // Type tests (a clear defined bit fails the typed tests).
    bool isUndefined() const { return (Word() & KivHeader::kIsDefined) == 0; }
    bool isNone() const { return getVtblIndex() == KivVFT_None; }
    bool isString() const { return Is(KivVFT_StringValue) || Is(KivVFT_StringObject); }
    // The type tests over a header's type that several tests share, for
    // callers that read the header once.
    static bool IsStringType(int32_t type) { return type == KivVFT_StringValue || type == KivVFT_StringObject; }
    static bool IsScriptFunctionType(int32_t type) {
        return type == KivVFT_ScriptFunction1 || type == KivVFT_ScriptFunction2 ||
               type == KivVFT_ScriptFunctionByteCodeBlock;
    }
    bool isInteger() const { return Is(KivVFT_Integer); }
    bool isFloat() const { return Is(KivVFT_Float); }
    bool isBoolean() const { return Is(KivVFT_Boolean); }
    bool isLookup() const { return Is(KivVFT_Lookup); }
    bool isRegister() const { return Is(KivVFT_Register); }
    bool isNativeFunction() const { return Is(KivVFT_NativeFunction); }
    bool isExtern() const { return Is(KivVFT_Extern); }
    bool isSound() const { return Is(KivVFT_Sound); }
    bool isArray() const { return Is(KivVFT_Array); }
    bool isMath() const { return Is(KivVFT_Math); }
    bool isKey() const { return Is(KivVFT_Key); }
    bool isScriptColour() const { return Is(KivVFT_ScriptColour); }
    bool isObject() const { return Is(KivVFT_Object); }
    bool isPrototype() const { return Is(KivVFT_Prototype); }
    bool isDate() const { return Is(KivVFT_Date); }
    bool isMovieClip() const { return Is(KivVFT_MovieClip); }
    bool isMouse() const { return Is(KivVFT_Mouse); }
    bool isTextFormat() const { return Is(KivVFT_TextFormat); }
    bool isStage() const { return Is(KivVFT_Stage); }
    bool isFrameStack() const { return Is(KivVFT_FrameStack); }
    bool isGlobal() const { return Is(KivVFT_Global); }
    bool isXmlNode() const { return getVtblIndex() == KivVFT_XmlNode; }
    bool isXml() const { return getVtblIndex() == KivVFT_Xml; }
    bool isXmlAttributes() const { return getVtblIndex() == KivVFT_XmlAttributes; }
    bool isLoadVars() const { return getVtblIndex() == KivVFT_LoadVars; }
    bool isScriptFunction() const {
        const uint32_t word = Word();
        const int32_t type = KivHeader::TypeOf(word);
        return (word & KivHeader::kIsDefined) != 0 && IsScriptFunctionType(type);
    }
    bool isCIH(bool bUndefOK) const;

    // Casts: each checks its test and returns the value as that class.
    KivString* c_string();  // a string object gives the string value it holds
    KivInteger* c_integer();
    KivFloat* c_float();
    KivBoolean* c_boolean();
    KivLookup* c_lookup();
    KivRegister* c_register();
    KivNativeFunction* c_nativefunction();
    KivObject* c_object();
    KivPrototype* c_prototype();

    // Header accessors.
    int32_t getVtblIndex() const { return KivHeader::TypeOf(Word()); }
    void setVtblIndex(int32_t n);
    bool getIsDefined() const { return !isUndefined(); }
    void setIsDefined(bool on) { mValueBitfield.SetBits(KivHeader::kIsDefined, on); }
    int32_t getRefCount() const { return KivHeader::RefCountOf(Word()); }
    // 4096 or more stores 4095 and marks the count saturated.
    void setRefCount(int32_t count);
    int32_t getGCRoot() const { return KivHeader::GCRootOf(Word()); }
    void setGCRoot(int32_t nRoot);
    void incGCRoot();
    void decGCRoot();
    // AddRef and incGCRoot, then decGCRoot and Release, each in one header
    // update; only for values that keep the base class's counting (script
    // functions while they run).
    void AddRefAndRoot();
    void DropRootAndRelease();
    bool getGCMark() const { return (Word() & KivHeader::kGCMark) != 0; }
    void setGCMark(bool on) { mValueBitfield.SetBits(KivHeader::kGCMark, on); }
    bool IsReleaseAtEnd() const { return (Word() & KivHeader::kReleaseAtEnd) != 0; }
    void SetReleaseAtEnd() { mValueBitfield.SetBits(KivHeader::kReleaseAtEnd, true); }
    void ClearReleaseAtEnd() { mValueBitfield.SetBits(KivHeader::kReleaseAtEnd, false); }
    // Sets the flag; true when this call set it (it was clear).
    bool TrySetReleaseAtEnd() {
        return (mValueBitfield.SetBits(KivHeader::kReleaseAtEnd, true) & KivHeader::kReleaseAtEnd) == 0;
    }
    // True when one counted reference is all there is (no saturation) and
    // the value does not wait on the delayed-release vector.
    bool HasSoleReference() const {
        const uint32_t word = Word();
        return KivHeader::RefCountOf(word) == 1 &&
               (word & (KivHeader::kReleaseAtEnd | KivHeader::kMaxRefCountHit)) == 0;
    }
    // Sets the count without a locked update: only for a value no other
    // thread can reach (just taken from a free list, or held by the
    // caller's sole reference).
    void SetCountUnshared(int32_t count) { mValueBitfield.Store(KivHeader::WithRefCount(Word(), count)); }
    bool IsDestroyedGC() const { return (Word() & KivHeader::kDestroyedGC) != 0; }
    void SetDestroyedGC() { mValueBitfield.SetBits(KivHeader::kDestroyedGC, true); }
    void ClearDestroyedGC() { mValueBitfield.SetBits(KivHeader::kDestroyedGC, false); }
    bool GetMaxRefCountHit() const { return (Word() & KivHeader::kMaxRefCountHit) != 0; }
    void SetMaxRefCountHit() { mValueBitfield.SetBits(KivHeader::kMaxRefCountHit, true); }
    bool GetCanReleaseAtEnd() const { return (Word() & KivHeader::kCanReleaseAtEnd) != 0; }
    void SetCanReleaseAtEnd(bool on) { mValueBitfield.SetBits(KivHeader::kCanReleaseAtEnd, on); }
    bool IsAllocated() const { return (Word() & KivHeader::kIsAllocated) != 0; }
    uint32_t GetHeaderWord() const { return Word(); }

    // Conversions (simulation thread).
    int32_t toInteger() const;
    float toFloat() const;
    bool toBool() const;
    void toString(VyStringC& out) const;
    // The text cut to fit `size` bytes, always terminated; returns the full
    // text's length so a caller can tell it was cut.
    size_t toString(char* buffer, size_t size) const;
    const VyStringC* GetStringOrConvert(VyStringC& scratch) const;
    void AppendToString(VyStringC& target) const;
    VyStringC EncodeMembers();
    VyStringC EncodeUnderscoreMembers();
    void DumpMembers(VyStringC& target);

    // Member lookup through the special names, the value's hash and its
    // __proto__ chain, the global extension objects and _global.
    static KivValue* LookupMember(KivValue* object, const VyStringC& name, KivValue* scope = nullptr);
    // True for the names LookupMember answers before any member table
    // (this, _root, _level0, super, ...).
    static bool IsSpecialMemberName(const VyStringC& name);
    bool IsClassValue() const;
    bool InheritsFromMovieClip();

    // The runtime-wide values (kiv_value_statics.h): made at start-up and
    // reset, collected ones dropped at shut-down, simple ones destroyed last.
    static bool InitStatics(const KivValueStaticsSizes& sizes);
    static void ReleaseStatics();
    static void DestroyStatics();

    // Size of the live value at `value` from its header (and, for extension
    // objects, the size they keep). Given to the value pool.
    static uint32_t GetSizeOfValue(const void* value);

  protected:
    // Collected values keep the pool's allocated bit; simple ones clear it.
    enum class Kind { kSimple, kCollected, kPinned, kCollectedNeverDeferred };
    KivValue(int32_t type, Kind kind);

    // Runs the release-to-zero steps after the count reached 0.
    void ReleasedToZero();
    // Count change without the pinned no-op, for classes that override
    // AddRef/Release and still want counting.
    int32_t AddRefCounted();
    void ReleaseCounted();
    // One count down (and one root count, when `dropRoot`) in one update.
    void CountDown(bool dropRoot);

  private:
    bool Is(int32_t type) const {
        const uint32_t word = Word();
        return KivHeader::TypeOf(word) == type && (word & KivHeader::kIsDefined) != 0;
    }
    uint32_t Word() const { return mValueBitfield.Load(); }

    KivValueBitfield mValueBitfield;
};

// Reference helpers that accept null.
inline void KivAddRef(KivValue* value) {
    if (value != nullptr) value->AddRef();
}
inline void KivRelease(KivValue* value) {
    if (value != nullptr) value->Release();
}
