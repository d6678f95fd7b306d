// Splitting shader text into tokens.
#include "platform/d3dx/hlsl_lexer.h"

#include <cstring>

namespace d3dx::hlsl {
namespace {

// Cuts shader text into tokens in one forward scan. Tokenize looks at the byte at `at`, decides
// from it whether white space, a comment, a word, a number or punctuation begins there, and moves
// `at` past what it took; the small character tests settle those choices. Line and column are
// tracked during the scan and stored when a token begins. Bad input does not stop the scan but
// becomes an Invalid token, and an End token closes the list.
bool IsWordStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsWordStart(c) || IsDigit(c); }

// Tried before the single characters, so that `a<=b` gives `<=` and not `<` followed by `=`.
const char* const kTwoCharPuncts[] = {"+=", "-=", "*=", "/=", "==", "!=", "<=", ">=", "&&", "||", "++", "--"};
const char kOneCharPuncts[] = "{}()[];,.:=+-*/<>!?%&|^~#";

}  // namespace

std::vector<Token> Tokenize(const char* source, size_t length) {
    std::vector<Token> tokens;
    size_t at = 0;
    int line = 1;
    size_t lineStart = 0;
    // Columns count bytes from 1, and a tab counts as one. With lineStart 10, position 14 is
    // column 5.
    auto column = [&](size_t position) { return static_cast<int>(position - lineStart) + 1; };
    while (at < length) {
        char c = source[at];
        if (c == '\n') {
            ++at;
            ++line;
            lineStart = at;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++at;
            continue;
        }
        if (c == '/' && at + 1 < length && source[at + 1] == '/') {
            while (at < length && source[at] != '\n') ++at;
            continue;
        }
        if (c == '/' && at + 1 < length && source[at + 1] == '*') {
            const int startLine = line;
            const int startColumn = column(at);
            at += 2;
            bool closed = false;
            while (at < length) {
                if (source[at] == '*' && at + 1 < length && source[at + 1] == '/') {
                    at += 2;
                    closed = true;
                    break;
                }
                if (source[at] == '\n') {
                    ++line;
                    lineStart = at + 1;
                }
                ++at;
            }
            if (!closed) {
                tokens.push_back({TokenKind::Invalid, "/*", startLine, startColumn});
            }
            continue;
        }
        Token token{TokenKind::Invalid, std::string(), line, column(at)};
        const size_t start = at;
        if (IsWordStart(c)) {
            while (at < length && IsWordChar(source[at])) ++at;
            token.kind = TokenKind::Identifier;
        } else if (IsDigit(c) || (c == '.' && at + 1 < length && IsDigit(source[at + 1]))) {
            bool isFloat = false;
            while (at < length && IsDigit(source[at])) ++at;
            if (at < length && source[at] == '.') {
                isFloat = true;
                ++at;
                while (at < length && IsDigit(source[at])) ++at;
            }
            // The exponent is taken only when a digit follows: `1e-3` is one float, while `1e`
            // leaves the `e` behind and ends up Invalid below.
            if (at < length && (source[at] == 'e' || source[at] == 'E')) {
                size_t exponent = at + 1;
                if (exponent < length && (source[exponent] == '+' || source[exponent] == '-')) ++exponent;
                if (exponent < length && IsDigit(source[exponent])) {
                    isFloat = true;
                    at = exponent;
                    while (at < length && IsDigit(source[at])) ++at;
                }
            }
            token.kind = isFloat ? TokenKind::FloatNumber : TokenKind::IntNumber;
            // The text is stored before the suffix is read, so `0.5f` has the text `0.5` and can
            // be converted as it stands.
            token.text.assign(source + start, at - start);
            // Suffixes: f and h mark floats, u and l integers.
            if (at < length && (source[at] == 'f' || source[at] == 'F' || source[at] == 'h' || source[at] == 'H')) {
                token.kind = TokenKind::FloatNumber;
                ++at;
            } else if (at < length && (source[at] == 'u' || source[at] == 'U' || source[at] == 'l' ||
                                       source[at] == 'L') && !isFloat) {
                ++at;
            }
            // A word character glued to the number spoils the whole run: `0x10` becomes one
            // Invalid token, not `0` and a word.
            if (at < length && IsWordChar(source[at])) {
                while (at < length && IsWordChar(source[at])) ++at;
                token.kind = TokenKind::Invalid;
                token.text.assign(source + start, at - start);
            }
            tokens.push_back(std::move(token));
            continue;
        } else {
            bool matched = false;
            if (at + 1 < length) {
                for (const char* two : kTwoCharPuncts) {
                    if (source[at] == two[0] && source[at + 1] == two[1]) {
                        at += 2;
                        matched = true;
                        break;
                    }
                }
            }
            // strchr also finds the terminator of the list, so a zero byte must be ruled out first
            // or it would pass as punctuation.
            if (!matched && c != '\0' && std::strchr(kOneCharPuncts, c) != nullptr) {
                ++at;
                matched = true;
            }
            if (matched) {
                token.kind = TokenKind::Punct;
            } else {
                ++at;  // one stray byte
            }
        }
        token.text.assign(source + start, at - start);
        tokens.push_back(std::move(token));
    }
    // The parser relies on this last token to stop its lookahead.
    tokens.push_back({TokenKind::End, std::string(), line, column(at)});
    return tokens;
}

}  // namespace d3dx::hlsl
