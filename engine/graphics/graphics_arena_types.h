// Object type ids of the graphics library in the arena type registry, and
// the registration of their arena callbacks. The ids are part of the arena
// file format.
#pragma once

#include <cstdint>

namespace qv::core::arena {
class qv_ArenaTypeRegistry;
}

namespace qv::graphics {

enum : uint32_t {
    QVGOBJECTTYPE_NA = 0x20000,
    QVGOBJECTTYPE_CAMERA = 0x20001,
    QVGOBJECTTYPE_PALETTE = 0x20002,
    QVGOBJECTTYPE_RASTER = 0x20003,
    QVGOBJECTTYPE_VDES = 0x20004,
    QVGOBJECTTYPE_VBUF = 0x20005,
    QVGOBJECTTYPE_IDES = 0x20006,
    QVGOBJECTTYPE_IBUF = 0x20007,
    QVGOBJECTTYPE_LIGHT = 0x20008,
    QVGOBJECTTYPE_MESH = 0x20009,
    QVGOBJECTTYPE_SHADER = 0x2000a,
    QVGOBJECTTYPE_COMPILEDSTATE = 0x2000b,
    QVGOBJECTTYPE_RENDEROBJECT = 0x2000c,
    QVGOBJECTTYPE_VERTEXSHADER = 0x2000e,
    QVGOBJECTTYPE_BUILDSTATE = 0x20012,
    QVGOBJECTTYPE_PIXELSHADER = 0x20013,
    QVGOBJECTTYPE_IMAGE = 0x20018,
    QVGOBJECTTYPE_RENDEROBJECTCONTAINER = 0x20019,
    QVGOBJECTTYPE_MESHCOMPILEDSTATELINK = 0x2001a,
    QVGOBJECTTYPE_SHADERCODE = 0x2001b,
    // Saved entries of the generated-shader caches (key and bytecode). Their
    // records are not the mapped shader objects above, which the font states'
    // arenas hold, so they need ids of their own to be loaded next to them.
    QVGOBJECTTYPE_VERTEXSHADERDESCRIPTOR = 0x2001c,
    QVGOBJECTTYPE_PIXELSHADERDESCRIPTOR = 0x2001d,
};

// Registers the fixup and destruct callbacks of the graphics types this
// library holds (in `registry`, or the arena module's when null); false
// when a record could not be had.
bool RegisterFixupCallbacks(core::arena::qv_ArenaTypeRegistry* registry = nullptr);
bool RegisterUnfixCallbacks(core::arena::qv_ArenaTypeRegistry* registry = nullptr);

}  // namespace qv::graphics
