// The register block and the dynamic character definitions.
#include "kiv/script/value/kiv_runtime_blocks.h"

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

KivRegisterBlock sRegisters;
KivRuntimeBlocks::KivCharacterBuilder sTextBuilder = nullptr;
KivRuntimeBlocks::KivCharacterBuilder sMovieBuilder = nullptr;
void* spDynamicText = nullptr;
void* spDynamicMovie = nullptr;

void* GetOrBuild(void*& definition, KivRuntimeBlocks::KivCharacterBuilder builder) {
    if (definition == nullptr && builder != nullptr) definition = builder();
    return definition;
}

}  // namespace

namespace KivRuntimeBlocks {

bool CreateRegisterBlock(int32_t size) {
    DestroyRegisterBlock();
    FERUL_PoolManager* pool = KivGetGeneralPool();
    if (pool == nullptr || size <= 0) return false;
    auto** values = static_cast<KivValue**>(pool->MemAlloc(static_cast<size_t>(size) * sizeof(KivValue*)));
    KIV_ASSERT(values != nullptr);
    if (values == nullptr) return false;
    for (int32_t i = 0; i < size; ++i) values[i] = KivValueStatics::Undefined();
    sRegisters = {values, size, 0, 0};
    return true;
}

void DestroyRegisterBlock() {
    if (sRegisters.values != nullptr) {
        if (FERUL_PoolManager* pool = KivGetGeneralPool()) {
            pool->MemFree(sRegisters.values, static_cast<size_t>(sRegisters.size) * sizeof(KivValue*));
        }
    }
    sRegisters = {};
}

KivRegisterBlock& GetRegisterBlock() { return sRegisters; }

void SetDynamicCharacterBuilders(KivCharacterBuilder text, KivCharacterBuilder movie) {
    sTextBuilder = text;
    sMovieBuilder = movie;
}

void* GetDynamicTextCharacter() { return GetOrBuild(spDynamicText, sTextBuilder); }
void* GetDynamicMovieCharacter() { return GetOrBuild(spDynamicMovie, sMovieBuilder); }

void ResetDynamicCharacters() {
    spDynamicText = nullptr;
    spDynamicMovie = nullptr;
}

void FreeDynamicCharacters() {
    KivFreeSized(spDynamicText);
    KivFreeSized(spDynamicMovie);
    ResetDynamicCharacters();
}

}  // namespace KivRuntimeBlocks
