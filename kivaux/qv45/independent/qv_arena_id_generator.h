// Fresh arena ids for copies of one arena file: ids for a base run base,
// base + 1, ... in blocks of 1024, the lowest free first, so several copies
// of one arena can live in the arena group side by side. One process-wide
// object, made only when a package factory asks for it.
#pragma once

#include <cstdint>

#include "engine/thread/sync/mutex.h"

namespace Vy::kivaux::runtime {

class QvArenaIdGeneratorImpl {
  public:
    QvArenaIdGeneratorImpl() = default;
    ~QvArenaIdGeneratorImpl();
    QvArenaIdGeneratorImpl(const QvArenaIdGeneratorImpl&) = delete;
    QvArenaIdGeneratorImpl& operator=(const QvArenaIdGeneratorImpl&) = delete;

    bool Generate(int32_t baseId, int32_t* newId);
    bool Release(int32_t id);

  private:
    static constexpr int32_t kIdsPerBlock = 1024;
    struct IdBlock {
        uint32_t* bits;  // kIdsPerBlock bits; set = taken
        int32_t base;
        IdBlock* next;
    };
    IdBlock* MakeBlock(int32_t base, IdBlock* next);
    static int32_t FindFreeId(const IdBlock& block);

    IdBlock* mpHead = nullptr;
    Vy::Thread::Mutex mMutex;
};

class QvArenaIdGenerator {
  public:
    // Reports "!spInstance" when one exists and makes a new one all the same.
    static void CreateInstance();
    static void DestroyInstance();
    static QvArenaIdGenerator* GetInstance();

    bool Generate(int32_t baseId, int32_t* newId) { return mpImpl != nullptr && mpImpl->Generate(baseId, newId); }
    bool Release(int32_t id) { return mpImpl != nullptr && mpImpl->Release(id); }

    QvArenaIdGenerator();
    ~QvArenaIdGenerator();
    QvArenaIdGenerator(const QvArenaIdGenerator&) = delete;
    QvArenaIdGenerator& operator=(const QvArenaIdGenerator&) = delete;

  private:
    QvArenaIdGeneratorImpl* mpImpl;
};

}  // namespace Vy::kivaux::runtime
