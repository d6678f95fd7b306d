// Objects and classes: construction, prototype chains, methods, super,
// call/apply, instance tests, interfaces and _global.
#include <gtest/gtest.h>

#include "tests/kiv/script/interp/script_fixture.h"

namespace {

// Adds nothing to ScriptTest; it only groups these tests under a name of their own.
class ObjectTest : public ScriptTest {};

// A class Point(x) with a method getX on its prototype.
const char* const kPoint = R"(
    definefunction "Point", "x"
        pushthis
        push "x", "x"
        getvariable
        setmember
    endfunction
    push "Point"
    getvariable
    push "prototype"
    getmember
    push "getX"
    definefunction ""
        pushthis
        push "x"
        getmember
        return
    endfunction
    setmember
)";

TEST_F(ObjectTest, ConstructorsFillTheNewObjectAndMethodsComeFromThePrototype) {
    // newobject takes the class name from the top, then the argument count 1, then the argument 5,
    // and leaves the object above "p" for setvariable. callmethod reads its operands the same way:
    // the method name, the object, then the count 0. For instanceof the object is pushed first and
    // the class last.
    Run(std::string(kPoint) + R"(
        push "p", 5, 1, "Point"
        newobject
        setvariable
        push "r", 0, "p"
        getvariable
        push "getX"
        callmethod
        setvariable
        push "is", "p"
        getvariable
        push "Point"
        getvariable
        instanceof
        setvariable
    )");
    EXPECT_EQ(Describe(Member("p", "x")), "i:5");
    EXPECT_EQ(Describe(Variable("r")), "i:5");
    EXPECT_EQ(Describe(Variable("is")), "b:true");
    // The constructor and getX both ran with a `this` of their own. Empty stacks show that each
    // call took off what it had put on, also for the object under construction.
    EXPECT_EQ(gKivActionInterpreter.thisStack.GetSize(), 0);
    EXPECT_EQ(gKivActionInterpreter.createdObjectsStack.GetSize(), 0);
}

// Class constructors as the compiler writes them: DefineFunction2 with
// `this` preloaded, so a super call reaches the object under construction.
TEST_F(ObjectTest, ASubclassCallsItsSuperConstructorAndIsAnInstanceOfBoth) {
    // Flag 0x1 puts `this` in register 1, so the parameters start at register 2. The super call
    // pushes x, the count 1, the super object and undefined in place of a method name, which calls
    // the constructor itself; the pop drops its result. extends takes the subclass first and the
    // superclass on top, and must run before the first Point3 is made. castop takes the class
    // first and the object on top.
    Run(R"(
        definefunction2 "Point", 0x1, 2:"x"
            pushregister 1
            push "x"
            pushregister 2
            setmember
        endfunction
        push "Point"
        getvariable
        push "prototype"
        getmember
        push "getX"
        definefunction ""
            pushthis
            push "x"
            getmember
            return
        endfunction
        setmember
        definefunction2 "Point3", 0x1, 2:"x", 3:"z"
            pushregister 2               ; super(x)
            pushone
            push "super"
            getvariable
            pushundefined
            callmethod
            pop
            pushregister 1
            push "z"
            pushregister 3
            setmember
        endfunction
        push "Point3"
        getvariable
        push "Point"
        getvariable
        extends
        push "q", 9, 2, 2, "Point3"      ; new Point3(2, 9)
        newobject
        setvariable
        push "isPoint", "q"
        getvariable
        push "Point"
        getvariable
        instanceof
        setvariable
        push "isSub", "q"
        getvariable
        push "Point3"
        getvariable
        instanceof
        setvariable
        push "r", 0, "q"
        getvariable
        push "getX"
        callmethod
        setvariable
        push "cast", "Point3"
        getvariable
        push 1, 1, "Point"
        newobject
        castop
        setvariable
        push "kept", "Point"
        getvariable
        push "q"
        getvariable
        castop
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("isPoint")), "b:true");
    EXPECT_EQ(Describe(Variable("isSub")), "b:true");
    EXPECT_EQ(Describe(Member("q", "z")), "i:9");
    // The first argument lies nearest the count, so the pushes 9, 2, 2 mean two arguments, 2 and
    // then 9. Point3 keeps 9 as z and passes 2 on to Point, which stores it as x.
    EXPECT_EQ(Describe(Member("q", "x")), "i:2");
    // Point3 defines no getX, so the call has to find it on Point's prototype through the chain
    // that extends set up.
    EXPECT_EQ(Describe(Variable("r")), "i:2");
    EXPECT_EQ(Describe(Variable("cast")), "undefined");  // a Point is no Point3
    // This compares pointers: a cast that succeeds returns the object itself and not a copy.
    EXPECT_EQ(Variable("kept"), Variable("q"));
    EXPECT_EQ(gKivActionInterpreter.withStack.GetSize(), 0);
    EXPECT_EQ(gKivActionInterpreter.createdObjectsStack.GetSize(), 0);
}

// Super constructors that reach `this` by name (DefineFunction, or
// DefineFunction2 without `this` preloaded), along a chain of three
// classes: each one's members land on the object under construction, never
// on a prototype that every instance shares.
TEST_F(ObjectTest, ASuperConstructorWritesThroughThisOntoTheNewObject) {
    // Middle has flags 0, so nothing is preloaded and x sits in register 1, while `this` is
    // reached with pushthis. Base looks `this` up as a variable by its name. For new Top(9) the
    // calls nest as Top, Middle, Base, and the 9 is handed down at each step; all three must see
    // the same new object. Members are written only after the super call returns, so a `this`
    // changed by that call would show in m or t.
    Run(R"(
        definefunction "Base", "x"
            push "this"
            getvariable
            push "x", "x"
            getvariable
            setmember
        endfunction
        definefunction2 "Middle", 0, 1:"x"
            pushregister 1               ; super(x)
            pushone
            push "super"
            getvariable
            pushundefined
            callmethod
            pop
            pushthis
            push "m", 1
            setmember
        endfunction
        push "Middle"
        getvariable
        push "Base"
        getvariable
        extends
        definefunction "Top", "x"
            push "x"                     ; super(x)
            getvariable
            pushone
            push "super"
            getvariable
            pushundefined
            callmethod
            pop
            pushthis
            push "t", 2
            setmember
        endfunction
        push "Top"
        getvariable
        push "Middle"
        getvariable
        extends
        push "q1", 5, 1, "Middle"
        newobject
        setvariable
        push "q2", 7, 1, "Middle"
        newobject
        setvariable
        push "q3", 9, 1, "Top"
        newobject
        setvariable
    )");
    const struct {
        const char* object;
        const char* member;
        const char* expected;
    } cases[] = {
        {"q1", "x", "i:5"}, {"q1", "m", "i:1"}, {"q2", "x", "i:7"}, {"q2", "m", "i:1"},
        {"q3", "x", "i:9"}, {"q3", "m", "i:1"}, {"q3", "t", "i:2"},
    };
    // q3 went through all three constructors and so has x, m and t. q1 and q2 are built by the
    // same Middle with 5 and 7; if x had landed on a shared object, the second construction would
    // have overwritten the first one's value.
    for (const auto& each : cases) {
        EXPECT_EQ(Describe(Member(each.object, each.member)), each.expected) << each.object << "." << each.member;
    }
    for (const char* cls : {"Base", "Middle", "Top"}) {
        // A super constructor that ran with the wrong `this` would leave its member on one of
        // these prototypes. Reads through an instance could still look right then, because the
        // instance inherits it, so the prototypes are searched directly.
        KivValue* prototype = Variable(cls)->GetNativeHashVirtual()->GetPrototype();
        ASSERT_NE(prototype, nullptr) << cls;
        KivNativeHash* hash = prototype->GetNativeHashVirtual();
        for (const char* member : {"x", "m", "t"}) {
            EXPECT_EQ(hash->Lookup(VyStringC(member)), nullptr) << cls << ".prototype." << member;
        }
    }
    EXPECT_EQ(gKivActionInterpreter.thisStack.GetSize(), 0);
    EXPECT_EQ(gKivActionInterpreter.withStack.GetSize(), 0);
    EXPECT_EQ(gKivActionInterpreter.createdObjectsStack.GetSize(), 0);
}

TEST_F(ObjectTest, NewArrayTakesALengthOrItsElements) {
    // The args text is what a script pushes between the variable name and "Array": the arguments
    // in reverse order, then their count. A single whole number is a length, even when written as
    // 3.0, while 3.5 cannot be one and becomes the only element. With two arguments both are
    // elements, and a count of 0 gives an empty array.
    struct Case {
        const char* args;
        const char* elements;
    } cases[] = {
        {"3, 1", "undefined,undefined,undefined"},  // new Array(3)
        {"3.0, 1", "undefined,undefined,undefined"},
        {"3.5, 1", "f:3.5"},
        {"2, 1, 2", "i:1,i:2"},  // new Array(1, 2): the first argument is on top
        {"0", ""},
    };
    for (const Case& c : cases) {
        Run(std::string("push \"a\", ") + c.args + ", \"Array\"\nnewobject\nsetvariable\n");
        EXPECT_EQ(Elements("a"), c.elements) << c.args;
    }
}

TEST_F(ObjectTest, NewOfAnUnknownClassIsUndefinedAndAClassWithoutPrototypeGetsOne) {
    // Foo is defined nowhere, yet newobject still leaves a value, so "a" is set to undefined and
    // the stack stays in step. Bar is a plain object without a prototype; constructing from it
    // makes one.
    Run(R"(
        push "a", 0, "Foo"
        newobject
        setvariable
        push "Bar", 0, "Object"
        newobject
        setvariable
        push "b", 0, "Bar"
        newobject
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("a")), "undefined");
    KivValue* bar = Variable("Bar");
    ASSERT_NE(bar, nullptr);
    KivValue* prototype = bar->GetNativeHashVirtual()->GetPrototype();
    ASSERT_NE(prototype, nullptr);
    EXPECT_TRUE(prototype->isPrototype());
    // The prototype made during construction is stored on Bar and is also the one the new object
    // inherits from. It points back to Bar as its constructor.
    EXPECT_EQ(Variable("b")->GetNativeHashVirtual()->Get__Proto__(), prototype);
    EXPECT_EQ(static_cast<KivPrototype*>(prototype)->GetSuperConstructor(), bar);
}

TEST_F(ObjectTest, InitObjectAndInitArrayBuildLiterals) {
    // Both literals take their count from the top. initobject then takes two pairs, each with the
    // value above its name. initarray takes the first element first, so the pushes 3, 2, 1 and the
    // count 3 build the array 1, 2, 3.
    Run(R"(
        push "o", "x", 1, "y", "two", 2
        initobject
        setvariable
        push "a", 3, 2, 1, 3
        initarray
        setvariable
    )");
    EXPECT_EQ(Describe(Member("o", "x")), "i:1");
    EXPECT_EQ(Describe(Member("o", "y")), "s:two");
    EXPECT_EQ(Elements("a"), "i:1,i:2,i:3");
}

TEST_F(ObjectTest, CallAndApplyCallTheFunctionWithAnotherReceiver) {
    // The receiver is the first argument of call and apply, so it is counted: both calls pass 2.
    // Arguments go on in reverse, which puts 1 below t, and the array below u. In the array, 20 is
    // pushed before 10 so that 10 becomes the first element; f then gets a = 10 and b = 20 and
    // stores 30. callmethodpop drops the result, so nothing has to be popped after either call.
    Run(R"(
        definefunction "f", "a", "b"
            pushthis
            push "seen"
            push "a"
            getvariable
            push "b"
            getvariable
            add2
            setmember
        endfunction
        push "t", 0, "Object"
        newobject
        setvariable
        push 1, "t"                      ; f.call(t, 1)
        getvariable
        push 2, "f"
        getvariable
        push "call"
        callmethodpop
        push "u", 0, "Object"
        newobject
        setvariable
        push 20, 10, 2                   ; f.apply(u, [10, 20])
        initarray
        push "u"
        getvariable
        push 2, "f"
        getvariable
        push "apply"
        callmethodpop
    )");
    EXPECT_EQ(Describe(Member("t", "seen")), "i:1");  // 1 + undefined, which counts as 0 before version 7
    EXPECT_EQ(Describe(Member("u", "seen")), "i:30");
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

TEST_F(ObjectTest, ObjectsThatImplementInterfacesAreInstancesOfThem) {
    // implementsop takes the class C from the top, then the count 2, then the interfaces B and A.
    // C inherits from neither, so both instanceof results rest on the recorded interfaces alone.
    // The enumerate at the end only has to run through an object of such a class; the names it
    // pushes are not checked.
    Run(R"(
        definefunction "A"
        endfunction
        definefunction "B"
        endfunction
        definefunction "C"
        endfunction
        push "A"
        getvariable
        push "B"
        getvariable
        pushbyte 2
        push "C"
        getvariable
        implementsop
        push "c", 0, "C"
        newobject
        setvariable
        push "isA", "c"
        getvariable
        push "A"
        getvariable
        instanceof
        setvariable
        push "isB", "c"
        getvariable
        push "B"
        getvariable
        instanceof
        setvariable
        push "c"
        enumerate
    )");
    EXPECT_EQ(Describe(Variable("isA")), "b:true");
    EXPECT_EQ(Describe(Variable("isB")), "b:true");
}

// A function's implementsop that names more interfaces than it pushed takes
// only its own values: the caller's pending operands (here the name and the
// value of the assignment around the call) stay for the caller.
TEST_F(ObjectTest, ImplementsTakesNoMoreThanItsFunctionPushed) {
    expectNoReports = false;
    // The function f pushes one interface but gives the count 50. Below its own values lie "kept"
    // and "still here", pushed by the caller for the setvariable after the call. If implementsop
    // went on past the function's base, that setvariable would no longer find them.
    Run(R"(
        definefunction "A"
        endfunction
        definefunction "C"
        endfunction
        definefunction "f"
            push "A"
            getvariable
            pushbyte 50
            push "C"
            getvariable
            implementsop
        endfunction
        push "kept", "still here"
        push 0, "f"
        callfunction
        pop
        setvariable
        push "c", 0, "C"
        newobject
        setvariable
        push "isA", "c"
        getvariable
        push "A"
        getvariable
        instanceof
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("kept")), "s:still here");
    // The interface that f did push is still recorded, although the count was too high.
    EXPECT_EQ(Describe(Variable("isA")), "b:true");
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

TEST_F(ObjectTest, EnumerateListsOwnThenInheritedNamesAboveAnEndMarker) {
    ASSERT_TRUE(Load(std::string(kPoint) + R"(
        push "p", 5, 1, "Point"
        newobject
        setvariable
        push "p"
        enumerate
    )"));
    gKivActionInterpreter.Execute(streams[0], streams[0].start, context, 1000, nullptr);  // bounded: keeps the bottom
    // The bounded run keeps only the value above its base: the end marker.
    ASSERT_EQ(gKivActionInterpreter.stackSize(), 1);
    // enumerate pushes the end marker before any name, so the marker is the lowest value and the
    // one the bounded run keeps.
    EXPECT_EQ(Describe(gKivActionInterpreter.stackAt(0)), "undefined");
    gKivActionInterpreter.stackPop();
    // Read the names from a run that stores them instead.
    Run(std::string(kPoint) + R"(
        push "p", 5, 1, "Point"
        newobject
        setvariable
        push "p"
        enumerate
        push "n1"
        stackswap
        setvariable
        push "n2"
        stackswap
        setvariable
        push "n3"
        stackswap
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("n1")), "s:getX");  // the prototype's names are pushed last
    // The stack holds undefined, x and getX from bottom to top. Each stackswap puts a variable
    // name under the topmost entry, so n1, n2 and n3 take them from the top down, and the marker
    // comes last. A script that takes names off one at a time can stop when it meets undefined.
    EXPECT_EQ(Describe(Variable("n2")), "s:x");
    EXPECT_EQ(Describe(Variable("n3")), "undefined");
}

TEST_F(ObjectTest, RegisterClassIsAnsweredByItsExactName) {
    // Ordinary member names match without regard to case, but this answer is given only for the
    // exact spelling. "RegisterClass" is then looked up like any other member, and as the object
    // has none, it gives undefined.
    Run(R"(
        push "o", 0, "Object"
        newobject
        setvariable
        push "r", "o"
        getvariable
        push "registerClass"
        getmember
        setvariable
        push "other", "o"
        getvariable
        push "RegisterClass"
        getmember
        setvariable
    )");
    EXPECT_EQ(Variable("r"), KivValueStatics::RegisterClassFunction());
    EXPECT_EQ(Describe(Variable("other")), "undefined");
}

TEST_F(ObjectTest, ReplacingTheBuiltinClassesKeepsThePrototypesEveryObjectInheritsFrom) {
    // The test takes no reference of its own to these two, so if they survive below it is because
    // something other than the replaced classes holds them.
    KivValue* objectPrototype = KivValueStatics::ObjectPrototype();
    KivValue* clipPrototype = KivValueStatics::MovieClipPrototype();
    // Every built-in class, each of whose prototypes inherits from Object's.
    std::string replace;
    for (const char* name : {"object", "array", "sound", "color", "date", "textformat", "movieclip", "XML", "loadvars",
                             "error", "string"}) {
        // Each class is overwritten with the number 1 in _global, which drops the reference held
        // there. The spelling "object" is enough to reach Object, because member names ignore
        // case.
        replace += std::string("pushglobal\npush \"") + name + "\", 1\nsetmember\n";
    }
    Run(replace);
    // The flush carries out the releases that are still waiting, and the collection then frees
    // cycles that nothing else holds. Without both steps, a prototype that had lost its last
    // holder could still look alive in the checks below.
    KivDelayedRelease::Flush();
    KivGarbageCollect();
    for (KivValue* prototype : {objectPrototype, clipPrototype}) {
        EXPECT_FALSE(prototype->IsDestroyedGC());
        EXPECT_GE(prototype->getRefCount(), 1);
    }
    // A class defined afterwards still inherits from the Object prototype.
    Run(std::string(kPoint) + R"(
        push "p", 3, 1, "Point"
        newobject
        setvariable
    )");
    EXPECT_EQ(Describe(Member("p", "x")), "i:3");
    KivValue* pointPrototype = Member("Point", "prototype");
    ASSERT_NE(pointPrototype, nullptr);
    // The same pointer as before the replacement shows that new classes take the Object prototype
    // from the built-in values and not from whatever _global now holds under that name.
    EXPECT_EQ(pointPrototype->GetNativeHashVirtual()->Get__Proto__(), objectPrototype);
}

TEST_F(ObjectTest, AGlobalMemberCannotReplaceARegisteredExtensionObject) {
    auto* registry = static_cast<KivGlobalExtensionObject*>(KivValueStatics::GlobalExtensionRegistry());
    auto* extension = new KivObject(KivVFT_Object, 2);
    registry->Set(VyStringC("Host"), extension);
    // The store to "Host" meets a registered extension and must leave it in place, so the read
    // gives the extension object and not 5. "Mine" is not registered and is stored like any other
    // member.
    Run(R"(
        pushglobal
        push "Host", 5
        setmember
        pushglobal
        push "Mine", 6
        setmember
        push "h"
        pushglobal
        push "Host"
        getmember
        setvariable
        push "m"
        pushglobal
        push "Mine"
        getmember
        setvariable
    )");
    EXPECT_EQ(Variable("h"), extension);
    EXPECT_EQ(Describe(Variable("m")), "i:6");
    // The registry and _global are shared and outlast this test, so both entries are taken out
    // again.
    registry->UnSet(VyStringC("Host"));
    KivValueStatics::Global()->GetNativeHashVirtual()->Remove(VyStringC("Mine"));
}

TEST_F(ObjectTest, ReplacingAPrototypesConstructorReleasesThePreviousOne) {
    auto* prototype = new KivPrototype();
    prototype->AddRef();
    auto* first = new KivObject(KivVFT_Object, 2);
    first->AddRef();
    EXPECT_TRUE(prototype->SetMember(VyStringC("__constructor__"), first));
    // One count belongs to the test and one to the prototype. Storing undefined in its place must
    // give up the prototype's count, which brings it back to 1.
    EXPECT_EQ(first->getRefCount(), 2);
    EXPECT_EQ(prototype->GetMember(VyStringC("__constructor__")), first);
    EXPECT_TRUE(prototype->SetMember(VyStringC("__constructor__"), KivValueStatics::Undefined()));
    EXPECT_EQ(first->getRefCount(), 1);
    // The prototype takes "__constructor__" itself and returns true; for another name it returns
    // false, which tells the caller that the value was not stored here.
    EXPECT_FALSE(prototype->SetMember(VyStringC("other"), first));
    first->Release();
    // This must come before the last Release, since the object may no longer exist after it.
    prototype->DestroyGCPointers();
    prototype->Release();
}

}  // namespace
