// The font library's statics and the engine memory hooks. The allocator is
// set at start-up before the renderer exists and stays set across Shutdown.
#include "engine/font/font_globals.h"

#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/font/rasterization_command.h"
#include "engine/thread/thread.h"

namespace qv::graphics::font {

namespace {

// Keeps the library's process-wide pointers and thread ids, and passes memory requests to the one
// registered allocator. An allocator must be set before anything is allocated, and Init must run
// before the thread ids are set or fetched. The FontFusion_ hooks sit on top of AllocateFontMem
// and FreeFontMem: they put a marked leader in front of each block, from which a bare pointer
// leads back to the block's size and true start.
IResourceAllocator* sAllocatorInterface = nullptr;
bool sInitted = false;
Vy::Thread::ThreadId sRenderThread = Vy::Thread::kThreadIdInvalid;
Vy::Thread::ThreadId sUpdateThread = Vy::Thread::kThreadIdInvalid;
IFontRenderer* sRenderer = nullptr;

constexpr uint32_t kEngineAlignment = kFontFusionAlignment;
constexpr uint32_t kLeaderSize = kFontFusionLeaderSize;

const char kInitMessage[] =
    "You must call qv::graphics::font::Init() before using any Tessaform font functions.";

// Works only on pointers that FontFusion_Alloc returned, and null is not allowed. With the 16-byte
// leader, a block handed out at 0x1010 starts the walk at 0x1004, the size word, and one step down
// finds the marker at 0x1000.
uint32_t* FindLeader(void* pointer) {
    // From the word 12 bytes below the block down to the marker: the three
    // words open the leader, and any padding of the alignment follows them.
    uint32_t* word = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pointer) - 3 * sizeof(uint32_t));
    while (*word != kFontFusionMarker) --word;
    return word;
}

}  // namespace

Vy::Thread::Mutex& GetFontLibraryLock() {
    // Built on the first call, so the lock exists whenever it is first asked for, even during
    // static initialisation.
    static Vy::Thread::Mutex sLock;
    return sLock;
}

void SetAllocator(IResourceAllocator* alloc) {
    // Passes when no allocator is set, when the same one is set again, or when it is being
    // cleared. The assignment below happens in every case.
    QV_ASSERT_MSG((sAllocatorInterface == 0) || (sAllocatorInterface == alloc) || (alloc == 0),
                  "Replacing one font allocator with another is a dangerous operation.\nMake sure you shut down all "
                  "font library objects first.\nIf you know what you're doing, set it to NULL first and then to the "
                  "new pointer.");
    sAllocatorInterface = alloc;
}

IResourceAllocator* GetAllocator() { return sAllocatorInterface; }

void* AllocateFontMem(size_t size, uint32_t alignment, const char* name) {
    IResourceAllocator* resAllocator = sAllocatorInterface;
    QV_ASSERT_MSG(resAllocator != 0, "No font library allocator set.");
    // The descriptor carries a 32-bit size, so a larger request is refused here rather than cut
    // short by the cast.
    if (resAllocator == nullptr || size > 0xFFFFFFFFu) return nullptr;
    const Resource resource = resAllocator->Allocate(ResourceDescriptor(static_cast<uint32_t>(size), alignment),
                                                     name ? name : "qv::graphics::font::AllocateFontMem");
    return resource.GetMainMemory();
}

void* AllocateFontMem(size_t size, const char* name) { return AllocateFontMem(size, 4, name); }

// The address alone identifies the block; the size argument plays no part. Null is ignored.
void FreeFontMem(void* pointer, size_t) {
    IResourceAllocator* resAllocator = sAllocatorInterface;
    QV_ASSERT_MSG(resAllocator != 0, "No font library allocator set.");
    if (resAllocator == nullptr || pointer == nullptr) return;
    resAllocator->Free(Resource(pointer));
}

void Init() {
    if (sInitted) return;
    // The engine adapter allocates through FontFusion_Alloc and friends
    // whenever it creates engine objects; nothing more to install here.
    sInitted = true;
    // The flag has to be set already, because both setters assert IsInitted.
    SetRenderThread(Vy::Thread::GetThreadId());
    SetUpdateThread(Vy::Thread::GetThreadId());
}

bool IsInitted() { return sInitted; }

void Shutdown() {
    if (!sInitted) return;
    // Pending commands run before the rest are freed, and both steps come while the library still
    // counts as initialised.
    RasterizationCommand::ProcessCommands();
    RasterizationCommand::FreeCommands();
    sInitted = false;
}

void SetRenderThread(Vy::Thread::ThreadId id) {
    QV_ASSERT_MSG(IsInitted(), kInitMessage);
    Vy::Thread::ScopedLock lock(GetFontLibraryLock());
    sRenderThread = id;
}

void SetUpdateThread(Vy::Thread::ThreadId id) {
    QV_ASSERT_MSG(IsInitted(), kInitMessage);
    Vy::Thread::ScopedLock lock(GetFontLibraryLock());
    sUpdateThread = id;
}

Vy::Thread::ThreadId GetRenderThread() {
    QV_ASSERT_MSG(IsInitted(), kInitMessage);
    return sRenderThread;
}

Vy::Thread::ThreadId GetUpdateThread() {
    QV_ASSERT_MSG(IsInitted(), kInitMessage);
    return sUpdateThread;
}

// Unlike the getters, these two do not assert, so they can be asked before Init.
bool IsRenderThread() { return sRenderThread == Vy::Thread::GetThreadId(); }
bool IsUpdateThread() { return sUpdateThread == Vy::Thread::GetThreadId(); }

void SetRenderer(IFontRenderer* renderer) { sRenderer = renderer; }
IFontRenderer* GetRenderer() { return sRenderer; }

void* FontFusion_Alloc(size_t size) {
    IResourceAllocator* alloc = sAllocatorInterface;
    QV_ASSERT_MSG(alloc != 0, "No allocator specified for Tessaform font.");
    static_assert((kLeaderSize % 4) == 0 && (kLeaderSize % kEngineAlignment) == 0);
    // Leaves room for the leader, so that the sum still fits the 32-bit limit of AllocateFontMem.
    if (alloc == nullptr || size > 0xFFFFFFFFu - kLeaderSize) return nullptr;
    void* block = AllocateFontMem(size + kLeaderSize, kEngineAlignment, "FontFusion");
    if (block == nullptr) return nullptr;
    uint32_t* leader = static_cast<uint32_t*>(block);
    leader[0] = kFontFusionMarker;
    leader[1] = static_cast<uint32_t>(size);
    leader[2] = kEngineAlignment;
    // The leader's length is a multiple of the alignment, so the address behind it is aligned as
    // the block is.
    return static_cast<uint8_t*>(block) + kLeaderSize;
}

void FontFusion_Free(void* pointer) {
    uint32_t* leader = FindLeader(pointer);
    QV_ASSERT_MSG((GetAllocator() != 0), "No allocator specified for Tessaform font.");
    // The allocator gave out the leader's address, not the caller's pointer, so that is what must
    // go back to it.
    FreeFontMem(leader);
}

void* FontFusion_Realloc(void* pointer, size_t size) {
    if (pointer == nullptr) return FontFusion_Alloc(size);
    if (size == 0) {
        FontFusion_Free(pointer);
        return nullptr;
    }
    const uint32_t oldSize = FindLeader(pointer)[1];
    void* block = FontFusion_Alloc(size);
    if (block == nullptr) return nullptr;  // the old block stays valid, as realloc's contract has it
    // Copies the smaller of the two sizes: growing from 100 to 160 bytes copies 100, shrinking
    // from 160 to 40 copies 40. The old block may be freed only after this.
    std::memcpy(block, pointer, oldSize < size ? oldSize : size);
    FontFusion_Free(pointer);
    return block;
}

}  // namespace qv::graphics::font
