// Small builders of action-stream text for the sample movie's scripts: each
// returns assembler lines (tools/kivasm/kiv_assembler.h) that either leave
// one value on the stack (an expression) or leave the stack as it was (a
// statement). They keep the movie's longer scripts readable: the order of
// the operands on the stack is written once, here.
#pragma once

#include <cassert>
#include <cstdio>
#include <string>
#include <vector>

namespace kivscript {

using Code = std::string;

// A label no other builder has used: jumps stay inside the code that made
// them, whatever they are pasted into.
inline std::string NewLabel() {
    static int next = 0;
    // Appended, not prefixed: GCC 12's -O3 takes a text put in front of a
    // temporary string for an overlapping copy (-Wrestrict).
    std::string label = "L";
    label += std::to_string(next++);
    return label;
}

// Texts go into the movie as they stand: a quote, a backslash or a line
// break would end the operand early.
inline Code Lit(const std::string& text) {
    assert(text.find_first_of("\"\\\n") == std::string::npos);
    return "push \"" + text + "\"\n";
}
inline Code Num(int value) { return "push " + std::to_string(value) + "\n"; }
inline Code True() { return "push true\n"; }
inline Code False() { return "push false\n"; }
inline Code Undef() { return "push undefined\n"; }

inline Code Var(const std::string& name) { return Lit(name) + "getvariable\n"; }
inline Code Member(const Code& object, const std::string& name) { return object + Lit(name) + "getmember\n"; }
inline Code Index(const Code& object, const Code& key) { return object + key + "getmember\n"; }
inline Code Root(const std::string& name) { return Member(Var("_root"), name); }

// The arguments go on in reverse, then their count.
inline Code Arguments(const std::vector<Code>& args) {
    Code code;
    for (auto it = args.rbegin(); it != args.rend(); ++it) code += *it;
    return code + Num(static_cast<int>(args.size()));
}
// object[method](args...), the method's name computed.
inline Code CallNamed(const Code& object, const Code& method, const std::vector<Code>& args = {}) {
    return Arguments(args) + object + method + "callmethod\n";
}
inline Code Call(const Code& object, const std::string& method, const std::vector<Code>& args = {}) {
    return CallNamed(object, Lit(method), args);
}
inline Code CallRoot(const std::string& method, const std::vector<Code>& args = {}) {
    return Call(Var("_root"), method, args);
}
inline Code New(const std::string& constructor) { return Num(0) + Lit(constructor) + "newobject\n"; }

inline Code Eq(const Code& a, const Code& b) { return a + b + "equals2\n"; }
inline Code Add(const Code& a, const Code& b) { return a + b + "add2\n"; }
inline Code Sub(const Code& a, const Code& b) { return a + b + "subtract\n"; }
inline Code Less(const Code& a, const Code& b) { return a + b + "less2\n"; }
inline Code Not(const Code& a) { return a + "not\n"; }
inline Code And(const Code& a, const Code& b) { return a + b + "and\n"; }
inline Code Or(const Code& a, const Code& b) { return a + b + "or\n"; }
inline Code IsUndefined(const Code& a) { return Eq(a, Undef()); }
// Texts joined in order.
inline Code Concat(const std::vector<Code>& parts) {
    Code code = parts.empty() ? Lit("") : parts[0];
    for (size_t i = 1; i < parts.size(); ++i) code += parts[i] + "add2\n";
    return code;
}

// Statements.
inline Code Drop(const Code& expression) { return expression + "pop\n"; }
inline Code Set(const std::string& name, const Code& value) { return Lit(name) + value + "setvariable\n"; }
inline Code Local(const std::string& name, const Code& value) { return Lit(name) + value + "definelocal\n"; }
inline Code SetMember(const Code& object, const std::string& name, const Code& value) {
    return object + Lit(name) + value + "setmember\n";
}
inline Code SetIndex(const Code& object, const Code& key, const Code& value) {
    return object + key + value + "setmember\n";
}
inline Code SetRoot(const std::string& name, const Code& value) { return SetMember(Var("_root"), name, value); }
inline Code If(const Code& condition, const Code& then, const Code& otherwise = "") {
    const std::string skip = NewLabel(), end = NewLabel();
    if (otherwise.empty()) return condition + "not\nif " + skip + "\n" + then + skip + ":\n";
    return condition + "not\nif " + skip + "\n" + then + "jump " + end + "\n" + skip + ":\n" + otherwise + end + ":\n";
}
inline Code While(const Code& condition, const Code& body) {
    const std::string top = NewLabel(), end = NewLabel();
    return top + ":\n" + condition + "not\nif " + end + "\n" + body + "jump " + top + "\n" + end + ":\n";
}
inline Code Return(const Code& value) { return value + "return\n"; }
inline Code ReturnNothing() { return Return(Undef()); }

// An anonymous function, left on the stack.
inline Code Function(const std::vector<std::string>& parameters, const Code& body) {
    std::string head = "definefunction \"\"";
    for (const std::string& p : parameters) head += ", \"" + p + "\"";
    return head + "\n" + body + "endfunction\n";
}
// _root[name] = function (...) {...}
inline Code RootFunction(const std::string& name, const std::vector<std::string>& parameters, const Code& body) {
    return SetRoot(name, Function(parameters, body));
}
// The root timeline to `frame` (counted from 0).
inline Code RootTo(int frame) {
    return "settarget \"_root\"\ngotoframe " + std::to_string(frame) + "\nsettarget \"\"\n";
}

}  // namespace kivscript
