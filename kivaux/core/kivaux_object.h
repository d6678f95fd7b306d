// The root of every interface of the auxiliary core and the engine adapter:
// a virtual destructor, a qualifier text (always empty here) and the name of
// the interface or class, in that order in every derived table.
#pragma once

namespace Vy::kivaux::runtime {

class IObject {
  public:
    virtual ~IObject() = default;
    virtual const char* GetQualifier() const { return ""; }
    virtual const char* GetTypeName() const = 0;
};

}  // namespace Vy::kivaux::runtime
