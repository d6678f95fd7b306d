// Single section records, built with the writers the whole-block builder uses.
#include "engine/arena/core/arena_section_records.h"

#include "engine/arena/core/arena_manager.h"
#include "engine/arena/core/arena_pass_internal.h"
#include "engine/core/debug/assert.h"
#include "engine/core/debug/deprecated.h"

namespace qv::core::arena {
namespace {

// The record's memory, or null (reported as `section`) without any.
uint8_t* RecordMemory(const qv::Resource& resource) {
    auto* section = static_cast<uint8_t*>(resource.GetMainMemory());
    QV_ASSERT(section);
    return section;
}

// A record is built only for a registered section type.
bool SectionTypeRegistered(uint32_t typeId) {
    // A missing registry counts the same as an unregistered type.
    const qv_ArenaTypeRegistry* registry = GetArenaTypeRegistry();
    const ArenaTypeReg* typeReg_ = registry != nullptr ? registry->Find(typeId) : nullptr;
    QV_ASSERT(typeReg_);
    return typeReg_ != nullptr;
}

}  // namespace

ArenaSectionManifest* ArenaSectionManifest::Initialize(const qv::Resource& resource, uint32_t count) {
    uint8_t* section = RecordMemory(resource);
    // Both checks precede the write, so a null result means the memory was not touched. The caller
    // must provide room for the header and `count` entries, as the size is not compared here.
    if (section == nullptr || !SectionTypeRegistered(QVOBJECTTYPE_SECTIONMANIFEST)) return nullptr;
    WriteManifestRecord(section, count);
    return reinterpret_cast<ArenaSectionManifest*>(section);
}

ArenaSectionTypes* ArenaSectionTypes::Initialize(const qv::Resource& resource, uint32_t numTypes) {
    QV_ASSERT_MSG(numTypes > 0, "Must be space for the null type");
    uint8_t* section = RecordMemory(resource);
    // Passing the registration check also proves that the registry exists, which is why the
    // lookups below use it without a null test.
    if (numTypes == 0 || section == nullptr || !SectionTypeRegistered(QVOBJECTTYPE_SECTIONTYPES)) return nullptr;
    // A fixed type that is not registered leaves its entry null.
    const qv_ArenaTypeRegistry* registry = GetArenaTypeRegistry();
    // Each fixed type keeps its own position even if another is missing: when only the second is
    // unregistered, fixed[1] is 0 and the rest hold their ids.
    uint32_t fixed[kNumFixedTypes];
    for (uint32_t i = 0; i < kNumFixedTypes; ++i)
        fixed[i] = registry->Find(kFixedTypeIds[i]) != nullptr ? kFixedTypeIds[i] : 0;
    WriteTypesRecord(section, numTypes, fixed);
    return reinterpret_cast<ArenaSectionTypes*>(section);
}

ArenaSectionExternalArenas* ArenaSectionExternalArenas::Initialize(const qv::Resource& resource, uint32_t count) {
    uint8_t* section = RecordMemory(resource);
    if (section == nullptr || !SectionTypeRegistered(QVOBJECTTYPE_SECTIONEXTERNALARENAS)) return nullptr;
    WriteExternalArenasRecord(section, count, 0);
    return reinterpret_cast<ArenaSectionExternalArenas*>(section);
}

// Takes no count because the record has one fixed size; the subreference records and their
// dictionary entries are written separately, at the end of a save.
ArenaSectionSubreferences* ArenaSectionSubreferences::Initialize(const qv::Resource& resource) {
    uint8_t* section = RecordMemory(resource);
    if (section == nullptr || !SectionTypeRegistered(QVOBJECTTYPE_SECTIONSUBREFERENCES)) return nullptr;
    WriteSubreferencesRecord(section);
    return reinterpret_cast<ArenaSectionSubreferences*>(section);
}

void ArenaSectionSubreferences::Initialize() {
    QV_REPORT_DEPRECATED("Use ArenaSectionSubreferences::Initialize()");
    // Nothing is returned, so a caller learns of an unregistered type only through the assert; the
    // record then keeps its old contents.
    if (!SectionTypeRegistered(QVOBJECTTYPE_SECTIONSUBREFERENCES)) return;
    WriteSubreferencesRecord(reinterpret_cast<uint8_t*>(this));
}

qv::ResourceDescriptor ArenaSectionSubreferences::GetResourceDescriptor(uint32_t) {
    QV_REPORT_DEPRECATED("Use ArenaSectionSubreferences::GetResourceDescriptor()");
    // Any count gives the same size and alignment as the overload without one.
    return GetResourceDescriptor();
}

const ArenaSectionSubreferencesRecord* ArenaSectionSubreferences::Record(
    const ArenaSectionSubreferencesRecord* recordArray, uint32_t i) const {
    if (i > numUsed) {
        QV_ASSERT_MSG(i <= numUsed, "Subreference record %u does not exist (only %u used).", i, numUsed);
        return nullptr;
    }
    // The `records` offset is not applied here, so the caller must pass the array's resolved
    // address.
    return recordArray + i;
}

void ArenaSectionSubreferences::UnfixData(ArenaSectionSubreferences*, ArenaIterator* iterator) {
    // The record argument is ignored, since the data comes from the iterator's save. A null
    // iterator makes the call do nothing.
    if (iterator != nullptr) ArenaPasses::UnfixSubreferenceData(*iterator);
}

void ArenaSectionSubreferences::RefixData(ArenaSectionSubreferences*, ArenaIterator* iterator) {
    // RefixNext already takes this step on its final call, so calling this as well would write the
    // data twice. Outside a save it writes nothing.
    if (iterator != nullptr) ArenaPasses::RefixSubreferenceData(*iterator);
}

ArenaSectionAtoms* ArenaSectionAtoms::Initialize(const qv::Resource& resource) {
    auto* atomsSection = static_cast<uint8_t*>(resource.GetMainMemory());
    QV_ASSERT(atomsSection);
    // Memory is checked before the registry, and the record is written only once both are present.
    if (atomsSection == nullptr) return nullptr;
    const qv_ArenaTypeRegistry* registry = GetArenaTypeRegistry();
    const ArenaTypeReg* foundTypeReg = registry != nullptr ? registry->Find(QVOBJECTTYPE_SECTIONATOMS) : nullptr;
    QV_ASSERT(foundTypeReg);
    if (foundTypeReg == nullptr) return nullptr;
    WriteAtomsRecord(atomsSection);
    return reinterpret_cast<ArenaSectionAtoms*>(atomsSection);
}

}  // namespace qv::core::arena
