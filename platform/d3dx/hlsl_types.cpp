// Built-in type names.
#include "platform/d3dx/hlsl_types.h"

#include <cstring>

namespace d3dx::hlsl {

// Builds and compares the shader language's value types and finds the built-in one that a word
// names. The constructors start from a default Type and set only the fields that differ from it,
// and BuiltinTypeFromName hands them the numbers it parsed. Equality takes in isVector, so float
// and float1 are different types although both have one row and one column.
bool Type::operator==(const Type& other) const {
    return base == other.base && rows == other.rows && columns == other.columns && isVector == other.isVector &&
           structIndex == other.structIndex && arraySizes == other.arraySizes;
}

Type ScalarType(BaseType base) {
    Type type;
    type.base = base;
    return type;
}

Type VectorType(BaseType base, int columns) {
    Type type;
    type.base = base;
    type.columns = static_cast<uint8_t>(columns);
    type.isVector = true;
    return type;
}

Type MatrixType(BaseType base, int rows, int columns) {
    Type type;
    type.base = base;
    type.rows = static_cast<uint8_t>(rows);
    type.columns = static_cast<uint8_t>(columns);
    // A single row counts as a vector here; BuiltinTypeFromName clears the flag again for a 1xN
    // name.
    type.isVector = rows == 1;
    return type;
}

// *type is written only when the answer is true.
bool BuiltinTypeFromName(const std::string& name, Type* type) {
    struct Named {
        const char* name;
        BaseType base;
    };
    static const Named kSamplers[] = {{"void", BaseType::Void},
                                      {"sampler", BaseType::Sampler},
                                      {"sampler2D", BaseType::Sampler2D},
                                      {"samplerCUBE", BaseType::SamplerCube},
                                      {"sampler3D", BaseType::Sampler3D}};
    // Whole words are compared, so "sampler" does not catch "sampler2D".
    for (const Named& named : kSamplers) {
        if (name == named.name) {
            *type = ScalarType(named.base);
            return true;
        }
    }
    static const Named kScalars[] = {{"float", BaseType::Float}, {"half", BaseType::Float},
                                     {"double", BaseType::Float}, {"int", BaseType::Int},
                                     {"uint", BaseType::Int},     {"bool", BaseType::Bool}};
    for (const Named& named : kScalars) {
        const size_t length = std::strlen(named.name);
        // The match starts at the first letter: "uint4" fails for "int" and goes on to its own
        // entry.
        if (name.compare(0, length, named.name) != 0) continue;
        const std::string rest = name.substr(length);
        auto digit = [](char c) { return c >= '1' && c <= '4'; };
        if (rest.empty()) {
            *type = ScalarType(named.base);
            return true;
        }
        if (rest.size() == 1 && digit(rest[0])) {
            *type = VectorType(named.base, rest[0] - '0');
            return true;
        }
        // "float4x3" leaves "4x3", which gives 4 rows and 3 columns. A rest such as "5" or "4x"
        // fits no form, and the word ends as no built-in type.
        if (rest.size() == 3 && digit(rest[0]) && rest[1] == 'x' && digit(rest[2])) {
            *type = MatrixType(named.base, rest[0] - '0', rest[2] - '0');
            if (type->rows == 1) type->isVector = false;  // a 1xN matrix is no vector
            return true;
        }
    }
    return false;
}

}  // namespace d3dx::hlsl
