// An activation scope: the local variables of one call of a script function
// (a member table) and a link to the scope of the function it was defined
// in, so that inner functions keep seeing the locals of their outer
// function after it returned. The link holds one reference.
#pragma once

#include "kiv/script/value/kiv_object.h"

class KivFrameStack : public KivValueWithHash {
  public:
    static constexpr int32_t kDefaultSize = 4;

    KivFrameStack(int32_t hashSize, KivFrameStack* parent);

    KivFrameStack* GetParent() const { return static_cast<KivFrameStack*>(mpParent); }

    void DestroyGCPointers() override;
    void TraverseReferences(KivReferenceVisitor& visitor) override;

  private:
    KivValue* mpParent;  // one reference; always a KivFrameStack
};
