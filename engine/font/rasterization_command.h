// The queue that carries texture work from the update thread to the render
// thread. When one thread is both (and deferring is off) a command runs at
// once; otherwise it waits for ProcessCommands. Lock order: the font
// library lock, then the queue lock.
#pragma once

#include <cstdint>

namespace qv::graphics::font {

struct GlyphImage;
struct ITexture;

class RasterizationCommand {
  public:
    enum Kind : int32_t { COMMAND_CLEAR = 0, COMMAND_BLIT = 1, COMMAND_DESTROY = 2 };

    // A blit command owns its image and destroys it after the blit; a
    // destroy command resets the texture and frees its memory.
    static void AddCommand(int32_t kind, GlyphImage* image, ITexture* texture, int32_t destU, int32_t destV);
    static void ProcessCommands();
    // Drops the queued commands without running them.
    static void FreeCommands();
    static void SetDeferAlways(bool defer);
    static bool GetDeferAlways();

  private:
    static void Run(int32_t kind, GlyphImage* image, ITexture* texture, int32_t destU, int32_t destV);
};

}  // namespace qv::graphics::font
