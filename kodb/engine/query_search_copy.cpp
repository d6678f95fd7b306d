// Copies of the matching combinations into another table as new rows.
#include <algorithm>
#include <cstring>

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/kodb_debug.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/query.h"
#include "kodb/engine/query_search.h"
#include "kodb/engine/table.h"

namespace Vy::Kodb {

// Goes through the same private walk as RowCopyTrig and differs only in the flag that has
// CallInsertTriggers run for each inserted row. Query::CallTriggers runs in both forms once
// something was copied.
KDbError QuerySearch::RowCopy(ColLiteral* literals, Table* destination, KDbReturn* ret) {
    return CopyMatchingRows(literals, destination, ret, false);
}

KDbError QuerySearch::RowCopyTrig(ColLiteral* literals, Table* destination, KDbReturn* ret) {
    return CopyMatchingRows(literals, destination, ret, true);
}

KDbError QuerySearch::CopyMatchingRows(ColLiteral* literals, Table* destination, KDbReturn* ret, bool withTriggers) {
    KDbReturn local;
    // The local result stands in when the caller passes none, so the counting below needs no null
    // tests.
    if (ret == nullptr) ret = &local;
    ret->mRowsAffected = 0;
    if (destination == nullptr || literals == nullptr) return ret->mError = KDB_ERROR_BADARG;
    if (destination->mFlags & KDB_TBLFLAG_INUSE) {
        KDB_FAIL("KDbTblRowCopy: Dest table is in use");
        return ret->mError = KDB_ERROR_INUSE;
    }
    if (destination->IsReadOnlyData()) {
        KDB_FAIL("KDbTblRowCopy: Unable to copy TO a table with BLOB(s)");
        return ret->mError = KDB_ERROR_UNSUPPORTED;
    }
    // Must come before the walk, which sets KDB_TBLFLAG_MODIFIED on the destination with the first
    // row it keeps.
    DbManager::ClearAllModFlags();
    KDbError error = PrepColLits(literals);
    // Values are read into a buffer of their own, then written in the
    // destination's columns of the same reference and of a fitting type.
    uint8_t map[256];
    uint32_t bufferBytes = 0;
    // A value's slice holds the source cell and its terminator, and the whole
    // destination cell: a binary cell is written at its full width, and the
    // bytes past a narrower value stay zero.
    auto sliceBytes = [&](Table* source, const ColDef* def, uint8_t target) {
        // Sizes are in bits: a text column of 160 bits takes 20 bytes plus a terminator, 21. With
        // a destination column of 256 bits the slice grows to 32; with none it rounds up from 21
        // to 24.
        uint32_t bytes = KDB_ColTypeIsPointer(def->mType) ? def->mSize / 8 + 1 : 0;
        if (KDB_ColTypeIsBlob(def->mType))
            for (uint16_t r = 0; r < source->mNextRow; ++r) bytes = std::max(bytes, source->BlobLength(def, source->RowPtr(r)) + 1);
        // For a blob source the loop above has already raised the size to the longest value in any
        // row slot of the source, so one slice serves every row of the walk.
        if (target != NOCOLUMN) bytes = std::max(bytes, destination->GetColDef(target)->mSize / 8);
        return (bytes + 7u) & ~7u;
    };
    int count = 0;
    // The cap of 255 keeps the index inside map, and count is also where the terminator of the
    // private list goes.
    for (; literals[count].mColRef != 0xFFFFFFFFu && count < 255; ++count) {
        map[count] = destination->FindColumn(literals[count].mColRef);
        const int position = LiteralTable(literals[count]);
        // After a failed PrepColLits the loop only counts on. Nothing sized here is used then,
        // because each later stage tests the error first.
        if (position < 0 || error != KDB_ERROR_NONE) continue;
        Table* source = mTables[position];
        const ColDef* def = source->GetColDef(source->FindColumn(literals[count].mColRef));
        if (map[count] != NOCOLUMN) {
            const int32_t to = destination->GetColDef(map[count])->mType;
            const bool textSource = KDB_ColTypeIsPointer(def->mType) || KDB_ColTypeIsBlob(def->mType);
            // Text and blob sources need a pointer-type destination and numeric sources a
            // non-pointer one, while a binary destination takes binary only. A string aimed at an
            // integer column is therefore dropped, but a blob may fill a string column.
            if (KDB_ColTypeIsPointer(to) != textSource || (to == KDB_COLTYPE_BINARY && def->mType != KDB_COLTYPE_BINARY))
                map[count] = NOCOLUMN;  // a value of another kind is not written
        }
        if (KDB_ColTypeIsPointer(def->mType) || KDB_ColTypeIsBlob(def->mType)) bufferBytes += sliceBytes(source, def, map[count]);
    }
    uint8_t* buffer = nullptr;
    if (error == KDB_ERROR_NONE && bufferBytes > 0) {
        buffer = static_cast<uint8_t*>(KDB_ALLOC(bufferBytes));
        if (buffer == nullptr) error = KDB_ERROR_NOMEMORY;
        if (buffer != nullptr) std::memset(buffer, 0, bufferBytes);
    }
    ColLiteral* values = nullptr;
    if (error == KDB_ERROR_NONE) {
        values = static_cast<ColLiteral*>(KDB_ALLOC(sizeof(ColLiteral) * size_t(count + 1)));
        if (values == nullptr) error = KDB_ERROR_NOMEMORY;
    }
    if (error == KDB_ERROR_NONE) {
        uint8_t* slice = buffer;
        for (int i = 0; i < count; ++i) {
            // A private copy of the list receives the values, so the walk never writes into the
            // caller's literals or through their text pointers.
            values[i] = literals[i];
            values[i].mData.mStringData = nullptr;
            const int position = LiteralTable(literals[i]);
            Table* source = mTables[position];
            const ColDef* def = source->GetColDef(source->FindColumn(literals[i].mColRef));
            if (KDB_ColTypeIsPointer(def->mType) || KDB_ColTypeIsBlob(def->mType)) {
                values[i].mData.mStringData = reinterpret_cast<char*>(slice);
                // Must be called with the same arguments as in the sizing pass, after map was
                // settled, or the slices would not add up to bufferBytes.
                slice += sliceBytes(source, def, map[i]);
            }
        }
        values[count].mColRef = 0xFFFFFFFFu;
        // Stays set for the whole walk and is cleared after the loop, which the break on a failed
        // row also reaches.
        destination->mFlags |= KDB_TBLFLAG_INUSE;
        destination->FreeCache();
        KodbDebug::DumpSearchCopy(this, destination);
        PrepComplex();
        KDbError walk = SyncStart(0);
        while (walk == KDB_ERROR_NONE && error == KDB_ERROR_NONE) {
            if (PassesFilter()) {
                // No capacities are passed because each slice was sized for the longest value.
                // Where an outer join has no row, numbers come out as zero and texts as empty.
                FillToColLits(values);
                uint16_t row = 0;
                // Read before TakeFreeRow, which may change the count. GiveBackRow needs to know
                // whether the row was a reused one or a new one.
                const bool fromChain = destination->mDeletedCount > 0;
                error = destination->TakeFreeRow(&row, "RowCopy: Delete chain corrupted");
                if (error != KDB_ERROR_NONE) break;
                uint8_t* data = destination->RowPtr(row);
                // Columns without a matching literal, or whose value did not fit, are left at
                // zero.
                std::memset(data, 0, destination->mRowSize);
                for (int i = 0; i < count; ++i)
                    if (map[i] != NOCOLUMN) destination->SetColData(destination->GetColDef(map[i]), data, &values[i].mData);
                // The row is indexed only after its columns are filled, since the keys come from
                // them. A refusal is no error: the row goes back and the walk continues.
                if (destination->AddRowToIndexes(row) != KDB_ERROR_NONE) {
                    destination->GiveBackRow(row, fromChain);
                } else {
                    destination->mFlags |= KDB_TBLFLAG_MODIFIED;
                    ++ret->mRowsAffected;
                    if (withTriggers) destination->CallInsertTriggers(row);
                }
            }
            walk = SyncSkip(mTblCount - 1);
        }
        destination->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
        // Running out of combinations is the normal end of the walk, so that code is not passed on
        // as a failure.
        if (error == KDB_ERROR_NONE && walk != KDB_ERROR_NOROWRESOLVE) error = walk;
    }
    KDbFree(values, int(sizeof(ColLiteral) * size_t(count + 1)));
    KDbFree(buffer, int(bufferBytes));
    // Runs even when a later row failed: rows copied before the failure stay and are counted, and
    // the error is still returned.
    if (ret->mRowsAffected > 0) {
        Query::CallTriggers();
    } else if (error == KDB_ERROR_NONE) {
        // Also the result when combinations matched but an index refused each of their rows.
        error = KDB_ERROR_NOROWRESOLVE;
    }
    return ret->mError = error;
}

}  // namespace Vy::Kodb
