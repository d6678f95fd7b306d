// The Math object's methods and the transform stack.
#include <cmath>
#include <vector>

#include "kiv/script/debug/kiv_random.h"
#include "kiv/script/natives/math/kiv_math_object.h"
#include "kiv/script/natives/math/kiv_transform_stack.h"
#include "tests/kiv/script/natives/natives_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Runs the Math natives through the operand stack and calls the KivMath transform stack and matrix
// functions directly. SetUp makes one Math object that M passes as self, so arguments take the
// same route as in a script call. The transform stack is static state: a test that calls InitStack
// has to balance its pushes and finish with FreeStack, or the next test inherits its entries.
// Tests that provoke a debug report clear expectNoReports first.
class MathTest : public NativesTest {
  protected:
    // NativesTest::SetUp calls this before the interpreter's own SetUp makes the pools, so the
    // Math object's size is known in time for the new in SetUp.
    void SetSizes() override { KivSetValueTypeSize(KivVFT_Math, sizeof(KivMathObj)); }
    void SetUp() override {
        NativesTest::SetUp();
        math = Hold(new KivMathObj());
    }
    // Call takes an initializer_list, which can't be built from a vector at run time, so each
    // count is spelled out. Arguments past the third are dropped.
    KivValue* M(const char* method, std::vector<KivValue*> args) {
        switch (args.size()) {
            case 0: return Call(math, method);
            case 1: return Call(math, method, {args[0]});
            case 2: return Call(math, method, {args[0], args[1]});
            default: return Call(math, method, {args[0], args[1], args[2]});
        }
    }
    KivMathObj* math = nullptr;
};

TEST_F(MathTest, RoundHalvesAwayFromZero) {
    struct Case {
        float in;
        int32_t out;
    };
    // -2.5 tells the rule apart from floor(x + 0.5), which would give -2. 1e20 doesn't fit an
    // int32_t, and the expected result is the largest integer.
    for (const Case& c : {Case{2.5f, 3}, Case{-2.5f, -3}, Case{-0.4f, 0}, Case{0.49f, 0}, Case{1e20f, INT32_MAX}}) {
        KivValue* r = M("round", {F(c.in)});
        EXPECT_TRUE(r->isInteger());
        EXPECT_EQ(r->toInteger(), c.out) << c.in;
    }
}

TEST_F(MathTest, MinMaxAbsAndArgumentCounts) {
    EXPECT_TRUE(M("min", {I(1)})->isUndefined());
    EXPECT_FLOAT_EQ(M("min", {I(3), I(2), I(-9)})->toFloat(), 2.0f);  // the third is ignored
    EXPECT_FLOAT_EQ(M("max", {I(3), I(2)})->toFloat(), 3.0f);
    KivValue* absInt = M("abs", {I(-5)});
    EXPECT_TRUE(absInt->isInteger());
    EXPECT_EQ(absInt->toInteger(), 5);
    KivValue* absFloat = M("abs", {F(-5.5f)});
    EXPECT_TRUE(absFloat->isFloat());
    EXPECT_FLOAT_EQ(absFloat->toFloat(), 5.5f);
    EXPECT_TRUE(M("sqrt", {})->isUndefined());
    EXPECT_TRUE(M("pow", {I(2)})->isUndefined());
    EXPECT_FLOAT_EQ(M("pow", {I(2), I(10)})->toFloat(), 1024.0f);
    EXPECT_FLOAT_EQ(M("atan2", {I(1), I(0)})->toFloat(), static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(M("floor", {F(-1.5f)})->toFloat(), -2.0f);
    EXPECT_FLOAT_EQ(M("sqrt", {I(16), I(99)})->toFloat(), 4.0f);
}

TEST_F(MathTest, RandomCanReachOneInSinglePrecision) {
    EXPECT_FLOAT_EQ(KivMathNatives::RandomFloat(0), 0.0f);
    // 0xFFFFFFFF has no exact float; the nearest is 2^32, so dividing by 2^32 gives exactly 1. The
    // next line's 0xFFFFFE00 is 2^32 - 512, which a float holds exactly, so it stays below 1.
    EXPECT_EQ(KivMathNatives::RandomFloat(0xFFFFFFFFu), 1.0f);
    EXPECT_LT(KivMathNatives::RandomFloat(0xFFFFFF00u - 0x100u), 1.0f);
    // Math.random draws from the runtime's one generator, as RandomNumber does.
    KivRandom expected = KivGetProcessRandom();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(M("random", {})->toFloat(), KivMathNatives::RandomFloat(expected.GetRandom32()));
    }
    // The fourth draws agree only if each Math.random call above took exactly one number from the
    // shared generator.
    EXPECT_EQ(GetRandom32(), expected.GetRandom32());
}

TEST_F(MathTest, NamesAreCaseSensitive) {
    expectNoReports = false;
    EXPECT_NE(math->GetMember(VyStringC("sin")), nullptr);
    EXPECT_EQ(math->GetMember(VyStringC("SIN")), nullptr);
    EXPECT_EQ(zqtest::KivHost::Reported("0"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(math->GetMember(VyStringC("PI")), nullptr);
}

TEST_F(MathTest, StackOfOneHoldsOnlyTheIdentity) {
    expectNoReports = false;
    ASSERT_TRUE(KivMath::InitStack(1));
    KivTransformEntry* entry = KivMath::GetStackEntry();
    EXPECT_EQ(entry->colour.mMultiply.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(entry->colour.mAdd.GetValue(), 0u);
    EXPECT_EQ(entry->matrix[3][3], 1.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(entry) % 16, 0u);
    EXPECT_TRUE(KivMath::ClipStackIsEmpty());
    // With a capacity of 1 and a count of 0, the check 0 + 1 < 1 fails, yet the caller still gets
    // an entry it can write to.
    EXPECT_NE(KivMath::PushStackEntry(), nullptr);  // reported, stays inside the block
    EXPECT_EQ(zqtest::KivHost::Reported("(m_nStackCount+1) < m_nStackCapacity"), zqtest::kDebugChecksCompiled);
    KivMath::PopStackEntry();
    KivMath::FreeStack();
}

TEST_F(MathTest, PushPopBalanceAndIdentity) {
    ASSERT_TRUE(KivMath::InitStack(4));
    KivMath::PushIdentity();
    KivMath::GetStackEntry()->matrix[3][0] = 7.0f;
    KivTransformEntry* second = KivMath::PushStackEntry();
    EXPECT_EQ(KivMath::StackCount(), 2);
    (void)second;
    // Pop returns the entry that is on top afterwards: the count goes from 2 to 1 and the 7
    // written before the second push shows again.
    EXPECT_EQ(KivMath::PopStackEntry()->matrix[3][0], 7.0f);
    KivMath::LoadIdentity();
    EXPECT_EQ(KivMath::GetStackEntry()->matrix[3][0], 0.0f);
    KivMath::PopStackEntry();
    EXPECT_TRUE(KivMath::ClipStackIsEmpty());
    KivMath::FreeStack();
}

TEST_F(MathTest, MatrixProductsApplyTheLeftOperandFirst) {
    float scale[4][4], move[4][4], out[4][4];
    // Order is a, b, c, d, tx, ty, so this scales x by 2 and y by 3, and the next one moves by
    // (10, 20).
    const float s[6] = {2, 0, 0, 3, 0, 0};
    const float t[6] = {1, 0, 0, 1, 10, 20};
    KivMath::From2x3(scale, s);
    KivMath::From2x3(move, t);
    // a x b: scale first, then move.
    KivMath::Multiply(out, move, scale);
    float back[6];
    KivMath::To2x3(back, out);
    EXPECT_EQ(std::vector<float>(back, back + 6), (std::vector<float>{2, 0, 0, 3, 10, 20}));
    // The last argument is applied first, in Multiply and Multiply2D alike. The move is therefore
    // scaled too: 10 * 2 = 20 and 20 * 3 = 60.
    KivMath::Multiply2D(out, scale, move);  // move first, then scale
    KivMath::To2x3(back, out);
    EXPECT_EQ(std::vector<float>(back, back + 6), (std::vector<float>{2, 0, 0, 3, 20, 60}));
    // In place: out may be an operand.
    KivMath::Multiply(scale, move, scale);
    EXPECT_EQ(scale[3][1], 20.0f);
    float rotation[4][4];
    KivMath::Identity(rotation);
    KivMath::RotationAboutY(rotation, static_cast<float>(M_PI / 2));
    // Row 2 is the image of the z axis, so a positive quarter turn takes +z to +x. The tolerance
    // is needed because the float nearest to pi / 2 has a cosine slightly off zero.
    EXPECT_NEAR(rotation[2][0], 1.0f, 1e-6);
    EXPECT_NEAR(rotation[0][2], -1.0f, 1e-6);
    EXPECT_NEAR(rotation[0][0], 0.0f, 1e-6);
}

}  // namespace
