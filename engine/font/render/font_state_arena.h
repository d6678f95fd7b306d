// The arenas the two font states come from. Each holds, in order, the
// vertex shader's code and object, the pixel shader's code and object and
// one compiled state (a mapping drawn with a shader of its own holds the
// compiled state alone). The image is assembled once at first use in a
// scratch arena from the shader compiler's output and saved into font
// memory; CompiledStateMgr::Dx9InitializeArena loads it in place.
#pragma once

#include <cstdint>

namespace qv::core::arena {
class qv_ArenaTypeRegistry;
}

namespace qv::graphics {
class VertexDescriptor;
}

namespace qv::graphics::font {

// The ids of the two arenas (one per shader mapping).
inline constexpr uint32_t kFontStateArenaIds[2] = {0x46f00, 0x46f01};

struct FontArenaImage {
    void* bytes = nullptr;  // font memory, 16-byte aligned; null on failure
    uint32_t size = 0;
};

// Assembles and saves the arena of `mapping`. `shaderId` 0 draws with the
// font shaders under the default shader; `vertexFormat` is the font vertex
// format the state embeds. Failures are reported.
FontArenaImage MakeFontStateArenaImage(uint32_t mapping, uint32_t shaderId, VertexDescriptor* vertexFormat);
void FreeFontArenaImage(FontArenaImage& image);

// Registers the save and load callbacks of the font library's arena types
// (raster textures) and of the shader code and shader objects the font
// arenas hold, in `registry` or the arena module's when null. The graphics
// types' own callbacks are registered by the graphics library.
bool RegisterFontArenaCallbacks(core::arena::qv_ArenaTypeRegistry* registry = nullptr);

}  // namespace qv::graphics::font
