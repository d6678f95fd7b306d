// The call procedure every caller shares (opcodes, natives that call back,
// the runtime's public calls), construction by class name, and the instance
// test.
#include <strings.h>

#include <cmath>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_nesting.h"
#include "kiv/script/function/kiv_clip_hooks.h"
#include "kiv/script/function/kiv_script_function.h"
#include "kiv/script/interp/kiv_calls.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/object/kiv_global_objects.h"
#include "kiv/script/object/kiv_object_classes.h"
#include "kiv/script/value/kiv_value_header.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

// Calls with up to this many arguments hand them to the function at once.
constexpr int32_t kDirectArguments = 8;

// True when the function must not run: it has no clip, its code is no longer live, its clip is
// undefined or the empty handle, or the clip hook rejects it. Without a hook a real clip counts as
// usable, and a defined value of another type passes unasked.
bool CodeIsUnusable(KivScriptFunctionBase* function) {
    KivValue* clip = function->GetCIH();
    if (clip == nullptr || !function->GetCode().IsLive()) return true;
    // One read of the header: undefined, no clip, or a clip (asked below).
    const uint32_t word = clip->GetHeaderWord();
    const int32_t type = KivHeader::TypeOf(word);
    if ((word & KivHeader::kIsDefined) == 0 || type == KivVFT_CIHNone || clip == KivValueStatics::EmptyHandle()) {
        return true;
    }
    if (type != KivVFT_CharacterInstHandle) return false;
    const KivClipHooks& hooks = KivGetClipHooks();
    return hooks.isUnusable != nullptr && hooks.isUnusable(clip);
}

// The captured pool, when the movie it points into is still bound.
void UseFunctionPool(KivActionInterpreter& in, KivScriptFunctionBase* function) {
    uint32_t count = 0;
    KivValue* const* pool = function->GetConstantPool(count);
    const KivFunctionCode& code = function->GetCode();
    // Tested on each call, ahead of the cached answer: once the movie is unbound its side table is
    // freed, and an earlier positive answer would lead to a dangling pool.
    if (!code.IsLive()) {
        in.SetConstantPool(nullptr, 0);
        return;
    }
    // A negative value means not tested yet; the range test then runs once and its answer is kept
    // in the function. A pool at slot 12 with 5 entries in a 16-constant table ends at 17 and is
    // refused, leaving the function without a pool.
    if (function->GetPoolInMovie() < 0) {
        const KivMovieActions* movie = code.movie;
        function->NotePoolInMovie(pool != nullptr && movie != nullptr && movie->constants != nullptr &&
                                  pool >= movie->constants && pool + count <= movie->constants + movie->constantCount);
    }
    const bool inside = function->GetPoolInMovie() > 0;
    in.SetConstantPool(inside ? pool : nullptr, inside ? count : 0);
}

// Starts at the value's __proto__, so a prototype is not on its own chain. The step limit ends the
// search on a chain that loops back on itself.
bool OnChain(KivValue* value, KivValue* prototype) {
    KivNativeHash* hash = value->GetNativeHashVirtual();
    KivValue* v = hash != nullptr ? hash->Get__Proto__() : nullptr;
    for (int32_t steps = 0; v != nullptr && steps < kKivMaxNesting; ++steps) {
        if (v == prototype) return true;
        KivNativeHash* next = v->GetNativeHashVirtual();
        if (next == nullptr) return false;
        v = next->Get__Proto__();
    }
    return false;
}

// Selects by exact type index, and undefined values give null too. Callers have to cope with null
// even for a value that can carry properties.
KivObject* AsObject(KivValue* value) {
    if (value == nullptr) return nullptr;
    switch (value->getVtblIndex()) {
        case KivVFT_Object:
        case KivVFT_MovieClip:
        case KivVFT_ScriptFunction1:
        case KivVFT_ScriptFunction2:
        case KivVFT_ScriptFunctionByteCodeBlock:
        case KivVFT_NativeFunction:
            return value->isUndefined() ? nullptr : static_cast<KivObject*>(value);
        default:
            return nullptr;
    }
}

// Reads the arguments but leaves them on the stack; the constructor call or the pop in
// ConstructObject removes them. Null when the array hooks are not installed, in which case a plain
// object is made instead.
KivValue* MakeArray(KivActionInterpreter& in, int32_t count) {
    const KivArrayHooks& arrays = KivGetArrayHooks();
    if (arrays.create == nullptr || arrays.set == nullptr) return nullptr;
    KivValue* array = arrays.create();
    if (array == nullptr) return nullptr;
    KivValue* first = count == 1 ? in.stackAt(0) : nullptr;
    // A single whole number that is not negative gives the length, and anything else becomes an
    // element. A lone 5 sets index 4 to undefined, while a lone 2.5 or -1 is stored at index 0.
    const bool isLength = first != nullptr && ((first->isInteger() && first->toInteger() >= 0) ||
                                               (first->isFloat() && first->toFloat() >= 0.0f &&
                                                std::floor(first->toFloat()) == first->toFloat()));
    if (isLength) {
        const int32_t length = first->toInteger();
        if (length > 0) arrays.set(array, length - 1, KivValueStatics::Undefined());
    } else {
        for (int32_t i = 0; i < count; ++i) arrays.set(array, i, in.stackAt(i));
    }
    return array;
}

}  // namespace

KivObject* KivAsScriptObject(KivValue* value) { return AsObject(value); }

// Calls function with the top count stack values as arguments, consuming them and leaving at most
// one result. When an exception is pending, nothing is left above the arguments' old base. The
// current function and constant pool are restored before it returns.
void KivActionInterpreter::CallFunction(KivValue* thisValue, KivValue* function, int32_t count,
                                        KivValue* constructorReceiver, KivValue* superPrototype, bool thisHeld) {
    if (count < 0) count = 0;
    if (count > stackFrameCount(count)) {
        KIV_ASSERT_AS(false, "Number of arguments passed on stack are fewer than expected number of parameters for "
                             "Actionscript function being executed");
        count = stackFrameCount(count);
    }
    // The stack height without the arguments. With 7 values and 3 arguments it is 4, so a normal
    // return ends at 4 or 5 and a throw is trimmed to 4.
    const int32_t pre = stack.GetSize() - count;
    KivValue* undefined = KivValueStatics::Undefined();
    // The function's header, read once for the type tests below.
    const uint32_t word = function != nullptr ? function->GetHeaderWord() : 0;
    const int32_t type = KivHeader::TypeOf(word);
    const bool defined = (word & KivHeader::kIsDefined) != 0;
    if (defined && type == KivVFT_NativeFunction) {
        // Saved because a native may call back into script, which puts other pools in force.
        KivValue* const* savedPool = mConstantPool;
        const uint32_t savedCount = mConstantCount;
        KivValue* result = function->c_nativefunction()->Call(thisValue, count);
        stackPopAndPush(count, result);
        SetConstantPool(savedPool, savedCount);
    } else if (defined && KivValue::IsScriptFunctionType(type)) {
        auto* script = static_cast<KivScriptFunctionBase*>(function);
        KivScriptFunctionBase* savedFunction = pCurrentFunction;
        KivValue* const* savedPool = mConstantPool;
        const uint32_t savedCount = mConstantCount;
        pCurrentFunction = script;
        UseFunctionPool(*this, script);
        if (CodeIsUnusable(script)) {
            stackPopAndPush(count, undefined);
            // Drops the function's link to its clip, except when that link is already the shared
            // empty handle.
            if (script->GetCIH() != KivValueStatics::EmptyHandle()) script->DetachClip();
        } else if (thisStack.IsFull()) {
            // Calls nest no deeper than the this-stack: a runaway recursion
            // ends here instead of in the native stack.
            KIV_ASSERT_AS(false, "m_nElements < m_nSize");
            stackPopAndPush(count, undefined);
        } else {
            // With thisHeld set, the caller must keep thisValue alive until the call returns, as
            // the this-stack then only borrows it. A null receiver is replaced by undefined.
            if (thisHeld && thisValue != nullptr) {
                thisStack.PushBorrowed(thisValue);
            } else {
                thisStack.Push(thisValue != nullptr ? thisValue : undefined);
            }
            // The function's count and root, given only if something could
            // free it meanwhile (CountRunningCallees).
            const bool listed = mnCallees < kMaxRunningCallees;
            if (listed) {
                mCallees[mnCallees++] = script;
            } else {
                script->AddRefAndRoot();
            }
            KivCallRecord record;
            // Direct entry replaces both Enter and SetParams, so it needs the arguments in one
            // array and is ruled out above kDirectArguments. The same choice decides between
            // LeaveDirect and Leave below.
            auto* direct = type == KivVFT_ScriptFunction2 && count <= kDirectArguments &&
                                   static_cast<KivScriptFunction2*>(script)->EntersDirect()
                               ? static_cast<KivScriptFunction2*>(script)
                               : nullptr;
            if (!direct) script->Enter(record, thisValue, constructorReceiver, superPrototype);
            if (count <= kDirectArguments) {
                KivValue* arguments[kDirectArguments];
                uint32_t borrowedMask = 0;  // the arguments the stack holds borrowed
                for (int32_t i = 0; i < count; ++i) {
                    arguments[i] = stackAt(i);
                    // Bit i belongs to argument i: with arguments 0 and 2 borrowed the mask is 5.
                    // It tells the function which values the stack holds without a reference of
                    // its own.
                    if (stack.IsBorrowedAt(i)) borrowedMask |= 1u << i;
                }
                if (direct) {
                    direct->EnterDirect(record, arguments, count, borrowedMask);
                } else {
                    script->SetParams(arguments, count, borrowedMask);
                }
            } else {
                // Goes by the declared parameters, not the arguments. With 10 parameters and 9
                // arguments the last is undefined; with 2 parameters the other 7 arguments are
                // ignored.
                const int32_t params = script->GetNumParams();
                const int32_t nMin = params < count ? params : count;
                for (int32_t i = 0; i < params; ++i) script->SetParam(i < nMin ? stackAt(i) : undefined, i);
            }
            // The arguments leave the stack once the function has received them and before the
            // body runs, so the body's result lands where they began.
            if (count == 1) {
                stack.Pop();  // inline for the common single argument
            } else {
                stack.Pop(count);
            }
            const KivFunctionCode& code = script->GetCode();
            // Describes the whole checked stream the function was defined in; the offset and size
            // passed to Execute select the body inside it. Nothing is checked again, and valid can
            // be set because the code was found live above.
            KivActionStream body;
            body.movie = code.movie;
            body.start = code.streamStart;
            body.validEnd = code.streamEnd;
            body.valid = true;
            body.callsMethods = code.callsMethods;
            Execute(body, code.codeOffset, script->GetCIH(), static_cast<int32_t>(code.codeSize),
                    script->GetParentAnim());
            if (direct) {
                direct->LeaveDirect(record);
            } else {
                script->Leave(record);
            }
            if (!listed) {
                // Comes after Leave, since giving up the reference may free the function.
                script->DropRootAndRelease();
            } else if (mnCountedCallees == mnCallees--) {
                --mnCountedCallees;
                script->DropRootAndRelease();
            }
            thisStack.Pop();
        }
        pCurrentFunction = savedFunction;
        SetConstantPool(savedPool, savedCount);
    } else {
        // Calling something that is not a function is no error: the arguments go and undefined is
        // the result.
        stackPopAndPush(count, undefined);
    }
    if (hasThrownValue()) {
        if (stack.GetSize() > pre) stack.Pop(stack.GetSize() - pre);
    } else {
        KIV_ASSERT_AS(stack.GetSize() == pre || stack.GetSize() == pre + 1,
                      "nStackElementsPost == nStackElementsPre || nStackElementsPost == (nStackElementsPre+1)");
    }
}

// Creates an object of the named class and returns it with one reference owned by the caller, or
// null when the name is no class. The arguments are consumed on each path. The object is returned
// even if its constructor threw, so the caller has to look at the pending exception itself.
KivValue* KivActionInterpreter::ConstructObject(KivValue* thisValue, KivValue* with, const VyStringC& className,
                                                int32_t count, bool callConstructor) {
    count = stackFrameCount(count);
    KivValue* constructor = LookupVariable(thisValue, with, className, KivVar::kSearch | KivVar::kScope);
    if (constructor == nullptr || constructor->isUndefined() || !constructor->IsClassValue()) {
        stack.Pop(count);
        return nullptr;
    }
    const char* name = className.c_str();
    KivValue* object = nullptr;
    // A native constructor hands its object over with the caller's one
    // reference; the others are made here without one.
    bool counted = false;
    // Class names are compared without regard to case, but the lookup above uses the name as
    // given.
    if (strcasecmp(name, "Array") == 0) {
        object = MakeArray(*this, count);
    } else if (strcasecmp(name, "MovieClip") == 0) {
        object = new KivMovieClip();
    } else if (KivNativeConstructorFn native = KivGetNativeConstructor()) {
        object = native(className, thisValue, count);
        counted = object != nullptr;
    }
    if (strcasecmp(name, "String") == 0) {
        // For strings the global "string" entry, if there is one, takes the place of the class
        // found by name, both for the prototype and for the constructor call below.
        KivNativeHash* global = KivValueStatics::Global()->GetNativeHashVirtual();
        if (KivValue* stringClass = global != nullptr ? global->Lookup(VyStringC("string")) : nullptr) {
            constructor = stringClass;
        }
    }
    // Reached with null when the array hooks are missing, the native constructor made nothing or
    // none is installed; a plain object then stands in for it.
    if (object == nullptr) object = new KivObject(KivVFT_Object, 8);
    if (object == nullptr) {
        stack.Pop(count);
        return nullptr;
    }
    // Taken before any script can run, so the pushes and pops below cannot drop the last
    // reference.
    if (!counted) object->AddRef();
    KivNativeHash* constructorHash = constructor->GetNativeHashVirtual();
    KivValue* prototype = constructorHash != nullptr ? constructorHash->GetPrototype() : nullptr;
    // A class without a prototype gets one on first use, stored in its hash so that later objects
    // of the class share it.
    if (prototype == nullptr && constructorHash != nullptr) {
        auto* made = new KivPrototype();
        if (made != nullptr) {
            made->SetSuperConstructor(constructor);
            constructorHash->SetPrototype(made);
            prototype = made;
        }
    }
    KivObject* asObject = AsObject(object);
    object->SetExtendsFlagVirtual(true);
    if (asObject != nullptr) asObject->SetInConstructor(true);
    // Linked before the constructor runs, so that its body can already find inherited members on
    // the object.
    if (KivNativeHash* hash = object->GetNativeHashVirtual()) hash->Set__Proto__(prototype);
    if (KivObject* constructorObject = AsObject(constructor)) {
        int32_t interfaceCount = 0;
        KivValue* interfaces = KivClasses::GetInterfaces(constructorObject, interfaceCount);
        if (interfaces != nullptr && asObject != nullptr) KivClasses::SetInterfaces(asObject, interfaces, interfaceCount);
    }
    // Room on both stacks is tested before the first push. If either is full, the constructor is
    // skipped and the object is returned with its prototype set but uninitialised by script.
    if (callConstructor && !thisStack.IsFull() && !createdObjectsStack.IsFull()) {
        thisStack.Push(object);
        debugCallStack.Push(className, object, KivDebugKind::kConstruct);
        profiler.IntervalStart(name);
        createdObjectsStack.Push(object);
        CallFunction(object, constructor, count, nullptr, nullptr);
        KIV_ASSERT_AS(createdObjectsStack.Top() == object, "createdObjectsStack.top() == pObject");
        createdObjectsStack.Pop();
        // The constructor's result (none when it threw).
        if (stack.GetSize() > 0 && !hasThrownValue()) stack.Pop();
        thisStack.Pop();
        debugCallStack.Pop();
        profiler.IntervalEnd(name);
    } else {
        stack.Pop(count);
    }
    if (asObject != nullptr) asObject->SetInConstructor(false);
    return object;
}

// Values with a hash are judged by the class's prototype, where a class without one has no
// instances. Without a hash on both sides, a value that is neither function nor object matches
// when the two type indexes are equal, so two integers match.
bool KivIsInstanceOf(KivValue* object, KivValue* cls) {
    if (object == nullptr || cls == nullptr) return false;
    KivNativeHash* classHash = cls->GetNativeHashVirtual();
    if (object->GetNativeHashVirtual() != nullptr && classHash != nullptr) {
        KivValue* prototype = classHash->GetPrototype();
        KIV_ASSERT_AS(prototype == nullptr || prototype->isPrototype(), "pFuncPrototype->isPrototype()");
        if (prototype == nullptr) return false;
        // Values that are objects go to KivClasses; others with a hash, such as functions outside
        // that test, have their __proto__ chain searched by OnChain.
        if (object->isObject()) return KivClasses::IsInstanceOf(static_cast<KivObject*>(object), prototype);
        return OnChain(object, prototype);
    }
    if (!object->isScriptFunction() && !object->isObject()) return object->getVtblIndex() == cls->getVtblIndex();
    return false;
}
