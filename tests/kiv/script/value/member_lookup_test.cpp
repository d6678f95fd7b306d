// Member lookup through the special names, the __proto__ chain, the global
// extension objects and _global; class registration; the built-in classes.
#include <gtest/gtest.h>

#include <string>

#include "tests/kiv/script/value/value_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

class MemberLookupTest : public ValueTest {
  protected:
    // A null scope counts as different from the object, so the search may go on to _global.
    // Passing the object itself as scope keeps _global out.
    KivValue* Find(KivValue* object, const char* name, KivValue* scope = nullptr) {
        return KivValue::LookupMember(object, VyStringC(name), scope);
    }
    KivObject* NewObject() { return Hold(KivExtObject::CreateNewKivObject()); }
};

TEST_F(MemberLookupTest, SingletonNamesAreCaseSensitive) {
    KivObject* object = NewObject();
    EXPECT_EQ(Find(object, "Math"), KivValueStatics::Math());
    EXPECT_EQ(Find(object, "Key"), KivValueStatics::Key());
    EXPECT_EQ(Find(object, "Mouse"), KivValueStatics::Mouse());
    EXPECT_EQ(Find(object, "Stage"), KivValueStatics::Stage());
    EXPECT_EQ(Find(object, "_global"), KivValueStatics::Global());
    EXPECT_EQ(Find(object, "extern"), KivValueStatics::Extern());
    EXPECT_EQ(Find(object, "String"), KivValueStatics::StringClassValue());
    EXPECT_EQ(Find(object, "_target"), nullptr);
    // Not special in another case: an ordinary member search.
    object->Set(VyStringC("MATH"), KivInteger::Create(1));
    // The ordinary search ignores case, so "math" finds the member stored as "MATH"; only the
    // exact spelling "Math" leads to the singleton.
    EXPECT_EQ(Find(object, "math")->toInteger(), 1);
    DropHeld();
}

TEST_F(MemberLookupTest, LevelsAndClipChains) {
    FakeClip* level0 = Hold(new FakeClip("_level0"));
    FakeClip* level3 = Hold(new FakeClip("_level3"));
    // The second argument is the parent clip, which gives the chain grandchild, child, level0 used
    // below.
    FakeClip* child = Hold(new FakeClip("child", level0));
    FakeClip* grandchild = Hold(new FakeClip("grandchild", child));
    FakeMovie::levels[0] = level0;
    FakeMovie::levels[3] = level3;
    EXPECT_EQ(Find(child, "_level3"), level3);
    // 24 is still taken as a level number, so with no clip on that level the answer is null and
    // members are not searched.
    EXPECT_EQ(Find(child, "_level24"), nullptr);
    // _root climbs the parents to the topmost clip, while _parent goes up a single step.
    EXPECT_EQ(Find(grandchild, "_root"), level0);
    EXPECT_EQ(Find(grandchild, "_parent"), child);
    EXPECT_EQ(Find(level0, "_parent"), nullptr);
    // Not a handle: _root comes from the running clip, else level 0.
    KivObject* object = NewObject();
    // A plain object has no parent clip, so _parent finds nothing here.
    EXPECT_EQ(Find(object, "_parent"), nullptr);
    EXPECT_EQ(Find(object, "_root"), level0);
    // With a running clip the climb starts there: grandchild, child, level0.
    FakeInterpreter::runningClip = grandchild;
    EXPECT_EQ(Find(object, "_root"), level0);

    // _level25 and _level03 are no level names: members are searched.
    child->Set(VyStringC("_level25"), KivInteger::Create(25));
    child->Set(VyStringC("_level03"), KivInteger::Create(3));
    EXPECT_EQ(Find(child, "_level25")->toInteger(), 25);
    EXPECT_EQ(Find(child, "_level03")->toInteger(), 3);
    DropHeld();
}

TEST_F(MemberLookupTest, ButtonHandlesSearchTheButtonsTable) {
    FakeClip* button = Hold(new FakeClip("button"));
    KivObject* instance = NewObject();
    instance->Set(VyStringC("label"), KivInteger::Create(9));
    // The clip only points at the instance's table, so the instance must live as long as the
    // button is searched. Both are held until the end of the test.
    button->mButtonHash = &instance->GetHash();
    EXPECT_EQ(Find(button, "label")->toInteger(), 9);
    DropHeld();
}

TEST_F(MemberLookupTest, ProtoChainThenExtensionsThenGlobal) {
    // Each name is stored in one place only, so every lookup shows that the search reaches that
    // place: the base object, the extension registry, then _global.
    KivObject* base = NewObject();
    KivObject* derived = NewObject();
    derived->Set__Proto__(base);
    base->Set(VyStringC("inherited"), KivInteger::Create(1));
    KivValueStatics::GlobalExtensionRegistry()->GetNativeHashVirtual()->Set(VyStringC("Calculator"),
                                                                             KivInteger::Create(2));
    KivValueStatics::Global()->GetNativeHashVirtual()->Set(VyStringC("gameName"), KivInteger::Create(3));

    EXPECT_EQ(Find(derived, "inherited")->toInteger(), 1);
    EXPECT_EQ(Find(derived, "calculator")->toInteger(), 2);
    EXPECT_EQ(Find(derived, "gameName")->toInteger(), 3);
    // _global is searched only when the object differs from the scope.
    EXPECT_EQ(Find(derived, "gameName", derived), nullptr);
    EXPECT_EQ(Find(derived, "missing"), nullptr);
    // An undefined scope finds nothing.
    EXPECT_EQ(Find(derived, "inherited", KivValueStatics::Undefined()), nullptr);
    DropHeld();
}

TEST_F(MemberLookupTest, CircularProtoChainEnds) {
    // The ring may raise a report, which is accepted here; what matters is that the walks return.
    expectNoReports = false;
    KivObject* a = NewObject();
    KivObject* b = NewObject();
    a->Set__Proto__(b);
    b->Set__Proto__(a);
    // The object is passed as its own scope to keep _global out, so null can only come from the
    // chain walk ending.
    EXPECT_EQ(Find(a, "nowhere", a), nullptr);
    // This walk follows the same __proto__ links and has to stop on a ring as well.
    EXPECT_FALSE(a->InheritsFromMovieClip());
    a->GetHash().Clear__Proto__();  // break the cycle so both can go
    DropHeld();
}

TEST_F(MemberLookupTest, ThisFollowsTheStacks) {
    KivObject* self = NewObject();
    KivObject* other = NewObject();
    KivObject* with = NewObject();
    // The this-top answers for objects unrelated to it, so asking through `other` still gives
    // `self`.
    FakeInterpreter::thisTop = self;
    EXPECT_EQ(Find(other, "this"), self);
    EXPECT_EQ(Find(self, "this"), self);
    // An object whose chain holds the this-top answers for itself.
    other->Set__Proto__(self);
    EXPECT_EQ(Find(other, "this"), other);
    // A with-top that is or inherits from the this-top comes first.
    with->Set__Proto__(self);
    // `with` inherits from the this-top, so it qualifies and wins even though `other` would now
    // answer for itself.
    FakeInterpreter::withTop = with;
    EXPECT_EQ(Find(other, "this"), with);
    DropHeld();
}

// The chain built step by step is t, then r as its __proto__, then parent as the __proto__ of r.
// "super" normally means the parent, two links up from the current this object, and is undefined
// while either link is missing.
TEST_F(MemberLookupTest, SuperResolvesThroughThePrototype) {
    KivObject* t = NewObject();
    KivPrototype* r = Hold(new KivPrototype());
    KivPrototype* parent = Hold(new KivPrototype());
    FakeInterpreter::thisTop = t;
    EXPECT_EQ(Find(t, "super"), KivValueStatics::Undefined());  // no __proto__
    t->Set__Proto__(r);
    EXPECT_EQ(Find(t, "super"), KivValueStatics::Undefined());  // r has no __proto__
    r->GetHash().Set__Proto__(parent);
    EXPECT_EQ(Find(t, "super"), parent);
    // With a super constructor, r itself unless the with-top is t and t extends.
    r->SetSuperConstructor(KivValueStatics::RegisterClassFunction());
    EXPECT_EQ(Find(t, "super"), r);
    FakeInterpreter::withTop = t;
    // Both conditions now hold, the with-top is t and t carries the extends flag, so the answer
    // moves on from r to parent.
    t->SetExtendsFlagVirtual(true);
    EXPECT_EQ(Find(t, "super"), parent);
    r->SetSuperConstructor(nullptr);
    DropHeld();
}

TEST_F(MemberLookupTest, AlternateInputIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    EXPECT_EQ(Find(NewObject(), "AlternateInput"), nullptr);
    EXPECT_TRUE(zqtest::KivHost::Reported("AlternateInput object cannot be used"));
    DropHeld();
}

TEST_F(MemberLookupTest, BuiltinClassesAndMovieClipInheritance) {
    KivNativeHash* global = KivValueStatics::Global()->GetNativeHashVirtual();
    // The names are given in mixed case on purpose of the lookup, which ignores case for members
    // of _global.
    for (const char* name : {"object", "array", "sound", "color", "date", "textformat", "movieclip", "XML",
                             "loadvars", "error", "string"}) {
        KivValue* function = global->Lookup(VyStringC(name));
        // The lookup result is used right below, so a missing class must end the test here.
        ASSERT_NE(function, nullptr) << name;
        EXPECT_TRUE(function->isNativeFunction()) << name;
        KivValue* prototype = function->GetNativeHashVirtual()->GetPrototype();
        ASSERT_NE(prototype, nullptr) << name;
        EXPECT_EQ(prototype->getGCRoot(), 1);
        // The prototype of Object is the end of the chain; linking it to ObjectPrototype like the
        // others would make it point at itself.
        if (std::string(name) != "object") {
            EXPECT_EQ(prototype->GetNativeHashVirtual()->Get__Proto__(), KivValueStatics::ObjectPrototype()) << name;
        }
        // The built-in class functions accept a call without this object and arguments, and return
        // undefined.
        EXPECT_EQ(function->c_nativefunction()->Call(nullptr, 0), KivValueStatics::Undefined());
    }
    KivValue* movieClip = KivValueStatics::MovieClipPrototype();
    // The movie clip prototype itself counts as inheriting, which lets a walk along the chain stop
    // as soon as it meets it.
    EXPECT_TRUE(movieClip->InheritsFromMovieClip());
    KivObject* clipLike = NewObject();
    EXPECT_FALSE(clipLike->InheritsFromMovieClip());
    KivObject* middle = NewObject();
    middle->Set__Proto__(movieClip);
    clipLike->Set__Proto__(middle);
    // Two links are needed here, clipLike to middle to the prototype, so looking at the direct
    // __proto__ alone would fail.
    EXPECT_TRUE(clipLike->InheritsFromMovieClip());
    KivObject* plain = NewObject();
    // This object has a chain too, but it ends at the Object prototype without passing the movie
    // clip one.
    plain->Set__Proto__(KivValueStatics::ObjectPrototype());
    EXPECT_FALSE(plain->InheritsFromMovieClip());
    EXPECT_FALSE(KivValueStatics::ObjectPrototype()->IsClassValue());
    DropHeld();
}

TEST_F(MemberLookupTest, RegisterClass) {
    KivNativeFunction* registerClass = KivValueStatics::RegisterClassFunction();
    KivObject* constructor = NewObject();
    KivValue* name = Hold(KivString::Create("Ball"));
    FakeInterpreter::params = {name, constructor};
    // The parameter list holds two entries, but the count passed is 1 and the count decides, so
    // the call is refused.
    EXPECT_FALSE(registerClass->Call(nullptr, 1)->toBool());
    // A refused call does not create the registry; it stays null until the first class is
    // registered.
    EXPECT_EQ(KivValueStatics::ClassRegistry(), nullptr);
    // The class name has to be a text. The integer 3 is refused and not converted to "3".
    FakeInterpreter::params = {Hold(KivInteger::Create(3)), constructor};
    EXPECT_FALSE(registerClass->Call(nullptr, 2)->toBool());

    FakeInterpreter::params = {name, constructor};
    EXPECT_TRUE(registerClass->Call(nullptr, 2)->toBool());
    ASSERT_NE(KivValueStatics::ClassRegistry(), nullptr);
    EXPECT_EQ(KivValueStatics::ClassRegistry()->Lookup(VyStringC("ball")), constructor);
    // An undefined constructor unregisters.
    FakeInterpreter::params = {name, KivValueStatics::Undefined()};
    // Unregistering also returns true. The registry itself stays and only the entry goes, so the
    // lookup on the next line still has a table to search.
    EXPECT_TRUE(registerClass->Call(nullptr, 2)->toBool());
    EXPECT_EQ(KivValueStatics::ClassRegistry()->Lookup(VyStringC("Ball")), nullptr);
    FakeInterpreter::params = {name, constructor};
    registerClass->Call(nullptr, 2);  // left for the teardown to clear
    DropHeld();
}

}  // namespace
