// Opcodes that make objects and test classes: NewObject, NewMethod,
// InitArray, InitObject, Extends, InstanceOf, CastOp and ImplementsOp.
#include <algorithm>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/interp/kiv_action_opcodes.h"
#include "kiv/script/interp/kiv_calls.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/object/kiv_object_classes.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_simple_value.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

using In = KivActionInterpreter;
using Cx = KivExecContext;

// Null gives the empty text, so callers can use the result without a test.
VyStringC NameOf(const KivValue* value) {
    VyStringC name;
    if (value != nullptr) value->toString(name);
    return name;
}

// --- objects ------------------------------------------------------------------

void PushMade(In& in, KivValue* object) {
    // Construction that failed still leaves one value on the stack, undefined, so the code after
    // the opcode finds a result in either case.
    if (object == nullptr) {
        in.stackPush(KivValueStatics::Undefined());
        return;
    }
    // The push takes a reference of its own, so the one that came with the new object is given
    // back here.
    in.stackPush(object);
    object->Release();
}

// From the top the stack holds the class name, the argument count and then whatever the count
// covers. Name and count are turned into a text and an int before the pop, since the pop may drop
// the last reference to their values. Just these two are popped, so the arguments are still in
// place when ConstructObject runs.
void OpNewObject(In& in, Cx& c) {
    KivValue* name = in.stackAt(0);
    KivValue* countValue = in.stackAt(1);
    if (name == nullptr || countValue == nullptr) return;
    const VyStringC className = NameOf(name);
    const int32_t count = countValue->toInteger();
    in.stackPop(2);
    PushMade(in, in.ConstructObject(c.pCurrentContext, c.pCurWith, className, count, true));
}

void OpNewMethod(In& in, Cx& c) {
    KivValue* name = in.stackAt(0);
    KivValue* object = in.stackAt(1);
    KivValue* countValue = in.stackAt(2);
    if (name == nullptr || object == nullptr || countValue == nullptr) return;
    const VyStringC className = NameOf(name);
    const int32_t count = countValue->toInteger();
    // The pop drops the stack's reference, yet the object is where ConstructObject starts its
    // search for the class. This reference keeps it alive until the call has returned.
    object->AddRef();
    in.stackPop(3);
    PushMade(in, in.ConstructObject(object, c.pCurWith, className, count, true));
    object->Release();
}

void OpInitArray(In& in, Cx&) {
    KivValue* top = in.stackAt(0);
    if (top == nullptr) return;
    int32_t n = top->toInteger();
    in.stackPop();
    // The count as adjusted here is both the loop bound and the number of values popped, so the
    // two cannot drift apart.
    n = in.stackFrameCount(n);
    const KivArrayHooks& arrays = KivGetArrayHooks();
    KivValue* array = arrays.create != nullptr ? arrays.create() : nullptr;
    if (array != nullptr && arrays.set != nullptr) {
        // The value nearest the top becomes element 0. With 3 as the count and x, y, z below it, x
        // nearest the top, the array is x, y, z.
        for (int32_t i = 0; i < n; ++i) arrays.set(array, i, in.stackAt(i));
    }
    in.stackPopAndPush(n, array);
}

void OpInitObject(In& in, Cx& c) {
    KivValue* top = in.stackAt(0);
    if (top == nullptr) return;
    int32_t n = top->toInteger();
    in.stackPop();
    // The count is in pairs, hence the 2 here and the doubled number in each pop below.
    n = in.stackFrameCount(n, 2);
    // No arguments are passed, and the pairs stay on the stack during the construction, to be read
    // afterwards.
    KivValue* object = in.ConstructObject(c.pCurrentContext, c.pCurWith, VyStringC("object"), 0, true);
    if (object == nullptr) {
        in.stackPopAndPush(2 * n, KivValueStatics::Undefined());
        return;
    }
    if (KivNativeHash* hash = object->GetNativeHashVirtual()) {
        // In each pair the value lies above its name. For n = 2, slots 0 and 1 are the first value
        // and name, slots 2 and 3 the second, and four slots are popped. Of two pairs with the
        // same name, the deeper one is set last.
        for (int32_t i = 0; i < n; ++i) hash->Set(NameOf(in.stackAt(2 * i + 1)), in.stackAt(2 * i));
    }
    in.stackPopAndPush(2 * n, object);
    object->Release();
}

// --- classes ------------------------------------------------------------------

KivPrototype* EnsurePrototype(KivValue* cls) {
    KivNativeHash* hash = cls->GetNativeHashVirtual();
    if (hash == nullptr) return nullptr;
    KivValue* prototype = hash->GetPrototype();
    // The prototype is made on first need and kept in the class's hash, so later calls return the
    // same one. Callers must expect null: the value may have no hash, or script may have put
    // something that is no KivPrototype in its place.
    if (prototype == nullptr) {
        auto* made = new KivPrototype();
        if (made == nullptr) return nullptr;
        // A super call made through a prototype runs this constructor. It is the class itself
        // until OpExtends puts the superclass there.
        made->SetSuperConstructor(cls);
        hash->SetPrototype(made);
        prototype = made;
    }
    return prototype->isPrototype() ? static_cast<KivPrototype*>(prototype) : nullptr;
}

// The superclass is on top, the subclass below it. Afterwards the subclass's prototype has the
// superclass as its super constructor and the superclass's prototype as its __proto__, which is
// the chain that method lookups and super calls climb.
void OpExtends(In& in, Cx&) {
    KIV_ASSERT_AS(in.stackOwnSize() >= 2, "pInterpreter->stack.GetSize() >= 2");
    if (in.stackOwnSize() < 2) return;
    KivValue* superclass = in.stackAt(0);
    KivValue* subclass = in.stackAt(1);
    if (superclass->ContainsNativeHashVirtual() && subclass->isScriptFunction()) {
        KivPrototype* superPrototype = EnsurePrototype(superclass);
        KivNativeHash* subHash = subclass->GetNativeHashVirtual();
        if (subHash->GetPrototype() == nullptr) EnsurePrototype(subclass);
        KivValue* subPrototype = subHash->GetPrototype();
        if (subPrototype == nullptr || !subPrototype->isPrototype()) {
            KIV_ASSERT_AS(false, "Object Extending has invalid prototype object!");
        } else {
            static_cast<KivPrototype*>(subPrototype)->SetSuperConstructor(superclass);
            // CallMethodOp reads this flag from its receiver to decide whether the receiver goes
            // on the with-stack during the call.
            superclass->SetExtendsFlagVirtual(true);
            subclass->SetExtendsFlagVirtual(true);
            static_cast<KivPrototype*>(subPrototype)->GetHash().Set__Proto__(superPrototype);
        }
    } else {
        KivDebugPrintf(3, "--KivWarning-- Actionscript is attempting to use invalid objects in Extends Opcode.");
    }
    // Both operands go in the refused case too, and no result is pushed.
    in.stackPop(2);
}

void OpInstanceOf(In& in, Cx&) {
    if (in.stackOwnSize() < 2) {
        KIV_ASSERT_AS(false, "[KIV] Actionscript InstanceOf Op did not find enough parameters. Check Script code.");
        // What the stream did push is replaced by a single undefined, so an expression that
        // expects a result still finds one.
        in.stackPopAndPush(in.stackOwnSize(), KivValueStatics::Undefined());
        return;
    }
    // The class is on top and the object below it; OpCastOp has them the other way round.
    const bool instance = KivIsInstanceOf(in.stackAt(1), in.stackAt(0));
    in.stackPopAndPush(2, KivBoolean::Create(instance));
}

void OpCastOp(In& in, Cx&) {
    if (in.stackOwnSize() < 2) {
        KIV_ASSERT_AS(false, "[KIV] Actionscript Cast Op did not find enough parameters. Check Script code.");
        in.stackPopAndPush(in.stackOwnSize(), KivValueStatics::Undefined());
        return;
    }
    KivValue* object = in.stackAt(0);
    KivValue* cls = in.stackAt(1);
    // A cast that holds gives back the same object, not a copy; one that fails gives undefined.
    in.stackPopAndPush(2, KivIsInstanceOf(object, cls) ? object : KivValueStatics::Undefined());
}

void OpImplementsOp(In& in, Cx&) {
    // The class, the count and the interfaces are this stream's own values:
    // the count takes no more than the stream pushed after the two, never
    // the pending values of the expression that called it.
    const int32_t own = in.stackOwnSize();
    KIV_ASSERT_AS(own > 2, "pInterpreter->stack.GetSize() > 2");
    if (own < 2) return;
    KivValue* cls = in.stackAt(0);
    // The two slots taken off are the class and the count. With 5 own values and a count of 9, at
    // most 3 interfaces are read.
    const int32_t n = std::min(in.stackFrameCount(in.stackAt(1)->toInteger()), own - 2);
    if (cls->isScriptFunction() || cls->isNativeFunction()) {
        KIV_ASSERT_AS(n > 0, "nInterfaces > 0");
        const KivArrayHooks& arrays = KivGetArrayHooks();
        KivValue* list = arrays.create != nullptr ? arrays.create() : nullptr;
        int32_t stored = 0;
        for (int32_t i = 0; i < n && list != nullptr && arrays.set != nullptr; ++i) {
            KivValue* item = in.stackAt(2 + i);
            KIV_ASSERT_AS(item->ContainsNativeHashVirtual(), "pTemp->ContainsNativeHashVirtual()");
            KivPrototype* prototype = item->ContainsNativeHashVirtual() ? EnsurePrototype(item) : nullptr;
            // The index advances just for an interface that has a prototype, so the list has no
            // gaps. If the second of three has none, the others land at 0 and 1 and stored ends as
            // 2.
            if (prototype != nullptr) arrays.set(list, stored++, prototype);
        }
        if (list != nullptr) KivClasses::SetInterfaces(static_cast<KivObject*>(cls), list, stored);
    } else {
        KIV_ASSERT_AS(false, "pObject->isScriptFunction() || pObject->isNativeFunction()");
        KivDebugPrintf(4, "Implements Opcode attempting to mess with invalid object.");
    }
    in.stackPop(n + 2);
}

}  // namespace

void KivInstallObjectOpcodes() {
    using namespace KivOp;
    const struct {
        uint8_t op;
        KivOpHandler handler;
    } table[] = {
        {NewObject, OpNewObject}, {NewMethod, OpNewMethod}, {InitArray, OpInitArray}, {InitObject, OpInitObject},
        {Extends, OpExtends}, {InstanceOf, OpInstanceOf}, {CastOp, OpCastOp}, {ImplementsOp, OpImplementsOp},
    };
    // The handlers have internal linkage, so a new one is reachable just through a row in this
    // table.
    for (const auto& entry : table) KivSetOpHandler(entry.op, entry.handler);
}
