/*
 * Creates the counted block with the binding as its first holder and frees it when the last count
 * is dropped.
 */
#include "kiv/script/function/kiv_movie_life.h"

#include <new>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_runtime_pools.h"

KivMovieLife* KivNewMovieLife() {
    void* block = KivAllocateSized(sizeof(KivMovieLife));
    if (block == nullptr) return nullptr;
    // Built in place in pool memory, which is why KivDropMovieLife frees the block without delete.
    auto* life = new (block) KivMovieLife;
    life->holders = 1;
    life->bound = true;
    return life;
}

void KivHoldMovieLife(KivMovieLife* life) {
    if (life != nullptr) ++life->holders;
}

void KivDropMovieLife(KivMovieLife* life) {
    if (life == nullptr) return;
    KIV_ASSERT_AS(life->holders > 0, "life->holders > 0");
    if (--life->holders == 0) KivFreeSized(life);
}
