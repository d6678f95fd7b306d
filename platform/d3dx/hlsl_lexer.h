// Tokens of the shader language that the engine's generators write: words,
// numbers and punctuation, each with the line and column it starts on, so
// that every error names its place. Comments are skipped; preprocessor lines
// are refused by the parser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace d3dx::hlsl {

enum class TokenKind : uint8_t {
    End,
    Identifier,
    IntNumber,
    FloatNumber,
    Punct,  // text holds the one- or two-character operator
    Invalid,
};

struct Token {
    TokenKind kind;
    std::string text;
    int line;
    int column;
};

// Splits `length` bytes of `source` into tokens, ending with one End token.
// A character that starts no token gives an Invalid token at its place.
std::vector<Token> Tokenize(const char* source, size_t length);

}  // namespace d3dx::hlsl
