// The command language's lexer: turns a one-line command into tokens, with
// a window of the current token and one look-ahead. Besides words and
// symbols a text may hold compact bytes 0x80 + N standing for token N; the
// argument placeholders among them are filled from the command's argument
// list by the compiler. String literals are copied into a fixed buffer.
#pragma once

#include <cstdint>

namespace Vy::Kodb {

enum TokenType : int32_t {
    TOKEN_ERROR = -1,
    TOKEN_INT8_PARAM = 0,
    TOKEN_INT16_PARAM,
    TOKEN_INTEGER_PARAM,
    TOKEN_UINT8_PARAM,
    TOKEN_UINT16_PARAM,
    TOKEN_UNSIGNED_PARAM,
    TOKEN_FLOAT_PARAM,
    TOKEN_DOUBLE_PARAM,
    TOKEN_STRING_PARAM,
    TOKEN_BINARY_PARAM,
    TOKEN_CURSOR_PARAM,
    TOKEN_INDEX_PARAM,
    TOKEN_TABLETRIG_PARAM,
    TOKEN_REF32_PARAM,
    TOKEN_REF64_PARAM,
    TOKEN_ORDER_PARAM,
    TOKEN_EXPRESSION_PARAM,
    TOKEN_VAROPERATOR_PARAM,
    TOKEN_SELECT,
    TOKEN_INSERT,
    TOKEN_FETCH,
    TOKEN_WHERE,
    TOKEN_DELETE,
    TOKEN_FROM,
    TOKEN_INTO,
    TOKEN_INNER,
    TOKEN_JOIN,
    TOKEN_LEFT,
    TOKEN_OUTER,
    TOKEN_UPDATE,
    TOKEN_ON,
    TOKEN_SET,
    TOKEN_USES,
    TOKEN_ORDER,
    TOKEN_BY,
    TOKEN_ASCENDING,
    TOKEN_DESCENDING,
    TOKEN_DECLARE,
    TOKEN_CREATE,
    TOKEN_INDEX,
    TOKEN_CURSOR,
    TOKEN_FASTCURSOR,
    TOKEN_TABLETRIGGER,
    TOKEN_FOR,
    TOKEN_UNIQUE,
    TOKEN_COUNT,
    TOKEN_MIN,
    TOKEN_MAX,
    TOKEN_SUM,
    TOKEN_IDENTIFIER,
    TOKEN_INTCONSTANT,
    TOKEN_FLOATCONSTANT,
    TOKEN_STRING_LITERAL,
    TOKEN_STRING_IDENTIFIER,
    TOKEN_LE_OP,
    TOKEN_GE_OP,
    TOKEN_EQ_OP,
    TOKEN_NE_OP,
    TOKEN_AND_OP,
    TOKEN_OR_OP,
    TOKEN_LT,
    TOKEN_GT,
    TOKEN_LPAREN,
    TOKEN_RPAREN,
    TOKEN_FIELD,
    TOKEN_BOOLEAN_NOT,
    TOKEN_SUB,
    TOKEN_MUL,
    TOKEN_DIV,
    TOKEN_MOD,
    TOKEN_ADD,
    TOKEN_XOR,
    TOKEN_BITWISE_AND,
    TOKEN_BITWISE_OR,
    TOKEN_BITWISE_NOT,
    TOKEN_EOF,
};
constexpr int32_t TOKEN_COMPACT_FIRST = 0;
constexpr int32_t TOKEN_COMPACT_LAST = 59;
constexpr int KODB_MAXTOKENS = 2;
constexpr int KODB_MAXCHARS = 100;

struct Token {
    int32_t mType;
    union {
        int32_t mInt;
        uint32_t mUint;
        float mFloat;
        const char* mText;
    } mValue;
    const char* mSource;  // where the token begins in the command text
};

class Lexer {
  public:
    void Init(const char* text);
    void GetTokens(unsigned firstOffset);
    const Token* Advance();
    const Token* GetCurrentToken() const { return &mTokens[0]; }
    const Token* PeekToken() const { return &mTokens[1]; }
    void DumpTokens() const;

  private:
    // Scans one token at the scan position into `token`; false at the end
    // of the text.
    bool Scan(Token* token);
    const char* GetIdentifier(const char* p, Token* token);
    const char* GetNumber(const char* p, Token* token);
    const char* GetStringLiteral(const char* p, Token* token);

    Token mTokens[KODB_MAXTOKENS];
    unsigned mNumTokens = 0;
    const char* mPosition = nullptr;
    char mLocalBuffer[KODB_MAXCHARS];
    unsigned mIdxLocalBuffer = 0;
};

}  // namespace Vy::Kodb
