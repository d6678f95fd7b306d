// The action-stream opcodes and the shape of their operands: what the
// fix-up walk, the interpreter and the test assembler agree on.
//
// An action is one opcode byte, then its immediates (unaligned,
// little-endian), then its words: 32-bit fields starting at the first 4-byte
// aligned offset after the opcode (from the start of the movie data).
#pragma once

#include <cstdint>

namespace KivOp {
enum : uint8_t {
    End = 0x00, NextFrame = 0x04, PreviousFrame = 0x05, Play = 0x06, Stop = 0x07, ToggleQuality = 0x08,
    StopSounds = 0x09, Add = 0x0A, Subtract = 0x0B, Multiply = 0x0C, Divide = 0x0D, Equals = 0x0E, Less = 0x0F,
    And = 0x10, Or = 0x11, Not = 0x12, StringEquals = 0x13, StringLength = 0x14, StringExtract = 0x15, Pop = 0x17,
    ToInteger = 0x18, GetVariable = 0x1C, SetVariable = 0x1D, SetTarget2 = 0x20, StringAdd = 0x21,
    GetProperty = 0x22, SetProperty = 0x23, CloneSprite = 0x24, RemoveSprite = 0x25, Trace = 0x26,
    StartDrag = 0x27, EndDrag = 0x28, StringLess = 0x29, Throw = 0x2A, CastOp = 0x2B, ImplementsOp = 0x2C,
    RandomNumber = 0x30, MBStringLength = 0x31, CharToAscii = 0x32, AsciiToChar = 0x33, GetTime = 0x34,
    MBStringExtract = 0x35, MBCharToAscii = 0x36, MBAsciiToChar = 0x37, Delete = 0x3A, Delete2 = 0x3B,
    DefineLocal = 0x3C, CallFunction = 0x3D, Return = 0x3E, Modulo = 0x3F, NewObject = 0x40, DefineLocal2 = 0x41,
    InitArray = 0x42, InitObject = 0x43, TypeOf = 0x44, TargetPath = 0x45, Enumerate = 0x46, Add2 = 0x47,
    Less2 = 0x48, Equals2 = 0x49, ToNumber = 0x4A, ToString = 0x4B, PushDuplicate = 0x4C, StackSwap = 0x4D,
    GetMember = 0x4E, SetMember = 0x4F, Increment = 0x50, Decrement = 0x51, CallMethod = 0x52, NewMethod = 0x53,
    InstanceOf = 0x54, Enumerate2 = 0x55, PushThisName = 0x56, PushGlobalName = 0x58, PushZero = 0x59,
    PushOne = 0x5A, CallFunctionPop = 0x5B, CallFunctionSetVariable = 0x5C, CallMethodPop = 0x5D,
    CallMethodSetVariable = 0x5E, BitAnd = 0x60, BitOr = 0x61, BitXor = 0x62, BitLShift = 0x63,
    BitRShift = 0x64, BitURShift = 0x65, StrictEquals = 0x66, Greater = 0x67, Extends = 0x69, PushThis = 0x70,
    PushGlobal = 0x71, SetVariableZero = 0x72, PushTrue = 0x73, PushFalse = 0x74, PushNull = 0x75,
    PushUndefined = 0x76, DiscardCall = 0x77, GotoFrame = 0x81, GetURL = 0x83, StoreRegister = 0x87,
    ConstantPool = 0x88, WaitForFrame = 0x8A, SetTarget = 0x8B, GoToLabel = 0x8C, DefineFunction2 = 0x8E,
    Try = 0x8F, With = 0x94, Push = 0x96, Jump = 0x99, GetURL2 = 0x9A, DefineFunction = 0x9B, If = 0x9D,
    Call = 0x9E, GotoFrame2 = 0x9F, PushString = 0xA1, PushConstant = 0xA2, PushConstantWide = 0xA3,
    GetVariableByName = 0xA4, GetMemberByName = 0xA5, SetVariableString = 0xA6, SetMemberString = 0xA7,
    GetVariableByConstant = 0xAE, GetMemberByConstant = 0xAF, CallFunctionByConstantPop = 0xB0,
    CallFunctionByConstantSetVariable = 0xB1, CallMethodByConstantPop = 0xB2,
    CallMethodByConstantSetVariable = 0xB3, PushFloat = 0xB4, PushByte = 0xB5, PushShort = 0xB6, PushInt = 0xB7,
    BranchIfFalse = 0xB8, PushRegister = 0xB9,
};
constexpr int32_t kTableSize = 0xBA;
}  // namespace KivOp

// What a word operand holds, for the fix-up's checks.
enum class KivWord : uint8_t {
    kPlain,        // a number
    kText,         // offset of a terminated text in the movie data (0: none)
    kConstants,    // offset of `count` constant indexes (the word before is the count)
    kTexts,        // offset of `count` text offsets (the word before is the count)
    kParameters,   // offset of `count` {register, text offset} pairs (count two words before)
    kJump,         // signed offset from the end of the word
    kBlockEnd,     // With: end of the block, relative to the end of the word
    kCatchName,    // Try: a text unless the flags word sends the catch to a register
};

struct KivOpcodeShape {
    bool defined;
    uint8_t immediateBytes;  // 0, 1, 2 or 4
    uint8_t wordCount;
    KivWord words[7];
    const char* name;  // the assembler's mnemonic
};

// Null for a value outside 0x00-0xB9; `defined` false for the gaps.
const KivOpcodeShape* KivGetOpcodeShape(uint8_t opcode);
// The opcode of a mnemonic (no case), or -1.
int32_t KivFindOpcode(const char* name);
