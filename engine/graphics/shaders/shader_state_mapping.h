// Precompiled shaders and the tables that feed their constants.
//
// A VertexShader or PixelShader arena object names its ShaderCode and holds
// an upload item table built once from a list of build items: per constant
// range, which shader data id supplies it, at which register, how many
// registers, and how. A dispatch walks the table and copies the active
// state's data of each id into the device's registers (all, or those whose
// data changed). The table's bytes are stored in arena images as they are:
//
//   float items, 0-id terminator      4 bytes each: id u16, register u8, count u8
//   integer items, terminator         the same
//   boolean items, terminator         the same
//   custom items, 8-byte terminator   8 bytes each: callback word u32, id u16,
//                                     register u8, count u8
//
// The callback word is 0 in a saved image; in memory it is a slot number of
// the process-wide upload callback table (upload_callback_table.h), found
// again from the data id at refix and fix-up. Rendering thread only.
#pragma once

#include <cstdint>

#include "engine/core/ref/ref32.h"
#include "engine/core/resource/resource_descriptor.h"

namespace qv::core::arena {
class qv_ArenaTypeRegistry;
}

namespace qv::graphics {

class ShaderCode;

class ShaderStateMapping {
  public:
    enum Kind : int32_t { KIND_FLOAT = 1, KIND_INT = 2, KIND_BOOL = 3, KIND_CUSTOM = 4 };

    // One constant range as the caller describes it.
    struct BuildItem {
        uint16_t id;
        uint32_t offset;  // first register, below 256
        uint32_t size;    // bytes
        int32_t kind;
    };

    static uint32_t GetSizeOfUploadItemTable(uint32_t numItems, const BuildItem* buildItems);
    static void InitializeUploadItemTable(uint8_t* uploadItems, uint32_t numItems, const BuildItem* buildItems);

    // Either object: the code comes first, then the soft-state mask.
    static void Dispatch(void* object);
    static void DispatchNoCheck(void* object);
    static void DispatchCode(void* object);
    static uint32_t GetVersion(const void* object);
    // Gives each named data id of the table the id `remap` returns for it.
    static void RemapNamedDataIds(void* object, uint32_t (*remap)(uint32_t id));

    // The walks over a table, for the vertex (flag 1) or pixel (flag 0) registers.
    static void UploadChanged(const uint8_t* table, uint32_t softStateMask, bool vertex);
    static void UploadAll(const uint8_t* table, bool vertex);
};

class VertexShader {
  public:
    static ResourceDescriptor GetResourceDescriptor(uint32_t numItems, const ShaderStateMapping::BuildItem* items);
    static VertexShader* Initialize(const Resource& resource, ShaderCode* code, uint32_t softStateMask,
                                    uint32_t numItems, const ShaderStateMapping::BuildItem* items);
    // Binds the active state's vertex shader object (data id 1) and uploads
    // its constants: all of them when the object changed, else the changed.
    static void Upload();

    ShaderCode* GetCode() const { return m_code.Get(); }
    uint32_t GetSoftStateMask() const { return m_softStateMask; }
    uint32_t GetRequiredInputs() const { return m_requiredInputs; }
    const uint8_t* GetTable() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    uint8_t* GetTable() { return reinterpret_cast<uint8_t*>(this + 1); }

    static bool RegisterUnfixCallbacks(core::arena::qv_ArenaTypeRegistry* registry = nullptr);
    static bool RegisterFixupCallbacks(core::arena::qv_ArenaTypeRegistry* registry = nullptr);

  private:
    friend class ShaderStateMapping;
    core::ref::Ref32<ShaderCode> m_code;
    uint32_t m_softStateMask;
    uint32_t m_requiredInputs;
};
static_assert(sizeof(VertexShader) == 12);

class PixelShader {
  public:
    static ResourceDescriptor GetResourceDescriptor(uint32_t numItems, const ShaderStateMapping::BuildItem* items);
    static PixelShader* Initialize(const Resource& resource, ShaderCode* code, uint32_t softStateMask,
                                   uint32_t numItems, const ShaderStateMapping::BuildItem* items);
    static void Upload();

    ShaderCode* GetCode() const { return m_code.Get(); }
    uint32_t GetSoftStateMask() const { return m_softStateMask; }
    const uint8_t* GetTable() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    uint8_t* GetTable() { return reinterpret_cast<uint8_t*>(this + 1); }

    static bool RegisterUnfixCallbacks(core::arena::qv_ArenaTypeRegistry* registry = nullptr);
    static bool RegisterFixupCallbacks(core::arena::qv_ArenaTypeRegistry* registry = nullptr);

  private:
    friend class ShaderStateMapping;
    core::ref::Ref32<ShaderCode> m_code;
    uint32_t m_softStateMask;
};
static_assert(sizeof(PixelShader) == 8);

}  // namespace qv::graphics
