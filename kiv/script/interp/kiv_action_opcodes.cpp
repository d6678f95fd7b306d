/*
 * Builds a table of operand shapes, indexed by opcode byte, while compiling, and looks it up by
 * byte or by mnemonic. The constructor fills it in three groups: opcodes without operands, opcodes
 * with immediate bytes and opcodes with words. Rows that no group fills remain undefined. Both
 * lookups read this one constant table, so they need no set-up call and the pointers handed out
 * stay valid for the whole run.
 */
#include "kiv/script/interp/kiv_action_opcodes.h"

#include <strings.h>

#include <initializer_list>

namespace {

using W = KivWord;

struct ShapeTable {
    // The empty initialiser matters: a gap keeps `defined` false and a null name, and both lookups
    // depend on that.
    KivOpcodeShape shapes[KivOp::kTableSize] = {};

    constexpr void Plain(uint8_t op, const char* name, uint8_t immediate = 0) {
        shapes[op] = {true, immediate, 0, {}, name};
    }
    constexpr void Words(uint8_t op, const char* name, std::initializer_list<W> words) {
        // A shape has room for seven words, which DefineFunction2 fills completely. A longer list
        // would write past the array, and since kShapes is constexpr that stops the build.
        KivOpcodeShape shape{true, 0, static_cast<uint8_t>(words.size()), {}, name};
        int i = 0;
        for (W w : words) shape.words[i++] = w;
        shapes[op] = shape;
    }

    constexpr ShapeTable() {
        using namespace KivOp;
        // Each row carries its own opcode, so the order is free. The byte's value does not tell
        // whether operands follow: WaitForFrame (0x8A), GetURL2 and Call have none here, while
        // DiscardCall (0x77) has four immediate bytes.
        const struct { uint8_t op; const char* name; } plain[] = {
            {End, "end"}, {NextFrame, "nextframe"}, {PreviousFrame, "previousframe"}, {Play, "play"},
            {Stop, "stop"}, {ToggleQuality, "togglequality"}, {StopSounds, "stopsounds"}, {Add, "add"},
            {Subtract, "subtract"}, {Multiply, "multiply"}, {Divide, "divide"}, {Equals, "equals"}, {Less, "less"},
            {And, "and"}, {Or, "or"}, {Not, "not"}, {StringEquals, "stringequals"}, {StringLength, "stringlength"},
            {StringExtract, "stringextract"}, {Pop, "pop"}, {ToInteger, "tointeger"}, {GetVariable, "getvariable"},
            {SetVariable, "setvariable"}, {SetTarget2, "settarget2"}, {StringAdd, "stringadd"},
            {GetProperty, "getproperty"}, {SetProperty, "setproperty"}, {CloneSprite, "clonesprite"},
            {RemoveSprite, "removesprite"}, {Trace, "trace"}, {StartDrag, "startdrag"}, {EndDrag, "enddrag"},
            {StringLess, "stringless"}, {Throw, "throw"}, {CastOp, "castop"}, {ImplementsOp, "implementsop"},
            {RandomNumber, "randomnumber"}, {MBStringLength, "mbstringlength"}, {CharToAscii, "chartoascii"},
            {AsciiToChar, "asciitochar"}, {GetTime, "gettime"}, {MBStringExtract, "mbstringextract"},
            {MBCharToAscii, "mbchartoascii"}, {MBAsciiToChar, "mbasciitochar"}, {Delete, "delete"},
            {Delete2, "delete2"}, {DefineLocal, "definelocal"}, {CallFunction, "callfunction"},
            {Return, "return"}, {Modulo, "modulo"}, {NewObject, "newobject"}, {DefineLocal2, "definelocal2"},
            {InitArray, "initarray"}, {InitObject, "initobject"}, {TypeOf, "typeof"}, {TargetPath, "targetpath"},
            {Enumerate, "enumerate"}, {Add2, "add2"}, {Less2, "less2"}, {Equals2, "equals2"},
            {ToNumber, "tonumber"}, {ToString, "tostring"}, {PushDuplicate, "pushduplicate"},
            {StackSwap, "stackswap"}, {GetMember, "getmember"}, {SetMember, "setmember"},
            {Increment, "increment"}, {Decrement, "decrement"}, {CallMethod, "callmethod"},
            {NewMethod, "newmethod"}, {InstanceOf, "instanceof"}, {Enumerate2, "enumerate2"},
            {PushThisName, "pushthisname"}, {PushGlobalName, "pushglobalname"}, {PushZero, "pushzero"},
            {PushOne, "pushone"}, {CallFunctionPop, "callfunctionpop"},
            {CallFunctionSetVariable, "callfunctionsetvariable"}, {CallMethodPop, "callmethodpop"},
            {CallMethodSetVariable, "callmethodsetvariable"}, {BitAnd, "bitand"}, {BitOr, "bitor"},
            {BitXor, "bitxor"}, {BitLShift, "bitlshift"}, {BitRShift, "bitrshift"}, {BitURShift, "biturshift"},
            {StrictEquals, "strictequals"}, {Greater, "greater"}, {Extends, "extends"}, {PushThis, "pushthis"},
            {PushGlobal, "pushglobal"}, {SetVariableZero, "setvariablezero"}, {PushTrue, "pushtrue"},
            {PushFalse, "pushfalse"}, {PushNull, "pushnull"}, {PushUndefined, "pushundefined"},
            {WaitForFrame, "waitforframe"}, {GetURL2, "geturl2"}, {Call, "call"},
        };
        for (const auto& p : plain) Plain(p.op, p.name);
        Plain(DiscardCall, "discardcall", 4);
        // One immediate byte reaches 0 to 255; the wide form has two bytes and reaches 65535.
        Plain(PushConstant, "pushconstant", 1);
        Plain(PushConstantWide, "pushconstantwide", 2);
        Plain(GetVariableByConstant, "getvariablebyconstant", 1);
        Plain(GetMemberByConstant, "getmemberbyconstant", 1);
        Plain(CallFunctionByConstantPop, "callfunctionbyconstantpop", 1);
        Plain(CallFunctionByConstantSetVariable, "callfunctionbyconstantsetvariable", 1);
        Plain(CallMethodByConstantPop, "callmethodbyconstantpop", 1);
        Plain(CallMethodByConstantSetVariable, "callmethodbyconstantsetvariable", 1);
        Plain(PushFloat, "pushfloat", 4);
        Plain(PushByte, "pushbyte", 1);
        Plain(PushShort, "pushshort", 2);
        Plain(PushInt, "pushint", 4);
        Plain(PushRegister, "pushregister", 1);
        Words(GotoFrame, "gotoframe", {W::kPlain});
        Words(GetURL, "geturl", {W::kText, W::kText});
        Words(StoreRegister, "storeregister", {W::kPlain});
        // The order of the words is part of the format: the count must stand directly before
        // kConstants, here and in Push.
        Words(ConstantPool, "constantpool", {W::kPlain, W::kConstants});
        Words(SetTarget, "settarget", {W::kText});
        Words(GoToLabel, "gotolabel", {W::kText});
        // The count for kParameters is two words back, so it is words[1] for the list in words[3].
        // DefineFunction below keeps its count directly before kTexts instead.
        Words(DefineFunction2, "definefunction2",
              {W::kText, W::kPlain, W::kPlain, W::kParameters, W::kPlain, W::kPlain, W::kPlain});
        Words(Try, "try", {W::kPlain, W::kPlain, W::kPlain, W::kPlain, W::kCatchName});
        Words(With, "with", {W::kBlockEnd});
        Words(Push, "push", {W::kPlain, W::kConstants});
        // For a Jump opcode at offset 5 the word starts at the next aligned offset, 8, and ends at
        // 12, so a stored 4 leads to 16 and a stored -12 to 0.
        Words(Jump, "jump", {W::kJump});
        Words(DefineFunction, "definefunction", {W::kText, W::kPlain, W::kTexts, W::kPlain, W::kPlain, W::kPlain});
        Words(If, "if", {W::kJump});
        Words(GotoFrame2, "gotoframe2", {W::kPlain});
        Words(PushString, "pushstring", {W::kText});
        Words(GetVariableByName, "getvariablebyname", {W::kText});
        Words(GetMemberByName, "getmemberbyname", {W::kText});
        Words(SetVariableString, "setvariablestring", {W::kText});
        Words(SetMemberString, "setmemberstring", {W::kText});
        Words(BranchIfFalse, "branchiffalse", {W::kJump});
    }
};

constexpr ShapeTable kShapes;

}  // namespace

const KivOpcodeShape* KivGetOpcodeShape(uint8_t opcode) {
    // 0xB9 is the last row and 0xBA gives null. A gap such as 0x01 gives a row that is not null,
    // so callers have to test `defined` as well.
    return opcode < KivOp::kTableSize ? &kShapes.shapes[opcode] : nullptr;
}

int32_t KivFindOpcode(const char* name) {
    for (int32_t op = 0; op < KivOp::kTableSize; ++op) {
        const KivOpcodeShape& shape = kShapes.shapes[op];
        // `defined` is tested first because a gap has a null name, which strcasecmp cannot take;
        // `name` must not be null either. "PushOne" gives 0x5A, and "end" gives 0, so only -1
        // means not found.
        if (shape.defined && strcasecmp(shape.name, name) == 0) return op;
    }
    return -1;
}
