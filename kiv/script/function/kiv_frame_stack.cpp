/*
 * Links a scope to its parent by one reference, taken at construction and given back in
 * DestroyGCPointers.
 */
#include "kiv/script/function/kiv_frame_stack.h"

KivFrameStack::KivFrameStack(int32_t hashSize, KivFrameStack* parent)
    : KivValueWithHash(KivVFT_FrameStack, hashSize), mpParent(parent) {
    KivAddRef(parent);
}

void KivFrameStack::DestroyGCPointers() {
    KivValue* parent = mpParent;
    // Cleared before the release, so nothing the release sets off can reach the parent through
    // this scope.
    mpParent = nullptr;
    KivRelease(parent);
    KivValueWithHash::DestroyGCPointers();
}

void KivFrameStack::TraverseReferences(KivReferenceVisitor& visitor) {
    KivValueWithHash::TraverseReferences(visitor);
    if (mpParent != nullptr) visitor.Visit(&mpParent, "ParentScope");
}
