// Extension objects published by the host, native functions, and the value
// vector.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/kiv/script/value/value_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// A host object with one method, add(a, b).
class HostCalculator : public KivExtObject {
  public:
    HostCalculator() : KivExtObject(4) {}
    const char* GetExtObjectName() override { return "Calculator"; }
    // The method is published through the overload that takes a plain character pointer. The
    // overload taking a VyStringC, used by the test below, leaves a published method in place.
    void RegisterMethods() override { SetMember("add", CreateNewKivFunction(Add)); }

    // The count is checked before any parameter is read, so a short call never touches the
    // interpreter's parameters. GetParam gives null for an undefined argument, which is then added
    // as 0; with 2 and 0.5 the result is a new float of 2.5.
    static KivValue* Add(KivValue* thisValue, int32_t argumentCount) {
        if (argumentCount < 2) return GetUndefinedValue();
        KivValue* a = GetParam(0);
        KivValue* b = GetParam(1);
        return KivFloat::Create((a != nullptr ? a->toFloat() : 0.0f) + (b != nullptr ? b->toFloat() : 0.0f));
    }

    // Six doubles make sizeof(HostCalculator) larger than the base, so a size taken from the base
    // class would not match.
    double padding[6] = {};  // a host class larger than the base
};

using ExtObjectTest = ValueTest;

TEST_F(ExtObjectTest, HostObjectPublishesMethodsThatScriptsCannotReplace) {
    auto* calculator = new HostCalculator();
    ASSERT_NE(calculator, nullptr);
    // The reference is taken by hand instead of through Hold, because the test itself must give it
    // up further down and watch the memory go.
    calculator->AddRef();
    EXPECT_EQ(calculator->GetObjectSize(), sizeof(HostCalculator));
    EXPECT_EQ(calculator->getVtblIndex(), KivVFT_Extension);
    EXPECT_FALSE(calculator->GetCanReleaseAtEnd());
    // The constructor does not publish the methods, so this call has to come before the first
    // lookup.
    calculator->RegisterMethods();

    // Member names compare without case, so "ADD" finds the method stored as "add".
    KivValue* add = calculator->GetMember(VyStringC("ADD"));
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(add->isNativeFunction());
    // A script assignment to the method's name is handled and changes nothing.
    EXPECT_TRUE(calculator->SetMember(VyStringC("add"), KivInteger::Create(1)));
    // SetMember returned true although nothing was stored, so its result cannot tell whether the
    // value changed. Comparing the pointer can.
    EXPECT_EQ(calculator->GetMember(VyStringC("add")), add);
    // A new name is stored.
    EXPECT_TRUE(calculator->SetMember(VyStringC("memory"), KivInteger::Create(2)));
    EXPECT_EQ(calculator->GetMember(VyStringC("memory"))->toInteger(), 2);
    // "Memory" and "memory" are the same name, so the member counts as present and keeps its 2.
    calculator->SetOwnMemberIfAbsent(VyStringC("Memory"), KivInteger::Create(3));
    EXPECT_EQ(calculator->GetOwnMember(VyStringC("memory"))->toInteger(), 2);

    // Call passes only the count; the arguments themselves are read from here by index, so the
    // list must be filled first.
    FakeInterpreter::params = {Hold(KivInteger::Create(2)), Hold(KivFloat::Create(0.5f))};
    KivValue* sum = add->c_nativefunction()->Call(calculator, 2);
    EXPECT_EQ(sum->toFloat(), 2.5f);
    // Too few arguments: undefined, without reading them.
    FakeInterpreter::params.clear();
    EXPECT_EQ(add->c_nativefunction()->Call(calculator, 1), KivExtObject::GetUndefinedValue());

    // The count is compared with "less than" and not with an exact number, since the object's
    // members may be freed along with it.
    const uint32_t before = KivGetValuePool()->GetStatistics().itemsAllocated;
    calculator->Release();  // extension objects are never deferred: gone now, freed with their own size
    EXPECT_LT(KivGetValuePool()->GetStatistics().itemsAllocated, before);
    DropHeld();
    KivDelayedRelease::Flush();
}

TEST_F(ExtObjectTest, ParamsAndVariablesComeFromTheInterpreter) {
    KivObject* undefinedHolder = Hold(KivExtObject::CreateNewKivObject());
    // A real object marked as not defined must be treated like the undefined value, so GetParam
    // returns null for it although the parameter is there.
    undefinedHolder->setIsDefined(false);
    FakeInterpreter::params = {Hold(KivInteger::Create(1)), undefinedHolder};
    EXPECT_NE(KivExtObject::GetParam(0), nullptr);
    EXPECT_EQ(KivExtObject::GetParam(1), nullptr);  // undefined reads as missing
    EXPECT_EQ(KivExtObject::GetParam(2), nullptr);

    KivInteger* score = Hold(KivInteger::Create(10));
    EXPECT_TRUE(KivExtObject::SetVariable(nullptr, VyStringC("_root.score"), score));
    // The same pointer comes back that was stored, and an unknown path gives null, not the
    // undefined value.
    EXPECT_EQ(KivExtObject::GetVariable(nullptr, VyStringC("_root.score")), score);
    EXPECT_EQ(KivExtObject::GetVariable(nullptr, VyStringC("_root.none")), nullptr);
    // The flag is restored so that the object is an ordinary one again when it is dropped.
    undefinedHolder->setIsDefined(true);
    DropHeld();
}

TEST_F(ExtObjectTest, NewObjectsAndFunctions) {
    KivObject* object = Hold(KivExtObject::CreateNewKivObject(3));
    EXPECT_TRUE(object->isObject());
    // The requested 3 slots are rounded up to the next power of two, 4.
    EXPECT_EQ(object->GetHash().GetTotalSize(), 4);
    KivNativeFunction* function = Hold(KivExtObject::CreateNewKivFunction(HostCalculator::Add));
    EXPECT_EQ(function->GetCallback(), &HostCalculator::Add);
    EXPECT_FALSE(function->GetCanReleaseAtEnd());
    EXPECT_TRUE(function->IsClassValue());
    DropHeld();
}

TEST_F(ExtObjectTest, ValueVectorRemovesByShifting) {
    KivValueVector vector(4);
    KivValue* a = KivValueStatics::Undefined();
    KivValue* b = KivValueStatics::Extern();
    KivValue* c = KivBoolean::Create(true);
    // These three values are shared ones that outlive the vector, so the test does not hold them.
    for (KivValue* v : {a, b, c}) EXPECT_TRUE(vector.PushValue(v));
    vector.RemoveAt(2);  // the last: just shorter
    EXPECT_EQ(vector.GetNumValues(), 2);
    EXPECT_TRUE(vector.PushValue(c));
    vector.RemoveAt(0);  // the first: the other two move down
    EXPECT_EQ(vector.GetNumValues(), 2);
    EXPECT_EQ(vector.GetAt(0), b);
    EXPECT_EQ(vector.GetAt(1), c);
    // The mark records the largest count so far, 3, and is not lowered by the two removals.
    EXPECT_EQ(vector.GetHighWaterMark(), 3);
    EXPECT_TRUE(vector.PushValue(a));
    EXPECT_TRUE(vector.PushValue(a));
    // Two values plus two pushes reach the capacity of 4. The vector does not grow: the next push
    // returns false and leaves it unchanged.
    EXPECT_TRUE(vector.IsVectorFull());
    EXPECT_FALSE(vector.PushValue(a));
    while (vector.GetNumValues() > 0) vector.PopValue();
}

TEST_F(ExtObjectTest, ValueVectorRefusesBadIndexes) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    KivValueVector vector(2);
    // A bad index is reported and also answered with null, so the caller can go on. The same holds
    // for popping from an empty vector.
    EXPECT_EQ(vector.GetAt(0), nullptr);
    EXPECT_TRUE(zqtest::KivHost::Reported("iPos >= 0 && iPos < mCurrentNum"));
    vector.RemoveAt(-1);
    EXPECT_EQ(vector.PopValue(), nullptr);
    EXPECT_TRUE(zqtest::KivHost::Reported("mCurrentNum > 0"));
}

TEST_F(ExtObjectTest, VectorAccessOffTheSimulationThreadIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    KivValueVector vector(2);
    std::thread other([&vector] { (void)vector.GetNumValues(); });
    // The join comes before the check, so the other thread has finished and its report is in the
    // list when it is read.
    other.join();
    EXPECT_TRUE(zqtest::KivHost::Reported("KivIsSimulationThread()"));
}

}  // namespace
