// Scanning of command texts. The texts may come from outside: every read
// stays within the text's terminating zero, and malformed pieces become
// TOKEN_ERROR tokens, which the compiler refuses.
#include "kodb/engine/command/lexer.h"

#include <cstring>

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/base/print.h"

namespace Vy::Kodb {
namespace {

struct Keyword {
    const char* text;
    int32_t token;
};
constexpr Keyword kKeywords[] = {
    {"select", TOKEN_SELECT},   {"insert", TOKEN_INSERT},     {"fetch", TOKEN_FETCH},
    {"where", TOKEN_WHERE},     {"delete", TOKEN_DELETE},     {"from", TOKEN_FROM},
    {"into", TOKEN_INTO},       {"inner", TOKEN_INNER},       {"join", TOKEN_JOIN},
    {"left", TOKEN_LEFT},       {"outer", TOKEN_OUTER},       {"update", TOKEN_UPDATE},
    {"on", TOKEN_ON},           {"set", TOKEN_SET},           {"use", TOKEN_USES},
    {"order", TOKEN_ORDER},     {"by", TOKEN_BY},             {"asc", TOKEN_ASCENDING},
    {"desc", TOKEN_DESCENDING}, {"declare", TOKEN_DECLARE},   {"create", TOKEN_CREATE},
    {"index", TOKEN_INDEX},     {"cursor", TOKEN_CURSOR},     {"fastcursor", TOKEN_FASTCURSOR},
    {"tabletrig", TOKEN_TABLETRIGGER}, {"for", TOKEN_FOR},    {"unique", TOKEN_UNIQUE},
    {"count", TOKEN_COUNT},     {"minimum", TOKEN_MIN},       {"maximum", TOKEN_MAX},
    {"sum", TOKEN_SUM},         {"and", TOKEN_AND_OP},        {"or", TOKEN_OR_OP},
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void Lexer::Init(const char* text) {
    mIdxLocalBuffer = 0;
    mPosition = text != nullptr ? text : "";
    GetTokens(0);
}

void Lexer::GetTokens(unsigned firstOffset) {
    KDB_ASSERT(firstOffset < unsigned(KODB_MAXTOKENS), "iFirstOffset < KODB_MAXTOKENS");
    if (firstOffset >= unsigned(KODB_MAXTOKENS)) return;
    mNumTokens = firstOffset;
    mTokens[1] = {TOKEN_EOF, {0}, mPosition};
    while (mNumTokens < unsigned(KODB_MAXTOKENS)) {
        if (!Scan(&mTokens[mNumTokens])) break;
        ++mNumTokens;
    }
    if (mNumTokens == 0) mTokens[0] = {TOKEN_EOF, {0}, mPosition};
    for (unsigned i = mNumTokens; i < unsigned(KODB_MAXTOKENS); ++i) mTokens[i] = {TOKEN_EOF, {0}, mPosition};
}

const Token* Lexer::Advance() {
    mTokens[0] = mTokens[1];
    GetTokens(1);
    return &mTokens[0];
}

bool Lexer::Scan(Token* token) {
    const char* p = mPosition;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f') ++p;
    token->mValue.mUint = 0;
    token->mSource = p;
    const char c = *p;
    if (c == 0) {
        mPosition = p;
        return false;
    }
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x80) {
        const int32_t kind = int32_t(byte - 0x80);
        KDB_ASSERT(kind >= TOKEN_COMPACT_FIRST && kind <= TOKEN_COMPACT_LAST,
                   "((int32_t) TempToken >= TOKEN_COMPACT_FIRST) && (TempToken <= TOKEN_COMPACT_LAST)");
        // Tokens that carry a value (words, numbers, literals, names) have
        // no compact form: their value would be missing.
        const bool carriesValue = kind >= TOKEN_IDENTIFIER && kind <= TOKEN_STRING_IDENTIFIER;
        token->mType = (kind <= TOKEN_COMPACT_LAST && !carriesValue) ? kind : TOKEN_ERROR;
        mPosition = p + 1;
        return true;
    }
    if (IsLetter(c)) {
        mPosition = GetIdentifier(p, token);
        return true;
    }
    if (IsDigit(c) || (c == '-' && IsDigit(p[1]))) {
        mPosition = GetNumber(p, token);
        return true;
    }
    auto two = [&](char next, int32_t pair, int32_t single) {
        if (p[1] == next) {
            token->mType = pair;
            return p + 2;
        }
        token->mType = single;
        return p + 1;
    };
    switch (c) {
        case '\'': {
            // A name: exactly four characters between single quotes.
            bool sound = true;
            for (int i = 1; i <= 4; ++i) sound = sound && p[i] != 0;
            sound = sound && p[5] == '\'';
            KDB_ASSERT(sound, "pSourceText[5] == '\\''");
            if (!sound) {
                token->mType = TOKEN_ERROR;
                mPosition = p + 1;
                return true;
            }
            token->mType = TOKEN_STRING_IDENTIFIER;
            token->mValue.mUint = 4;
            token->mSource = p + 1;
            mPosition = p + 6;
            return true;
        }
        case '%': token->mType = TOKEN_MOD; mPosition = p + 1; return true;
        case '[': mPosition = GetStringLiteral(p, token); return true;
        case '>': mPosition = two('=', TOKEN_GE_OP, TOKEN_GT); return true;
        case '<': mPosition = two('=', TOKEN_LE_OP, TOKEN_LT); return true;
        case '&': mPosition = two('&', TOKEN_AND_OP, TOKEN_BITWISE_AND); return true;
        case '|': mPosition = two('|', TOKEN_OR_OP, TOKEN_BITWISE_OR); return true;
        case '=': mPosition = two('=', TOKEN_EQ_OP, TOKEN_EQ_OP); return true;
        case '!': mPosition = two('=', TOKEN_NE_OP, TOKEN_BOOLEAN_NOT); return true;
        case '*': token->mType = TOKEN_MUL; break;
        case '^': token->mType = TOKEN_XOR; break;
        case '(': token->mType = TOKEN_LPAREN; break;
        case ')': token->mType = TOKEN_RPAREN; break;
        case '.': token->mType = TOKEN_FIELD; break;
        case '+': token->mType = TOKEN_ADD; break;
        case '-': token->mType = TOKEN_SUB; break;
        case '~': token->mType = TOKEN_BITWISE_NOT; break;
        default:
            KDB_FAIL("Unknown Token");
            token->mType = TOKEN_ERROR;
            break;
    }
    mPosition = p + 1;
    return true;
}

const char* Lexer::GetIdentifier(const char* p, Token* token) {
    const char* start = p;
    while (IsLetter(*p) || IsDigit(*p)) ++p;
    const size_t length = size_t(p - start);
    token->mType = TOKEN_IDENTIFIER;
    token->mValue.mUint = uint32_t(length);
    if (length <= 10) {
        for (const Keyword& keyword : kKeywords) {
            if (std::strlen(keyword.text) == length && std::memcmp(keyword.text, start, length) == 0) {
                token->mType = keyword.token;
                token->mValue.mUint = 0;
                break;
            }
        }
    }
    return p;
}

const char* Lexer::GetNumber(const char* p, Token* token) {
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        uint32_t value = 0;
        for (;; ++p) {
            uint32_t digit;
            if (IsDigit(*p)) {
                digit = uint32_t(*p - '0');
            } else if (*p >= 'a' && *p <= 'f') {
                digit = uint32_t(*p - 'a' + 10);
            } else if (*p >= 'A' && *p <= 'F') {
                digit = uint32_t(*p - 'A' + 10);
            } else {
                break;
            }
            value = value * 16 + digit;
        }
        token->mType = TOKEN_INTCONSTANT;
        token->mValue.mUint = value;
        return p;
    }
    const bool negative = *p == '-';
    if (negative) ++p;
    uint32_t value = 0;
    while (IsDigit(*p)) value = value * 10 + uint32_t(*p++ - '0');
    if (*p == '.') {
        ++p;
        long double number = static_cast<long double>(value);
        long double place = 1.0L;
        while (IsDigit(*p)) {
            place /= 10.0L;
            number += static_cast<long double>(*p++ - '0') * place;
        }
        if (*p == 'f') ++p;
        token->mType = TOKEN_FLOATCONSTANT;
        token->mValue.mFloat = float(negative ? -number : number);
        return p;
    }
    token->mType = TOKEN_INTCONSTANT;
    token->mValue.mUint = negative ? 0u - value : value;
    return p;
}

const char* Lexer::GetStringLiteral(const char* p, Token* token) {
    const char* start = p;
    ++p;  // the opening bracket
    unsigned index = mIdxLocalBuffer;
    bool sound = true;
    while (*p != ']') {
        if (*p == 0) {
            sound = false;
            break;
        }
        if (*p == '\\') {
            ++p;
            if (*p == 0) {
                sound = false;
                break;
            }
        }
        if (index + 1 >= unsigned(KODB_MAXCHARS)) {
            KDB_FAIL("idxLocalBuffer < KODB_MAXCHARS");
            sound = false;
            break;
        }
        mLocalBuffer[index++] = *p++;
    }
    if (!sound) {
        // The rest of the literal is skipped so that it is not read as text.
        token->mType = TOKEN_ERROR;
        token->mSource = start;
        while (*p != 0 && *p != ']') ++p;
        return *p == ']' ? p + 1 : p;
    }
    mLocalBuffer[index++] = 0;
    while (index % 4 != 0) mLocalBuffer[index++] = 0;
    if (index >= unsigned(KODB_MAXCHARS)) {
        KDB_FAIL("idxLocalBuffer < KODB_MAXCHARS");
        token->mType = TOKEN_ERROR;
        return p + 1;
    }
    token->mType = TOKEN_STRING_LITERAL;
    token->mValue.mText = mLocalBuffer + mIdxLocalBuffer;
    mIdxLocalBuffer = index;
    return p + 1;
}

void Lexer::DumpTokens() const {
    for (unsigned i = 0; i < unsigned(KODB_MAXTOKENS); ++i) {
        const Token& token = mTokens[i];
        switch (token.mType) {
            case TOKEN_IDENTIFIER: KDbPrintf("\tTOKEN_IDENTIFIER \t%.*s\n", int(token.mValue.mUint), token.mSource); break;
            case TOKEN_INTCONSTANT: KDbPrintf("\tTOKEN_INTCONSTANT\t%d\n", token.mValue.mInt); break;
            case TOKEN_FLOATCONSTANT: KDbPrintf("\tTOKEN_FLOATCONSTANT\t%f\n", double(token.mValue.mFloat)); break;
            case TOKEN_STRING_LITERAL: KDbPrintf("\tTOKEN_STRING_LITERAL \t%s\n", token.mValue.mText); break;
            case TOKEN_UPDATE: KDbPrintf("\tTTOKEN_UPDATE\n"); break;
            case 0: case 1: case 2: KDbPrintf("\tTOKEN_INTEGER_PARAM\n"); break;
            case 3: case 4: case 5: KDbPrintf("\tTOKEN_UNSIGNED_PARAM\n"); break;
            case 6: case 7: KDbPrintf("\tTOKEN_FLOAT_PARAM\n"); break;
            default: KDbPrintf("\tTOKEN %d\n", token.mType); break;
        }
    }
}

}  // namespace Vy::Kodb
