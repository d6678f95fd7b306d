#include "kivaux/qv45/independent/qv_arena_id_generator.h"

#include <cstring>

#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/independent/qv_report.h"

namespace Vy::kivaux::runtime {

namespace {
QvArenaIdGenerator* spInstance = nullptr;
constexpr size_t kBitWords = 1024 / 32;
}  // namespace

QvArenaIdGeneratorImpl::~QvArenaIdGeneratorImpl() {
    Vy::Thread::ScopedLock lock(mMutex);
    while (mpHead != nullptr) {
        IdBlock* next = mpHead->next;
        CoreFree(mpHead->bits);
        CoreFree(mpHead);
        mpHead = next;
    }
}

QvArenaIdGeneratorImpl::IdBlock* QvArenaIdGeneratorImpl::MakeBlock(int32_t base, IdBlock* next) {
    auto* block = static_cast<IdBlock*>(CoreAlloc(sizeof(IdBlock), "KivAuxQV45:VySTL"));
    auto* bits = static_cast<uint32_t*>(CoreAlloc(kBitWords * sizeof(uint32_t), "ArenaIdGenerator"));
    if (block == nullptr || bits == nullptr) {
        CoreFree(block);
        CoreFree(bits);
        return nullptr;
    }
    std::memset(bits, 0, kBitWords * sizeof(uint32_t));
    *block = IdBlock{bits, base, next};
    return block;
}

int32_t QvArenaIdGeneratorImpl::FindFreeId(const IdBlock& block) {
    for (size_t w = 0; w < kBitWords; ++w) {
        if (block.bits[w] == 0xFFFFFFFFu) continue;
        for (int b = 0; b < 32; ++b) {
            if ((block.bits[w] & (1u << b)) == 0) return static_cast<int32_t>(w * 32 + b);
        }
    }
    return -1;
}

bool QvArenaIdGeneratorImpl::Generate(int32_t baseId, int32_t* newId) {
    Vy::Thread::ScopedLock lock(mMutex);
    IdBlock* block = mpHead;
    while (block != nullptr && block->base != baseId) block = block->next;
    if (block == nullptr) {
        block = MakeBlock(baseId, mpHead);
        if (block == nullptr) return false;
        mpHead = block;
    }
    for (;;) {
        const int32_t free = FindFreeId(*block);
        if (free >= 0) {
            block->bits[free / 32] |= 1u << (free % 32);
            *newId = block->base + free;
            return true;
        }
        const int32_t next = block->base + kIdsPerBlock;
        if (block->next == nullptr || block->next->base > next) {
            IdBlock* inserted = MakeBlock(next, block->next);
            if (inserted == nullptr) return false;
            block->next = inserted;
        }
        block = block->next;
    }
}

bool QvArenaIdGeneratorImpl::Release(int32_t id) {
    Vy::Thread::ScopedLock lock(mMutex);
    for (IdBlock* block = mpHead; block != nullptr; block = block->next) {
        if (block->next != nullptr && id >= block->next->base) continue;
        if (id >= block->base) {
            const int64_t index = static_cast<int64_t>(id) - block->base;
            if (index < kIdsPerBlock) block->bits[index / 32] &= ~(1u << (index % 32));
            return true;
        }
    }
    return false;
}

QvArenaIdGenerator::QvArenaIdGenerator()
    : mpImpl(CoreNew<QvArenaIdGeneratorImpl>("QvArenaIdGenerator")) {}

QvArenaIdGenerator::~QvArenaIdGenerator() { CoreDelete(mpImpl); }

void QvArenaIdGenerator::CreateInstance() {
    QVAUX_CHECK(spInstance == nullptr, "!spInstance");
    // A second creation replaces the first; the first one is not lost.
    QvArenaIdGenerator* previous = spInstance;
    spInstance = CoreNew<QvArenaIdGenerator>("ArenaIdGenerator");
    CoreDelete(previous);
}

void QvArenaIdGenerator::DestroyInstance() {
    QvArenaIdGenerator* instance = spInstance;
    spInstance = nullptr;
    CoreDelete(instance);
}

QvArenaIdGenerator* QvArenaIdGenerator::GetInstance() { return spInstance; }

}  // namespace Vy::kivaux::runtime
