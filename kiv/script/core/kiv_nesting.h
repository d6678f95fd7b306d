// One bound on every recursion a movie or a script can drive: streams run
// inside streams (calls, constructors, handlers, the events a script
// raises), clips placed while a placement runs its clip's first frame and
// constructor, the nesting of clips inside clips, fields bound to fields,
// joins of arrays inside arrays, prototype and scope chains and nested XML.
// A step past the bound is refused with one report (in every build, as a
// refusal) and the movie goes on, so no input reaches the end of the native
// stack.
#pragma once

#include <cstdint>

// Deeper than any movie's clips or script calls go (calls stop at the
// this-stack's 32 first), and shallow enough that a movie which nests to the
// bound and rebuilds its tree every frame still costs little per frame.
constexpr int32_t kKivMaxNesting = 64;

// True when a structure `depth` levels deep (a clip's ancestors, a chain's
// links) may go one level deeper; reported when it may not.
bool KivNestingAllows(int32_t depth);

// One level of a recursion on the calling thread, for the scope's life.
// Entered() is false past the bound (reported): the caller skips its step.
class KivNestingScope {
  public:
    KivNestingScope();
    ~KivNestingScope();
    KivNestingScope(const KivNestingScope&) = delete;
    KivNestingScope& operator=(const KivNestingScope&) = delete;
    bool Entered() const { return mEntered; }

  private:
    bool mEntered;
};
