#include "kivaux/qv45/independent/qv_asset.h"

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/format/arena_format.h"
#include "engine/arena/format/le_field.h"
#include "kivaux/qv45/independent/qv_arena_id_generator.h"
#include "kivaux/qv45/independent/qv_report.h"

namespace Vy::kivaux::runtime {

bool QvAsset::IsArena(const uint8_t* data, uint32_t size) {
    // The signature's first four bytes; shorter data cannot be an arena.
    return data != nullptr && size >= 4 && data[0] == 0x89 && data[1] == 'R' && data[2] == 'W' && data[3] == '4';
}

uint32_t QvAsset::ArenaId(const uint8_t* data) { return qv::core::arena::LoadU32(data + qv::core::arena::kRecArenaId); }

void QvAsset::SetArenaId(uint8_t* data, uint32_t id) {
    qv::core::arena::StoreU32(data + qv::core::arena::kRecArenaId, id);
}

QvAsset::QvAsset(uint32_t size, uint8_t* data, int32_t id, IAssetPackage* package)
    : mSize(size), mpData(data), mId(id), mpPackage(package) {
    QvArenaIdGenerator* generator = QvArenaIdGenerator::GetInstance();
    if (generator == nullptr || !IsArena(mpData, mSize) || mSize < qv::core::arena::kRecArenaId + 4) return;
    const uint32_t baseId = ArenaId(mpData);
    if ((baseId & 0xF) != 0) {
        QVAUX_CHECK(false, "((pArena->id & 0xF) == 0)",
                    "QvAsset: base Arena ID is not valid.  Please check that base Arena ID value was specified in "
                    "pipeline, or else disable QvArenaIdGenerator.");
        return;
    }
    int32_t newId = 0;
    const bool bOK = generator->Generate(static_cast<int32_t>(baseId), &newId);
    QVAUX_CHECK(bOK, "(bOK)", "QvAsset: base Arena ID could not be generated.");
    if (bOK) SetArenaId(mpData, static_cast<uint32_t>(newId));
}

QvAsset::~QvAsset() {
    if (IsArena(mpData, mSize) && mSize >= qv::core::arena::kRecArenaId + 4) {
        const uint32_t arenaId = ArenaId(mpData);
        qv::core::arena::ArenaGroup* group = qv::core::arena::GetDefaultArenaGroup();
        qv::core::arena::Arena* arena = group != nullptr ? group->FindArena(arenaId) : nullptr;
        QVAUX_CHECK(arena != nullptr, "(iter != pMap->End())", "QvAsset::~QvAsset: Arena ID not in global map");
        if (arena != nullptr) arena->Release();
        if (QvArenaIdGenerator* generator = QvArenaIdGenerator::GetInstance()) {
            [[maybe_unused]] const bool bOK = generator->Release(static_cast<int32_t>(arenaId));
            QVAUX_CHECK(bOK, "(bOK )");
        }
    }
    if (mpPackage != nullptr) mpPackage->Release();
    mpPackage = nullptr;
}

}  // namespace Vy::kivaux::runtime
