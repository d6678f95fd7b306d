// Array storage, member names and methods.
#include <cctype>
#include <cstdlib>
#include <vector>

#include "kiv/script/natives/common/kiv_native_call.h"
#include "tests/kiv/script/natives/natives_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

class ArrayTest : public NativesTest {
  protected:
    std::string Joined(KivArray* array, const char* separator = ",") {
        VyStringC text;
        array->Join(separator, text);
        return text.c_str();
    }
    // pop and shift hand over the array's reference: the caller drops it.
    KivValue* Take(KivValue* self, const char* method) {
        KivValue* result = Call(self, method);
        if (!result->isUndefined()) result->Release();
        return result;
    }
};

TEST_F(ArrayTest, StoringPastTheEndGrowsByPowersOfTwoAndFillsWithUndefined) {
    KivArray* array = A({});
    EXPECT_EQ(array->GetCapacity(), 0);
    array->SetAt(100, I(7));
    EXPECT_EQ(array->GetLength(), 101);
    EXPECT_EQ(array->GetCapacity(), 128);
    EXPECT_TRUE(array->GetAt(0)->isUndefined());
    EXPECT_TRUE(array->GetAt(99)->isUndefined());
    EXPECT_EQ(array->GetAt(100)->toInteger(), 7);
    EXPECT_TRUE(array->GetAt(-1)->isUndefined());
    EXPECT_TRUE(array->GetAt(101)->isUndefined());
    array->SetAt(-3, I(1));  // ignored
    EXPECT_EQ(array->GetLength(), 101);
    array->SetAt(0, I(1));
    EXPECT_EQ(array->GetCapacity(), 128);
    KivArray* small = A({I(1)});
    EXPECT_EQ(small->GetCapacity(), 8);
}

TEST_F(ArrayTest, NumericMemberNamesReadAndWriteElements) {
    KivArray* array = A({S("a"), S("b"), S("c")});
    struct Case {
        const char* name;
        const char* read;  // "none" when the array does not answer
    };
    const Case cases[] = {{"2", "c"}, {"02", "c"}, {"-1", "undefined"}, {"7", "undefined"}, {"2x", "none"}, {"", "none"}};
    for (const Case& c : cases) {
        KivValue* v = array->GetMember(VyStringC(c.name));
        EXPECT_EQ(Describe(v) == "none" ? "none" : v->isUndefined() ? "undefined" : Text(v), c.read) << c.name;
    }
    // Stores take the leading digits, as atoi does; "x" is not an element.
    EXPECT_TRUE(array->SetMember(VyStringC("2x"), S("z")));
    EXPECT_EQ(Text(array->GetAt(2)), "z");
    EXPECT_TRUE(array->SetMember(VyStringC("0"), S("y")));
    EXPECT_EQ(Text(array->GetAt(0)), "y");
    EXPECT_TRUE(array->SetMember(VyStringC("-4"), S("n")));  // handled, ignored
    EXPECT_EQ(array->GetLength(), 3);
    EXPECT_FALSE(array->SetMember(VyStringC("x"), S("n")));
    EXPECT_EQ(array->GetMember(VyStringC("length"))->toInteger(), 3);
}

TEST_F(ArrayTest, WrongCaseMethodNamesAreReportedAndGiveNothing) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    KivArray* array = A({});
    EXPECT_EQ(array->GetMember(VyStringC("Push")), nullptr);
    EXPECT_TRUE(zqtest::KivHost::Reported("0"));
    EXPECT_EQ(array->GetMember(VyStringC("toString")), array->GetMember(VyStringC("join")));
    EXPECT_EQ(array->GetMember(VyStringC("push")), array->GetMember(VyStringC("push")));
}

TEST_F(ArrayTest, JoinShowsNeverWrittenSlotsByScriptVersion) {
    KivArray* array = A({I(1)});
    array->SetAt(2, S("a"));
    EXPECT_EQ(Joined(array, "-"), "1--a");
    KivSetScriptVersion(7);
    EXPECT_EQ(Joined(array, "-"), "1-undefined-a");
    KivSetScriptVersion(6);
    // An emptied slot contributes only its separator in both versions.
    Take(array, "pop");
    Take(array, "shift");
    EXPECT_EQ(array->GetLength(), 1);
    EXPECT_EQ(Joined(array, "-"), "");
    char buffer[4];
    KivArray* digits = A({I(12), I(34)});
    digits->Join(",", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "12,");
}

TEST_F(ArrayTest, AnArrayHoldingItselfJoinsWithoutEndlessRecursion) {
    KivArray* array = A({I(1)});
    array->SetAt(1, array);
    EXPECT_EQ(Joined(array), "1,");
    EXPECT_EQ(Text(array), "1,");
    array->SetAt(1, nullptr);  // break the cycle for the teardown check
}

TEST_F(ArrayTest, PushPopShiftUnshiftKeepOrderAndLength) {
    KivArray* array = A({});
    EXPECT_EQ(Call(array, "push", {I(1), I(2), I(3)})->toInteger(), 3);
    EXPECT_EQ(Call(array, "unshift", {S("a"), S("b")})->toInteger(), 5);
    EXPECT_EQ(Joined(array), "a,b,1,2,3");
    EXPECT_EQ(Text(Take(array, "pop")), "3");
    EXPECT_EQ(Text(Take(array, "shift")), "a");
    EXPECT_EQ(Joined(array), "b,1,2");
    EXPECT_EQ(Text(Call(array, "join")), "b,1,2");
    EXPECT_EQ(Text(Call(array, "join", {S(" + ")})), "b + 1 + 2");
    EXPECT_EQ(Text(Call(array, "reverse")), "2,1,b");
    KivArray* empty = A({});
    EXPECT_TRUE(Take(empty, "pop")->isUndefined());
    EXPECT_TRUE(Take(empty, "shift")->isUndefined());
}

TEST_F(ArrayTest, PopHandsOverTheArraysOnlyReference) {
    KivArray* array = A({});
    KivValue* inner = A({I(5)});
    array->SetAt(0, inner);
    DropHeld();  // only the outer array's slot holds `inner` now
    Hold(array);
    const int32_t before = inner->getRefCount();
    KivValue* popped = Call(array, "pop");  // + the test's hold
    EXPECT_EQ(popped, inner);
    EXPECT_EQ(inner->getRefCount(), before + 1);
    popped->Release();  // what the method call does for pop
}

TEST_F(ArrayTest, MethodsOnSomethingElseAnswerUndefined) {
    KivValue* function = A({})->GetMember(VyStringC("push"));
    EXPECT_TRUE(CallFunction(function, S("text"), {I(1)})->isUndefined());
    EXPECT_TRUE(CallFunction(function, nullptr, {I(1)})->isUndefined());
}

TEST_F(ArrayTest, ConcatFlattensOneLevel) {
    KivArray* inner = A({I(3)});
    KivArray* nested = A({I(4), inner});
    KivValue* result = Call(A({I(1)}), "concat", {I(2), nested, S("x")});
    ASSERT_TRUE(result->isArray());
    EXPECT_EQ(static_cast<KivArray*>(result)->GetLength(), 5);
    EXPECT_EQ(static_cast<KivArray*>(result)->GetAt(3), inner);
    EXPECT_EQ(Text(result), "1,2,4,3,x");
}

TEST_F(ArrayTest, SliceCases) {
    KivArray* array = A({S("a"), S("b"), S("c"), S("d")});
    struct Case {
        std::vector<int32_t> args;
        const char* result;  // "undefined" for no array
    };
    const Case cases[] = {
        {{}, "a,b,c,d"},  {{1}, "b,c,d"},        {{1, 3}, "b,c"},     {{-2}, "c,d"},  {{0, -1}, "a,b,c"},
        {{2, 1}, "undefined"}, {{-9, 2}, "undefined"}, {{1, 99}, "b,c,d"}, {{4}, ""},
    };
    for (const Case& c : cases) {
        KivValue* result = nullptr;
        if (c.args.empty()) result = Call(array, "slice");
        if (c.args.size() == 1) result = Call(array, "slice", {I(c.args[0])});
        if (c.args.size() == 2) result = Call(array, "slice", {I(c.args[0]), I(c.args[1])});
        EXPECT_EQ(result->isUndefined() ? std::string("undefined") : Text(result), c.result) << c.args.size();
    }
}

TEST_F(ArrayTest, SpliceRemovesAndInserts) {
    struct Case {
        std::vector<const char*> args;  // "u" is the undefined value
        const char* removed;
        const char* after;
    };
    const Case cases[] = {
        {{}, "undefined", "a,b,c,d,e"},
        {{"u"}, "undefined", "a,b,c,d,e"},
        {{"1"}, "b,c,d,e", "a"},
        {{"1", "2"}, "b,c", "a,d,e"},
        {{"-2", "1"}, "d", "a,b,c,e"},
        {{"-9", "1"}, "a", "b,c,d,e"},
        {{"9", "1"}, "", "a,b,c,d,e"},
        {{"1", "99"}, "b,c,d,e", "a"},
        {{"1", "-1"}, "undefined", "a,b,c,d,e"},
        {{"1", "u"}, "undefined", "a,b,c,d,e"},
        {{"1", "0", "x", "y"}, "", "a,x,y,b,c,d,e"},
        {{"1", "3", "x"}, "b,c,d", "a,x,e"},
        {{"5", "0", "x"}, "", "a,b,c,d,e,x"},
    };
    for (const Case& c : cases) {
        KivArray* array = A({S("a"), S("b"), S("c"), S("d"), S("e")});
        std::vector<KivValue*> args;
        for (const char* a : c.args) args.push_back(std::string(a) == "u" ? U() : std::isdigit(a[0]) || a[0] == '-' ? I(std::atoi(a)) : S(a));
        KivValue* removed = nullptr;
        switch (args.size()) {
            case 0: removed = Call(array, "splice"); break;
            case 1: removed = Call(array, "splice", {args[0]}); break;
            case 2: removed = Call(array, "splice", {args[0], args[1]}); break;
            case 3: removed = Call(array, "splice", {args[0], args[1], args[2]}); break;
            default: removed = Call(array, "splice", {args[0], args[1], args[2], args[3]}); break;
        }
        const std::string label = c.args.empty() ? "()" : c.args[0];
        EXPECT_EQ(removed->isUndefined() ? std::string("undefined") : Text(removed), c.removed) << label;
        EXPECT_EQ(Joined(array), c.after) << label;
    }
}

TEST_F(ArrayTest, SortWithoutArgumentsOrdersByText) {
    KivArray* array = A({I(9), I(10), S("b"), S("B"), I(1)});
    EXPECT_TRUE(Call(array, "sort")->isUndefined());
    EXPECT_EQ(Joined(array), "1,10,9,B,b");
}

// A native compare function stands in for a script one: descending numbers.
KivValue* Descending(KivValue*, int32_t count) {
    const int32_t a = KivNative::ArgInteger(count, 0, 0);
    const int32_t b = KivNative::ArgInteger(count, 1, 0);
    return KivNative::NewInteger(b - a);
}

// Empties the array being sorted on every call and answers noise.
KivArray* sVictim = nullptr;
int sCalls = 0;
KivValue* Vandal(KivValue*, int32_t) {
    if (sVictim != nullptr) {
        KivValue* emptied = nullptr;
        while (sVictim->GetLength() > 0) {
            emptied = sVictim->Slots()[sVictim->GetLength() - 1];
            sVictim->Slots()[sVictim->GetLength() - 1] = nullptr;
            sVictim->SetLength(sVictim->GetLength() - 1);
            KivRelease(emptied);
        }
    }
    return KivNative::NewInteger((sCalls++ % 3) - 1);
}

TEST_F(ArrayTest, SortWithACompareFunctionCallsItWithTwoElements) {
    expectNoReports = false;  // a native stands where a script function is expected
    KivArray* array = A({I(3), I(1), I(4), I(1), I(5), I(9), I(2), I(6)});
    KivValue* compare = Hold(KivExtObject::CreateNewKivFunction(Descending));
    Call(array, "sort", {compare});
    EXPECT_EQ(Joined(array), "9,6,5,4,3,2,1,1");
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

TEST_F(ArrayTest, ACompareFunctionThatEmptiesTheArrayCannotBreakTheSort) {
    expectNoReports = false;
    KivArray* array = A({});
    for (int i = 0; i < 40; ++i) array->SetAt(i, S(std::to_string(i % 7).c_str()));
    sVictim = array;
    sCalls = 0;
    Call(array, "sort", {Hold(KivExtObject::CreateNewKivFunction(Vandal))});
    sVictim = nullptr;
    EXPECT_EQ(array->GetLength(), 40);  // every element written back once
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

TEST_F(ArrayTest, SortOnOrdersObjectsByFieldAndArraysByElement) {
    auto object = [&](const char* name) {
        KivObject* o = Hold(new KivObject(KivVFT_Object, 8));
        if (name != nullptr) o->Set(VyStringC("name"), S(name));
        return o;
    };
    KivArray* people = A({object("carl"), object("anna"), object("bob")});
    EXPECT_TRUE(Call(people, "sortOn", {S("name")})->isUndefined());
    std::string order;
    for (int i = 0; i < 3; ++i) order += Text(people->GetAt(i)->GetNativeHashVirtual()->Lookup(VyStringC("name")));
    EXPECT_EQ(order, "annabobcarl");

    KivArray* rows = A({A({I(2), S("z")}), A({I(1), S("y")}), A({I(3), S("x")})});
    Call(rows, "sortOn", {S("1")});
    EXPECT_EQ(Joined(rows, "|"), "3,x|1,y|2,z");
    EXPECT_TRUE(Call(rows, "sortOn")->isUndefined());
}

TEST_F(ArrayTest, SortOnMixedElementsReportsAndKeepsOrder) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    KivArray* mixed = A({I(2), I(1)});
    Call(mixed, "sortOn", {S("x")});
    EXPECT_TRUE(zqtest::KivHost::Reported("NOT_REACHED"));
    EXPECT_EQ(Joined(mixed), "2,1");
}

TEST_F(ArrayTest, CountedConstructorAndDestroyReleaseEveryElement) {
    KivValue* values[3] = {I(1), S("two"), nullptr};
    KivArray* array = Hold(KivArray::Create(3, values));
    EXPECT_EQ(array->GetLength(), 3);
    EXPECT_TRUE(array->GetAt(2)->isUndefined());
    const int32_t before = values[1]->getRefCount();
    array->DestroyGCPointers();
    EXPECT_EQ(values[1]->getRefCount(), before - 1);
    EXPECT_EQ(array->GetLength(), 0);
    EXPECT_EQ(array->GetCapacity(), 0);
}

}  // namespace
