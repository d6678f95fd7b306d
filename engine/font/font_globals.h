// Process-wide state of the font library: the allocator every font object
// comes from, the initialised flag, the render and update thread identities
// that thread-sensitive operations check, the registered renderer and the
// library lock. The thread ids and the allocator are plain values set during
// start-up before any second thread uses the library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/resource/resource_allocator.h"
#include "engine/thread/sync/mutex.h"
#include "engine/thread/thread_types.h"

namespace qv::graphics::font {

class CompiledDrawList;
class TextDrawList;
struct RenderInfo;

// The renderer as the library sees it: text draw lists compile and release
// their glyph data through it.
class IFontRenderer {
  public:
    virtual ~IFontRenderer() = default;
    virtual CompiledDrawList* CompileDrawList(const RenderInfo* records, int32_t count) = 0;
    virtual CompiledDrawList* CloneDrawList(const CompiledDrawList* drawList) = 0;
    virtual void ReleaseDrawList(CompiledDrawList* drawList) = 0;
    virtual void Render(const TextDrawList* drawList) = 0;
};

// Replacing one non-null allocator by another is reported (set null first).
void SetAllocator(IResourceAllocator* alloc);
IResourceAllocator* GetAllocator();

// Main memory from the font allocator; null when it has none to give.
void* AllocateFontMem(size_t size, uint32_t alignment, const char* name);
void* AllocateFontMem(size_t size, const char* name);
void FreeFontMem(void* pointer, size_t size = 0);

// Installs the engine memory hooks and makes the caller both render and
// update thread; a second call changes nothing.
void Init();
bool IsInitted();
// Runs the pending rasterization commands (render thread), frees the rest.
void Shutdown();

void SetRenderThread(Vy::Thread::ThreadId id);
void SetUpdateThread(Vy::Thread::ThreadId id);
Vy::Thread::ThreadId GetRenderThread();
Vy::Thread::ThreadId GetUpdateThread();
bool IsRenderThread();  // the caller is the render thread
bool IsUpdateThread();

void SetRenderer(IFontRenderer* renderer);
IFontRenderer* GetRenderer();

// The recursive library lock: thread ids, queued commands, glyph-cache
// lookups and additions, and every raster operation of the textures.
Vy::Thread::Mutex& GetFontLibraryLock();

// The engine's memory hooks: blocks carry a leader of three 32-bit words
// (marker, requested size, alignment) in front of what the engine receives,
// raised to the blocks' alignment. The engine keeps pointers and 64-bit
// values in its blocks, so they are aligned as malloc's are here (16; a
// 4-byte alignment and a 12-byte leader serve 32-bit targets only).
void* FontFusion_Alloc(size_t size);
void FontFusion_Free(void* pointer);
void* FontFusion_Realloc(void* pointer, size_t size);
constexpr uint32_t kFontFusionMarker = 3512641005u;
constexpr uint32_t kFontFusionAlignment = alignof(std::max_align_t);
constexpr uint32_t kFontFusionLeaderSize =
    (3 * sizeof(uint32_t) + kFontFusionAlignment - 1) & ~(kFontFusionAlignment - 1);
static_assert(kFontFusionLeaderSize == 16, "the leader of an engine block on this target");

}  // namespace qv::graphics::font
