// Test helper: writes stored arena images byte by byte, laid out as the
// save pass lays them out (record, sections at 152, objects, dictionary,
// subreference records and dictionary space, then the disposable block),
// so tests and the fuzz corpus can load real images and corrupt them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/arena/format/arena_format.h"
#include "engine/arena/format/arena_record.h"
#include "engine/arena/format/arena_sections_layout.h"
#include "engine/arena/format/le_field.h"

namespace zqtest {

struct ImageObject {
    uint32_t typeId;
    uint32_t size;
    uint32_t alignment;
    // Each byte of the main part gets this value and each byte of the disposable part its inverse,
    // so 0x11 in one goes with 0xEE in the other.
    uint8_t fill;
    uint32_t disposableSize = 0;  // a disposable part when non-zero
    uint32_t disposableAlignment = 4;
};

struct ImageSpec {
    uint32_t arenaId = 0x1234;
    std::vector<uint32_t> ownTypes;
    std::vector<uint32_t> externalIds;
    std::vector<ImageObject> objects;
    std::vector<std::pair<uint32_t, uint32_t>> subrefs;  // object id, offset
    uint32_t atomTableId = 0;
    uint32_t disposableAlignment = 16;
};

struct BuiltImage {
    std::vector<uint8_t> bytes;
    uint32_t mainSize = 0;
    uint32_t disposableSize = 0;
    uint32_t dictOffset = 0;
    uint32_t sectionsSize = 0;
    // For a part in the disposable block this counts from that block's start, so its place in
    // bytes is mainSize plus this value. Such entries can be told apart by the type 0x10030 in
    // entryTypes.
    std::vector<uint32_t> entryOffsets;  // per dictionary entry: its position
    std::vector<uint32_t> entryTypes;
};

// Dividing rather than masking means the alignment need not be a power of two. For 13 and 4 it
// gives (13 + 3) / 4 * 4 = 16, and 16 stays 16. Alignments 0 and 1 leave x as it is, which also
// avoids a division by zero.
inline uint32_t AlignUp(uint32_t x, uint32_t a) { return a > 1 ? (x + a - 1) / a * a : x; }

inline BuiltImage BuildArenaImage(const ImageSpec& spec) {
    using namespace qv::core::arena;
    BuiltImage image;
    // This reserves room for the record, which is written last because it holds sizes and offsets
    // that are known only once everything else is placed.
    std::vector<uint8_t> main(kArenaRecordSize, 0);
    uint32_t mainAlignment = 4;

    std::vector<uint8_t> sections(ArenaSectionsBlockSize(uint32_t(spec.ownTypes.size()), uint32_t(spec.externalIds.size())));
    image.sectionsSize = WriteArenaSectionsBlock(sections.data(), spec.arenaId, spec.ownTypes.data(),
                                                 uint32_t(spec.ownTypes.size()), spec.externalIds.data(),
                                                 uint32_t(spec.externalIds.size()));
    main.insert(main.end(), sections.begin(), sections.end());

    struct Entry {
        uint32_t ptr, size, alignment, typeIndex, typeId;
    };
    std::vector<Entry> entries;
    std::vector<uint8_t> disposable;
    // Fixed types come first and the image's own types follow, so ownTypes[2] gets kNumFixedTypes
    // + 2. A type id found in neither list gets 0.
    const auto typeIndexOf = [&](uint32_t typeId) -> uint32_t {
        for (uint32_t i = 0; i < kNumFixedTypes; ++i)
            if (kFixedTypeIds[i] == typeId) return i;
        for (uint32_t i = 0; i < spec.ownTypes.size(); ++i)
            if (spec.ownTypes[i] == typeId) return kNumFixedTypes + i;
        return 0;
    };
    for (const ImageObject& object : spec.objects) {
        if (object.disposableSize != 0) {
            const uint32_t at = AlignUp(uint32_t(disposable.size()), object.disposableAlignment);
            // This single resize also fills the padding before the part, so the gap carries this
            // object's inverse fill instead of zero.
            disposable.resize(at + object.disposableSize, uint8_t(object.fill ^ 0xFF));
            // An object with a disposable part takes two dictionary entries, this one first. If
            // only the first of two objects has such a part, the second object's entry is number
            // 2, not 1.
            entries.push_back({at, object.disposableSize, object.disposableAlignment, 1, 0x10030});
        }
        const uint32_t at = AlignUp(uint32_t(main.size()), object.alignment);
        // Two resizes keep the padding at zero and give the fill to the object's own bytes alone.
        main.resize(at, 0);
        main.resize(at + object.size, object.fill);
        // Offsets are aligned relative to the image's start, so the image as a whole needs the
        // strictest alignment of its objects, and at least 4.
        if (object.alignment > mainAlignment) mainAlignment = object.alignment;
        entries.push_back({at, object.size, object.alignment, typeIndexOf(object.typeId), object.typeId});
    }
    image.dictOffset = AlignUp(uint32_t(main.size()), 4);
    main.resize(image.dictOffset + 24 * entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        // Each entry is 24 bytes. Offset 4 gets no store and keeps the zero from the resize above.
        uint8_t* e = main.data() + image.dictOffset + 24 * i;
        StoreU32(e + 0, entries[i].ptr);
        StoreU32(e + 8, entries[i].size);
        StoreU32(e + 12, entries[i].alignment);
        StoreU32(e + 16, entries[i].typeIndex);
        StoreU32(e + 20, entries[i].typeId);
        image.entryOffsets.push_back(entries[i].ptr);
        image.entryTypes.push_back(entries[i].typeId);
    }
    const uint32_t recordsAt = AlignUp(uint32_t(main.size()), 4);
    main.resize(recordsAt + 8 * spec.subrefs.size(), 0);
    for (size_t i = 0; i < spec.subrefs.size(); ++i) {
        StoreU32(main.data() + recordsAt + 8 * i, spec.subrefs[i].first);
        StoreU32(main.data() + recordsAt + 8 * i + 4, spec.subrefs[i].second);
    }
    const uint32_t subrefDictAt = AlignUp(uint32_t(main.size()), 4);
    // One zeroed 24-byte slot per subreference is reserved here, and the builder leaves it empty.
    main.resize(subrefDictAt + 24 * spec.subrefs.size(), 0);

    // Sections: subreference positions and the atom table id.
    uint8_t* subrefRecord = main.data() + kArenaRecordSize + LoadU32(main.data() + kArenaRecordSize + 20);
    // The word at 20 in the sections block gives this record's offset from the block's start, and
    // the word at 24 does the same for the atoms. Both pointers lead into main, so the stores must
    // come after the resizes above and before the next one, which may move the storage.
    StoreU32(subrefRecord + 4, uint32_t(spec.subrefs.size()));
    StoreU32(subrefRecord + 16, subrefDictAt);
    StoreU32(subrefRecord + 20, recordsAt);
    StoreU32(subrefRecord + 24, uint32_t(spec.subrefs.size()));
    uint8_t* atoms = main.data() + kArenaRecordSize + LoadU32(main.data() + kArenaRecordSize + 24);
    StoreU32(atoms + 8, spec.atomTableId);

    uint32_t dispSize = uint32_t(disposable.size());
    if (dispSize != 0) {
        // The disposable block follows main directly, so main is padded until its end is a valid
        // start for that block. With alignment 16, 1,000 bytes become 1,008, and mainSize includes
        // the padding. Without a disposable part no padding is added.
        main.resize(AlignUp(uint32_t(main.size()), spec.disposableAlignment), 0);
        // A size of 10 becomes 12 and the two added bytes are zero, unlike the filled ones before
        // them.
        dispSize = AlignUp(dispSize, 4);
        disposable.resize(dispSize, 0);
    }
    image.mainSize = uint32_t(main.size());
    image.disposableSize = dispSize;

    ArenaRecordFields record = MakeTemplateRecordFields();
    record.arenaId = spec.arenaId;
    record.numEntries = record.numUsed = uint32_t(entries.size());
    record.alignment = mainAlignment;
    record.dictStart = image.dictOffset;
    record.sections = kArenaRecordSize;
    record.resourceDescriptor[0] = {image.mainSize, mainAlignment};
    record.resourceDescriptor[1] = {dispSize, dispSize != 0 ? spec.disposableAlignment : 1};
    record.resourceDescriptor[2] = {0, 1};
    record.resourceDescriptor[3] = {0, 1};
    for (uint32_t i = 0; i < 4; ++i) record.resourcesUsed[i] = record.resourceDescriptor[i];
    WriteArenaRecord(record, main.data());

    image.bytes = main;
    image.bytes.insert(image.bytes.end(), disposable.begin(), disposable.end());
    return image;
}

// An aligned heap copy of an image, as a loader would hold it.
struct AlignedImage {
    // aligned_alloc expects a size that is a multiple of the alignment, hence the rounding. The
    // extra alignment on top keeps the request above zero for an empty image: 100 bytes at 64 ask
    // for 128 + 64 = 192, and 0 bytes ask for 64.
    explicit AlignedImage(const std::vector<uint8_t>& bytes, size_t alignment = 64)
        : size(bytes.size()),
          data(static_cast<uint8_t*>(std::aligned_alloc(alignment, (bytes.size() + alignment - 1) / alignment * alignment + alignment))) {
        // An empty vector's data() may be null, and memcpy must not be given a null pointer even
        // for zero bytes.
        if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    }
    ~AlignedImage() { std::free(data); }
    // The struct owns data, so a copied instance would free the same block a second time.
    AlignedImage(const AlignedImage&) = delete;
    AlignedImage& operator=(const AlignedImage&) = delete;
    // This is the image's own length, not the larger size that was allocated.
    size_t size;
    uint8_t* data;
};

}  // namespace zqtest
