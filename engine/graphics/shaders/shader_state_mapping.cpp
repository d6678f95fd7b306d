// Upload item tables: building them and walking them at draw time.
#include "engine/graphics/shaders/shader_state_mapping.h"

#include <cstring>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/registry/arena_type_registry.h"
#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shaders/shader_code.h"
#include "engine/graphics/shaders/upload_callback_table.h"
#include "engine/graphics/vertex_descriptor.h"

namespace qv::graphics {

using S = D3D9ActiveState;

namespace {

// Builds, walks and rewrites the compact tables that tell which shader data goes to which constant
// registers. A table lies directly behind its VertexShader or PixelShader object and has four
// sections: float, int and bool items, then custom items with an upload callback, each section
// closed by an entry of id 0. Initialize writes the table, Upload walks it at draw time against
// the changed bits of the active state, and the arena callbacks rewrite its ids and callback slots
// when objects are saved and loaded. The section order is fixed, as all walkers depend on it.
constexpr uint32_t kItemSize = 4;
// Twice the ordinary size, because a callback slot precedes the id, register and count.
constexpr uint32_t kCustomItemSize = 8;
constexpr uint32_t kNumOrdinarySections = 3;

// Copying through memcpy asks no alignment of the table pointer and breaks no aliasing rule;
// values are in the machine's byte order.
uint16_t LoadU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint32_t LoadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void StoreU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void StoreU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Layout of an ordinary item and of a custom item.
struct Item {
    // Index into the active state's data pointers and changed bits; 0 ends the section.
    uint16_t id;
    uint8_t firstRegister;
    // In registers, not bytes: four-lane ones for float and int, single ones for bool.
    uint8_t count;
};
Item ReadItem(const uint8_t* p) { return {LoadU16(p), p[2], p[3]}; }
struct CustomItem {
    // A slot of the upload callback table instead of a pointer, so the item keeps its 8 bytes
    // whatever the pointer size.
    uint32_t callbackSlot;
    uint16_t id;
    uint8_t firstRegister;
    uint8_t count;
};
CustomItem ReadCustomItem(const uint8_t* p) { return {LoadU32(p), LoadU16(p + 4), p[6], p[7]}; }

// One bit per id, 32 to a word: id 70 is bit 6 of word 2.
bool DataChanged(uint32_t id) { return (S::m_shaderData.changed[id >> 5] & (1u << (id & 31))) != 0; }

using FloatSetter = d3d9::HRESULT (d3d9::IDirect3DDevice9::*)(d3d9::UINT, const float*, d3d9::UINT);
using IntSetter = d3d9::HRESULT (d3d9::IDirect3DDevice9::*)(d3d9::UINT, const int*, d3d9::UINT);

// One ordinary section; returns the start of the next one.
template <typename Setter, typename Value>
const uint8_t* UploadSection(const uint8_t* at, Setter setter, bool all) {
    for (Item item = ReadItem(at); item.id != 0; at += kItemSize, item = ReadItem(at)) {
        // Skipped items still advance, since the loop header does the stepping. Registers of
        // unchanged data keep what an earlier upload put there.
        if (!all && !DataChanged(item.id)) continue;
        const void* data = S::m_shaderData.data[item.id];
        QV_ASSERT_MSG(D3D9ActiveState::m_shaderData.data[item.id], "No data for shader data of id %d.\n", item.id);
        // Without data the registers are left as they are; the assert above reports it in builds
        // that have asserts.
        if (data == nullptr) continue;
        (S::m_d3d9Device->*setter)(item.firstRegister, static_cast<const Value*>(data), item.count);
    }
    // Steps over the end marker, so the result can go straight into the next call.
    return at + kItemSize;
}

void CallCustom(const CustomItem& item, bool vertex) {
    UploadCallbackWord callback = UploadCallbackAt(item.callbackSlot);
    QV_ASSERT(callback != NULL);
    if (callback == nullptr) return;
    // The id decides the callback's signature: ids in the arena range take one pointer to an info
    // block with the data size, the others take three plain arguments. A callback registered with
    // the wrong form would be called with mismatched arguments.
    if (IsArenaIdInRange(item.id)) {
        const D3D9CustomUploadInfo info = {item.firstRegister, item.count, Shader::D3D9GetDataSize(item.id),
                                           vertex ? 1u : 0u};
        // The block lives on this stack frame, so a callback must not keep the pointer.
        reinterpret_cast<ShaderDataNamedUploadCallback>(callback)(&info);
    } else {
        reinterpret_cast<ShaderDataUploadCallback>(callback)(item.firstRegister, item.count, vertex ? 1u : 0u);
    }
}

void Upload(const uint8_t* table, uint32_t softStateMask, bool vertex, bool all) {
    const uint8_t* at = table;
    if (vertex) {
        // The calls must follow the section order of the table, as each one starts where the last
        // ended. Bool constants use the int setter type because BOOL is an int in Direct3D 9.
        at = UploadSection<FloatSetter, float>(at, &d3d9::IDirect3DDevice9::SetVertexShaderConstantF, all);
        at = UploadSection<IntSetter, int>(at, &d3d9::IDirect3DDevice9::SetVertexShaderConstantI, all);
        at = UploadSection<IntSetter, int>(at, &d3d9::IDirect3DDevice9::SetVertexShaderConstantB, all);
    } else {
        at = UploadSection<FloatSetter, float>(at, &d3d9::IDirect3DDevice9::SetPixelShaderConstantF, all);
        at = UploadSection<IntSetter, int>(at, &d3d9::IDirect3DDevice9::SetPixelShaderConstantI, all);
        at = UploadSection<IntSetter, int>(at, &d3d9::IDirect3DDevice9::SetPixelShaderConstantB, all);
    }
    // The shader bit is always added, so a shader change runs the custom items even when the
    // table's own mask is 0.
    const bool stateChanged = ((softStateMask | qvgD3D9SOFTSTATE_SHADER) & S::m_softStateChanged) != 0;
    for (CustomItem item = ReadCustomItem(at); item.id != 0; at += kCustomItemSize, item = ReadCustomItem(at)) {
        // Pixel ranges also follow their own data; vertex ones only the soft states.
        if (all || stateChanged || (!vertex && DataChanged(item.id))) CallCustom(item, vertex);
    }
}

// Rewrites every data id of a table, and (when `lookUp`) every custom
// item's callback slot from its (new) id, or clears the slots.
template <typename Remap>
void RewriteTable(uint8_t* table, Remap remap, int callbacks) {
    uint8_t* at = table;
    for (uint32_t section = 0; section < kNumOrdinarySections; ++section) {
        // Ids are replaced in place, so remap must not turn a valid id into 0: later walks would
        // take it for the end marker and lose the rest. The result must also fit 16 bits.
        for (; LoadU16(at) != 0; at += kItemSize) StoreU16(at, static_cast<uint16_t>(remap(LoadU16(at))));
        at += kItemSize;
    }
    for (; LoadU16(at + 4) != 0; at += kCustomItemSize) {
        const uint16_t id = static_cast<uint16_t>(remap(LoadU16(at + 4)));
        StoreU16(at + 4, id);
        // A negative value clears the slots, 0 leaves them alone and a positive value looks them
        // up again. The lookup uses the new id, so it has to come after the remapping.
        if (callbacks < 0) {
            StoreU32(at, 0);
        } else if (callbacks > 0) {
            StoreU32(at, UploadCallbackSlot(reinterpret_cast<UploadCallbackWord>(Shader::D3D9GetDataUploadCallback(id))));
        }
    }
}

// Whether a table's sections and their end markers all lie within
// `available` bytes; a stored table is walked to its markers.
bool TableFits(const uint8_t* table, uint32_t available) {
    // Never exceeds available, because each step forward is checked first; the unsigned
    // differences below therefore cannot wrap. The smallest table that fits has 20 bytes: three
    // markers of 4 and one of 8.
    uint32_t at = 0;
    for (uint32_t section = 0; section < kNumOrdinarySections; ++section) {
        for (;; at += kItemSize) {
            if (available - at < kItemSize) return false;
            if (LoadU16(table + at) == 0) break;
        }
        at += kItemSize;
    }
    for (;; at += kCustomItemSize) {
        if (available - at < kCustomItemSize) return false;
        if (LoadU16(table + at + 4) == 0) return true;
    }
}

// The common start of VertexShader and PixelShader, through which untyped objects are read here.
// Both classes must keep these two fields first and in this order.
struct MappedHeader {
    core::ref::Ref32<ShaderCode> code;
    uint32_t softStateMask;
};

ShaderCode* CodeOf(const void* object) { return static_cast<const MappedHeader*>(object)->code.Get(); }
bool IsPixel(const void* object) {
    // An object without code counts as a vertex shader. As TableOf picks the table offset by this
    // answer, a pixel shader needs its code reference set before it is dispatched or remapped
    // through the untyped functions.
    const ShaderCode* code = CodeOf(object);
    return code != nullptr && code->GetType() == ShaderCode::PIXEL_SHADER;
}
uint8_t* TableOf(void* object) {
    return static_cast<uint8_t*>(object) + (IsPixel(object) ? sizeof(PixelShader) : sizeof(VertexShader));
}

}  // namespace

uint32_t ShaderStateMapping::GetSizeOfUploadItemTable(uint32_t numItems, const BuildItem* buildItems) {
    uint32_t numCustom = 0;
    for (uint32_t n = 0; n < numItems; ++n) {
        QV_ASSERT(buildItems[n].offset < 256);
        if (buildItems[n].kind == KIND_CUSTOM) ++numCustom;
    }
    // The 20 bytes are the end markers, three of 4 and one of 8. Two float items and one custom
    // item need 4 * 3 + 4 + 20 = 36 bytes.
    return kItemSize * numItems + kItemSize * numCustom + 20;
}

void ShaderStateMapping::InitializeUploadItemTable(uint8_t* uploadItems, uint32_t numItems,
                                                    const BuildItem* buildItems) {
    // The sections are packed without gaps, so the items are counted by kind before the first one
    // can be placed.
    uint32_t numFloat = 0, numInt = 0, numBool = 0, numCustom = 0;
    for (uint32_t n = 0; n < numItems; ++n) {
        switch (buildItems[n].kind) {
            case KIND_FLOAT: ++numFloat; break;
            case KIND_INT: ++numInt; break;
            case KIND_BOOL: ++numBool; break;
            case KIND_CUSTOM: ++numCustom; break;
            default: QV_FAIL_MSG("Unknown upload kind %d", buildItems[n].kind); break;
        }
    }
    // Section starts, in 4-byte item units.
    const uint32_t offsetFloat = 0;
    // Each + 1 leaves room for a marker. With 2 float, 0 int, 1 bool and 1 custom item the
    // sections start at units 0, 3, 4 and 6, that is bytes 0, 12, 16 and 24, and the table ends at
    // byte 40.
    const uint32_t offsetInt = offsetFloat + numFloat + 1;
    const uint32_t offsetBool = offsetInt + numInt + 1;
    const uint32_t offsetCustom = offsetBool + numBool + 1;
    QV_ASSERT((offsetCustom + numCustom + 1) == (numItems + 4));
    // Write positions, one per ordinary section; items of one kind keep their input order.
    uint8_t* next[3] = {uploadItems + offsetFloat * kItemSize, uploadItems + offsetInt * kItemSize,
                        uploadItems + offsetBool * kItemSize};
    uint8_t* customdata = uploadItems + offsetCustom * kItemSize;
    for (uint32_t n = 0; n < numItems; ++n) {
        const BuildItem& item = buildItems[n];
        QV_ASSERT(buildItems[n].offset < 256);
        uint8_t* at = nullptr;
        uint32_t count = 0;
        switch (item.kind) {
            case KIND_FLOAT:
            case KIND_INT:
                QV_ASSERT(buildItems[n].size >= 16 && buildItems[n].size < (256 * 16));
                // Bytes to four-lane registers: a 64-byte matrix takes 4. The asserted limit keeps
                // the count within its byte, and a remainder below 16 bytes is dropped.
                count = item.size / 16;
                // Relies on KIND_FLOAT being 1 and KIND_INT being 2.
                at = next[item.kind - 1];
                next[item.kind - 1] += kItemSize;
                break;
            case KIND_BOOL:
                QV_ASSERT(buildItems[n].size >= 4 && buildItems[n].size < (256 * 4));
                // Bool registers are single 4-byte values, so 12 bytes make 3.
                count = item.size / 4;
                at = next[2];
                next[2] += kItemSize;
                break;
            case KIND_CUSTOM: {
                QV_ASSERT(buildItems[n].size > 0 && buildItems[n].size <= 0xffff);
                // The callback is looked up now, so it has to be registered for this id before the
                // table is built.
                const auto callback = Shader::D3D9GetDataUploadCallback(item.id);
                StoreU32(customdata, UploadCallbackSlot(reinterpret_cast<UploadCallbackWord>(callback)));
                StoreU16(customdata + 4, item.id);
                customdata[6] = static_cast<uint8_t>(item.offset);
                customdata[7] = static_cast<uint8_t>(item.size);
                customdata += kCustomItemSize;
                // Custom items are already written in their own layout and must not reach the
                // ordinary store below.
                continue;
            }
            default: continue;
        }
        StoreU16(at, item.id);
        at[2] = static_cast<uint8_t>(item.offset);
        at[3] = static_cast<uint8_t>(count);
    }
    // After the loop each position stands just behind its section's last item, which is where the
    // marker belongs, also for an empty section.
    for (uint8_t* terminator : next) StoreU32(terminator, 0);
    // The custom marker is 8 bytes, since walkers look for the zero id at offset 4.
    std::memset(customdata, 0, kCustomItemSize);
    customdata += kCustomItemSize;
    QV_ASSERT(((uintptr_t)customdata - (uintptr_t)uploadItems) ==
              (uintptr_t)(ShaderStateMapping::GetSizeOfUploadItemTable(numItems, buildItems)));
}

void ShaderStateMapping::UploadChanged(const uint8_t* table, uint32_t softStateMask, bool vertex) {
    // The mask matters only for custom items; ordinary items follow the changed bits of their own
    // data.
    Upload(table, softStateMask, vertex, false);
}

// The mask of 0 has no effect, as the all flag already lets every item through.
void ShaderStateMapping::UploadAll(const uint8_t* table, bool vertex) { Upload(table, 0, vertex, true); }

void ShaderStateMapping::Dispatch(void* object) {
    // Uploads constants only; binding the shader itself is left to DispatchCode.
    UploadChanged(TableOf(object), static_cast<MappedHeader*>(object)->softStateMask, !IsPixel(object));
}

// For registers whose contents cannot be relied on: every item with data is sent, changed or not.
void ShaderStateMapping::DispatchNoCheck(void* object) { UploadAll(TableOf(object), !IsPixel(object)); }

void ShaderStateMapping::DispatchCode(void* object) {
    ShaderCode* code = CodeOf(object);
    QV_ASSERT(code);
    if (code != nullptr) code->Dispatch();
}

uint32_t ShaderStateMapping::GetVersion(const void* object) {
    const ShaderCode* code = CodeOf(object);
    return code != nullptr ? code->GetVersion() : 0;
}

void ShaderStateMapping::RemapNamedDataIds(void* object, uint32_t (*remap)(uint32_t id)) {
    // Ids outside the arena range pass through unchanged, and callback slots stay as they are.
    RewriteTable(
        TableOf(object), [remap](uint32_t id) { return IsArenaIdInRange(id) ? remap(id) : id; }, 0);
}

ResourceDescriptor VertexShader::GetResourceDescriptor(uint32_t numItems, const ShaderStateMapping::BuildItem* items) {
    // The 12 bytes are the object in front of the table: code reference, soft-state mask and
    // required inputs. With no items the whole is 32 bytes.
    return ResourceDescriptor(ShaderStateMapping::GetSizeOfUploadItemTable(numItems, items) + 12, 4);
}

VertexShader* VertexShader::Initialize(const Resource& resource, ShaderCode* code, uint32_t softStateMask,
                                       uint32_t numItems, const ShaderStateMapping::BuildItem* items) {
    void* memory = resource.GetMainMemory();
    QV_ASSERT(memory);
    // Null memory gives null. The size is not checked: the resource must have been made from
    // GetResourceDescriptor with the same items, or the table is written past its end.
    if (memory == nullptr) return nullptr;
    auto* shader = static_cast<VertexShader*>(memory);
    shader->m_code = ObjectRef::Of(code);
    shader->m_softStateMask = softStateMask;
    // Without code nothing is required, so the input check in Upload passes.
    shader->m_requiredInputs = code != nullptr ? code->GetInputUsageMask() : 0;
    ShaderStateMapping::InitializeUploadItemTable(shader->GetTable(), numItems, items);
    return shader;
}

void VertexShader::Upload() {
    auto* vertexShader = static_cast<VertexShader*>(const_cast<void*>(S::m_shaderData.data[D3D9DATAID_VERTEXSHADER]));
    QV_ASSERT(vertexShader);
    if (vertexShader == nullptr) return;
    // Bits required but not available: required 7 with available 5 leaves 2 and asserts. Without a
    // descriptor nothing is available. This only reports; the upload goes on.
    const uint32_t available = S::m_vertexDescriptor != nullptr ? S::m_vertexDescriptor->GetUsageMask() : 0;
    [[maybe_unused]] const uint32_t unusedShaderElements = vertexShader->m_requiredInputs & ~available;
    QV_ASSERT_MSG(0 == unusedShaderElements, "Vertex descriptor does not contain all required shader inputs");
    // A newly set shader needs its code bound and all constants sent, because the registers may
    // still hold another shader's values. While the same shader stays, the changed data is enough.
    if (DataChanged(D3D9DATAID_VERTEXSHADER)) {
        ShaderCode* code = vertexShader->GetCode();
        if (code != nullptr) code->DispatchVertexShader();
        ShaderStateMapping::UploadAll(vertexShader->GetTable(), true);
    } else {
        ShaderStateMapping::UploadChanged(vertexShader->GetTable(), vertexShader->m_softStateMask, true);
    }
}

ResourceDescriptor PixelShader::GetResourceDescriptor(uint32_t numItems, const ShaderStateMapping::BuildItem* items) {
    // 8 bytes instead of 12, as a pixel shader stores no required inputs.
    return ResourceDescriptor(ShaderStateMapping::GetSizeOfUploadItemTable(numItems, items) + 8, 4);
}

PixelShader* PixelShader::Initialize(const Resource& resource, ShaderCode* code, uint32_t softStateMask,
                                     uint32_t numItems, const ShaderStateMapping::BuildItem* items) {
    void* memory = resource.GetMainMemory();
    QV_ASSERT(memory);
    if (memory == nullptr) return nullptr;
    auto* shader = static_cast<PixelShader*>(memory);
    shader->m_code = ObjectRef::Of(code);
    shader->m_softStateMask = softStateMask;
    ShaderStateMapping::InitializeUploadItemTable(shader->GetTable(), numItems, items);
    return shader;
}

void PixelShader::Upload() {
    auto* pixelShader = static_cast<PixelShader*>(const_cast<void*>(S::m_shaderData.data[D3D9DATAID_PIXELSHADER]));
    QV_ASSERT(pixelShader);
    if (pixelShader == nullptr) return;
    // The same choice as for vertex shaders, but without an input check; custom items here also
    // follow their own data's changed bit.
    if (DataChanged(D3D9DATAID_PIXELSHADER)) {
        ShaderCode* code = pixelShader->GetCode();
        if (code != nullptr) code->DispatchPixelShader();
        ShaderStateMapping::UploadAll(pixelShader->GetTable(), false);
    } else {
        ShaderStateMapping::UploadChanged(pixelShader->GetTable(), pixelShader->m_softStateMask, false);
    }
}

namespace {

using namespace core::arena;

template <typename T>
UnfixContextImpl* MappedUnfix(void* object, UnfixContextImpl* context) {
    auto* header = static_cast<MappedHeader*>(object);
    // Found through the type, not through TableOf, which would have to follow the code reference;
    // in these arena callbacks that field may hold an arena id.
    uint8_t* table = static_cast<uint8_t*>(object) + sizeof(T);
    // Ids are turned into their stored form and the callback slots cleared; refix and fixup look
    // the slots up again.
    RewriteTable(
        table, [context](uint32_t id) { return Shader::D3D9UnfixDataId(id, context); }, -1);
    uint32_t field = header->code.GetHandle();
    // Without an arena there is nothing to translate against, so the code reference becomes null.
    field = context->arena != nullptr ? context->arena->RefToId(field) : 0;
    header->code = core::ref::Ref32<ShaderCode>::FromHandle(field);
    return context;
}

template <typename T>
void MappedRefix(void* object, uint32_t, ArenaIterator* iterator) {
    auto* header = static_cast<MappedHeader*>(object);
    uint32_t field = header->code.GetHandle();
    // Serialize rewrites the field in place, turning the stored id back into a usable reference.
    iterator->Serialize(field);
    header->code = core::ref::Ref32<ShaderCode>::FromHandle(field);
    RewriteTable(
        static_cast<uint8_t*>(object) + sizeof(T),
        [iterator](uint32_t id) { return Shader::D3D9RefixDataId(id, iterator); }, 1);
}

template <typename T>
bool MappedFixup(void* object, ArenaIterator* iterator) {
    // A damaged table would be rewritten past its object, up to wherever
    // zero words happen to lie: refused before anything is written.
    if (iterator->GetCurrentObject() == object &&
        (iterator->GetCurrentObjectSize() < sizeof(T) ||
         !TableFits(static_cast<const uint8_t*>(object) + sizeof(T), iterator->GetCurrentObjectSize() - sizeof(T)))) {
        // The size is known only for the iterator's current object, so only that one is checked.
        // Testing against sizeof(T) first keeps the subtraction from wrapping.
        QV_PRINT(nullptr, "Shader state mapping in the arena is damaged\n");
        return false;
    }
    // From here on the object is modified, and the table walk trusts its end markers.
    auto* header = static_cast<MappedHeader*>(object);
    uint32_t field = header->code.GetHandle();
    iterator->Serialize(field);
    header->code = core::ref::Ref32<ShaderCode>::FromHandle(field);
    RewriteTable(
        static_cast<uint8_t*>(object) + sizeof(T),
        [iterator](uint32_t id) { return Shader::D3D9FixupDataId(id, iterator); }, 1);
    return true;
}

qv_ArenaTypeRegistry* RegistryOr(qv_ArenaTypeRegistry* registry) {
    return registry != nullptr ? registry : GetArenaTypeRegistry();
}

template <typename T>
bool RegisterUnfix(qv_ArenaTypeRegistry* registry, uint32_t type) {
    registry = RegistryOr(registry);
    // The type must already be in the registry; these functions only fill in its callbacks and
    // report false when it is absent.
    ArenaTypeReg* reg = registry != nullptr ? registry->Get(type) : nullptr;
    if (reg == nullptr) return false;
    reg->unfix = MappedUnfix<T>;
    reg->refix = MappedRefix<T>;
    return true;
}

template <typename T>
bool RegisterFixup(qv_ArenaTypeRegistry* registry, uint32_t type, uint32_t dataId) {
    registry = RegistryOr(registry);
    ArenaTypeReg* reg = registry != nullptr ? registry->Get(type) : nullptr;
    if (reg == nullptr) return false;
    reg->fixup = MappedFixup<T>;
    // Nothing is run when such an object is destroyed.
    reg->destruct = nullptr;
    SetArenaTypeAlignment(reg, alignof(MappedHeader));
    // Covers only the object without its table, whose length varies; MappedFixup checks that part
    // itself.
    SetArenaTypeMinimumSize(reg, sizeof(T));
    // Gives the shader object its own data id, without callbacks, which is the id Upload reads it
    // by.
    Shader::D3D9RegisterData(dataId, nullptr, nullptr, nullptr, nullptr);
    return true;
}

}  // namespace

// Saving and loading are registered separately, so a program that does both needs this call and
// RegisterFixupCallbacks.
bool VertexShader::RegisterUnfixCallbacks(qv_ArenaTypeRegistry* registry) {
    return RegisterUnfix<VertexShader>(registry, QVGOBJECTTYPE_VERTEXSHADER);
}
bool VertexShader::RegisterFixupCallbacks(qv_ArenaTypeRegistry* registry) {
    return RegisterFixup<VertexShader>(registry, QVGOBJECTTYPE_VERTEXSHADER, D3D9DATAID_VERTEXSHADER);
}
bool PixelShader::RegisterUnfixCallbacks(qv_ArenaTypeRegistry* registry) {
    return RegisterUnfix<PixelShader>(registry, QVGOBJECTTYPE_PIXELSHADER);
}
// Type and data id must belong to the same class as the template argument, because its size
// decides where the table is looked for.
bool PixelShader::RegisterFixupCallbacks(qv_ArenaTypeRegistry* registry) {
    return RegisterFixup<PixelShader>(registry, QVGOBJECTTYPE_PIXELSHADER, D3D9DATAID_PIXELSHADER);
}

}  // namespace qv::graphics
