// The capability record's field descriptions, built from the device
// layer's D3DCAPS9 field table and the record's own fields.
#include "engine/graphics/caps_structure.h"

#include <cstdio>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/graphics/dev_caps_manager.h"
#include "platform/d3d9/d3d9_caps.h"

namespace qv::graphics {
namespace {

// Describes the capability record as data, so that generic routines can print, read, write or look
// up its members. The descriptions are built once, on the first request for a structure, from the
// device layer's field tables and a list of names and offsets. Printing then recurses: a structure
// prints its fields in order, and a field prints its type and name, then hands its value either to
// a scalar printer or to the nested structure's ToString.
template <class T>
T Load(const void* p) {
    T v;
    // Copying the bytes reads the value without asking for any alignment of p.
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The print functions return snprintf's result, the length the full text needs, which can exceed
// n; Field::ToString cuts it back.
int PrintFloat(const void* v, char* b, size_t n) { return std::snprintf(b, n, "%f", double(Load<float>(v))); }
int PrintDword(const void* v, char* b, size_t n) { return std::snprintf(b, n, "0x%08x", Load<uint32_t>(v)); }
int PrintWord(const void* v, char* b, size_t n) { return std::snprintf(b, n, "0x%04x", unsigned(Load<uint16_t>(v))); }
int PrintUint(const void* v, char* b, size_t n) { return std::snprintf(b, n, "%u", Load<uint32_t>(v)); }
int PrintInt(const void* v, char* b, size_t n) { return std::snprintf(b, n, "%d", Load<int32_t>(v)); }

const FieldType kFloat = {"float", 4, PrintFloat, nullptr};
const FieldType kDword = {"DWORD", 4, PrintDword, nullptr};
const FieldType kWord = {"WORD", 2, PrintWord, nullptr};
const FieldType kDevType = {"D3DDEVTYPE", 4, PrintDword, nullptr};
const FieldType kUint = {"UINT", 4, PrintUint, nullptr};
const FieldType kInt = {"INT", 4, PrintInt, nullptr};

// The structures and types point at other members of the same object, so a copied Tables would
// still refer to the original's arrays.
struct Tables {
    Field vs[4];
    Field ps[5];
    Structure vsStructure;
    Structure psStructure;
    FieldType vsType;
    FieldType psType;
    Field caps[69];
    Structure capsStructure;
    FieldType capsType;
    Field info[21];
    Structure infoStructure;

    Tables() {
        const FieldType* kinds[] = {&kDword, &kUint, &kInt, &kFloat, &kDevType};
        // vsType and psType are handed out by address before they are filled. That works because
        // only the pointer is stored here, but their sizes must be set before capsStructure.Size()
        // reads them.
        auto typeOf = [&](d3d9::CapsFieldKind kind) -> const FieldType* {
            switch (kind) {
                case d3d9::CapsFieldKind::Uint: return kinds[1];
                case d3d9::CapsFieldKind::Int: return kinds[2];
                case d3d9::CapsFieldKind::Float: return kinds[3];
                case d3d9::CapsFieldKind::DevType: return kinds[4];
                case d3d9::CapsFieldKind::VsCaps20: return &vsType;
                case d3d9::CapsFieldKind::PsCaps20: return &psType;
                default: return kinds[0];
            }
        };
        size_t n = 0;
        const d3d9::CapsField* f = d3d9::VsCaps20Fields(&n);
        for (size_t i = 0; i < n && i < 4; ++i) vs[i] = {typeOf(f[i].kind), f[i].name, f[i].offset};
        f = d3d9::PsCaps20Fields(&n);
        for (size_t i = 0; i < n && i < 5; ++i) ps[i] = {typeOf(f[i].kind), f[i].name, f[i].offset};
        vsStructure = {"D3DVSHADERCAPS2_0", 4, vs};
        psStructure = {"D3DPSHADERCAPS2_0", 5, ps};
        vsType = {"D3DVSHADERCAPS2_0", vsStructure.Size(), nullptr, &vsStructure};
        psType = {"D3DPSHADERCAPS2_0", psStructure.Size(), nullptr, &psStructure};
        f = d3d9::Caps9Fields(&n);
        for (size_t i = 0; i < n && i < 69; ++i) caps[i] = {typeOf(f[i].kind), f[i].name, f[i].offset};
        capsStructure = {"D3DCAPS9", uint32_t(n < 69 ? n : 69), caps};
        capsType = {"D3DCAPS9", capsStructure.Size(), nullptr, &capsStructure};
        const char* names[] = {"valid",   "cardId",  "vendorId",  "deviceId",   "DriverVersionLowPart",
                               "DriverVersionHighPart", "adapterNum", "noRenderToTexture", "dxtInHw",
                               "flipNoVsync", "noViewport", "noAdditiveAlpha", "noSrcAlpha", "negativeFogValues",
                               "dwMajorVersion", "dwMinorVersion", "dwBuildNumber", "dwPlatformId"};
        info[0] = {&capsType, "devCaps", 0};
        // These 18 four-byte members follow the 304 bytes of devCaps: i = 0 lies at 304, i = 6
        // (adapterNum, printed in decimal) at 328 and i = 17 at 372, so the two 16-bit members
        // start at 376.
        for (uint32_t i = 0; i < 18; ++i) info[1 + i] = {i == 6 ? &kUint : &kDword, names[i], 304 + 4 * i};
        info[19] = {&kWord, "wServicePackMajor", 376};
        info[20] = {&kWord, "wServicePackMinor", 378};
        infoStructure = {"DeviceInfo", 21, info};
    }
};

const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

}  // namespace

// `out` needs room for type->size bytes; for a structure-typed field that is the whole nested
// structure.
void Field::Get(const void* base, void* out) const {
    std::memcpy(out, static_cast<const uint8_t*>(base) + offset, type->size);
}

void Field::Set(void* base, const void* in) const {
    std::memcpy(static_cast<uint8_t*>(base) + offset, in, type->size);
}

int Field::ToString(const void* base, char* buffer, int size) const {
    if (size <= 0) return 0;
    int written = std::snprintf(buffer, size_t(size), "%s\t%s\t", type->name, name);
    // The prefix filled the buffer, so no room is left for the value; the length of the cut text
    // is returned.
    if (written < 0 || written >= size) return int(std::strlen(buffer));
    const void* value = static_cast<const uint8_t*>(base) + offset;
    if (type->structure != nullptr) {
        // Offsets in the nested structure count from its own start, so it gets the field's address
        // as its base.
        written += type->structure->ToString(value, buffer + written, size - written);
    } else {
        const int n = type->print(value, buffer + written, size_t(size - written));
        // A cut value counts just the characters stored: with 8 bytes left, a DWORD's 10
        // characters count as 7, the eighth byte being the terminator.
        written += n < 0 ? 0 : (n < size - written ? n : size - written - 1);
    }
    return written;
}

// Sums the field sizes without looking at offsets, so it equals the extent in memory only when the
// fields leave no gaps.
uint32_t Structure::Size() const {
    uint32_t size = 0;
    for (uint32_t i = 0; i < count; ++i) size += fields[i].type->size;
    return size;
}

int Structure::ToString(const void* base, char* buffer, int size) const {
    if (size <= 0) return 0;
    buffer[0] = '\0';
    char* curPos = buffer;
    // The room left includes the terminator's byte, hence the loop below stops at 1.
    auto left = [&] { return size - int(curPos - buffer); };
    auto put = [&](const char* text) {
        const int n = std::snprintf(curPos, size_t(left()), "%s", text);
        curPos += n < 0 ? 0 : (n < left() ? n : left() - 1);
    };
    put("\n{");
    for (uint32_t i = 0; i < count && left() > 1; ++i) {
        put("\n\t");
        curPos += fields[i].ToString(base, curPos, left());
    }
    put("\n}");
    QV_ASSERT_MSG(size_t(curPos - buffer) == strlen(buffer), "%d %d", int(curPos - buffer), int(std::strlen(buffer)));
    return int(std::strlen(buffer));
}

// Case-sensitive, and the first match wins. Nested structures are not searched: a member of
// devCaps must be looked up in the D3DCAPS9 structure. Null when no name matches.
const Field* Structure::FindField(const char* fieldName) const {
    for (uint32_t i = 0; i < count; ++i)
        if (std::strcmp(fields[i].name, fieldName) == 0) return &fields[i];
    return nullptr;
}

const Structure& GetDeviceInfoStructure() { return GetTables().infoStructure; }
const Structure& GetCaps9Structure() { return GetTables().capsStructure; }

}  // namespace qv::graphics
