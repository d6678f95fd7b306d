// Field descriptions of the capability record for its text dump: scalar
// types that print a value, structures made of typed fields at byte
// offsets, and the "D3DCAPS9" and "DeviceInfo" descriptions built on them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::graphics {

struct Structure;

struct FieldType {
    const char* name;
    uint32_t size;
    // Prints the value at `value` into the buffer; the characters written.
    int (*print)(const void* value, char* buffer, size_t size);
    const Structure* structure;  // set for a structure-typed field
};

struct Field {
    const FieldType* type;
    const char* name;
    uint32_t offset;

    void Get(const void* base, void* out) const;
    void Set(void* base, const void* in) const;
    int ToString(const void* base, char* buffer, int size) const;
};

struct Structure {
    const char* name;
    uint32_t count;
    const Field* fields;

    uint32_t Size() const;
    // "\n{" then "\n\t" and each field's text, then "\n}"; the text's length.
    int ToString(const void* base, char* buffer, int size) const;
    const Field* FindField(const char* name) const;
};

// The description of the record's first part (devCaps to wServicePackMinor).
const Structure& GetDeviceInfoStructure();
const Structure& GetCaps9Structure();

}  // namespace qv::graphics
