// The value opcodes: literal pushes, stack shuffles, arithmetic, logic, bit
// operations, comparisons, strings and conversions. For a binary opcode b is
// the top and a the value below it. The value helpers return one reference
// for the caller, which the push takes over.
#include <cmath>
#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/interp/kiv_action_opcodes.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/interp/kiv_value_tests.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_simple_value.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

using In = KivActionInterpreter;
using Cx = KivExecContext;

KivValue* Undef() { return KivValueStatics::Undefined(); }
KivValue* Bool(bool b) { return KivBoolean::Create(b); }
KivValue* Int(int32_t n) { return KivInteger::CreateHeld(n); }
KivValue* Float(float f) { return KivFloat::CreateHeld(f); }
// KivString::Create leaves the caller without a reference of its own, while the CreateHeld calls
// above come with one. Adding it here lets a push that takes over a reference treat both alike.
KivValue* OwnedByCaller(KivValue* value) {
    KivAddRef(value);
    return value;
}
KivValue* Text(const VyStringC& text) { return OwnedByCaller(KivString::Create(text)); }

// With script version 7 an undefined operand makes the result undefined.
bool Version7Undefined(const KivValue* a, const KivValue* b) {
    // The test is for exactly 7: in any other version an undefined operand goes on to the ordinary
    // conversions.
    return KivGetScriptVersion() == 7 && (a->isUndefined() || b->isUndefined());
}
bool BothInt(const KivValue* a, const KivValue* b) { return a->isInteger() && b->isInteger(); }
// The value of a number known to be a defined integer (what toInteger
// gives it), read without the conversion's type switch.
int32_t IntOf(const KivValue* v) { return static_cast<const KivInteger*>(v)->GetInt(); }
// Integer arithmetic wraps around at 32 bits.
int32_t Wrap(int64_t n) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n))); }

template <KivValue* (*F)(KivValue*, KivValue*)>
void Binary(In& in, Cx&) {
    // Both operands stay on the stack while F runs, which keeps them alive without extra
    // references. They are removed together with the push of the result. If either is missing, the
    // stack is left as it was.
    KivValue* b = in.stackAt(0);
    KivValue* a = in.stackAt(1);
    if (a == nullptr || b == nullptr) return;
    in.stackConsumeAndPush(2, F(a, b));
}

template <KivValue* (*F)(KivValue*)>
void Unary(In& in, Cx&) {
    KivValue* v = in.stackAt(0);
    if (v == nullptr) return;
    in.stackConsumeAndPush(1, F(v));
}

template <KivValue* (*F)()>
void Literal(In& in, Cx&) {
    in.stackPushNoInc(F());
}

// Integer operands, plain or boxed, take these paths: the result stays a
// plain integer on the stack (no value made, no count touched) and comes
// out the same as through F, which handles every other operand.
template <KivValue* (*F)(KivValue*, KivValue*), int32_t (*OnIntegers)(int32_t, int32_t)>
void PlainIntBinary(In& in, Cx& c) {
    int32_t a = 0;
    int32_t b = 0;
    // Slot 0 is the right operand, which matters for subtraction: 7 pushed before 2 gives
    // OnIntegers(7, 2), so 5. When either slot is no integer nothing has been popped yet, and
    // Binary starts from the same stack.
    if (in.stack.IntegerAt(0, b) && in.stack.IntegerAt(1, a)) {
        in.stackConsumeAndPushInteger(2, OnIntegers(a, b));
        return;
    }
    Binary<F>(in, c);
}

// Declared ahead because PlainIntCompare names it as a template argument before its definition
// further down.
KivValue* Not(KivValue* v);

template <KivValue* (*F)(KivValue*, KivValue*), bool (*OnIntegers)(int32_t, int32_t)>
void PlainIntCompare(In& in, Cx& c) {
    int32_t a = 0;
    int32_t b = 0;
    if (in.stack.IntegerAt(0, b) && in.stack.IntegerAt(1, a)) {
        // A comparison that only decides a branch makes no truth value.
        const bool truth = OnIntegers(a, b);
        // When this returns true the comparison has been dealt with and nothing may be pushed
        // here. Otherwise both operands are still on the stack, and the boolean made below
        // replaces them.
        if (KivExecBranchNext(in, c, truth, 2, Unary<::Not>)) return;
        in.stackConsumeAndPush(2, KivBoolean::Create(truth));
        return;
    }
    Binary<F>(in, c);
}

template <KivValue* (*F)(KivValue*), int32_t By>
void PlainIntStep(In& in, Cx& c) {
    int32_t n = 0;
    if (in.stack.IntegerAt(0, n)) {
        // The sum is formed in 64 bits, since overflow of a signed 32-bit addition is undefined in
        // C++.
        in.stackConsumeAndPushInteger(1, Wrap(int64_t{n} + By));
        return;
    }
    Unary<F>(in, c);
}

// These must agree with the integer branches of the helpers they are paired with in the table, or
// a result would depend on which path ran. For 2147483647 + 1 the 64-bit sum is 2147483648, which
// Wrap turns into -2147483648.
int32_t PlainIntSum(int32_t a, int32_t b) { return Wrap(int64_t{a} + b); }
int32_t PlainIntDifference(int32_t a, int32_t b) { return Wrap(int64_t{a} - b); }
// The product of two 32-bit integers fits in 64 bits, so just Wrap loses anything: 65536 * 65536
// is 2 to the power 32 and comes out as 0.
int32_t PlainIntProduct(int32_t a, int32_t b) { return Wrap(int64_t{a} * b); }
bool PlainIntLess(int32_t a, int32_t b) { return a < b; }
bool PlainIntGreater(int32_t a, int32_t b) { return a > b; }
bool PlainIntEqual(int32_t a, int32_t b) { return a == b; }

// --- literal pushes ------------------------------------------------------

KivValue* ThisName() { return OwnedByCaller(KivString::Create("this")); }
KivValue* GlobalName() { return OwnedByCaller(KivString::Create("_global")); }
void PushPlainZero(In& in, Cx&) { in.stack.PushInteger(0); }
void PushPlainOne(In& in, Cx&) { in.stack.PushInteger(1); }
KivValue* True() { return Bool(true); }
KivValue* False() { return Bool(false); }

void OpPushString(In& in, Cx& c) {
    // The operand is not the text but a word from which Text finds it. It has to be read before
    // SkipWords, since Word counts from the current instruction pointer.
    const char* text = KivExec::Text(c, KivExec::Word(c, 0));
    KivExec::SkipWords(c, 1);
    in.stackPushNoInc(OwnedByCaller(KivString::Create(text)));
}
void OpPushFloat(In& in, Cx& c) {
    const uint32_t bits = KivRead32(c.pInstruction);
    c.pInstruction += 4;
    float f;
    // Copying the bytes reinterprets the bit pattern without breaking the aliasing rules;
    // 0x3F800000 becomes 1.0.
    std::memcpy(&f, &bits, sizeof f);
    in.stackPushNoInc(Float(f));
}
// The signed cast extends the sign, so the byte 0xFF pushes -1, not 255. OpPushShort does the same
// with 16 bits.
void OpPushByte(In& in, Cx& c) { in.stack.PushInteger(static_cast<int8_t>(*c.pInstruction++)); }
void OpPushShort(In& in, Cx& c) {
    in.stack.PushInteger(static_cast<int16_t>(KivRead16(c.pInstruction)));
    c.pInstruction += 2;
}
void OpPushInt(In& in, Cx& c) {
    in.stack.PushInteger(static_cast<int32_t>(KivRead32(c.pInstruction)));
    c.pInstruction += 4;
}

// --- stack -----------------------------------------------------------------

void OpPushDuplicate(In& in, Cx&) {
    // The same value is pushed again, not a copy of it, so both slots refer to one object.
    if (KivValue* top = in.stackAt(0)) in.stackPush(top);
}
void OpStackSwap(In& in, Cx&) {
    if (!in.stack.SwapTop()) KIV_ASSERT_AS(false, "m_nElements - nPos > 0");
}
void OpPop(In& in, Cx&) {
    // Values at or below the frame base belong to whoever called the running code, so a surplus
    // pop is ignored rather than taking one of theirs.
    if (in.stackSize() <= in.GetStackFrameBase()) return;
    // Noted before the pop, because the flush is due just when this pop is the one that empties
    // the stack.
    const bool last = in.stackSize() == 1;
    in.stackPop();
    if (last) KivExec::FlushIfSimulation();
}

// --- arithmetic ------------------------------------------------------------

KivValue* Add(KivValue* a, KivValue* b) {
    if (Version7Undefined(a, b)) return Undef();
    if (BothInt(a, b)) return Int(Wrap(int64_t{IntOf(a)} + IntOf(b)));
    // Texts are not joined here: they are converted like any other operand and added as floats.
    // Joining is left to Add2 and StringAdd.
    return Float(a->toFloat() + b->toFloat());
}
KivValue* Subtract(KivValue* a, KivValue* b) {
    if (Version7Undefined(a, b)) return Undef();
    if (BothInt(a, b)) return Int(Wrap(int64_t{IntOf(a)} - IntOf(b)));
    return Float(a->toFloat() - b->toFloat());
}
KivValue* Multiply(KivValue* a, KivValue* b) {
    if (Version7Undefined(a, b)) return Undef();
    if (BothInt(a, b)) return Int(Wrap(int64_t{IntOf(a)} * IntOf(b)));
    return Float(a->toFloat() * b->toFloat());
}
KivValue* Divide(KivValue* a, KivValue* b) {
    // The divisor is tested after conversion, so an integer 0 and anything that converts to 0 give
    // undefined instead of an infinity. A quotient is a float even for two integers: 7 / 2 is 3.5
    // and 6 / 2 is 3.0.
    if (Version7Undefined(a, b) || b->toFloat() == 0.0f) return Undef();
    return Float(a->toFloat() / b->toFloat());
}
KivValue* Modulo(KivValue* a, KivValue* b) {
    if (Version7Undefined(a, b) || b->toFloat() == 0.0f) return Undef();
    // The remainder takes the sign of the left operand: -7 modulo 3 is -1, not 2.
    return Float(std::fmod(a->toFloat(), b->toFloat()));
}
// Joins the two texts; one past the string's maximum gives the empty text.
KivValue* StringAdd(KivValue* a, KivValue* b) {
    VyStringC left;
    a->toString(left);
    VyStringC right;
    b->toString(right);
    return Text(VyTextBuilder(left).Add(right).Text());
}
KivValue* Add2(KivValue* a, KivValue* b) {
    // This comes before the version 7 test on purpose of order: a string joined with undefined
    // gives a text even there, and moving the test up would turn it into undefined.
    if (a->isString() || b->isString()) {
        return StringAdd(a, b);
    }
    if (Version7Undefined(a, b)) return Undef();
    // An integer sum needs at least one integer operand and no float. An integer with some other
    // kind of value is added through toInteger, while two values that are neither integer nor
    // float are added as floats.
    if ((!a->isInteger() && !b->isInteger()) || a->isFloat() || b->isFloat()) return Float(a->toFloat() + b->toFloat());
    return Int(Wrap(int64_t{a->toInteger()} + b->toInteger()));
}
KivValue* Step(KivValue* v, int32_t by) {
    if (KivGetScriptVersion() == 7 && v->isUndefined()) return Undef();
    if (v->isInteger()) return Int(Wrap(int64_t{IntOf(v)} + by));
    // Whatever is not an integer is stepped as a float, so 1.5 becomes 2.5 and a numeric text ends
    // up as a number, not a text.
    return Float(v->toFloat() + static_cast<float>(by));
}
KivValue* Increment(KivValue* v) { return Step(v, 1); }
KivValue* Decrement(KivValue* v) { return Step(v, -1); }

// --- logic and bits --------------------------------------------------------

KivValue* And(KivValue* a, KivValue* b) {
    if (Version7Undefined(a, b)) return Undef();
    // Both operands were evaluated before the opcode ran, so nothing is short-circuited here. The
    // result is a boolean, not one of the operands.
    if (BothInt(a, b)) return Bool(IntOf(a) != 0 && IntOf(b) != 0);
    return Bool(a->toFloat() != 0.0f && b->toFloat() != 0.0f);
}
KivValue* Or(KivValue* a, KivValue* b) {
    if (Version7Undefined(a, b)) return Undef();
    if (BothInt(a, b)) return Bool(IntOf(a) != 0 || IntOf(b) != 0);
    return Bool(a->toFloat() != 0.0f || b->toFloat() != 0.0f);
}
// Truth is decided by toBool here, whereas And and Or compare the numeric value with zero.
// Undefined gets no special treatment in version 7 either.
KivValue* Not(KivValue* v) { return Bool(!v->toBool()); }

KivValue* BitAnd(KivValue* a, KivValue* b) {
    return Version7Undefined(a, b) ? Undef() : Int(a->toInteger() & b->toInteger());
}
KivValue* BitOr(KivValue* a, KivValue* b) {
    return Version7Undefined(a, b) ? Undef() : Int(a->toInteger() | b->toInteger());
}
KivValue* BitXor(KivValue* a, KivValue* b) {
    return Version7Undefined(a, b) ? Undef() : Int(a->toInteger() ^ b->toInteger());
}
KivValue* BitLShift(KivValue* a, KivValue* b) {
    if (Version7Undefined(a, b)) return Undef();
    // Masking keeps the distance within 0 to 31, as C++ leaves a shift by 32 or more undefined; a
    // distance of 33 shifts by 1. The shift is done unsigned so that bits may move into the sign
    // position: 1 shifted by 31 gives -2147483648.
    return Int(static_cast<int32_t>(static_cast<uint32_t>(a->toInteger()) << (b->toInteger() & 31)));
}
KivValue* BitRShift(KivValue* a, KivValue* b) {
    if (Version7Undefined(a, b)) return Undef();
    // The left operand stays signed, so the sign is kept: -8 shifted by 1 gives -4.
    return Int(a->toInteger() >> (b->toInteger() & 31));
}

// --- comparisons -----------------------------------------------------------

int CompareTexts(const KivValue* a, const KivValue* b) {
    VyStringC ta, tb;
    a->toString(ta);
    b->toString(tb);
    // The order is by bytes, not by language or numeric value: "Z" comes before "a", and "10"
    // before "9".
    return std::strcmp(ta.c_str(), tb.c_str());
}

KivValue* Equals(KivValue* a, KivValue* b) {
    if (Version7Undefined(a, b)) return Undef();
    if (BothInt(a, b)) return Bool(IntOf(a) == IntOf(b));
    // Once a non-integer is involved, values less than 0.001 apart count as equal: 1.0 equals
    // 1.0005 but not 1.002. Two integers are compared exactly, above.
    return Bool(std::fabs(a->toFloat() - b->toFloat()) < 0.001f);
}
KivValue* Less(KivValue* a, KivValue* b) {
    if (Version7Undefined(a, b)) return Undef();
    if (BothInt(a, b)) return Bool(IntOf(a) < IntOf(b));
    // Two texts are compared here by their numeric values, so "10" is not less than "9"; in Less2
    // it is.
    return Bool(a->toFloat() < b->toFloat());
}
KivValue* Less2(KivValue* a, KivValue* b) {
    if (Version7Undefined(a, b)) return Undef();
    if (a->isString() && b->isString()) return Bool(CompareTexts(a, b) < 0);
    // A pair that is not two strings must be numeric on both sides. Otherwise the answer is
    // undefined, neither true nor false.
    if (!KivValueTests::IsNumber(a) || !KivValueTests::IsNumber(b)) return Undef();
    if (a->isFloat() || b->isFloat()) return Bool(a->toFloat() < b->toFloat());
    return Bool(a->toInteger() < b->toInteger());
}
KivValue* Greater(KivValue* a, KivValue* b) {
    if (Version7Undefined(a, b)) return Undef();
    if (a->isString() && b->isString()) return Bool(CompareTexts(a, b) > 0);
    // Greater has no counterpart to the number test in Less2, so a mixed pair goes straight to
    // conversion and the result is true or false.
    if (a->isFloat() || b->isFloat()) return Bool(a->toFloat() > b->toFloat());
    return Bool(a->toInteger() > b->toInteger());
}
KivValue* StringEquals(KivValue* a, KivValue* b) {
    if (KivGetScriptVersion() == 7 && (a->isUndefined() || b->isUndefined())) {
        // Two undefined operands are equal, but one alone makes the result undefined. Without this
        // branch undefined would be compared through its text.
        return a->isUndefined() && b->isUndefined() ? Bool(true) : Undef();
    }
    VyStringC ta, tb;
    a->toString(ta);
    b->toString(tb);
    return Bool(ta.Equal(tb));
}
KivValue* Equals2(KivValue* a, KivValue* b) { return Bool(KivValueTests::Equals2(a, b)); }
KivValue* StrictEquals(KivValue* a, KivValue* b) { return Bool(KivValueTests::StrictEquals(a, b)); }

// --- strings and conversions ---------------------------------------------


KivValue* StringLength(KivValue* v) {
    VyStringC text;
    v->toString(text);
    return Int(text.GetLength());
}
void OpStringExtract(In& in, Cx&) {
    KivValue* countValue = in.stackAt(0);
    KivValue* indexValue = in.stackAt(1);
    KivValue* source = in.stackAt(2);
    if (countValue == nullptr || indexValue == nullptr || source == nullptr) return;
    VyStringC text;
    source->toString(text);
    // Positions count from 1; any index below that (down to the most
    // negative integer) starts at the first character.
    const int32_t index = indexValue->toInteger();
    const int32_t start = index > 1 ? index - 1 : 0;
    const int32_t count = countValue->toInteger();
    VyStringC part;
    // A negative count means everything from the start position, and zero leaves the part empty.
    // For "hello" with index 2, a count of 3 gives "ell", -1 gives "ello" and 0 gives the empty
    // text.
    if (count < 0) {
        part = text.Mid(start);
    } else if (count > 0) {
        part = text.Mid(start, count);
    }
    in.stackConsumeAndPush(3, Text(part));
}
KivValue* AsciiToChar(KivValue* v) {
    if (v->isUndefined()) return Undef();
    // Just the low eight bits of the code survive the cast, so 321 gives the same character as 65,
    // "A".
    const char bytes[2] = {static_cast<char>(v->toInteger()), '\0'};
    VyStringC text;
    text.Append(bytes, 1);
    return Text(text);
}
KivValue* ToInteger(KivValue* v) {
    if (KivGetScriptVersion() == 7 && v->isUndefined()) return Undef();
    return Int(v->toInteger());
}
void OpToNumber(In& in, Cx&) {
    KivValue* v = in.stackAt(0);
    // Integers and floats already are the result and stay in their slot untouched.
    if (v == nullptr || v->isInteger() || v->isFloat()) return;
    KivValue* result = Undef();
    // Undefined can get through to the conversion in version 6 alone; in the others the result
    // stays undefined.
    if (KivValueTests::IsNumber(v) && (KivGetScriptVersion() == 6 || !v->isUndefined())) {
        VyStringC text;
        v->toString(text);
        // The decimal point in the text picks the type: "3.5" becomes a float and "42" an integer.
        // A text without a point, such as "1e3", goes through toInteger.
        result = text.Find('.') >= 0 ? Float(v->toFloat()) : Int(v->toInteger());
    }
    in.stackConsumeAndPush(1, result);
}
void OpToString(In& in, Cx&) {
    KivValue* v = in.stackAt(0);
    // A string stays in place, so no second string is made for it.
    if (v == nullptr || v->isString()) return;
    VyStringC text;
    v->toString(text);
    in.stackConsumeAndPush(1, Text(text));
}
KivValue* TypeOf(KivValue* v) { return OwnedByCaller(KivString::Create(KivValueTests::TypeName(v))); }

void OpUnsupported(In&, Cx&) { KIV_ASSERT_AS(false, "false"); }

}  // namespace

void KivInstallValueOpcodes() {
    using namespace KivOp;
    // Many opcodes share a name with the helper that computes them. KivOp:: picks the opcode
    // number and a leading :: the helper; with the using directive above, the bare name would be
    // ambiguous. Divide and Modulo go through plain Binary because their results are not integers
    // even for integer operands. The null push shares its literal with the undefined push, so
    // script cannot tell the two values apart.
    const struct {
        uint8_t op;
        KivOpHandler handler;
    } table[] = {
        {PushThisName, Literal<ThisName>}, {PushGlobalName, Literal<GlobalName>}, {PushZero, PushPlainZero},
        {PushOne, PushPlainOne}, {PushTrue, Literal<True>}, {PushFalse, Literal<False>},
        {PushNull, Literal<Undef>}, {PushUndefined, Literal<Undef>}, {PushString, OpPushString},
        {PushFloat, OpPushFloat}, {PushByte, OpPushByte}, {PushShort, OpPushShort}, {PushInt, OpPushInt},
        {PushDuplicate, OpPushDuplicate}, {StackSwap, OpStackSwap}, {Pop, OpPop},
        {KivOp::Add, PlainIntBinary<::Add, PlainIntSum>}, {KivOp::Subtract, PlainIntBinary<::Subtract, PlainIntDifference>}, {KivOp::Multiply, PlainIntBinary<::Multiply, PlainIntProduct>},
        {KivOp::Divide, Binary<::Divide>}, {KivOp::Modulo, Binary<::Modulo>}, {KivOp::Add2, PlainIntBinary<::Add2, PlainIntSum>},
        {KivOp::Increment, PlainIntStep<::Increment, 1>}, {KivOp::Decrement, PlainIntStep<::Decrement, -1>},
        {KivOp::And, Binary<::And>}, {KivOp::Or, Binary<::Or>}, {KivOp::Not, Unary<::Not>},
        {KivOp::BitAnd, Binary<::BitAnd>}, {KivOp::BitOr, Binary<::BitOr>}, {KivOp::BitXor, Binary<::BitXor>},
        {KivOp::BitLShift, Binary<::BitLShift>}, {KivOp::BitRShift, Binary<::BitRShift>},
        {BitURShift, OpUnsupported}, {KivOp::Equals, PlainIntCompare<::Equals, PlainIntEqual>}, {KivOp::Less, PlainIntCompare<::Less, PlainIntLess>},
        {KivOp::Less2, PlainIntCompare<::Less2, PlainIntLess>}, {KivOp::Greater, PlainIntCompare<::Greater, PlainIntGreater>},
        {KivOp::StringEquals, Binary<::StringEquals>}, {KivOp::Equals2, Binary<::Equals2>},
        {KivOp::StrictEquals, Binary<::StrictEquals>}, {KivOp::StringAdd, Binary<::StringAdd>},
        {KivOp::StringLength, Unary<::StringLength>}, {StringExtract, OpStringExtract},
        {KivOp::AsciiToChar, Unary<::AsciiToChar>}, {KivOp::ToInteger, Unary<::ToInteger>},
        {ToNumber, OpToNumber}, {ToString, OpToString}, {KivOp::TypeOf, Unary<::TypeOf>},
        {StringLess, OpUnsupported}, {MBStringLength, OpUnsupported}, {CharToAscii, OpUnsupported},
        {MBStringExtract, OpUnsupported}, {MBCharToAscii, OpUnsupported}, {MBAsciiToChar, OpUnsupported},
    };
    for (const auto& entry : table) KivSetOpHandler(entry.op, entry.handler);
}
