// Rasterization commands: nodes of a singly linked queue from the font
// allocator. The queue lock guards only head and tail; it is taken inside
// the font library lock or alone, never the other way round.
#include "engine/font/rasterization_command.h"

#include "engine/core/debug/assert.h"
#include "engine/font/font_globals.h"
#include "engine/font/glyph_image.h"
#include "engine/font/texture.h"
#include "engine/thread/thread.h"

namespace qv::graphics::font {

namespace {

// Carries out clear, blit and destroy work on glyph textures, at once or later on the render
// thread. AddCommand runs the work directly when update and render thread are the same and
// deferral is off; otherwise it appends a node, and ProcessCommands later runs the nodes in the
// order they were added. Nodes hold plain pointers, so a texture must outlive the commands queued
// for it; destroying it through the same queue keeps that order.
struct CommandNode {
    int32_t kind;
    GlyphImage* image;
    ITexture* texture;
    uint16_t destU;  // queued destinations keep their low 16 bits
    uint16_t destV;
    CommandNode* next;
};

bool sDeferAlways = false;
CommandNode* sHead = nullptr;
// Null exactly when sHead is null; both change together under the queue lock.
CommandNode* sTail = nullptr;

Vy::Thread::Mutex& QueueLock() {
    static Vy::Thread::Mutex sLock;
    return sLock;
}

// Takes the whole list in one short lock, so the caller can walk and free the nodes without
// holding the queue lock.
CommandNode* DetachAll() {
    Vy::Thread::ScopedLock lock(QueueLock());
    CommandNode* list = sHead;
    sHead = sTail = nullptr;
    return list;
}

}  // namespace

void RasterizationCommand::Run(int32_t kind, GlyphImage* image, ITexture* texture, int32_t destU, int32_t destV) {
    switch (kind) {
        case COMMAND_CLEAR:
            texture->Clear();
            break;
        case COMMAND_BLIT:
            texture->Blit(image, destU, destV);
            // The command owns its image, so callers must not use the image once they have handed
            // it to AddCommand.
            GlyphImage::Destroy(image);
            break;
        case COMMAND_DESTROY: {
            // Reset needs the live object, so it comes before the memory goes back to the font
            // allocator.
            texture->Reset();
            IResourceAllocator* resAllocator = GetAllocator();
            QV_ASSERT_MSG(resAllocator != 0, "No font library allocator set.");
            if (resAllocator) FreeFontMem(texture);
            break;
        }
        default:
            break;
    }
}

void RasterizationCommand::AddCommand(int32_t kind, GlyphImage* image, ITexture* texture, int32_t destU,
                                      int32_t destV) {
    // On this path the work is finished when AddCommand returns, and no node is allocated.
    if (!sDeferAlways && GetRenderThread() == GetUpdateThread()) {
        Run(kind, image, texture, destU, destV);
        return;
    }
    Vy::Thread::ScopedLock libraryLock(GetFontLibraryLock());
    QV_ASSERT_MSG(qv::graphics::font::GetUpdateThread() == Vy::Thread::GetThreadId(),
                  "This function can only be called from the update thread.");
    auto* command = static_cast<CommandNode*>(AllocateFontMem(sizeof(CommandNode), alignof(CommandNode),
                                                              "qv::graphics::font::RasterizationCommand::AddCommand"));
    QV_ASSERT_MSG(command != 0, "Unable to allocate memory for RasterizationCommand.");
    if (command == nullptr) {
        // The work is lost; a blit's image would be lost with it.
        if (kind == COMMAND_BLIT) GlyphImage::Destroy(image);
        return;
    }
    *command = CommandNode{kind, image, texture, static_cast<uint16_t>(destU), static_cast<uint16_t>(destV), nullptr};
    Vy::Thread::ScopedLock queueLock(QueueLock());
    if (sTail == nullptr) {
        sHead = sTail = command;
    } else {
        // Linking at the tail keeps first-in, first-out order, so a blit queued before a destroy
        // still finds its texture.
        sTail->next = command;
        sTail = command;
    }
}

void RasterizationCommand::ProcessCommands() {
    Vy::Thread::ScopedLock libraryLock(GetFontLibraryLock());
    QV_ASSERT_MSG(qv::graphics::font::GetRenderThread() == Vy::Thread::GetThreadId(),
                  "This function can only be called from the render thread.");
    // Commands added after this point wait for the next ProcessCommands.
    CommandNode* command = DetachAll();
    while (command != nullptr) {
        // Read before the node is freed below.
        CommandNode* next = command->next;
        Run(command->kind, command->image, command->texture, command->destU, command->destV);
        FreeFontMem(command);
        command = next;
    }
}

void RasterizationCommand::FreeCommands() {
    // Discards pending commands without running them and leaves the queue empty and ready for new
    // ones.
    CommandNode* command = DetachAll();
    while (command != nullptr) {
        CommandNode* next = command->next;
        FreeFontMem(command);
        command = next;
    }
}

// True queues work even when both threads are the same, so ProcessCommands must then be called for
// it to take effect. Changing the flag does not run what is already queued.
void RasterizationCommand::SetDeferAlways(bool defer) { sDeferAlways = defer; }
bool RasterizationCommand::GetDeferAlways() { return sDeferAlways; }

}  // namespace qv::graphics::font
