// Type checking and GLSL output in one walk over the parsed program.
#include "platform/d3dx/hlsl_translate.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/d3dx/hlsl_types.h"

namespace d3dx::hlsl {

// Turns a parsed Program into GLSL text while checking its types. Translate makes a Translator for
// one shader; Run resolves structs and uniforms, then walks the entry point, where Check and its
// helpers give each expression a Value with its type and GLSL text. Uniforms stay references to
// registers until Materialize writes the read. Statements go to m_body and interface variables to
// m_declarations, and TranslateEntry joins the pieces last, because the walk also finds the
// sampler kinds. ParseSemanticName supplies the usage number and index on which the shader's
// inputs and outputs are matched.
bool ParseSemanticName(const std::string& semantic, uint32_t* usage, uint32_t* usageIndex) {
    // The position in this table is the usage number, in the order of Direct3D 9's D3DDECLUSAGE:
    // TEXCOORD is 5. The kUsage constants and the name table in BindSemantic depend on the same
    // order.
    static const char* const kUsages[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE",
                                          "TEXCOORD", "TANGENT",     "BINORMAL",     "TESSFACTOR", "POSITIONT",
                                          "COLOR",    "FOG",         "DEPTH",        "SAMPLE"};
    // Walks back over the trailing digits: `texcoord3` splits into `texcoord`, which is
    // upper-cased below, and `3`, and so gives usage 5 with index 3.
    size_t digits = semantic.size();
    while (digits > 0 && semantic[digits - 1] >= '0' && semantic[digits - 1] <= '9') --digits;
    std::string name = semantic.substr(0, digits);
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const std::string number = semantic.substr(digits);
    // The length is tested before atoi, which keeps the number small. No digits mean index 0, so
    // `COLOR` and `COLOR0` are the same. Index 15 is the last one allowed, and on failure the
    // outputs are left alone.
    if (number.size() > 2) return false;
    const uint32_t index = number.empty() ? 0 : static_cast<uint32_t>(std::atoi(number.c_str()));
    if (index > 15) return false;
    for (uint32_t i = 0; i < sizeof(kUsages) / sizeof(kUsages[0]); ++i) {
        if (name == kUsages[i]) {
            *usage = i;
            *usageIndex = index;
            return true;
        }
    }
    return false;
}

namespace {

// Positions in kUsages of the semantics that BindSemantic treats specially.
constexpr uint32_t kUsagePosition = 0, kUsagePsize = 4, kUsageColor = 10, kUsageDepth = 12;
// Sizes of the register banks. They bound the register numbers, and the first three are also the
// lengths of the uniform arrays written to GLSL, so a float register runs from c0 to c255.
constexpr int kFloatRegisters = 256, kIntRegisters = 16, kBoolRegisters = 16, kSamplerRegisters = 16;

// A struct whose member types are resolved. Types refer to it by its index in m_structs, so
// entries there must keep their order.
struct StructInfo {
    std::string name;
    struct Member {
        std::string name;
        Type type;
        std::string semantic;
    };
    std::vector<Member> members;
};

// A global variable and the registers it occupies. Symbols and Values point to it, so it must not
// move once it has been created.
struct Uniform {
    Type type;
    char bank = 'c';  // c, i, b or s
    // Set by ResolveGlobals, either from the `register` clause or in its second pass. Nothing may
    // read it before both passes are done.
    int first = 0;
};

// A checked expression: its type, its GLSL text, and what it refers to.
struct Value {
    Type type;
    std::string text;
    // True for what may stand on the left of an assignment. It starts as false, so the result of
    // an operator or a call cannot be assigned to.
    bool lvalue = false;
    const Uniform* uniform = nullptr;  // an unresolved uniform (whole or partly indexed)
    std::string registerOffset;        // added to the uniform's first register
};

// Either a uniform, with the pointer set and glslName empty because its text comes from registers,
// or a local or parameter, with the name set and the pointer null.
struct Symbol {
    Type type;
    std::string glslName;
    const Uniform* uniform = nullptr;
};

// The prefix keeps the shader's names apart from GLSL keywords and built-ins and from the `zq_`
// names made here: a variable called `texture` becomes `_texture`.
std::string GlslName(const std::string& name) { return "_" + name; }

// "[size]", appended piece by piece (a literal plus a temporary string trips a
// false overlap warning of the optimiser).
void AppendArraySize(std::string* text, int size) {
    *text += '[';
    *text += std::to_string(size);
    *text += ']';
}

// Serves one translation. The text, scopes and interface lists grow as the walk proceeds and are
// never reset, so Translate creates a new object for each call. The program is held by reference
// and must outlive it.
class Translator {
  public:
    Translator(const Program& program, Stage stage, Diagnostics* diagnostics)
        : m_program(program), m_stage(stage), m_diagnostics(diagnostics) {}

    bool Run(const char* entryPoint, Translation* out) {
        // Structs come first because the types of globals are looked up among them. Both must be
        // complete before the entry point is walked.
        if (!ResolveStructs() || !ResolveGlobals()) return false;
        const Function* entry = nullptr;
        for (const Function& function : m_program.functions) {
            if (function.name == entryPoint) {
                if (entry != nullptr) return Fail(function.place, 3003, "redefinition of '%s'", entryPoint);
                entry = &function;
            } else {
                // The definition of any other function is refused, even if nothing calls it.
                return Fail(function.place, 3500, "only the entry point may be defined; '%s' is not supported",
                            function.name.c_str());
            }
        }
        if (entry == nullptr) {
            // No declaration exists to point at, so the fault names the start of the text.
            return Fail(Place{1, 1}, 3501, "'%s': entrypoint not found", entryPoint);
        }
        return TranslateEntry(*entry, out);
    }

  private:
    // Returns false in each case, so that a check can report and leave with `return Fail(...)`.
    // The format attribute counts the hidden object pointer as the first argument, which makes the
    // format string the fourth.
    bool Fail(Place place, int code, const char* format, ...) __attribute__((format(printf, 4, 5))) {
        if (m_diagnostics->failed) return false;
        char message[512];
        va_list args;
        va_start(args, format);
        vsnprintf(message, sizeof(message), format, args);
        va_end(args);
        // The finished message goes through `%s`, because it may quote shader text or an operator
        // with a percent sign that must not be read as a format.
        m_diagnostics->Error(place, code, "%s", message);
        return false;
    }
    bool Failed() const { return m_diagnostics->failed; }

    // ---- types
    std::string TypeText(const Type& type) const {
        // Spells a type as the shader source does, for messages. The GLSL spelling comes from
        // GlslType.
        std::string text;
        switch (type.base) {
            case BaseType::Void: text = "void"; break;
            case BaseType::Float: text = "float"; break;
            case BaseType::Int: text = "int"; break;
            case BaseType::Bool: text = "bool"; break;
            case BaseType::Sampler: text = "sampler"; break;
            case BaseType::Sampler2D: text = "sampler2D"; break;
            case BaseType::SamplerCube: text = "samplerCUBE"; break;
            case BaseType::Sampler3D: text = "sampler3D"; break;
            case BaseType::Struct: text = m_structs[type.structIndex].name; break;
        }
        if (type.IsNumeric()) {
            // A plain scalar gets no size and a vector gets its length, even when that is 1, so
            // `float` and `float1` stay distinct in messages. A matrix gets rows, then columns, as
            // in `float3x4`.
            if (type.rows > 1 || !type.isVector) {
                if (type.rows > 1 || type.columns > 1) {
                    text += std::to_string(type.rows) + "x" + std::to_string(type.columns);
                }
            } else {
                text += std::to_string(type.columns);
            }
        }
        for (int size : type.arraySizes) AppendArraySize(&text, size);
        return text;
    }

    // GLSL name of a non-array type.
    std::string GlslType(const Type& type) const {
        if (type.base == BaseType::Struct) return GlslName(m_structs[type.structIndex].name);
        if (type.base == BaseType::Void) return "void";
        if (type.rows > 1) {
            if (type.rows == type.columns) return "mat" + std::to_string(type.rows);
            // GLSL names a matrix by columns first and HLSL by rows first, so `float3x4` becomes
            // `mat4x3`. It is still the same matrix of three rows and four columns, which lets
            // CheckMul keep the order of its operands.
            return "mat" + std::to_string(type.columns) + "x" + std::to_string(type.rows);
        }
        const char* scalar = type.base == BaseType::Float ? "float" : type.base == BaseType::Int ? "int" : "bool";
        const char* prefix = type.base == BaseType::Float ? "vec" : type.base == BaseType::Int ? "ivec" : "bvec";
        // A vector of one component has no GLSL type and is written as a scalar.
        if (type.columns == 1) return scalar;
        return prefix + std::to_string(type.columns);
    }

    bool ResolveType(const std::string& name, Place place, Type* type) {
        // Built-in names win over structs; the parser has already refused a struct with a built-in
        // name.
        if (BuiltinTypeFromName(name, type)) {
            // GLSL's `mat` types hold floating-point numbers, so there is nothing to write an int
            // or bool matrix as.
            if (type->rows > 1 && type->base != BaseType::Float) {
                return Fail(place, 3000, "matrices of '%s' are not supported", name.c_str());
            }
            return true;
        }
        for (size_t i = 0; i < m_structs.size(); ++i) {
            if (m_structs[i].name == name) {
                *type = Type();
                type->base = BaseType::Struct;
                // Filled into a fresh Type, so nothing remains of what the caller's variable held.
                type->structIndex = static_cast<int>(i);
                return true;
            }
        }
        return Fail(place, 3000, "unrecognized type '%s'", name.c_str());
    }

    // Works in source order and adds each struct after its members are resolved. A member can
    // therefore name an earlier struct only, and the same order serves when the structs are
    // written out as GLSL.
    bool ResolveStructs() {
        for (const StructDecl& decl : m_program.structs) {
            StructInfo info;
            info.name = decl.name;
            for (const StructMember& member : decl.members) {
                StructInfo::Member resolved;
                resolved.name = member.name;
                resolved.semantic = member.semantic;
                if (!ResolveType(member.typeName, member.place, &resolved.type)) return false;
                if (resolved.type.IsSampler() || resolved.type.base == BaseType::Void) {
                    return Fail(member.place, 3000, "'%s' cannot be a struct member", member.typeName.c_str());
                }
                for (const StructInfo::Member& other : info.members) {
                    if (other.name == member.name) {
                        return Fail(member.place, 3003, "redefinition of '%s'", member.name.c_str());
                    }
                }
                info.members.push_back(std::move(resolved));
            }
            m_structs.push_back(std::move(info));
        }
        return true;
    }

    static int RegistersPerElement(const Type& element) {
        // The row count does not matter: a `float3x4` takes four registers and a `float4x3` three.
        return element.rows > 1 ? element.columns : 1;  // one register per column of a matrix
    }
    static int ElementCount(const Type& type) {
        // A type without dimensions counts as one element. The parser allows two dimensions of up
        // to 4096, so the product is at most 16777216, and an int still holds it times four
        // columns.
        int count = 1;
        for (int size : type.arraySizes) count *= size;
        return count;
    }

    // Gives each global its registers in two passes. The first checks types and claims the
    // registers that the source names; the second fits the remaining variables around them, so a
    // `register` clause that comes late in the text still gets the place it asks for.
    bool ResolveGlobals() {
        // Pointers to these elements are kept in `unassigned` and in the symbols. Each global adds
        // at most one element, so with this capacity the vector never reallocates and the pointers
        // stay good.
        m_uniforms.reserve(m_program.globals.size());
        struct Pending {
            Uniform* uniform;
            const GlobalVariable* global;
            int count;
        };
        std::vector<Pending> unassigned;
        // Ranges are half open: a matrix at c4 with four registers is stored as {4, 8}.
        std::vector<std::pair<int, int>> used[4];  // ranges per bank: c, i, b, s
        auto bankIndex = [](char bank) { return bank == 'c' ? 0 : bank == 'i' ? 1 : bank == 'b' ? 2 : 3; };
        auto bankSize = [](char bank) {
            return bank == 'c' ? kFloatRegisters : bank == 'i' ? kIntRegisters : bank == 'b' ? kBoolRegisters
                                                                                            : kSamplerRegisters;
        };
        for (const GlobalVariable& global : m_program.globals) {
            if (global.isStatic) {
                return Fail(global.place, 3000, "static global variables are not supported");
            }
            Type type;
            if (!ResolveType(global.typeName, global.place, &type)) return false;
            type.arraySizes = global.arraySizes;
            if (type.base == BaseType::Void || type.base == BaseType::Struct) {
                return Fail(global.place, 3000, "uniform '%s' of type '%s' is not supported", global.name.c_str(),
                            global.typeName.c_str());
            }
            if (LookUp(global.name) != nullptr) {
                return Fail(global.place, 3003, "redefinition of '%s'", global.name.c_str());
            }
            m_uniforms.emplace_back();
            Uniform& uniform = m_uniforms.back();
            uniform.type = type;
            // The bank follows from the type alone; a `register` clause can only confirm it.
            // Whatever is not a sampler, int or bool goes to the float bank.
            uniform.bank = type.IsSampler() ? 's' : type.base == BaseType::Int ? 'i' : type.base == BaseType::Bool ? 'b' : 'c';
            if (type.IsSampler() && type.IsArray()) {
                return Fail(global.place, 3000, "sampler arrays are not supported");
            }
            // A bool register holds a single value, so vectors are refused, but an array of scalar
            // bools passes and takes one register for each element.
            if (uniform.bank == 'b' && !type.IsScalar() && !(type.IsArray() && type.rows == 1 && type.columns == 1)) {
                return Fail(global.place, 3000, "bool uniforms must be scalars");
            }
            // RegistersPerElement looks at one element, so the dimensions are removed here and
            // multiplied in through ElementCount. A `float4x4 bones[3]` needs 3 * 4 = 12
            // registers.
            Type element = type;
            element.arraySizes.clear();
            const int count = ElementCount(type) * RegistersPerElement(element);
            if (!global.registerName.empty()) {
                const std::string& name = global.registerName;
                char bank = name[0];
                if (bank >= 'A' && bank <= 'Z') bank = static_cast<char>(bank - 'A' + 'a');
                const std::string number = name.substr(1);
                // Four digits at most keep atoi within range. `c12` passes with bank c and
                // register 12, while a lone `c` or `c1x` is refused.
                bool digits = !number.empty() && number.size() <= 4;
                for (char c : number) digits = digits && c >= '0' && c <= '9';
                if (!digits || (bank != 'c' && bank != 'i' && bank != 'b' && bank != 's')) {
                    return Fail(global.registerPlace, 3530, "invalid register '%s'", name.c_str());
                }
                if (bank != uniform.bank) {
                    return Fail(global.registerPlace, 3530, "register '%s' does not fit a variable of type '%s'",
                                name.c_str(), TypeText(type).c_str());
                }
                uniform.first = std::atoi(number.c_str());
                // `register(c253)` on a `float4x4` would end at 257, one past the bank of 256, and
                // is refused; c252 is the last that fits.
                if (uniform.first + count > bankSize(bank)) {
                    return Fail(global.registerPlace, 3530, "'%s' at register '%s' runs past the last register",
                                global.name.c_str(), name.c_str());
                }
                for (const auto& range : used[bankIndex(bank)]) {
                    // Two half-open ranges overlap when each begins before the other ends. {4, 8}
                    // and {8, 9} only touch, so they pass.
                    if (uniform.first < range.second && range.first < uniform.first + count) {
                        return Fail(global.registerPlace, 3530, "register '%s' is already in use", name.c_str());
                    }
                }
                used[bankIndex(bank)].push_back({uniform.first, uniform.first + count});
            } else {
                unassigned.push_back({&uniform, &global, count});
            }
            Symbol symbol;
            symbol.type = type;
            // The symbol points at the uniform and does not copy it, so the register number that
            // the second pass sets is seen through it as well.
            symbol.uniform = &uniform;
            // The outermost scope holds the uniforms. It exists from the start because m_scopes is
            // created with one element.
            m_scopes.front()[global.name] = symbol;
        }
        // Variables without a register take the lowest free ones of their bank.
        for (const Pending& pending : unassigned) {
            auto& ranges = used[bankIndex(pending.uniform->bank)];
            int first = 0;
            // The ranges are not sorted, so a jump past one may land in another that was already
            // looked at; the scan repeats until a full round moves nothing. With {0, 4} and {6, 8}
            // taken, two registers fit at 4, but three collide there with {6, 8} and go to 8. It
            // ends because `first` only grows.
            for (bool moved = true; moved;) {
                moved = false;
                for (const auto& range : ranges) {
                    if (first < range.second && range.first < first + pending.count) {
                        first = range.second;
                        moved = true;
                    }
                }
            }
            if (first + pending.count > bankSize(pending.uniform->bank)) {
                return Fail(pending.global->place, 3530, "no registers left for '%s'", pending.global->name.c_str());
            }
            pending.uniform->first = first;
            // Claimed at once, so that the next pending variable does not get the same registers.
            ranges.push_back({first, first + pending.count});
        }
        return true;
    }

    // ---- scopes
    const Symbol* LookUp(const std::string& name) const {
        // Searches from the innermost scope outwards, so a local hides a uniform or an outer local
        // of the same name.
        for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope) {
            auto found = scope->find(name);
            if (found != scope->end()) return &found->second;
        }
        return nullptr;
    }
    bool Declare(const std::string& name, Place place, const Type& type) {
        // Only the current scope is searched, which refuses a second declaration beside the first
        // but allows one in an inner block.
        if (m_scopes.back().count(name) != 0) return Fail(place, 3003, "redefinition of '%s'", name.c_str());
        Type builtin;
        if (BuiltinTypeFromName(name, &builtin)) return Fail(place, 3000, "'%s' is a type name", name.c_str());
        Symbol symbol;
        symbol.type = type;
        symbol.glslName = GlslName(name);
        m_scopes.back()[name] = symbol;
        return true;
    }

    // ---- uniforms
    std::string RegisterText(const Value& value, int extra) const {
        // The constant part is added up here and the run-time part is appended. A uniform at c10
        // with offset `(_i) * 4` and extra 2 gives `12 + (_i) * 4`.
        std::string text = std::to_string(value.uniform->first + extra);
        if (!value.registerOffset.empty()) text += " + " + value.registerOffset;
        return text;
    }

    // Named after the register and not the variable, so a sampler at s3 is `zq_s3` whatever the
    // shader calls it.
    std::string SamplerName(const Uniform& uniform) const { return "zq_s" + std::to_string(uniform.first); }

    // Turns a uniform reference into a value read from its registers.
    bool Materialize(Value* value, Place place) {
        // Locals, parameters and finished results already have their text and pass unchanged.
        if (value->uniform == nullptr) return true;
        const Uniform& uniform = *value->uniform;
        const Type& type = value->type;
        // GLSL could not read an array of registers as one value. CheckIndex must first remove
        // each dimension.
        if (type.IsArray()) return Fail(place, 3000, "array '%s' must be indexed", TypeText(type).c_str());
        // A sampler has no value to read; CheckTexture needs the reference to find the register.
        if (type.IsSampler()) return true;  // samplers stay references
        const char* bank = uniform.bank == 'c' ? "zq_c" : uniform.bank == 'i' ? "zq_i" : "zq_b";
        // Indexed by component count, it cuts a four-component register down to the size in use. A
        // full register needs no swizzle.
        static const char* const kSwizzles[] = {"", ".x", ".xy", ".xyz", ""};
        if (uniform.bank == 'b') {
            value->text = std::string(bank) + "[" + RegisterText(*value, 0) + "]";
        } else if (type.rows > 1) {
            // One register supplies one column, and a GLSL matrix constructor fills columns, so
            // they go in directly. A `float3x3` at c4 becomes `mat3(zq_c[4].xyz, zq_c[5].xyz,
            // zq_c[6].xyz)`.
            std::string text = GlslType(type) + "(";
            for (int column = 0; column < type.columns; ++column) {
                if (column > 0) text += ", ";
                text += std::string(bank) + "[" + RegisterText(*value, column) + "]" + kSwizzles[type.rows];
            }
            value->text = text + ")";
        } else {
            value->text = std::string(bank) + "[" + RegisterText(*value, 0) + "]" + kSwizzles[type.columns];
        }
        // Clearing the reference marks the value as read, so a second call does nothing. The
        // result is not assignable, since uniforms are read-only in GLSL.
        value->uniform = nullptr;
        value->registerOffset.clear();
        value->lvalue = false;
        return true;
    }

    // ---- conversions
    static Type WithBase(Type type, BaseType base) {
        type.base = base;
        return type;
    }

    // The text of `value` converted to `target` by the language's implicit
    // rules: scalars broadcast, vectors and matrices truncate, bases convert.
    bool Convert(const Value& value, const Type& target, Place place, std::string* text) {
        const Type& from = value.type;
        // `text` may be the text of `value` itself, as in CheckUnary, so each path below must read
        // value.text before it writes the result.
        if (from == target) {
            *text = value.text;
            return true;
        }
        auto refuse = [&] {
            return Fail(place, 3017, "cannot implicitly convert from '%s' to '%s'", TypeText(from).c_str(),
                        TypeText(target).c_str());
        };
        // Structs, samplers and arrays convert to nothing but their own type, which the comparison
        // above has already let through.
        if (!from.IsNumeric() || !target.IsNumeric() || from.IsArray() || target.IsArray()) return refuse();
        const std::string targetName = GlslType(target);
        if (from.IsScalar() || (from.Components() == 1 && from.rows == 1)) {
            if (target.IsMatrix()) {
                // A GLSL matrix built from one scalar is a diagonal; fill every element instead.
                std::string scalar = ScalarConvert(value.text, from.base, BaseType::Float);
                *text = targetName + "(";
                // The scalar's text is repeated for each element: a `float2x2` from `_s` becomes
                // `mat2(_s, _s, _s, _s)`.
                for (int i = 0; i < target.Components(); ++i) *text += (i ? ", " : "") + scalar;
                *text += ")";
                return true;
            }
            // A GLSL vector constructor with one scalar copies it to each component, so `vec3(_s)`
            // is the broadcast. For a single component a change of base is all that may be needed.
            if (target.Components() == 1) {
                *text = target.base == from.base ? value.text : targetName + "(" + value.text + ")";
            } else {
                *text = targetName + "(" + value.text + ")";
            }
            return true;
        }
        if (from.IsMatrix() || target.IsMatrix()) {
            if (!from.IsMatrix() || !target.IsMatrix()) return refuse();
            // Truncation only: a `float4x4` fits where a `float3x3` is wanted, not the other way
            // round. The GLSL constructor keeps the upper left part, which is the part the
            // language keeps too.
            if (target.rows > from.rows || target.columns > from.columns) return refuse();
            *text = targetName + "(" + value.text + ")";
            return true;
        }
        // vector to vector or scalar
        const int fromSize = from.columns;
        const int toSize = target.columns;
        if (toSize > fromSize) return refuse();
        static const char* const kSwizzles[] = {"", ".x", ".xy", ".xyz", ".xyzw"};
        // Truncates first and converts the base afterwards: a `float4` to an `int2` becomes
        // `ivec2((_v).xy)`. The parentheses make the swizzle apply to the whole text.
        std::string truncated = toSize == fromSize ? value.text : "(" + value.text + ")" + kSwizzles[toSize];
        *text = from.base == target.base ? truncated : targetName + "(" + truncated + ")";
        return true;
    }

    static std::string ScalarConvert(const std::string& text, BaseType from, BaseType to) {
        if (from == to) return text;
        // The caller must know that the text is a scalar; a vector would lose components in these
        // constructors.
        return std::string(to == BaseType::Float ? "float" : to == BaseType::Int ? "int" : "bool") + "(" + text + ")";
    }

    // The type that two numeric operands combine into.
    bool CommonType(const Value& a, const Value& b, Place place, Type* common) {
        const Type& x = a.type;
        const Type& y = b.type;
        if (!x.IsNumeric() || !y.IsNumeric() || x.IsArray() || y.IsArray()) {
            return Fail(place, 3020, "type mismatch between '%s' and '%s'", TypeText(x).c_str(), TypeText(y).c_str());
        }
        // Float wins over int, and int over bool.
        BaseType base = (x.base == BaseType::Float || y.base == BaseType::Float) ? BaseType::Float
                        : (x.base == BaseType::Int || y.base == BaseType::Int) ? BaseType::Int
                                                                               : BaseType::Bool;
        // A scalar takes the other operand's shape, whatever that is, and Convert later broadcasts
        // it.
        if (x.IsScalar()) {
            *common = WithBase(y, base);
        } else if (y.IsScalar()) {
            *common = WithBase(x, base);
        } else if (x.IsMatrix() || y.IsMatrix()) {
            // A vector and a matrix have no common shape here; their product is written with
            // `mul`.
            if (!x.IsMatrix() || !y.IsMatrix()) {
                return Fail(place, 3020, "type mismatch between '%s' and '%s'", TypeText(x).c_str(),
                            TypeText(y).c_str());
            }
            *common = MatrixType(base, x.rows < y.rows ? x.rows : y.rows, x.columns < y.columns ? x.columns : y.columns);
        } else {
            *common = VectorType(base, x.columns < y.columns ? x.columns : y.columns);
        }
        return true;
    }

    // ---- expressions
    bool Check(const Expr& expr, Value* out) {
        switch (expr.kind) {
            case ExprKind::IntLiteral: {
                // The length is tested first, so strtoll cannot overflow on a long run of digits.
                // The largest value accepted is 2147483647.
                if (expr.text.size() > 10 || std::strtoll(expr.text.c_str(), nullptr, 10) > 2147483647LL) {
                    return Fail(expr.place, 3000, "integer constant '%s' is too large", expr.text.c_str());
                }
                out->type = ScalarType(BaseType::Int);
                char* end = nullptr;
                // Reading the digits as decimal and printing them again drops leading zeros, which
                // GLSL would take as the sign of an octal number: `010` is written as `10`.
                out->text = std::to_string(std::strtol(expr.text.c_str(), &end, 10));
                return true;
            }
            case ExprKind::FloatLiteral: {
                out->type = ScalarType(BaseType::Float);
                const double number = std::strtod(expr.text.c_str(), nullptr);
                char buffer[64];
                // Nine significant digits are enough to recover any 32-bit float exactly.
                snprintf(buffer, sizeof(buffer), "%.9g", number);
                out->text = buffer;
                // `2.0` prints as `2`, which GLSL would read as an int, so `.0` is added. A point
                // or an exponent already marks a float, and the `n` in the set keeps the suffix
                // off `inf` and `nan`.
                if (out->text.find_first_of(".en") == std::string::npos) out->text += ".0";
                // A literal beyond the range of double comes out of strtod as infinity. GLSL has
                // no literal for it, so the largest finite float is written.
                if (out->text == "inf" || out->text == "nan") out->text = "3.402823466e+38";
                return true;
            }
            case ExprKind::Name: {
                if (expr.text == "true" || expr.text == "false") {
                    out->type = ScalarType(BaseType::Bool);
                    out->text = expr.text;
                    return true;
                }
                const Symbol* symbol = LookUp(expr.text);
                if (symbol == nullptr) return Fail(expr.place, 3004, "undeclared identifier '%s'", expr.text.c_str());
                out->type = symbol->type;
                // For a uniform the text stays empty and the reference is set; a caller that wants
                // the value goes through CheckValue. Locals and parameters can be assigned to,
                // uniforms cannot.
                out->uniform = symbol->uniform;
                out->text = symbol->glslName;
                out->lvalue = symbol->uniform == nullptr;
                return true;
            }
            case ExprKind::Member: return CheckMember(expr, out);
            case ExprKind::Index: return CheckIndex(expr, out);
            case ExprKind::Call: return CheckCall(expr, out);
            case ExprKind::Unary: return CheckUnary(expr, out);
            case ExprKind::Binary: return CheckBinary(expr, out);
            case ExprKind::Assign: return CheckAssign(expr, out);
            case ExprKind::Conditional: return CheckConditional(expr, out);
        }
        return Fail(expr.place, 3000, "unsupported expression");
    }

    // The usual way to evaluate an operand. Check is called directly where the unread reference
    // matters: for the base of an index, the target of an assignment and the arguments of a call.
    bool CheckValue(const Expr& expr, Value* out) { return Check(expr, out) && Materialize(out, expr.place); }

    bool CheckMember(const Expr& expr, Value* out) {
        Value base;
        if (!CheckValue(*expr.operands[0], &base)) return false;
        const std::string& name = expr.text;
        if (base.type.base == BaseType::Struct && !base.type.IsArray()) {
            for (const StructInfo::Member& member : m_structs[base.type.structIndex].members) {
                if (member.name == name) {
                    out->type = member.type;
                    out->text = base.text + "." + GlslName(name);
                    // A member can be assigned to exactly when its struct can.
                    out->lvalue = base.lvalue;
                    return true;
                }
            }
            return Fail(expr.place, 3018, "invalid subscript '%s'", name.c_str());
        }
        // The leading underscore tells matrix elements from a swizzle, since none of the swizzle
        // letters is one.
        if (base.type.IsMatrix() && !name.empty() && name[0] == '_') return MatrixSwizzle(expr, base, out);
        if (!base.type.IsVectorLike()) return Fail(expr.place, 3018, "invalid subscript '%s'", name.c_str());
        // Swizzle: one to four of xyzw or of rgba, within the vector's size.
        if (name.empty() || name.size() > 4) return Fail(expr.place, 3018, "invalid subscript '%s'", name.c_str());
        const char* sets[] = {"xyzw", "rgba"};
        std::string normalized;
        bool repeats = false;
        // Tries each letter set for the whole name, so sets cannot be mixed: `xg` fails in `xyzw`
        // at the `g` and in `rgba` at the `x`. A match is rewritten in `xyzw` letters, so `bgr`
        // becomes `zyx`.
        for (const char* set : sets) {
            normalized.clear();
            for (char c : name) {
                const char* at = std::strchr(set, c);
                // strchr would find the terminator for a zero character and give index 4, so that
                // case is excluded by hand.
                if (c == '\0' || at == nullptr) {
                    normalized.clear();
                    break;
                }
                const int index = static_cast<int>(at - set);
                // A letter beyond the vector's size ends the search at once: `.z` on a `float2` is
                // a fault.
                if (index >= base.type.columns) {
                    return Fail(expr.place, 3018, "invalid subscript '%s'", name.c_str());
                }
                if (normalized.find("xyzw"[index]) != std::string::npos) repeats = true;
                normalized += "xyzw"[index];
            }
            if (!normalized.empty()) break;
        }
        if (normalized.empty()) return Fail(expr.place, 3018, "invalid subscript '%s'", name.c_str());
        const int size = static_cast<int>(normalized.size());
        out->type = size == 1 ? ScalarType(base.type.base) : VectorType(base.type.base, size);
        // On one component the letters can only name that component, so a longer swizzle is a
        // broadcast: `s.xxx` becomes `vec3(_s)`.
        if (base.type.IsScalar() || (base.type.columns == 1)) {
            out->text = size == 1 ? base.text : GlslType(out->type) + "(" + base.text + ")";
            out->lvalue = size == 1 && base.lvalue;
        } else {
            out->text = "(" + base.text + ")." + normalized;
            // An assignable base is a plain access path, so it needs no parentheses and stays in a
            // form that can stand left of `=`.
            if (base.lvalue) out->text = base.text + "." + normalized;
            // `v.xx` can be read but not written, as one component would receive two values.
            out->lvalue = base.lvalue && !repeats;
        }
        return true;
    }

    // Matrix elements by position: _m<row><column> counts from 0, _<row><column> from 1.
    bool MatrixSwizzle(const Expr& expr, const Value& base, Value* out) {
        const std::string& name = expr.text;
        std::vector<std::pair<int, int>> elements;
        size_t at = 0;
        while (at < name.size()) {
            if (name[at] != '_') return Fail(expr.place, 3018, "invalid subscript '%s'", name.c_str());
            ++at;
            // Decided anew for each element: `_m01` and `_12` both mean row 0, column 1.
            int firstIndex = 1;
            if (at < name.size() && name[at] == 'm') {
                firstIndex = 0;
                ++at;
            }
            // Two more characters must remain, one for the row and one for the column.
            if (at + 2 > name.size()) return Fail(expr.place, 3018, "invalid subscript '%s'", name.c_str());
            const int row = name[at] - '0' - firstIndex, column = name[at + 1] - '0' - firstIndex;
            at += 2;
            // Also catches characters that are not digits: those below `0` turn negative and
            // letters come out far beyond four.
            if (row < 0 || column < 0 || row >= base.type.rows || column >= base.type.columns) {
                return Fail(expr.place, 3018, "invalid subscript '%s'", name.c_str());
            }
            elements.emplace_back(row, column);
        }
        if (elements.empty() || elements.size() > 4) {
            return Fail(expr.place, 3018, "invalid subscript '%s'", name.c_str());
        }
        // GLSL indexes a matrix by column first.
        auto element = [&](const std::pair<int, int>& rc) {
            // Row and column trade places in the text: `_m01` of a matrix `w` becomes
            // `(_w)[1][0]`.
            return "(" + base.text + ")[" + std::to_string(rc.second) + "][" + std::to_string(rc.first) + "]";
        };
        if (elements.size() == 1) {
            out->type = ScalarType(BaseType::Float);
            // lvalue stays false here and for several elements, so matrix elements named this way
            // can only be read.
            out->text = element(elements[0]);
            return true;
        }
        out->type = VectorType(BaseType::Float, static_cast<int>(elements.size()));
        out->text = GlslType(out->type) + "(";
        for (size_t i = 0; i < elements.size(); ++i) out->text += (i ? ", " : "") + element(elements[i]);
        out->text += ")";
        return true;
    }

    bool CheckIndexOperand(const Expr& expr, std::string* text, long* constant) {
        Value index;
        if (!CheckValue(expr, &index)) return false;
        // A scalar of any base is accepted and converted, so a float index becomes `int(...)`.
        if (!index.type.IsScalar()) {
            return Fail(expr.place, 3120, "array index must be a scalar, not '%s'", TypeText(index.type).c_str());
        }
        *text = ScalarConvert(index.text, index.type.base, BaseType::Int);
        *constant = expr.kind == ExprKind::IntLiteral ? std::strtol(expr.text.c_str(), nullptr, 10) : -1;
        // `constant` holds the index when it is a bare literal. Otherwise it is -1, which passes
        // the callers' tests against the size because the value is known only at run time.
        return true;
    }

    bool CheckIndex(const Expr& expr, Value* out) {
        Value base;
        // Check and not CheckValue, because an array of uniforms cannot be read as a whole and
        // would be refused before its index is applied.
        if (!Check(*expr.operands[0], &base)) return false;
        std::string index;
        long constant = -1;
        if (!CheckIndexOperand(*expr.operands[1], &index, &constant)) return false;
        const Type& type = base.type;
        if (type.IsArray()) {
            const int size = type.arraySizes.front();
            if (constant >= size) return Fail(expr.place, 3504, "array index %ld out of bounds", constant);
            *out = base;
            // The first index belongs to the first dimension, which is removed; the remaining ones
            // describe the element.
            out->type.arraySizes.erase(out->type.arraySizes.begin());
            if (base.uniform != nullptr) {
                Type element = type;
                element.arraySizes.clear();
                // The stride is the number of registers under one step of this index. For
                // `float4x4 m[2][3]` the first index moves by 4 * 3 = 12 and the second by 4, so
                // `m[i][j]` gets the offset `(_i) * 12 + (_j) * 4`.
                int stride = RegistersPerElement(element);
                for (int inner : out->type.arraySizes) stride *= inner;
                std::string term = stride == 1 ? "(" + index + ")" : "(" + index + ") * " + std::to_string(stride);
                out->registerOffset = base.registerOffset.empty() ? term : base.registerOffset + " + " + term;
            } else {
                // A local array is indexed as in the source and keeps the lvalue flag copied from
                // the base, so its elements can be assigned to.
                out->text = base.text + "[" + index + "]";
            }
            return true;
        }
        // No dimension is left to index, so a uniform is now read and the index applies to the
        // value.
        if (!Materialize(&base, expr.place)) return false;
        if (type.IsMatrix()) {
            if (constant >= type.rows) return Fail(expr.place, 3504, "matrix row %ld out of bounds", constant);
            out->type = VectorType(type.base, type.columns);
            // In HLSL an index picks a row and in GLSL a column, so the matrix is turned first.
            // The result is a temporary, which is why a row cannot be assigned to.
            out->text = "transpose(" + base.text + ")[" + index + "]";
            out->lvalue = false;
            return true;
        }
        if (type.IsVectorLike() && type.columns > 1) {
            if (constant >= type.columns) return Fail(expr.place, 3504, "vector index %ld out of bounds", constant);
            out->type = ScalarType(type.base);
            out->text = base.text + "[" + index + "]";
            out->lvalue = base.lvalue;
            return true;
        }
        return Fail(expr.place, 3121, "array, matrix or vector expected in index expression");
    }

    bool CheckUnary(const Expr& expr, Value* out) {
        Value operand;
        if (!CheckValue(*expr.operands[0], &operand)) return false;
        if (!operand.type.IsNumeric() || operand.type.IsArray()) {
            return Fail(expr.place, 3022, "operator '%s' cannot take '%s'", expr.text.c_str(),
                        TypeText(operand.type).c_str());
        }
        if (expr.text == "!") {
            Type boolType = WithBase(operand.type, BaseType::Bool);
            if (operand.type.IsMatrix()) return Fail(expr.place, 3022, "operator '!' cannot take a matrix");
            std::string converted;
            if (!Convert(operand, boolType, expr.place, &converted)) return false;
            out->type = boolType;
            // GLSL's `!` takes a single bool; a vector needs the function `not`.
            out->text = boolType.IsScalar() ? "!(" + converted + ")" : "not(" + converted + ")";
            return true;
        }
        out->type = operand.type;
        // Negation is not defined for bool, so the operand becomes an int first: `-b` is written
        // as `(-int(_b))`.
        if (out->type.base == BaseType::Bool) {
            out->type.base = BaseType::Int;
            if (!Convert(operand, out->type, expr.place, &operand.text)) return false;
        }
        // The parentheses keep two signs apart: `- -a` becomes `(-(-_a))` and not the decrement
        // `--`.
        out->text = "(" + expr.text + operand.text + ")";
        return true;
    }

    bool CheckBinary(const Expr& expr, Value* out) {
        Value left, right;
        if (!CheckValue(*expr.operands[0], &left) || !CheckValue(*expr.operands[1], &right)) return false;
        const std::string& op = expr.text;
        Type common;
        if (!CommonType(left, right, expr.place, &common)) return false;
        if (op == "&&" || op == "||") {
            // The GLSL operators take single bools and have no form for vectors.
            if (!left.type.IsScalar() || !right.type.IsScalar()) {
                return Fail(expr.place, 3022, "operator '%s' takes scalars only here", op.c_str());
            }
            out->type = ScalarType(BaseType::Bool);
            out->text = "(" + ScalarConvert(left.text, left.type.base, BaseType::Bool) + " " + op + " " +
                        ScalarConvert(right.text, right.type.base, BaseType::Bool) + ")";
            return true;
        }
        const bool arithmetic = op == "+" || op == "-" || op == "*" || op == "/" || op == "%";
        // Arithmetic on two bools is done in ints, as GLSL has none for bool. Comparisons keep the
        // bool base.
        if (arithmetic && common.base == BaseType::Bool) common.base = BaseType::Int;
        std::string a, b;
        if (!Convert(left, common, expr.place, &a) || !Convert(right, common, expr.place, &b)) return false;
        if (arithmetic) {
            out->type = common;
            // HLSL's `*` multiplies matrices element by element, while GLSL's is the matrix
            // product, which CheckMul writes for `mul`.
            if (op == "*" && common.IsMatrix()) {
                out->text = "matrixCompMult(" + a + ", " + b + ")";
            } else if (op == "%" && common.base == BaseType::Float) {
                // GLSL's `%` takes integers only. With trunc the result has the sign of the left
                // operand: -5.5 % 2 gives -5.5 - 2 * trunc(-2.75) = -1.5, whereas GLSL's `mod`
                // uses floor and would give 0.5.
                out->text = "((" + a + ") - (" + b + ") * trunc((" + a + ") / (" + b + ")))";
            } else if (op == "%" && common.IsMatrix()) {
                return Fail(expr.place, 3022, "operator '%%' cannot take matrices");
            } else {
                out->text = "(" + a + " " + op + " " + b + ")";
            }
            return true;
        }
        // Comparisons: component-wise on vectors.
        if (common.IsMatrix()) return Fail(expr.place, 3022, "comparisons of matrices are not supported");
        // The result has the operands' shape, so comparing two `float3` values gives a `bool3`.
        out->type = WithBase(common, BaseType::Bool);
        if (common.IsScalar() || common.columns == 1) {
            out->text = "(" + a + " " + op + " " + b + ")";
            return true;
        }
        // GLSL has no `<` for vectors, and its `==` on them yields one bool, so each comparison
        // has a function that works by component.
        const char* function = op == "<" ? "lessThan" : op == ">" ? "greaterThan" : op == "<=" ? "lessThanEqual"
                               : op == ">=" ? "greaterThanEqual" : op == "==" ? "equal" : "notEqual";
        out->text = std::string(function) + "(" + a + ", " + b + ")";
        return true;
    }

    bool CheckAssign(const Expr& expr, Value* out) {
        Value target, source;
        // The target is not read, so a uniform still shows as a reference and is refused as
        // constant.
        if (!Check(*expr.operands[0], &target)) return false;
        if (target.uniform != nullptr) {
            return Fail(expr.place, 3025, "l-value specifies const object");
        }
        if (!target.lvalue) return Fail(expr.place, 3025, "l-value specifies const object");
        if (target.type.IsArray() || target.type.IsSampler()) {
            return Fail(expr.place, 3020, "cannot assign to '%s'", TypeText(target.type).c_str());
        }
        if (!CheckValue(*expr.operands[1], &source)) return false;
        const std::string& op = expr.text;
        std::string converted;
        if (op != "=" && (!target.type.IsNumeric())) {
            return Fail(expr.place, 3022, "operator '%s' cannot take '%s'", op.c_str(), TypeText(target.type).c_str());
        }
        // The source takes the target's exact type, also for the compound operators: `v *= 2` on a
        // `float3` becomes `_v *= vec3(2)`.
        if (!Convert(source, target.type, expr.place, &converted)) return false;
        out->type = target.type;
        // GLSL's `*=` on matrices is the matrix product, so the element-wise form is spelled out
        // as a plain assignment.
        if (op == "*=" && target.type.IsMatrix()) {
            out->text = target.text + " = matrixCompMult(" + target.text + ", " + converted + ")";
        } else {
            out->text = target.text + " " + op + " " + converted;
        }
        return true;
    }

    bool CheckConditional(const Expr& expr, Value* out) {
        Value condition, whenTrue, whenFalse;
        if (!CheckValue(*expr.operands[0], &condition)) return false;
        // GLSL's `?:` takes one bool and does not select by component.
        if (!condition.type.IsScalar()) {
            return Fail(expr.place, 3022, "the condition of '?:' must be a scalar here");
        }
        if (!CheckValue(*expr.operands[1], &whenTrue) || !CheckValue(*expr.operands[2], &whenFalse)) return false;
        Type common;
        if (!CommonType(whenTrue, whenFalse, expr.place, &common)) return false;
        std::string a, b;
        // Both branches must have the same type in GLSL, so each is converted to the common one.
        if (!Convert(whenTrue, common, expr.place, &a) || !Convert(whenFalse, common, expr.place, &b)) return false;
        out->type = common;
        out->text = "(" + ScalarConvert(condition.text, condition.type.base, BaseType::Bool) + " ? " + a + " : " + b + ")";
        return true;
    }

    // ---- calls
    bool CheckArguments(const Expr& expr, size_t count, std::vector<Value>* values) {
        // The count must match exactly, and the message names the number that was passed.
        if (expr.operands.size() != count) {
            return Fail(expr.place, 3013, "'%s': no matching %zu parameter intrinsic function", expr.text.c_str(),
                        expr.operands.size());
        }
        values->resize(count);
        for (size_t i = 0; i < count; ++i) {
            if (!Check(*expr.operands[i], &(*values)[i])) return false;
            // A sampler argument stays a reference for CheckTexture; everything else is read from
            // its registers here.
            if (!(*values)[i].type.IsSampler() && !Materialize(&(*values)[i], expr.operands[i]->place)) return false;
        }
        return true;
    }

    // Guards the code that follows, which relies on rows, columns and a base that converts.
    bool RequireNumeric(const Expr& expr, const std::vector<Value>& values) {
        for (size_t i = 0; i < values.size(); ++i) {
            if (!values[i].type.IsNumeric() || values[i].type.IsArray()) {
                return Fail(expr.operands[i]->place, 3013, "'%s': argument %zu of type '%s' does not fit",
                            expr.text.c_str(), i + 1, TypeText(values[i].type).c_str());
            }
        }
        return true;
    }

    // A component-wise intrinsic over `count` float arguments of one shape.
    bool ComponentWise(const Expr& expr, size_t count, const char* glslFunction, Value* out,
                       bool vectorOnly = false) {
        std::vector<Value> values;
        if (!CheckArguments(expr, count, &values) || !RequireNumeric(expr, values)) return false;
        Type common = values[0].type;
        for (size_t i = 1; i < count; ++i) {
            // A carrier for the type found so far. CommonType takes two Values but looks only at
            // their types, so the text is left empty.
            Value accumulated;
            accumulated.type = common;
            if (!CommonType(accumulated, values[i], expr.place, &common)) return false;
        }
        // These intrinsics compute in float whatever they are given, so `max` of two ints gives a
        // float here.
        common.base = BaseType::Float;
        if (vectorOnly && common.IsMatrix()) {
            return Fail(expr.place, 3013, "'%s' does not take matrices", expr.text.c_str());
        }
        std::string text = std::string(glslFunction) + "(";
        for (size_t i = 0; i < count; ++i) {
            std::string converted;
            // Converting each argument to the common shape avoids relying on the overloads of the
            // GLSL function. With `float3` operands, `lerp(a, b, 0.5)` becomes `mix(_a, _b,
            // vec3(0.5))`.
            if (!Convert(values[i], common, expr.operands[i]->place, &converted)) return false;
            text += (i ? ", " : "") + converted;
        }
        out->type = common;
        out->text = text + ")";
        return true;
    }

    // A length of one needs the scalar type, which is how the callers can pass a component count
    // straight through.
    bool ToFloatVector(const Value& value, int size, Place place, std::string* text) {
        return Convert(value, size == 1 ? ScalarType(BaseType::Float) : VectorType(BaseType::Float, size), place,
                       text);
    }

    bool CheckTexture(const Expr& expr, Value* out, BaseType kind, int coordinates, const char* function) {
        std::vector<Value> values;
        if (!CheckArguments(expr, 2, &values)) return false;
        const Value& sampler = values[0];
        if (!sampler.type.IsSampler() || sampler.uniform == nullptr) {
            return Fail(expr.operands[0]->place, 3013, "'%s': the first argument must be a sampler", expr.text.c_str());
        }
        const Uniform& uniform = *sampler.uniform;
        // The lookup creates the entry for this register on first use. TranslateEntry reads it
        // later to choose the GLSL type of the sampler.
        BaseType& used = m_samplerKinds[uniform.first];
        // A variable declared as plain `sampler` takes its kind from its earlier uses, so
        // `texCUBE` after `tex2D` on it is refused. One declared with a kind is held to that kind.
        // GLSL needs a single type for each sampler.
        const BaseType declared = uniform.type.base == BaseType::Sampler ? used : uniform.type.base;
        if (declared != BaseType::Sampler && declared != BaseType::Void && declared != kind) {
            return Fail(expr.place, 3013, "'%s': sampler register s%d is used as two kinds of texture",
                        expr.text.c_str(), uniform.first);
        }
        used = kind;
        if (!RequireNumeric(expr, {values[1]})) return false;
        // Stated separately because Convert would broadcast a single scalar over the missing
        // coordinates.
        if (values[1].type.IsMatrix() || values[1].type.Components() < coordinates) {
            return Fail(expr.operands[1]->place, 3017, "'%s': coordinates of type '%s' are too small",
                        expr.text.c_str(), TypeText(values[1].type).c_str());
        }
        std::string coordinatesText;
        // Surplus components are dropped, so `tex2D` with a `float4` uses its first two.
        // `tex2Dproj` asks for four, since textureProj divides by the last one.
        if (!ToFloatVector(values[1], coordinates, expr.operands[1]->place, &coordinatesText)) return false;
        out->type = VectorType(BaseType::Float, 4);
        out->text = std::string(function) + "(" + SamplerName(uniform) + ", " + coordinatesText + ")";
        return true;
    }

    bool CheckMul(const Expr& expr, Value* out) {
        std::vector<Value> values;
        if (!CheckArguments(expr, 2, &values) || !RequireNumeric(expr, values)) return false;
        Value& a = values[0];
        Value& b = values[1];
        if (a.type.IsScalar() || b.type.IsScalar()) {
            Type common;
            if (!CommonType(a, b, expr.place, &common)) return false;
            if (common.base == BaseType::Bool) common.base = BaseType::Int;
            std::string x, y;
            if (!Convert(a, common, expr.place, &x) || !Convert(b, common, expr.place, &y)) return false;
            out->type = common;
            out->text = "(" + x + " * " + y + ")";
            return true;
        }
        const bool aMatrix = a.type.IsMatrix();
        const bool bMatrix = b.type.IsMatrix();
        std::string x, y;
        if (!aMatrix && !bMatrix) {
            // The longer vector is cut: `mul` of a `float3` and a `float4` is the dot product of
            // three components.
            const int size = a.type.columns < b.type.columns ? a.type.columns : b.type.columns;
            if (!ToFloatVector(a, size, expr.place, &x) || !ToFloatVector(b, size, expr.place, &y)) return false;
            out->type = ScalarType(BaseType::Float);
            out->text = "dot(" + x + ", " + y + ")";
            return true;
        }
        if (!aMatrix) {  // row vector times matrix
            // The vector needs a component for each row; surplus ones are truncated. A `float4`
            // times a `float3x2` uses xyz and gives a `float2`.
            if (a.type.columns < b.type.rows) return MulMismatch(expr, a, b);
            if (!ToFloatVector(a, b.type.rows, expr.place, &x)) return false;
            out->type = VectorType(BaseType::Float, b.type.columns);
            // GLSL also reads a vector on the left as a row, so the operands keep their order.
            out->text = "(" + x + " * " + b.text + ")";
            return true;
        }
        if (!bMatrix) {  // matrix times column vector
            // Here the vector must cover the columns: a `float3x4` times a `float4` gives a
            // `float3`.
            if (b.type.columns < a.type.columns) return MulMismatch(expr, a, b);
            if (!ToFloatVector(b, a.type.columns, expr.place, &y)) return false;
            out->type = VectorType(BaseType::Float, a.type.rows);
            out->text = "(" + a.text + " * " + y + ")";
            return true;
        }
        // Inner sizes must agree exactly; unlike vectors, matrices are not truncated here. A
        // `float2x3` times a `float3x4` gives a `float2x4`.
        if (a.type.columns != b.type.rows) return MulMismatch(expr, a, b);
        out->type = MatrixType(BaseType::Float, a.type.rows, b.type.columns);
        out->text = "(" + a.text + " * " + b.text + ")";
        return true;
    }

    bool MulMismatch(const Expr& expr, const Value& a, const Value& b) {
        return Fail(expr.place, 3013, "'mul': no matching overload for '%s' and '%s'", TypeText(a.type).c_str(),
                    TypeText(b.type).c_str());
    }

    bool CheckConstructor(const Expr& expr, const Type& target, Value* out) {
        if (target.IsSampler() || target.base == BaseType::Void || target.base == BaseType::Struct) {
            return Fail(expr.place, 3000, "'%s' cannot be constructed", expr.text.c_str());
        }
        std::vector<Value> values;
        if (!CheckArguments(expr, expr.operands.size(), &values) || !RequireNumeric(expr, values)) return false;
        if (values.empty()) return Fail(expr.place, 3014, "incorrect number of arguments to '%s'", expr.text.c_str());
        // One scalar fills the whole target. Going through Convert makes `float3x3(0)` fill each
        // element and not just the diagonal.
        if (values.size() == 1 && values[0].type.IsScalar()) {
            std::string converted;
            if (!Convert(values[0], target, expr.place, &converted)) return false;
            out->type = target;
            out->text = target.Components() == 1 ? converted : converted;
            return true;
        }
        int total = 0;
        std::string arguments;
        for (size_t i = 0; i < values.size(); ++i) {
            const Type& type = values[i].type;
            if (type.IsMatrix()) return Fail(expr.operands[i]->place, 3014, "matrix arguments are not supported here");
            total += type.Components();
            std::string converted;
            // Each argument keeps its size and changes only its base: `float4(v, 1)` with a
            // `float3` v becomes `vec4(_v, float(1))`.
            if (!Convert(values[i], WithBase(type, target.base), expr.operands[i]->place, &converted)) return false;
            arguments += (i ? ", " : "") + converted;
        }
        // Components must add up exactly. A `float4` passed alone to `float3(...)` has one too
        // many and is refused, though an implicit conversion would truncate it.
        if (total != target.Components()) {
            return Fail(expr.place, 3014, "incorrect number of arguments to numeric-type constructor");
        }
        out->type = target;
        if (target.IsMatrix()) {
            // Arguments come row by row; GLSL fills columns, so build the transpose and turn it.
            const Type transposed = MatrixType(BaseType::Float, target.columns, target.rows);
            // For `float2x3(1, 2, 3, 4, 5, 6)` the inner matrix is a `mat2x3` whose first column
            // is 1, 2, 3; turning it makes that the first row, as the source means it.
            out->text = "transpose(" + GlslType(transposed) + "(" + arguments + "))";
        } else {
            out->text = GlslType(target) + "(" + arguments + ")";
        }
        return true;
    }

    bool CheckCall(const Expr& expr, Value* out) {
        const std::string& name = expr.text;
        Type constructed;
        // Constructors are recognised before the intrinsics, because a call node does not say
        // which of the two it is.
        if (BuiltinTypeFromName(name, &constructed)) {
            if (constructed.rows > 1 && constructed.base != BaseType::Float) {
                return Fail(expr.place, 3000, "matrices of '%s' are not supported", name.c_str());
            }
            return CheckConstructor(expr, constructed, out);
        }
        struct Simple {
            const char* name;
            size_t arguments;
            const char* glsl;
            bool vectorOnly;
        };
        // Intrinsics that differ between the languages at most in name, such as `frac` and
        // `fract`. Adding one here is right only if its arguments share one shape and its result
        // has that shape too.
        static const Simple kComponentWise[] = {
            {"lerp", 3, "mix", true},       {"saturate", 1, "zq_saturate", true}, {"max", 2, "max", true},
            {"min", 2, "min", true},         {"clamp", 3, "clamp", true},          {"sqrt", 1, "sqrt", true},
            {"rsqrt", 1, "inversesqrt", true}, {"exp2", 1, "exp2", true},          {"exp", 1, "exp", true},
            {"log2", 1, "log2", true},       {"log", 1, "log", true},              {"floor", 1, "floor", true},
            {"ceil", 1, "ceil", true},       {"frac", 1, "fract", true},           {"abs", 1, "abs", true},
            {"sin", 1, "sin", true},         {"cos", 1, "cos", true},              {"pow", 2, "pow", true},
            {"step", 2, "step", true},       {"sign", 1, "sign", true},            {"reflect", 2, "reflect", true},
        };
        for (const Simple& simple : kComponentWise) {
            if (name == simple.name) {
                if (!ComponentWise(expr, simple.arguments, simple.glsl, out, simple.vectorOnly)) return false;
                // Asks TranslateEntry for the definition of `zq_saturate`, which GLSL does not
                // have.
                if (name == "saturate") m_usesSaturate = true;
                return true;
            }
        }
        if (name == "mul") return CheckMul(expr, out);
        if (name == "tex2D") return CheckTexture(expr, out, BaseType::Sampler2D, 2, "texture");
        if (name == "tex2Dproj") return CheckTexture(expr, out, BaseType::Sampler2D, 4, "textureProj");
        if (name == "texCUBE") return CheckTexture(expr, out, BaseType::SamplerCube, 3, "texture");
        if (name == "tex3D") return CheckTexture(expr, out, BaseType::Sampler3D, 3, "texture");
        std::vector<Value> values;
        if (name == "dot" || name == "distance") {
            if (!CheckArguments(expr, 2, &values) || !RequireNumeric(expr, values)) return false;
            if (values[0].type.IsMatrix() || values[1].type.IsMatrix()) {
                return Fail(expr.place, 3013, "'%s' does not take matrices", name.c_str());
            }
            // The shorter argument sets the size and the longer one is truncated to it.
            const int size = values[0].type.columns < values[1].type.columns ? values[0].type.columns
                                                                              : values[1].type.columns;
            std::string a, b;
            if (!ToFloatVector(values[0], size, expr.place, &a) || !ToFloatVector(values[1], size, expr.place, &b)) {
                return false;
            }
            out->type = ScalarType(BaseType::Float);
            out->text = name + "(" + a + ", " + b + ")";
            return true;
        }
        if (name == "length" || name == "normalize") {
            if (!CheckArguments(expr, 1, &values) || !RequireNumeric(expr, values)) return false;
            if (values[0].type.IsMatrix()) return Fail(expr.place, 3013, "'%s' does not take matrices", name.c_str());
            std::string a;
            if (!ToFloatVector(values[0], values[0].type.columns, expr.place, &a)) return false;
            // `length` gives one float, `normalize` a float vector of the argument's size.
            out->type = name == "length" ? ScalarType(BaseType::Float) : WithBase(values[0].type, BaseType::Float);
            out->text = name + "(" + a + ")";
            return true;
        }
        if (name == "cross") {
            if (!CheckArguments(expr, 2, &values) || !RequireNumeric(expr, values)) return false;
            std::string a, b;
            for (const Value& value : values) {
                // Longer vectors pass and are cut to xyz below, but a scalar is not broadcast.
                if (value.type.IsMatrix() || value.type.columns < 3) {
                    return Fail(expr.place, 3013, "'cross' takes float3 arguments");
                }
            }
            if (!ToFloatVector(values[0], 3, expr.place, &a) || !ToFloatVector(values[1], 3, expr.place, &b)) return false;
            out->type = VectorType(BaseType::Float, 3);
            out->text = "cross(" + a + ", " + b + ")";
            return true;
        }
        if (name == "transpose") {
            if (!CheckArguments(expr, 1, &values) || !RequireNumeric(expr, values)) return false;
            if (!values[0].type.IsMatrix()) return Fail(expr.place, 3013, "'transpose' takes a matrix");
            out->type = MatrixType(BaseType::Float, values[0].type.columns, values[0].type.rows);
            out->text = "transpose(" + values[0].text + ")";
            return true;
        }
        // Reached by any name that is neither a type nor an intrinsic listed above.
        return Fail(expr.place, 3004, "undeclared identifier '%s'", name.c_str());
    }

    // ---- statements
    void Line(int depth, const std::string& text) {
        m_body.append(static_cast<size_t>(depth) * 4, ' ');
        m_body += text;
        m_body += '\n';
    }

    bool CheckStatement(const Stmt& stmt, int depth) {
        switch (stmt.kind) {
            // Writes nothing. Where GLSL needs a statement, the braces from CheckNested stand in
            // for it.
            case StmtKind::Empty: return true;
            case StmtKind::Block: {
                Line(depth, "{");
                // Locals of the block live in this scope. A failure leaves it on the stack, which
                // does no harm because the whole translation is given up then.
                m_scopes.emplace_back();
                for (const auto& inner : stmt.body) {
                    if (!CheckStatement(*inner, depth + 1)) return false;
                }
                m_scopes.pop_back();
                Line(depth, "}");
                return true;
            }
            case StmtKind::Declaration: {
                Type type;
                if (!ResolveType(stmt.typeName, stmt.place, &type)) return false;
                if (type.base == BaseType::Void || type.IsSampler()) {
                    return Fail(stmt.place, 3000, "local variables of type '%s' are not supported",
                                stmt.typeName.c_str());
                }
                // Each declarator becomes a GLSL statement of its own, so `float a = 1, b = a;`
                // gives two lines and the second can use the first.
                for (const Declarator& declarator : stmt.declarators) {
                    Type declared = type;
                    declared.arraySizes = declarator.arraySizes;
                    std::string text = GlslType(type) + " " + GlslName(declarator.name);
                    // GLSL gets the sizes after the name, as in `vec3 _w[4]`.
                    for (int size : declarator.arraySizes) AppendArraySize(&text, size);
                    if (declarator.init != nullptr) {
                        if (declared.IsArray()) {
                            return Fail(declarator.place, 3000, "array initializers are not supported");
                        }
                        Value init;
                        if (!CheckValue(*declarator.init, &init)) return false;
                        std::string converted;
                        if (!Convert(init, declared, declarator.init->place, &converted)) return false;
                        text += " = " + converted;
                    }
                    // Declared after its initialiser was checked, so in `float x = x;` the right
                    // side means an outer `x`, or is undeclared. GLSL starts the scope at the same
                    // point.
                    if (!Declare(declarator.name, declarator.place, declared)) return false;
                    Line(depth, text + ";");
                }
                return true;
            }
            case StmtKind::Expression: {
                Value value;
                if (!CheckValue(*stmt.expr, &value)) return false;
                // The value is unused; the statement matters for the assignment in its text.
                Line(depth, value.text + ";");
                return true;
            }
            case StmtKind::Return: {
                if (stmt.expr == nullptr) {
                    if (m_returnType.base != BaseType::Void) return Fail(stmt.place, 3080, "function must return a value");
                    Line(depth, "return;");
                    return true;
                }
                if (m_returnType.base == BaseType::Void) return Fail(stmt.place, 3079, "void functions cannot return a value");
                Value value;
                if (!CheckValue(*stmt.expr, &value)) return false;
                std::string converted;
                // The result converts like an assignment, so a `float4` may be returned from a
                // `float3` function and is truncated.
                if (!Convert(value, m_returnType, stmt.expr->place, &converted)) return false;
                Line(depth, "return " + converted + ";");
                return true;
            }
            case StmtKind::If: {
                std::string condition;
                // The condition is checked before anything is written, because its text belongs in
                // the line above the branches.
                if (!CheckCondition(*stmt.expr, &condition)) return false;
                Line(depth, "if (" + condition + ")");
                if (!CheckNested(*stmt.body[0], depth)) return false;
                if (stmt.body.size() > 1) {
                    Line(depth, "else");
                    if (!CheckNested(*stmt.body[1], depth)) return false;
                }
                return true;
            }
            case StmtKind::For: {
                // The loop variable gets a scope around the whole loop, matched by braces in the
                // output, so two loops can both declare `i`.
                m_scopes.emplace_back();
                Line(depth, "{");
                // The initialiser is written as statements before the loop, because a declaration
                // with several variables takes several lines. `for (int i = 0; i < 4; i += 1)`
                // becomes `int _i = 0;` and then `for (; (_i < 4); _i += 1)`.
                if (!CheckStatement(*stmt.body[0], depth + 1)) return false;
                // A loop without a condition runs as `true`.
                std::string condition = "true";
                if (stmt.expr != nullptr && !CheckCondition(*stmt.expr, &condition)) return false;
                std::string step;
                // The step is checked before the body, since the loop's header is written first.
                // It also keeps names declared in the body out of its sight.
                if (stmt.step != nullptr) {
                    Value value;
                    if (!CheckValue(*stmt.step, &value)) return false;
                    step = value.text;
                }
                Line(depth + 1, "for (; " + condition + "; " + step + ")");
                if (!CheckNested(*stmt.body[1], depth + 1)) return false;
                Line(depth, "}");
                m_scopes.pop_back();
                return true;
            }
        }
        return Fail(stmt.place, 3000, "unsupported statement");
    }

    bool CheckNested(const Stmt& stmt, int depth) {
        // A block writes its own braces and opens its own scope.
        if (stmt.kind == StmtKind::Block) return CheckStatement(stmt, depth);
        // Any other statement gets braces, because it may turn into no line at all or into
        // several, and all of them must stay under the `if`, `else` or `for`.
        Line(depth, "{");
        m_scopes.emplace_back();
        const bool ok = CheckStatement(stmt, depth + 1);
        m_scopes.pop_back();
        Line(depth, "}");
        return ok;
    }

    bool CheckCondition(const Expr& expr, std::string* text) {
        Value value;
        if (!CheckValue(expr, &value)) return false;
        // Vectors are refused; a scalar of another base is converted, so `if (i)` becomes `if
        // (bool(_i))`.
        if (!value.type.IsScalar()) {
            return Fail(expr.place, 3019, "the condition must be a scalar, not '%s'", TypeText(value.type).c_str());
        }
        *text = ScalarConvert(value.text, value.type.base, BaseType::Bool);
        return true;
    }

    // ---- the entry point and its interface
    struct Binding {
        std::string glslVariable;  // where the value lives outside the function
        Type type;                 // the member's own type
        std::string access;        // the member's path from the parameter or result
    };

    // The GLSL variable of a semantic for one direction, declaring it once.
    bool BindSemantic(const std::string& semantic, Place place, bool input, std::string* variable) {
        uint32_t usage = 0, index = 0;
        // Inputs and outputs are matched by semantic alone, so one without it could not be
        // connected to anything.
        if (semantic.empty()) return Fail(place, 3502, "'main': input or output is missing a semantic");
        if (!ParseSemanticName(semantic, &usage, &index)) {
            return Fail(place, 3502, "invalid semantic '%s'", semantic.c_str());
        }
        // Built from the parsed numbers, so `COLOR` and `color0` count as the same output.
        const std::string key = std::to_string(usage) + "_" + std::to_string(index);
        char suffix[64];
        static const char* const kNames[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE",
                                             "TEXCOORD", "TANGENT",     "BINORMAL",     "TESSFACTOR", "POSITIONT",
                                             "COLOR",    "FOG",         "DEPTH",        "SAMPLE"};
        // Uses the table's spelling and always an index. A vertex output written `texcoord` and a
        // pixel input `TEXCOORD0` therefore both become `zq_v_TEXCOORD0`, the name by which the
        // two stages meet.
        snprintf(suffix, sizeof(suffix), "%s%u", kNames[usage], index);
        if (input) {
            for (const InputSemantic& seen : m_inputs) {
                if (seen.usage == usage && seen.usageIndex == index) {
                    return Fail(place, 3503, "semantic '%s' is used twice", semantic.c_str());
                }
            }
            m_inputs.push_back({usage, index});
            if (m_stage == Stage::Vertex) {
                *variable = std::string("zq_a_") + suffix;
                // The location is the input's position in m_inputs, the list handed back in
                // Translation::inputs: the third input gets location 2. Inputs must therefore be
                // bound once and in the order of the parameters.
                m_declarations += "layout(location = " + std::to_string(m_inputs.size() - 1) + ") in vec4 " +
                                  *variable + ";\n";
                return true;
            }
            if (usage == kUsagePosition) {
                *variable = "gl_FragCoord";
                return true;
            }
            *variable = std::string("zq_v_") + suffix;
            // Variables between the stages are `vec4` whatever the member's size, so both sides
            // agree even if one declares a `float2` and the other a `float3`.
            m_declarations += "in vec4 " + *variable + ";\n";
            return true;
        }
        if (m_outputKeys.count(key) != 0) return Fail(place, 3503, "semantic '%s' is used twice", semantic.c_str());
        m_outputKeys[key] = true;
        if (m_stage == Stage::Vertex) {
            if (usage == kUsagePosition) {
                if (index != 0) return Fail(place, 3502, "invalid vertex shader output semantic '%s'", semantic.c_str());
                // TranslateEntry checks this flag after the outputs are bound.
                m_writesPosition = true;
                *variable = "gl_Position";
                return true;
            }
            if (usage == kUsagePsize) {
                *variable = "gl_PointSize";
                return true;
            }
            *variable = std::string("zq_v_") + suffix;
            m_declarations += "out vec4 " + *variable + ";\n";
            return true;
        }
        if (usage == kUsageDepth) {
            *variable = "gl_FragDepth";
            return true;
        }
        // A pixel shader can write depth and four colours. The colour's index is its output
        // location, so COLOR2 goes to location 2.
        if (usage != kUsageColor || index > 3) {
            return Fail(place, 3502, "invalid pixel shader output semantic '%s'", semantic.c_str());
        }
        *variable = std::string("zq_o_") + suffix;
        m_declarations += "layout(location = " + std::to_string(index) + ") out vec4 " + *variable + ";\n";
        return true;
    }

    // Flattens a parameter or result into its semantic bindings.
    bool Bindings(const Type& type, const std::string& semantic, Place place, bool input, std::vector<Binding>* out) {
        if (type.base == BaseType::Struct && !type.IsArray()) {
            // Two sources for one semantic would conflict, so a struct parameter or result must
            // not have its own.
            if (!semantic.empty()) return Fail(place, 3502, "a struct takes its semantics from its members");
            for (const StructInfo::Member& member : m_structs[type.structIndex].members) {
                // Struct and matrix members do not fit the single `vec4` that a semantic stands
                // for.
                if (!member.type.IsVectorLike()) {
                    return Fail(place, 3502, "member '%s' of type '%s' cannot carry a semantic", member.name.c_str(),
                                TypeText(member.type).c_str());
                }
                Binding binding;
                binding.type = member.type;
                binding.access = "." + GlslName(member.name);
                if (!BindSemantic(member.semantic, place, input, &binding.glslVariable)) return false;
                // The order of the members is kept, and for vertex inputs that order sets the
                // locations.
                out->push_back(std::move(binding));
            }
            return true;
        }
        if (!type.IsVectorLike()) {
            return Fail(place, 3502, "type '%s' cannot carry a semantic", TypeText(type).c_str());
        }
        Binding binding;
        binding.type = type;
        if (!BindSemantic(semantic, place, input, &binding.glslVariable)) return false;
        // `access` stays empty, because the parameter or result is itself the value.
        out->push_back(std::move(binding));
        return true;
    }

    static std::string FromVec4(const std::string& variable, const Type& type) {
        // The variable has four components, and the swizzle keeps as many as the member has. A
        // `float2` with TEXCOORD0 reads `zq_a_TEXCOORD0.xy` in a vertex shader.
        static const char* const kSwizzles[] = {"", ".x", ".xy", ".xyz", ""};
        std::string text = variable + kSwizzles[type.columns];
        if (variable == "gl_FragCoord" || type.base == BaseType::Float) return text;
        const char* scalar = type.base == BaseType::Int ? "int" : "bool";
        const char* vector = type.base == BaseType::Int ? "ivec" : "bvec";
        // Interface variables hold floats, so int and bool members are converted, as in
        // `ivec4(zq_a_BLENDINDICES0)`.
        return (type.columns == 1 ? std::string(scalar) : vector + std::to_string(type.columns)) + "(" + text + ")";
    }

    static std::string ToVec4(const std::string& value, const Type& type, const std::string& variable) {
        // These two built-ins are single floats, so a vector gives its first component.
        if (variable == "gl_PointSize" || variable == "gl_FragDepth") {
            return type.columns == 1 ? "float(" + value + ")" : "float((" + value + ").x)";
        }
        // Missing components are filled from 0, 0, 0, 1: a `float2` becomes `vec4(v, 0.0, 1.0)`
        // and a `float3` becomes `vec4(v, 1.0)`.
        static const char* const kPadding[] = {"", ", 0.0, 0.0, 1.0", ", 0.0, 1.0", ", 1.0", ""};
        const std::string asFloat =
            type.base == BaseType::Float ? value
                                         : (type.columns == 1 ? "float" : "vec" + std::to_string(type.columns)) + "(" + value + ")";
        if (type.columns == 4) return asFloat;
        return "vec4(" + asFloat + kPadding[type.columns] + ")";
    }

    bool TranslateEntry(const Function& entry, Translation* out) {
        if (!ResolveType(entry.returnType, entry.place, &m_returnType)) return false;
        // The scope of the parameters, inside that of the uniforms. The body's block adds its own.
        m_scopes.emplace_back();
        std::string signature;
        std::string wrapper;
        std::vector<std::string> arguments;
        for (const Parameter& parameter : entry.parameters) {
            // Values enter through parameters and leave through the return value; an empty
            // qualifier and `in` are the ones that pass.
            if (parameter.qualifier == "out" || parameter.qualifier == "inout" || parameter.qualifier == "uniform") {
                return Fail(parameter.place, 3500, "'%s' parameters are not supported", parameter.qualifier.c_str());
            }
            Type type;
            if (!ResolveType(parameter.typeName, parameter.place, &type)) return false;
            std::vector<Binding> bindings;
            if (!Bindings(type, parameter.semantic, parameter.place, true, &bindings)) return false;
            if (!Declare(parameter.name, parameter.place, type)) return false;
            const std::string name = GlslName(parameter.name);
            // The entry point becomes an ordinary function, `zq_entry`, that takes the parameters
            // by value, so its body may change them as HLSL allows. The wrapper text collects the
            // lines of `main` that fill them from the interface variables.
            signature += (signature.empty() ? "" : ", ") + GlslType(type) + " " + name;
            wrapper += "    " + GlslType(type) + " " + name + ";\n";
            for (const Binding& binding : bindings) {
                wrapper += "    " + name + binding.access + " = " + FromVec4(binding.glslVariable, binding.type) + ";\n";
            }
            arguments.push_back(name);
        }
        std::vector<Binding> results;
        if (m_returnType.base != BaseType::Void) {
            if (!Bindings(m_returnType, entry.returnSemantic, entry.place, false, &results)) return false;
        }
        // Can be judged before the body, since the outputs come from the return type and its
        // semantics and not from what the body does.
        if (m_stage == Stage::Vertex && !m_writesPosition) {
            return Fail(entry.place, 4502, "vertex shader must write an output with the POSITION semantic");
        }
        // Must run before the text is put together below, because it fills m_body, m_samplerKinds
        // and m_usesSaturate.
        if (!CheckStatement(*entry.body, 0)) return false;
        if (!ReturnsOnEveryPath(*entry.body) && m_returnType.base != BaseType::Void) {
            return Fail(entry.place, 3080, "'%s': function must return a value", entry.name.c_str());
        }
        std::string glsl = "#version 450 core\n";
        glsl += m_stage == Stage::Vertex ? "// vertex shader\n" : "// pixel shader\n";
        // A bank is declared in full once any uniform lies in it, so the register number is also
        // the array index.
        if (UsesBank('c')) glsl += "uniform vec4 zq_c[" + std::to_string(kFloatRegisters) + "];\n";
        if (UsesBank('i')) glsl += "uniform ivec4 zq_i[" + std::to_string(kIntRegisters) + "];\n";
        if (UsesBank('b')) glsl += "uniform bool zq_b[" + std::to_string(kBoolRegisters) + "];\n";
        for (const Uniform& uniform : m_uniforms) {
            if (uniform.bank != 's') continue;
            BaseType kind = uniform.type.base;
            // A plain `sampler` gets the kind that CheckTexture recorded for its register. If it
            // is never sampled, `sampler2D` is as good as any.
            if (kind == BaseType::Sampler) {
                auto used = m_samplerKinds.find(uniform.first);
                kind = used == m_samplerKinds.end() ? BaseType::Sampler2D : used->second;
            }
            const char* name = kind == BaseType::SamplerCube ? "samplerCube" : kind == BaseType::Sampler3D ? "sampler3D"
                                                                                                           : "sampler2D";
            glsl += std::string("uniform ") + name + " " + SamplerName(uniform) + ";\n";
        }
        glsl += m_declarations;
        // The order of m_structs puts each struct after those it contains, as GLSL requires.
        for (const StructInfo& info : m_structs) {
            glsl += "struct " + GlslName(info.name) + "\n{\n";
            for (const StructInfo::Member& member : info.members) {
                glsl += "    " + GlslType(member.type) + " " + GlslName(member.name) + ";\n";
            }
            if (info.members.empty()) glsl += "    int zq_empty;\n";  // GLSL has no empty structs
            glsl += "};\n";
        }
        if (m_usesSaturate) {
            // A macro serves floats and vectors of each size with one line, because clamp accepts
            // float limits for all of them.
            glsl += "#define zq_saturate(x) clamp((x), 0.0, 1.0)\n";
        }
        // m_body begins with the opening brace of the function's block, so the signature is
        // followed by it directly.
        glsl += GlslType(m_returnType) + " zq_entry(" + signature + ")\n" + m_body;
        glsl += "void main()\n{\n" + wrapper;
        std::string call = "zq_entry(";
        for (size_t i = 0; i < arguments.size(); ++i) call += (i ? ", " : "") + arguments[i];
        call += ")";
        if (m_returnType.base == BaseType::Void) {
            glsl += "    " + call + ";\n";
        } else {
            // The result is stored first, so that several outputs can be taken from it with a
            // single call.
            glsl += "    " + GlslType(m_returnType) + " zq_result = " + call + ";\n";
            for (const Binding& binding : results) {
                glsl += "    " + binding.glslVariable + " = " +
                        ToVec4("zq_result" + binding.access, binding.type, binding.glslVariable) + ";\n";
            }
        }
        glsl += "}\n";
        // The output is touched only here, after the last check, so a failed translation leaves it
        // as it was.
        out->glsl = std::move(glsl);
        out->inputs = m_inputs;
        return true;
    }

    static bool ReturnsOnEveryPath(const Stmt& stmt) {
        switch (stmt.kind) {
            case StmtKind::Return: return true;
            case StmtKind::Block:
                // One statement that surely returns is enough, as control cannot get past it.
                for (const auto& inner : stmt.body) {
                    if (ReturnsOnEveryPath(*inner)) return true;
                }
                return false;
            // Without an `else` the condition may be false and control goes on, so such an `if`
            // never counts.
            case StmtKind::If: return stmt.body.size() > 1 && ReturnsOnEveryPath(*stmt.body[0]) &&
                                      ReturnsOnEveryPath(*stmt.body[1]);
            // A loop counts as not returning, since its body may run zero times.
            default: return false;
        }
    }

    bool UsesBank(char bank) const {
        for (const Uniform& uniform : m_uniforms) {
            if (uniform.bank == bank) return true;
        }
        return false;
    }

    const Program& m_program;
    Stage m_stage;
    Diagnostics* m_diagnostics;
    std::vector<StructInfo> m_structs;
    std::vector<Uniform> m_uniforms;
    // Starts with the one scope for uniforms that ResolveGlobals fills; the last element is the
    // innermost scope.
    std::vector<std::map<std::string, Symbol>> m_scopes = std::vector<std::map<std::string, Symbol>>(1);
    // Keyed by sampler register, which belongs to one variable because ResolveGlobals lets no
    // ranges overlap.
    std::map<int, BaseType> m_samplerKinds;
    std::map<std::string, bool> m_outputKeys;
    // In the order of binding; for a vertex shader the position in this list is the attribute
    // location.
    std::vector<InputSemantic> m_inputs;
    std::string m_declarations;
    std::string m_body;
    // Set at the start of TranslateEntry, before the body is walked, because return statements
    // convert to it.
    Type m_returnType;
    bool m_writesPosition = false;
    bool m_usesSaturate = false;
};

}  // namespace

bool Translate(const Program& program, const char* entryPoint, Stage stage, Translation* out,
               Diagnostics* diagnostics) {
    Translator translator(program, stage, diagnostics);
    // `out` is filled only when the result is true; otherwise `diagnostics` holds the first fault.
    // A Diagnostics that has already failed makes the result false even if the walk succeeds.
    return translator.Run(entryPoint, out) && !diagnostics->failed;
}

}  // namespace d3dx::hlsl
