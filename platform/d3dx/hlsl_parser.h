// Parsing shader text into a Program. The grammar is the closed subset that
// the engine's generators and its shader library write: structs with
// semantics, uniform globals with explicit registers, and functions of
// declarations, assignments, ifs, fors and returns over C-like expressions.
#pragma once

#include <cstddef>
#include <string>

#include "platform/d3dx/hlsl_ast.h"

namespace d3dx::hlsl {

// Reports a fault at a place in the form "<name>(line,column): error X<code>: <message>".
struct Diagnostics {
    std::string sourceName;
    std::string text;
    bool failed = false;
    void Error(Place place, int code, const char* format, ...) __attribute__((format(printf, 4, 5)));
};

// False (with the first fault reported) when the text does not parse.
bool Parse(const char* source, size_t length, Program* program, Diagnostics* diagnostics);

}  // namespace d3dx::hlsl
