// Stored form of D3DCAPS9: one table of (field, kind, offset) drives the
// byte writer, the byte reader and the field list given to the text dump.
#include "platform/d3d9/d3d9_caps.h"

#include <cstring>

#include "platform/d3d9/stored_bytes.h"

namespace d3d9 {
namespace {

// X(member, kind, offset): every top-level field at its stored offset.
#define ZQ_CAPS9_FIELDS(X)                          \
    X(DeviceType, DevType, 0)                       \
    X(AdapterOrdinal, Uint, 4)                      \
    X(Caps, Dword, 8)                               \
    X(Caps2, Dword, 12)                             \
    X(Caps3, Dword, 16)                             \
    X(PresentationIntervals, Dword, 20)             \
    X(CursorCaps, Dword, 24)                        \
    X(DevCaps, Dword, 28)                           \
    X(PrimitiveMiscCaps, Dword, 32)                 \
    X(RasterCaps, Dword, 36)                        \
    X(ZCmpCaps, Dword, 40)                          \
    X(SrcBlendCaps, Dword, 44)                      \
    X(DestBlendCaps, Dword, 48)                     \
    X(AlphaCmpCaps, Dword, 52)                      \
    X(ShadeCaps, Dword, 56)                         \
    X(TextureCaps, Dword, 60)                       \
    X(TextureFilterCaps, Dword, 64)                 \
    X(CubeTextureFilterCaps, Dword, 68)             \
    X(VolumeTextureFilterCaps, Dword, 72)           \
    X(TextureAddressCaps, Dword, 76)                \
    X(VolumeTextureAddressCaps, Dword, 80)          \
    X(LineCaps, Dword, 84)                          \
    X(MaxTextureWidth, Dword, 88)                   \
    X(MaxTextureHeight, Dword, 92)                  \
    X(MaxVolumeExtent, Dword, 96)                   \
    X(MaxTextureRepeat, Dword, 100)                 \
    X(MaxTextureAspectRatio, Dword, 104)            \
    X(MaxAnisotropy, Dword, 108)                    \
    X(MaxVertexW, Float, 112)                       \
    X(GuardBandLeft, Float, 116)                    \
    X(GuardBandTop, Float, 120)                     \
    X(GuardBandRight, Float, 124)                   \
    X(GuardBandBottom, Float, 128)                  \
    X(ExtentsAdjust, Float, 132)                    \
    X(StencilCaps, Dword, 136)                      \
    X(FVFCaps, Dword, 140)                          \
    X(TextureOpCaps, Dword, 144)                    \
    X(MaxTextureBlendStages, Dword, 148)            \
    X(MaxSimultaneousTextures, Dword, 152)          \
    X(VertexProcessingCaps, Dword, 156)             \
    X(MaxActiveLights, Dword, 160)                  \
    X(MaxUserClipPlanes, Dword, 164)                \
    X(MaxVertexBlendMatrices, Dword, 168)           \
    X(MaxVertexBlendMatrixIndex, Dword, 172)        \
    X(MaxPointSize, Float, 176)                     \
    X(MaxPrimitiveCount, Dword, 180)                \
    X(MaxVertexIndex, Dword, 184)                   \
    X(MaxStreams, Dword, 188)                       \
    X(MaxStreamStride, Dword, 192)                  \
    X(VertexShaderVersion, Dword, 196)              \
    X(MaxVertexShaderConst, Dword, 200)             \
    X(PixelShaderVersion, Dword, 204)               \
    X(PixelShader1xMaxValue, Float, 208)            \
    X(DevCaps2, Dword, 212)                         \
    X(MaxNpatchTessellationLevel, Float, 216)       \
    X(Reserved5, Dword, 220)                        \
    X(MasterAdapterOrdinal, Uint, 224)              \
    X(AdapterOrdinalInGroup, Uint, 228)             \
    X(NumberOfAdaptersInGroup, Uint, 232)           \
    X(DeclTypes, Dword, 236)                        \
    X(NumSimultaneousRTs, Dword, 240)               \
    X(StretchRectFilterCaps, Dword, 244)            \
    X(VS20Caps, VsCaps20, 248)                      \
    X(PS20Caps, PsCaps20, 264)                      \
    X(VertexTextureFilterCaps, Dword, 284)          \
    X(MaxVShaderInstructionsExecuted, Dword, 288)   \
    X(MaxPShaderInstructionsExecuted, Dword, 292)   \
    X(MaxVertexShader30InstructionSlots, Dword, 296) \
    X(MaxPixelShader30InstructionSlots, Dword, 300)

// Converts D3DCAPS9 to and from a fixed 304-byte stored form. The field table above is expanded
// three times: into the constexpr descriptor list, into the stores of WriteCaps9 and into the
// loads of ReadCaps9, so a changed row reaches all three together. Compile-time checks hold the
// rows to an unbroken layout, and the Put and Get overloads move each member according to its C++
// type. The two nested shader caps structures have descriptor lists of their own, which must be
// kept in step with their overloads by hand.
constexpr uint32_t KindSize(CapsFieldKind kind) {
    // A kind not named here counts as 4 bytes, so a new kind of another size needs its own case or
    // the layout check works with the wrong length.
    return kind == CapsFieldKind::VsCaps20 ? 16u : kind == CapsFieldKind::PsCaps20 ? 20u : 4u;
}

// The # operator turns the member into its name: the row (MaxVertexW, Float, 112) becomes
// {"MaxVertexW", CapsFieldKind::Float, 112, 4}.
#define ZQ_CAPS9_ENTRY(member, kind, offset) \
    {#member, CapsFieldKind::kind, offset, KindSize(CapsFieldKind::kind)},
constexpr CapsField kCaps9Fields[] = {ZQ_CAPS9_FIELDS(ZQ_CAPS9_ENTRY)};
#undef ZQ_CAPS9_ENTRY

// Offsets count from the start of the nested structure, not of the whole record: NumTemps of
// VS20Caps lies at 248 + 8 = 256 in the stored bytes.
constexpr CapsField kVsCaps20Fields[] = {
    {"Caps", CapsFieldKind::Dword, 0, 4},
    {"DynamicFlowControlDepth", CapsFieldKind::Int, 4, 4},
    {"NumTemps", CapsFieldKind::Int, 8, 4},
    {"StaticFlowControlDepth", CapsFieldKind::Int, 12, 4},
};

// Matches the vertex list up to offset 12 and adds one more field, which makes 20 bytes: in the
// record it runs from 264 to 284, where VertexTextureFilterCaps begins.
constexpr CapsField kPsCaps20Fields[] = {
    {"Caps", CapsFieldKind::Dword, 0, 4},
    {"DynamicFlowControlDepth", CapsFieldKind::Int, 4, 4},
    {"NumTemps", CapsFieldKind::Int, 8, 4},
    {"StaticFlowControlDepth", CapsFieldKind::Int, 12, 4},
    {"NumInstructionSlots", CapsFieldKind::Int, 16, 4},
};

// Each row must start where the one before it ended, so a gap, an overlap or a row out of order
// fails. VS20Caps at 248 takes 16 bytes, so PS20Caps must be at 264; the last row, at 300, ends at
// 304.
constexpr bool FieldsAreContiguous() {
    uint32_t next = 0;
    for (const CapsField& field : kCaps9Fields) {
        if (field.offset != next) return false;
        next += field.size;
    }
    return next == kCaps9StoredSize;
}
// The layout check alone would accept one 16-byte row in place of four 4-byte rows; the count
// catches that.
static_assert(sizeof(kCaps9Fields) / sizeof(kCaps9Fields[0]) == 69, "D3DCAPS9 has 69 fields");
static_assert(FieldsAreContiguous(), "stored D3DCAPS9 fields must tile its 304 bytes");

// One 32-bit scalar of any kind moves through these overloads.
void Put(uint8_t* at, uint32_t value) { StoreU32(at, value); }
// The cast keeps the bit pattern: -1 is stored as 0xFFFFFFFF, and the matching Get turns it back
// into -1.
void Put(uint8_t* at, int32_t value) { StoreU32(at, static_cast<uint32_t>(value)); }
void Put(uint8_t* at, float value) { StoreF32(at, value); }
void Put(uint8_t* at, D3DDEVTYPE value) { StoreU32(at, value); }
// The nested calls resolve to the scalar overloads, which therefore have to be declared above this
// one.
void Put(uint8_t* at, const D3DVSHADERCAPS2_0& value) {
    Put(at, value.Caps);
    Put(at + 4, value.DynamicFlowControlDepth);
    Put(at + 8, value.NumTemps);
    Put(at + 12, value.StaticFlowControlDepth);
}
// These offsets repeat those of kPsCaps20Fields, and no compile-time check compares the two, so
// change them together, along with the matching Get.
void Put(uint8_t* at, const D3DPSHADERCAPS2_0& value) {
    Put(at, value.Caps);
    Put(at + 4, value.DynamicFlowControlDepth);
    Put(at + 8, value.NumTemps);
    Put(at + 12, value.StaticFlowControlDepth);
    Put(at + 16, value.NumInstructionSlots);
}

void Get(const uint8_t* at, uint32_t& value) { value = LoadU32(at); }
void Get(const uint8_t* at, int32_t& value) { value = static_cast<int32_t>(LoadU32(at)); }
void Get(const uint8_t* at, float& value) { value = LoadF32(at); }
// A non-const reference does not bind to a different type, so the enum needs its own overload. The
// stored number is cast as it stands, without a check that it names a device type.
void Get(const uint8_t* at, D3DDEVTYPE& value) { value = static_cast<D3DDEVTYPE>(LoadU32(at)); }
void Get(const uint8_t* at, D3DVSHADERCAPS2_0& value) {
    Get(at, value.Caps);
    Get(at + 4, value.DynamicFlowControlDepth);
    Get(at + 8, value.NumTemps);
    Get(at + 12, value.StaticFlowControlDepth);
}
void Get(const uint8_t* at, D3DPSHADERCAPS2_0& value) {
    Get(at, value.Caps);
    Get(at + 4, value.DynamicFlowControlDepth);
    Get(at + 8, value.NumTemps);
    Get(at + 12, value.StaticFlowControlDepth);
    Get(at + 16, value.NumInstructionSlots);
}

}  // namespace

// The list has static storage, so the pointer stays valid for the whole run and the caller frees
// nothing. The count is written unconditionally and must not be null.
const CapsField* Caps9Fields(size_t* count) {
    *count = sizeof(kCaps9Fields) / sizeof(kCaps9Fields[0]);
    return kCaps9Fields;
}

const CapsField* VsCaps20Fields(size_t* count) {
    *count = sizeof(kVsCaps20Fields) / sizeof(kVsCaps20Fields[0]);
    return kVsCaps20Fields;
}

const CapsField* PsCaps20Fields(size_t* count) {
    *count = sizeof(kPsCaps20Fields) / sizeof(kPsCaps20Fields[0]);
    return kPsCaps20Fields;
}

// Taking the array by reference makes the compiler refuse a buffer of any other length. As the
// rows tile the record, every byte of out is written and none keeps an old value.
void WriteCaps9(const D3DCAPS9& caps, uint8_t (&out)[kCaps9StoredSize]) {
// The kind is ignored here: the member's C++ type selects the overload. A row's kind must
// therefore describe the same number of bytes as the member, or the text dump and the stored bytes
// would disagree.
#define ZQ_CAPS9_PUT(member, kind, offset) Put(out + (offset), caps.member);
    ZQ_CAPS9_FIELDS(ZQ_CAPS9_PUT)
#undef ZQ_CAPS9_PUT
}

bool ReadCaps9(const uint8_t* bytes, size_t size, D3DCAPS9& caps) {
    // Tested before the first load, so a refused input leaves caps untouched. 303 bytes are
    // refused, 304 are enough, and anything after them is ignored.
    if (bytes == nullptr || size < kCaps9StoredSize) return false;
// Mirrors the writer row by row, so a record from WriteCaps9 is read back from the same offsets.
#define ZQ_CAPS9_GET(member, kind, offset) Get(bytes + (offset), caps.member);
    ZQ_CAPS9_FIELDS(ZQ_CAPS9_GET)
#undef ZQ_CAPS9_GET
    return true;
}

}  // namespace d3d9
