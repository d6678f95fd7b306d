// Fuzzes the loading of shader objects from arena images on a started
// device (the recording back end). Two saved scenes are built once: a font
// state arena (vertex and pixel shader code, their state mappings and the
// compiled state that uses them), and an arena of the shader generators'
// records (a vertex and a pixel record holding the font shaders' streams).
// The first input byte picks the scene; the rest is laid over its stored
// objects. A loaded arena's shader code is dispatched, so a stored stream
// reaches the device; when the arena goes, the generators' caches are empty
// and no device object is left.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/font/font_globals.h"
#include "engine/font/render/compiled_draw_list.h"
#include "engine/font/render/font_shaders.h"
#include "engine/font/render/font_state_arena.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/shaders/pixel_shader.h"
#include "engine/graphics/shaders/shader_code.h"
#include "engine/graphics/shaders/vertex_shader.h"
#include "fuzz/support/graphics_arena_load.h"
#include "platform/d3dx/d3dx_shader.h"

namespace {

using namespace qv::core::arena;
using namespace qv::graphics;
namespace font = qv::graphics::font;

struct SavedScene {
    std::vector<uint8_t> image;
    uint32_t objectsAt = 0;
};

struct Scenes {
    std::unique_ptr<d3d9::RecordingBackend> backend;
    SavedScene fontState;
    SavedScene generatedRecords;
    int deviceObjects = 0;
    ArenaGroup* group = nullptr;
};

SavedScene Saved(const void* bytes, size_t size) {
    SavedScene scene;
    scene.image.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    scene.objectsAt = zqfuzz::FirstObjectOffset(scene.image);
    return scene;
}

SavedScene SaveFontStateArena(VertexDescriptor* fontVertexFormat) {
    font::FontArenaImage made = font::MakeFontStateArenaImage(1, 0, fontVertexFormat);
    if (made.bytes == nullptr) abort();
    SavedScene scene = Saved(made.bytes, made.size);
    font::FreeFontArenaImage(made);
    return scene;
}

// A generator's record as a save writes it: the key, the stream, one spare
// word.
void PlaceRecord(Arena* arena, uint32_t type, uint32_t codeOffset, d3dx::ID3DXBuffer* code) {
    if (code == nullptr) abort();
    const uint32_t size = code->GetBufferSize();
    const qv::ResourceDescriptor descriptor(codeOffset + size + 4, 4);
    const qv::Resource memory = arena->Allocate(descriptor);
    auto* record = static_cast<uint8_t*>(memory.GetMainMemory());
    if (record == nullptr) abort();
    for (uint32_t i = 0; i < codeOffset; ++i) record[i] = uint8_t(i % 5);
    std::memcpy(record + codeOffset, code->GetBufferPointer(), size);
    std::memset(record + codeOffset + size, 0, 4);
    code->Release();
    if (arena->AddObject(memory, type, descriptor) == kInvalidEntryIndex) abort();
}

SavedScene SaveGeneratedRecords() {
    const uint32_t types[] = {QVOBJECTTYPE_RAW, QVGOBJECTTYPE_VERTEXSHADERDESCRIPTOR, QVGOBJECTTYPE_PIXELSHADERDESCRIPTOR};
    zqfuzz::SceneArena scene(0x4311, 4, types);
    Arena* arena = scene.arena;
    PlaceRecord(arena, QVGOBJECTTYPE_VERTEXSHADERDESCRIPTOR, 32, font::CompileFontVertexShader());
    PlaceRecord(arena, QVGOBJECTTYPE_PIXELSHADERDESCRIPTOR, 52, font::CompileFontPixelShader(1));
    std::vector<uint8_t> image;
    if (!zqfuzz::SaveArena(arena, image)) abort();
    return Saved(image.data(), image.size());
}

bool CachesEmpty() { return D3D9GetNumGeneratedVertexShaders() == 0 && D3D9GetNumGeneratedPixelShaders() == 0; }

Scenes& GetScenes() {
    static Scenes scenes = [] {
        Scenes made;
        made.backend = zqfuzz::StartGraphicsArenaDevice();
        if (!font::RegisterFontArenaCallbacks() || !D3D9RegisterVertexShaderDescriptorCallbacks() ||
            !D3D9RegisterPixelShaderDescriptorCallbacks() || !D3D9VertexShaderOpen() || !D3D9PixelShaderOpen()) {
            abort();
        }
        font::SetAllocator(qv::GetDefaultAllocator());
        // The font vertex format is kept for the process, as the font library keeps it.
        VertexDescriptor* fontVertexFormat = font::CompiledStateMgr::GetVertexFormat();
        if (fontVertexFormat == nullptr) abort();
        made.deviceObjects = made.backend->LiveObjects();
        made.fontState = SaveFontStateArena(fontVertexFormat);
        made.generatedRecords = SaveGeneratedRecords();
        if (zqfuzz::DeviceObjectsLeft(*made.backend) != made.deviceObjects || !CachesEmpty()) abort();
        static ArenaGroupStorage storage(16);
        made.group = storage.GetGroup();
        return made;
    }();
    zqfuzz::StopGraphicsArenaDeviceAtExit();
    // Registered after the device's stop, so it runs before it.
    static const bool fontsReleasedAtExit = std::atexit(font::CompiledStateMgr::Release) == 0;
    (void)fontsReleasedAtExit;
    return scenes;
}

void DispatchShaderCode(Arena* arena) {
    for (uint32_t i = 0; i < arena->GetNumEntries(); ++i) {
        if (arena->GetDict()[i].GetTypeId() == QVGOBJECTTYPE_SHADERCODE) {
            static_cast<ShaderCode*>(arena->GetEntryObject(i))->Dispatch();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Scenes& scenes = GetScenes();
    if (size == 0) return 0;
    const SavedScene& scene = (data[0] & 1) != 0 ? scenes.generatedRecords : scenes.fontState;
    zqfuzz::LoadDamagedImage(scene.image, scene.objectsAt, data + 1, size - 1, scenes.group, DispatchShaderCode);
    if (zqfuzz::DeviceObjectsLeft(*scenes.backend) != scenes.deviceObjects || !CachesEmpty()) abort();
    return 0;
}
