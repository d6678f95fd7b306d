// The parsed form of a shader program: structs, globals and functions with
// their statements and expressions, every node carrying its source place.
// Types are kept as written; the translator resolves and checks them.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace d3dx::hlsl {

struct Place {
    int line = 0;
    int column = 0;
};

enum class ExprKind { IntLiteral, FloatLiteral, Name, Member, Index, Call, Unary, Binary, Assign, Conditional };

struct Expr {
    ExprKind kind;
    Place place;
    std::string text;  // literal, name, member, operator or called function
    std::vector<std::unique_ptr<Expr>> operands;
};

struct Declarator {
    Place place;
    std::string name;
    std::vector<int> arraySizes;
    std::unique_ptr<Expr> init;
};

enum class StmtKind { Block, Declaration, Expression, Return, If, For, Empty };

struct Stmt {
    StmtKind kind;
    Place place;
    std::string typeName;                      // Declaration, For with a declaration
    std::vector<Declarator> declarators;       // Declaration
    std::unique_ptr<Expr> expr;                // Expression, Return (may be null), If/For condition
    std::unique_ptr<Expr> step;                // For
    std::vector<std::unique_ptr<Stmt>> body;   // Block; If: then [, else]; For: init, body
};

struct StructMember {
    Place place;
    std::string typeName;
    std::string name;
    std::string semantic;
};

struct StructDecl {
    Place place;
    std::string name;
    std::vector<StructMember> members;
};

struct GlobalVariable {
    Place place;
    bool isStatic = false;
    bool isConst = false;
    std::string typeName;
    std::string name;
    std::vector<int> arraySizes;
    std::string registerName;  // "c5", "s0", "b2", "i1" or empty
    Place registerPlace;
};

struct Parameter {
    Place place;
    std::string qualifier;  // "", "in", "out", "inout", "uniform"
    std::string typeName;
    std::string name;
    std::string semantic;
};

struct Function {
    Place place;
    std::string returnType;
    std::string name;
    std::vector<Parameter> parameters;
    std::string returnSemantic;
    std::unique_ptr<Stmt> body;
};

struct Program {
    std::vector<StructDecl> structs;
    std::vector<GlobalVariable> globals;
    std::vector<Function> functions;
};

}  // namespace d3dx::hlsl
