// Recursive-descent parser of shader text. It stops at the first fault, and
// bounds its nesting so that hostile text cannot exhaust the stack.
#include "platform/d3dx/hlsl_parser.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/d3dx/hlsl_lexer.h"
#include "platform/d3dx/hlsl_types.h"

namespace d3dx::hlsl {

// Builds a Program from shader text by recursive descent. Parse tokenizes the text and the Parser
// walks the tokens with an index that never moves back: ParseTopLevel tells structs, globals and
// functions apart, ParseStatement reads function bodies, and the expression methods call each
// other from the loosest operator to the tightest. Names of finished structs are remembered,
// because a type name decides whether a statement is a declaration. A method that meets a fault
// reports it to the shared Diagnostics and returns, mostly with false or null, and its callers
// give up in turn. Diagnostics keeps the first fault and ignores later ones.
void Diagnostics::Error(Place place, int code, const char* format, ...) {
    if (failed) return;  // the first fault is the one that counts
    failed = true;
    // Longer messages are cut to 511 characters and the terminator.
    char message[512];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    char line[768];
    snprintf(line, sizeof(line), "%s(%d,%d): error X%d: %s\n", sourceName.c_str(), place.line, place.column, code,
             message);
    text += line;
}

namespace {

// Counts method calls, not just brackets. One pair of parentheses costs 13 levels: expression,
// assignment, conditional, seven binary calls, unary, postfix and primary. An expression in a
// `return` directly in the function's body starts at depth 2 and reaches its primary at 14, so
// eight nested pairs reach 118 and pass, while a ninth goes past 128.
constexpr int kMaxNesting = 128;
// The limit of a single dimension, not of the whole array.
constexpr int kMaxArraySize = 4096;

// Owns the tokens and leaves them unchanged after construction, so the references that Peek and
// Next return stay valid while parsing goes on. The list must not be empty, since Peek falls back
// on its last token.
class Parser {
  public:
    Parser(std::vector<Token> tokens, Diagnostics* diagnostics)
        : m_tokens(std::move(tokens)), m_diagnostics(diagnostics) {}

    bool ParseProgram(Program* program) {
        // Ends on any input, because ParseTopLevel either consumes at least one token or reports a
        // fault, which stops the loop.
        while (!Failed() && Peek().kind != TokenKind::End) {
            ParseTopLevel(program);
        }
        return !Failed();
    }

  private:
    // ---- token access
    const Token& Peek(size_t ahead = 0) const {
        const size_t at = m_at + ahead;
        // Looking past the end yields the last token, End, so callers can look ahead without
        // checking bounds.
        return at < m_tokens.size() ? m_tokens[at] : m_tokens.back();
    }
    const Token& Next() {
        const Token& token = Peek();
        // The index stays on End once it gets there, and further calls return End again.
        if (m_at < m_tokens.size() - 1) ++m_at;
        return token;
    }
    static Place PlaceOf(const Token& token) { return {token.line, token.column}; }
    bool IsPunct(const char* text, size_t ahead = 0) const {
        const Token& token = Peek(ahead);
        return token.kind == TokenKind::Punct && token.text == text;
    }
    bool IsWord(const char* text, size_t ahead = 0) const {
        const Token& token = Peek(ahead);
        return token.kind == TokenKind::Identifier && token.text == text;
    }
    bool Accept(const char* punct) {
        if (!IsPunct(punct)) return false;
        Next();
        return true;
    }
    bool Failed() const { return m_diagnostics->failed; }
    void Unexpected(const char* expected) {
        const Token& token = Peek();
        if (token.kind == TokenKind::End) {
            // The End token has no text to quote, so it gets its own wording.
            m_diagnostics->Error(PlaceOf(token), 3000, "syntax error: unexpected end of file, expected %s", expected);
        } else if (token.kind == TokenKind::Invalid) {
            // For an Invalid token the expected item is left out, as the fault lies in the
            // characters themselves.
            m_diagnostics->Error(PlaceOf(token), 3000, "syntax error: invalid token '%s'", token.text.c_str());
        } else {
            m_diagnostics->Error(PlaceOf(token), 3000, "syntax error: unexpected token '%s', expected %s",
                                 token.text.c_str(), expected);
        }
    }
    bool Expect(const char* punct) {
        if (Accept(punct)) return true;
        char expected[8];
        // Eight bytes hold the two quotes, the terminator and up to five characters of
        // punctuation.
        snprintf(expected, sizeof(expected), "'%s'", punct);
        Unexpected(expected);
        return false;
    }
    bool ExpectIdentifier(std::string* name, Place* place = nullptr) {
        if (Peek().kind != TokenKind::Identifier) {
            Unexpected("an identifier");
            return false;
        }
        if (place != nullptr) *place = PlaceOf(Peek());
        *name = Next().text;
        return true;
    }
    bool IsTypeName(const Token& token) const {
        if (token.kind != TokenKind::Identifier) return false;
        Type type;
        // A struct counts as a type from the point where its declaration has been fully read, so
        // it must come before its first use.
        return BuiltinTypeFromName(token.text, &type) || m_structNames.count(token.text) != 0;
    }

    // ---- top level
    void ParseTopLevel(Program* program) {
        if (IsPunct("#")) {
            m_diagnostics->Error(PlaceOf(Peek()), 3000, "preprocessor directives are not supported");
            return;
        }
        if (Accept(";")) return;
        if (IsWord("struct")) {
            ParseStruct(program);
            return;
        }
        // The qualifiers come before it is clear what follows, so they are collected in a global
        // variable. If a function follows, this object is dropped together with its flags.
        GlobalVariable global;
        global.place = PlaceOf(Peek());
        // Storage qualifiers in any order.
        for (;;) {
            if (IsWord("extern") || IsWord("uniform") || IsWord("shared") || IsWord("inline")) {
                Next();
            } else if (IsWord("static")) {
                Next();
                global.isStatic = true;
            } else if (IsWord("const")) {
                Next();
                global.isConst = true;
            } else {
                break;
            }
        }
        if (!IsTypeName(Peek())) {
            Unexpected("a type");
            return;
        }
        const std::string typeName = Next().text;
        std::string name;
        Place namePlace;
        if (!ExpectIdentifier(&name, &namePlace)) return;
        // Type and name look alike for both kinds of declaration; the parenthesis after the name
        // tells a function from a variable.
        if (IsPunct("(")) {
            ParseFunction(program, typeName, name, namePlace);
            return;
        }
        global.typeName = typeName;
        global.name = name;
        global.place = namePlace;
        if (!ParseArraySizes(&global.arraySizes)) return;
        if (Accept(":")) {
            if (!IsWord("register")) {
                Unexpected("'register'");
                return;
            }
            Next();
            if (!Expect("(")) return;
            // Kept apart from the variable's place so that register faults point at the register.
            global.registerPlace = PlaceOf(Peek());
            if (!ExpectIdentifier(&global.registerName)) return;
            if (!Expect(")")) return;
        }
        if (IsPunct("=")) {
            m_diagnostics->Error(PlaceOf(Peek()), 3000, "global variables cannot have initializers here");
            return;
        }
        if (!Expect(";")) return;
        program->globals.push_back(std::move(global));
    }

    // A constant integer: literals joined by * and + (a * b + c).
    bool ParseConstantInt(long* value) {
        // Each product is finished before it is added, so `4 * 2 + 1` gives 9 and `1 + 4 * 2`
        // gives 9 too.
        long sum = 0;
        for (;;) {
            long product = 1;
            for (;;) {
                const Token& token = Peek();
                // At most six digits, so a single factor is no larger than 999999. A float or a
                // name is refused here as well.
                if (token.kind != TokenKind::IntNumber || token.text.size() > 6) {
                    Unexpected("a constant integer");
                    return false;
                }
                product *= std::strtol(token.text.c_str(), nullptr, 10);
                Next();
                if (product > kMaxArraySize) product = kMaxArraySize + 1;  // too large either way
                if (!Accept("*")) break;
            }
            sum += product;
            // The sum is capped like the product: 4000 + 200 becomes 4097, a value that
            // ParseArraySizes refuses.
            if (sum > kMaxArraySize) sum = kMaxArraySize + 1;
            if (!Accept("+")) break;
        }
        *value = sum;
        return true;
    }

    // Without a bracket this succeeds and leaves the list empty, which is how a plain variable is
    // told from an array. Sizes are stored from the outermost dimension to the innermost.
    bool ParseArraySizes(std::vector<int>* sizes) {
        while (IsPunct("[")) {
            Next();
            // Held for its place, since ParseConstantInt moves on before the size can be judged.
            const Token& token = Peek();
            long size = 0;
            if (!ParseConstantInt(&size)) return false;
            if (size <= 0 || size > kMaxArraySize) {
                m_diagnostics->Error(PlaceOf(token), 3059, "array dimension must be between 1 and %d", kMaxArraySize);
                return false;
            }
            sizes->push_back(static_cast<int>(size));
            if (!Expect("]")) return false;
            // Tested after the size was added, so the third pair of brackets is the one that
            // fails.
            if (sizes->size() > 2) {
                m_diagnostics->Error(PlaceOf(token), 3059, "arrays have at most two dimensions");
                return false;
            }
        }
        return true;
    }

    bool ParseSemantic(std::string* semantic) {
        // A semantic is optional; without the colon the string stays empty, and the translator
        // decides whether that is allowed.
        if (!Accept(":")) return true;
        return ExpectIdentifier(semantic);
    }

    void ParseStruct(Program* program) {
        Next();  // struct
        StructDecl decl;
        if (!ExpectIdentifier(&decl.name, &decl.place)) return;
        if (m_structNames.count(decl.name) != 0) {
            m_diagnostics->Error(decl.place, 3003, "redefinition of '%s'", decl.name.c_str());
            return;
        }
        Type builtin;
        if (BuiltinTypeFromName(decl.name, &builtin)) {
            m_diagnostics->Error(decl.place, 3000, "'%s' is a built-in type", decl.name.c_str());
            return;
        }
        if (!Expect("{")) return;
        while (!Failed() && !IsPunct("}")) {
            StructMember member;
            // Points at the type until the name is read, then at the name.
            member.place = PlaceOf(Peek());
            if (!IsTypeName(Peek())) {
                Unexpected("a member type");
                return;
            }
            member.typeName = Next().text;
            if (!ExpectIdentifier(&member.name, &member.place)) return;
            if (!ParseSemantic(&member.semantic)) return;
            // The semicolon must follow the name or semantic directly, so members cannot be arrays
            // and each needs its own type.
            if (!Expect(";")) return;
            decl.members.push_back(std::move(member));
        }
        if (!Expect("}") || !Expect(";")) return;
        // The name is entered only after the closing brace, so a struct cannot have itself as a
        // member type.
        m_structNames.insert(decl.name);
        program->structs.push_back(std::move(decl));
    }

    // The caller has read the return type and the name and has seen the parenthesis, which is the
    // first token consumed here.
    void ParseFunction(Program* program, const std::string& returnType, const std::string& name, Place place) {
        Function function;
        function.place = place;
        function.returnType = returnType;
        function.name = name;
        Next();  // (
        if (!IsPunct(")")) {
            do {
                Parameter parameter;
                if (IsWord("in") || IsWord("out") || IsWord("inout") || IsWord("uniform")) {
                    parameter.qualifier = Next().text;
                }
                parameter.place = PlaceOf(Peek());
                if (!IsTypeName(Peek())) {
                    Unexpected("a parameter type");
                    return;
                }
                parameter.typeName = Next().text;
                if (!ExpectIdentifier(&parameter.name, &parameter.place)) return;
                if (!ParseSemantic(&parameter.semantic)) return;
                function.parameters.push_back(std::move(parameter));
            } while (Accept(","));
        }
        if (!Expect(")")) return;
        if (!ParseSemantic(&function.returnSemantic)) return;
        // A function needs a body; a bare prototype ends here. The test also ensures that the
        // parsed body is a Block.
        if (!IsPunct("{")) {
            Unexpected("'{'");
            return;
        }
        function.body = ParseStatement(0);
        if (Failed()) return;
        program->functions.push_back(std::move(function));
    }

    // ---- statements
    std::unique_ptr<Stmt> MakeStmt(StmtKind kind, Place place) {
        auto stmt = std::make_unique<Stmt>();
        stmt->kind = kind;
        stmt->place = place;
        return stmt;
    }

    // Callers must return at once when this is true, as the fault has been reported by then.
    bool TooDeep(int depth) {
        if (depth <= kMaxNesting) return false;
        m_diagnostics->Error(PlaceOf(Peek()), 3004, "nesting too deep");
        return true;
    }

    // Returns null only after a fault was reported. Each nested statement or expression gets a
    // larger depth, which TooDeep compares with the limit.
    std::unique_ptr<Stmt> ParseStatement(int depth) {
        if (TooDeep(depth)) return nullptr;
        const Place place = PlaceOf(Peek());
        if (Accept("{")) {
            auto block = MakeStmt(StmtKind::Block, place);
            while (!Failed() && !IsPunct("}")) {
                // Names the missing brace. Without this test the nested call would complain about
                // a missing expression instead.
                if (Peek().kind == TokenKind::End) {
                    Unexpected("'}'");
                    return nullptr;
                }
                auto inner = ParseStatement(depth + 1);
                if (inner == nullptr) return nullptr;
                block->body.push_back(std::move(inner));
            }
            if (!Expect("}")) return nullptr;
            return block;
        }
        if (Accept(";")) return MakeStmt(StmtKind::Empty, place);
        if (IsWord("return")) {
            Next();
            auto stmt = MakeStmt(StmtKind::Return, place);
            if (!IsPunct(";")) {
                stmt->expr = ParseExpression(depth + 1);
                if (stmt->expr == nullptr) return nullptr;
            }
            if (!Expect(";")) return nullptr;
            return stmt;
        }
        if (IsWord("if")) {
            Next();
            // The condition goes to expr, the first branch to body[0] and the else branch, if
            // there is one, to body[1].
            auto stmt = MakeStmt(StmtKind::If, place);
            if (!Expect("(")) return nullptr;
            stmt->expr = ParseExpression(depth + 1);
            if (stmt->expr == nullptr || !Expect(")")) return nullptr;
            auto thenStmt = ParseStatement(depth + 1);
            if (thenStmt == nullptr) return nullptr;
            stmt->body.push_back(std::move(thenStmt));
            // The innermost open `if` sees the `else` first and takes it.
            if (IsWord("else")) {
                Next();
                auto elseStmt = ParseStatement(depth + 1);
                if (elseStmt == nullptr) return nullptr;
                stmt->body.push_back(std::move(elseStmt));
            }
            return stmt;
        }
        if (IsWord("for")) {
            Next();
            // The result holds the initialiser in body[0], the loop body in body[1], the condition
            // in expr and the step in step. A missing condition or step stays null, while a
            // missing initialiser becomes an Empty statement so that the positions in body hold.
            auto stmt = MakeStmt(StmtKind::For, place);
            if (!Expect("(")) return nullptr;
            std::unique_ptr<Stmt> init;
            if (IsTypeName(Peek())) {
                // ParseDeclaration consumes the semicolon itself, as the other two branches also
                // do.
                init = ParseDeclaration(depth + 1);
            } else if (IsPunct(";")) {
                Next();
                init = MakeStmt(StmtKind::Empty, place);
            } else {
                init = MakeStmt(StmtKind::Expression, PlaceOf(Peek()));
                init->expr = ParseExpression(depth + 1);
                if (init->expr == nullptr || !Expect(";")) return nullptr;
            }
            if (init == nullptr) return nullptr;
            stmt->body.push_back(std::move(init));
            if (!IsPunct(";")) {
                stmt->expr = ParseExpression(depth + 1);
                if (stmt->expr == nullptr) return nullptr;
            }
            if (!Expect(";")) return nullptr;
            if (!IsPunct(")")) {
                stmt->step = ParseExpression(depth + 1);
                if (stmt->step == nullptr) return nullptr;
            }
            if (!Expect(")")) return nullptr;
            auto loopBody = ParseStatement(depth + 1);
            if (loopBody == nullptr) return nullptr;
            stmt->body.push_back(std::move(loopBody));
            return stmt;
        }
        // A leading type name always means a declaration, so a statement cannot begin with a
        // constructor such as `float4(...)`.
        if (IsWord("const") || IsWord("static") || IsTypeName(Peek())) {
            return ParseDeclaration(depth + 1);
        }
        if (IsPunct("#")) {
            m_diagnostics->Error(place, 3000, "preprocessor directives are not supported");
            return nullptr;
        }
        auto stmt = MakeStmt(StmtKind::Expression, place);
        stmt->expr = ParseExpression(depth + 1);
        if (stmt->expr == nullptr || !Expect(";")) return nullptr;
        return stmt;
    }

    std::unique_ptr<Stmt> ParseDeclaration(int depth) {
        while (IsWord("const") || IsWord("static")) Next();
        // The place is taken after the qualifiers, which are read over and not stored.
        auto stmt = MakeStmt(StmtKind::Declaration, PlaceOf(Peek()));
        if (!IsTypeName(Peek())) {
            Unexpected("a type");
            return nullptr;
        }
        stmt->typeName = Next().text;
        do {
            Declarator declarator;
            if (!ExpectIdentifier(&declarator.name, &declarator.place)) return nullptr;
            if (!ParseArraySizes(&declarator.arraySizes)) return nullptr;
            if (Accept("=")) {
                // A declarator's value is read as an assignment expression, because the comma
                // after it separates declarators: `float a = 1, b = 2;` gives two.
                declarator.init = ParseAssignment(depth + 1);
                if (declarator.init == nullptr) return nullptr;
            }
            stmt->declarators.push_back(std::move(declarator));
        } while (Accept(","));
        if (!Expect(";")) return nullptr;
        return stmt;
    }

    // ---- expressions, lowest precedence first
    std::unique_ptr<Expr> MakeExpr(ExprKind kind, Place place, std::string text) {
        auto expr = std::make_unique<Expr>();
        expr->kind = kind;
        expr->place = place;
        expr->text = std::move(text);
        return expr;
    }

    std::unique_ptr<Expr> ParseExpression(int depth) {
        if (TooDeep(depth)) return nullptr;
        auto expr = ParseAssignment(depth + 1);
        // Refuses the comma here, where C would read an operator. Argument lists and declarators
        // call ParseAssignment directly and handle their commas themselves.
        if (expr != nullptr && IsPunct(",")) {
            m_diagnostics->Error(PlaceOf(Peek()), 3000, "the comma operator is not supported");
            return nullptr;
        }
        return expr;
    }

    // Assignment groups to the right by calling itself for the right side: `a = b = c` becomes `a
    // = (b = c)`. Whether the left side can be assigned to is left to the translator.
    std::unique_ptr<Expr> ParseAssignment(int depth) {
        if (TooDeep(depth)) return nullptr;
        auto left = ParseConditional(depth + 1);
        if (left == nullptr) return nullptr;
        for (const char* op : {"=", "+=", "-=", "*=", "/="}) {
            // The whole token text is compared, so `=` does not match `==`.
            if (IsPunct(op)) {
                const Place place = PlaceOf(Next());
                auto right = ParseAssignment(depth + 1);
                if (right == nullptr) return nullptr;
                auto assign = MakeExpr(ExprKind::Assign, place, op);
                assign->operands.push_back(std::move(left));
                assign->operands.push_back(std::move(right));
                return assign;
            }
        }
        return left;
    }

    std::unique_ptr<Expr> ParseConditional(int depth) {
        if (TooDeep(depth)) return nullptr;
        auto condition = ParseBinary(0, depth + 1);
        if (condition == nullptr || !IsPunct("?")) return condition;
        const Place place = PlaceOf(Next());
        auto whenTrue = ParseAssignment(depth + 1);
        if (whenTrue == nullptr || !Expect(":")) return nullptr;
        // The last operand calls this method again, so `a ? b : c ? d : e` groups as `a ? b : (c ?
        // d : e)`.
        auto whenFalse = ParseConditional(depth + 1);
        if (whenFalse == nullptr) return nullptr;
        auto expr = MakeExpr(ExprKind::Conditional, place, "?");
        expr->operands.push_back(std::move(condition));
        expr->operands.push_back(std::move(whenTrue));
        expr->operands.push_back(std::move(whenFalse));
        return expr;
    }

    // One method serves six precedence levels; the list runs from the loosest to the tightest, and
    // a level reads its operands from the next one. In `a + b * c` level 4 reads `a`, then its
    // right operand at level 5, which takes `b * c` whole.
    std::unique_ptr<Expr> ParseBinary(int level, int depth) {
        static const std::vector<std::vector<const char*>> kLevels = {
            {"||"}, {"&&"}, {"==", "!="}, {"<", ">", "<=", ">="}, {"+", "-"}, {"*", "/", "%"}};
        if (TooDeep(depth)) return nullptr;
        if (level == static_cast<int>(kLevels.size())) return ParseUnary(depth + 1);
        auto left = ParseBinary(level + 1, depth + 1);
        while (left != nullptr) {
            const char* matched = nullptr;
            for (const char* op : kLevels[level]) {
                if (IsPunct(op)) matched = op;
            }
            if (matched == nullptr) break;
            const Place place = PlaceOf(Next());
            auto right = ParseBinary(level + 1, depth + 1);
            if (right == nullptr) return nullptr;
            auto binary = MakeExpr(ExprKind::Binary, place, matched);
            binary->operands.push_back(std::move(left));
            binary->operands.push_back(std::move(right));
            // The finished node becomes the left operand of the next round, which groups to the
            // left: `a - b - c` is `(a - b) - c`.
            left = std::move(binary);
        }
        return left;
    }

    std::unique_ptr<Expr> ParseUnary(int depth) {
        if (TooDeep(depth)) return nullptr;
        if (IsPunct("-") || IsPunct("+") || IsPunct("!")) {
            const Token& token = Next();
            // Calling itself allows a chain such as `!-a`. The token reference outlives the call
            // because the token list does not change.
            auto operand = ParseUnary(depth + 1);
            if (operand == nullptr) return nullptr;
            auto unary = MakeExpr(ExprKind::Unary, PlaceOf(token), token.text);
            unary->operands.push_back(std::move(operand));
            return unary;
        }
        // The lexer joins two adjacent signs, so `--a` arrives here as one token, while `- -a` is
        // two unary operators.
        if (IsPunct("++") || IsPunct("--")) {
            m_diagnostics->Error(PlaceOf(Peek()), 3000, "increment and decrement operators are not supported");
            return nullptr;
        }
        return ParsePostfix(depth + 1);
    }

    std::unique_ptr<Expr> ParsePostfix(int depth) {
        auto expr = ParsePrimary(depth + 1);
        // Each access wraps what was read so far: `a.b[1].x` becomes Member x over Index over
        // Member b over Name a.
        while (expr != nullptr) {
            if (IsPunct(".")) {
                Next();
                const Place place = expr->place;  // faults name the start of the whole access
                std::string member;
                if (!ExpectIdentifier(&member)) return nullptr;
                auto access = MakeExpr(ExprKind::Member, place, member);
                access->operands.push_back(std::move(expr));
                expr = std::move(access);
            } else if (IsPunct("[")) {
                Next();
                const Place place = expr->place;
                auto index = ParseExpression(depth + 1);
                if (index == nullptr || !Expect("]")) return nullptr;
                auto access = MakeExpr(ExprKind::Index, place, "[]");
                access->operands.push_back(std::move(expr));
                access->operands.push_back(std::move(index));
                expr = std::move(access);
            } else if (IsPunct("++") || IsPunct("--")) {
                m_diagnostics->Error(PlaceOf(Peek()), 3000, "increment and decrement operators are not supported");
                return nullptr;
            } else {
                break;
            }
        }
        return expr;
    }

    std::unique_ptr<Expr> ParsePrimary(int depth) {
        if (TooDeep(depth)) return nullptr;
        const Token& token = Peek();
        const Place place = PlaceOf(token);
        if (token.kind == TokenKind::IntNumber || token.kind == TokenKind::FloatNumber) {
            Next();
            return MakeExpr(token.kind == TokenKind::IntNumber ? ExprKind::IntLiteral : ExprKind::FloatLiteral, place,
                            token.text);
        }
        if (token.kind == TokenKind::Identifier) {
            const std::string name = Next().text;
            // A name followed by a parenthesis is a call, and that covers constructors such as
            // `float3(...)` as well as intrinsics.
            if (!IsPunct("(")) return MakeExpr(ExprKind::Name, place, name);
            Next();
            auto call = MakeExpr(ExprKind::Call, place, name);
            if (!IsPunct(")")) {
                do {
                    auto argument = ParseAssignment(depth + 1);
                    if (argument == nullptr) return nullptr;
                    call->operands.push_back(std::move(argument));
                } while (Accept(","));
            }
            if (!Expect(")")) return nullptr;
            return call;
        }
        if (Accept("(")) {
            // A type name followed directly by `)` is a cast, while `(float3(1, 2, 3))` has `(`
            // there and passes as a grouped constructor.
            if (IsTypeName(Peek()) && IsPunct(")", 1)) {
                m_diagnostics->Error(place, 3000, "casts are not supported; use a constructor");
                return nullptr;
            }
            auto inner = ParseExpression(depth + 1);
            if (inner == nullptr || !Expect(")")) return nullptr;
            // Parentheses leave no node of their own; the shape of the tree keeps the grouping.
            return inner;
        }
        Unexpected("an expression");
        return nullptr;
    }

    std::vector<Token> m_tokens;
    size_t m_at = 0;
    Diagnostics* m_diagnostics;
    std::set<std::string> m_structNames;
};

}  // namespace

// On failure the program may hold the declarations read before the fault, so it should be used
// only after a true result.
bool Parse(const char* source, size_t length, Program* program, Diagnostics* diagnostics) {
    Parser parser(Tokenize(source, length), diagnostics);
    return parser.ParseProgram(program);
}

}  // namespace d3dx::hlsl
