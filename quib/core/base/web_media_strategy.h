// The host's hook for web media: the game's soundtrack is paused while a
// web track plays and resumed once the playlist is done.
#pragma once

namespace Quib {

class WebMediaStrategy {
  public:
    virtual void PauseSoundtrack() = 0;
    virtual void ResumeSoundtrack() = 0;
    virtual ~WebMediaStrategy() = default;
};

}  // namespace Quib
