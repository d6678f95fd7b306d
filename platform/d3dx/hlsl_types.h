// The value types of the shader language: scalars, vectors and matrices of
// float, int and bool (half is float), samplers, structs, arrays of these,
// and void. Vectors are one row of 1 to 4 columns; matrices have 1 to 4 rows
// and columns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace d3dx::hlsl {

enum class BaseType : uint8_t { Void, Float, Int, Bool, Sampler, Sampler2D, SamplerCube, Sampler3D, Struct };

struct Type {
    BaseType base = BaseType::Void;
    uint8_t rows = 1;  // above 1: a matrix
    uint8_t columns = 1;
    bool isVector = false;  // floatN, even float1
    int structIndex = -1;
    std::vector<int> arraySizes;

    bool IsNumeric() const { return base == BaseType::Float || base == BaseType::Int || base == BaseType::Bool; }
    bool IsSampler() const {
        return base == BaseType::Sampler || base == BaseType::Sampler2D || base == BaseType::SamplerCube ||
               base == BaseType::Sampler3D;
    }
    bool IsArray() const { return !arraySizes.empty(); }
    bool IsMatrix() const { return IsNumeric() && !IsArray() && rows > 1; }
    bool IsScalar() const { return IsNumeric() && !IsArray() && rows == 1 && columns == 1 && !isVector; }
    bool IsVectorLike() const { return IsNumeric() && !IsArray() && rows == 1; }  // scalar or vector
    int Components() const { return rows * columns; }
    bool operator==(const Type& other) const;
    bool operator!=(const Type& other) const { return !(*this == other); }
};

Type ScalarType(BaseType base);
Type VectorType(BaseType base, int columns);
Type MatrixType(BaseType base, int rows, int columns);

// A built-in type from its name ("float3", "half4x4", "sampler2D", ...);
// false for any other word.
bool BuiltinTypeFromName(const std::string& name, Type* type);

}  // namespace d3dx::hlsl
