// The information block, the application hooks and the skeleton's statics.
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_state.h"

namespace sk {
namespace {
SKAppInfo gAppInfo;
SKAppHooks gHooks;
detail::SkeletonState gState;
}  // namespace

SKAppInfo* SKGetAppInfo() { return &gAppInfo; }
void SKSetAppHooks(const SKAppHooks& hooks) { gHooks = hooks; }
const SKAppHooks& SKGetAppHooks() { return gHooks; }

namespace detail {
SkeletonState& State() { return gState; }
}  // namespace detail

}  // namespace sk
