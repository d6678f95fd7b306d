// The arena module and the callbacks the font states' arenas need, opened
// once per test program as the product's start-up does.
#pragma once

#include <gtest/gtest.h>

#include "engine/arena/core/arena_manager.h"
#include "engine/font/render/font_state_arena.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/shaders/pixel_shader.h"
#include "engine/graphics/shaders/vertex_shader.h"

namespace fonttest {

inline void OpenFontArenas() {
    using namespace qv::core::arena;
    alignas(16) static uint8_t registry[16384];
    if (GetArenaTypeRegistry() == nullptr) {
        ASSERT_TRUE(qvArenaOpen(registry, sizeof registry, GetDefaultArenaIdMap()));
    }
    ASSERT_TRUE(qv::graphics::RegisterFixupCallbacks());
    ASSERT_TRUE(qv::graphics::RegisterUnfixCallbacks());
    ASSERT_TRUE(qv::graphics::font::RegisterFontArenaCallbacks());
    // The shell also registers the generated-shader records; the fonts' own
    // shader objects must still load with them in place.
    ASSERT_TRUE(qv::graphics::D3D9RegisterVertexShaderDescriptorCallbacks());
    ASSERT_TRUE(qv::graphics::D3D9RegisterPixelShaderDescriptorCallbacks());
}

}  // namespace fonttest
